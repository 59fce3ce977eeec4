/*
 * Gathers the facts of many entries of one folder by asking the file system one call at a time,
 * and supplies the name check and sidecar lookup that gathering uses. ListedSidecars turns the
 * listing into a sorted list of "._" names once per gather, so HasListedSidecar answers each
 * request by binary search instead of asking the disk. OneByOneFolderFacts::GatherInto walks the
 * requests in order and hands each result to take, yielding after each. FolderFacts::Gather
 * collects any GatherInto into a vector indexed by request, and ListEach lists folders one after
 * another.
 */
#include "platform/folder_facts.h"

#include <algorithm>

#include "platform/folder_item.h"
#include "platform/hooks.h"
#include "platform/mac/apple_double.h"
#include "platform/mac/mac_metadata.h"

namespace mt {

// Empty, "." and ".." would name the folder itself or its parent, and a "/" would let JoinPath
// reach into another folder.
bool IsPlainEntryName(const Bytes& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == Bytes::npos &&
           name.find('\0') == Bytes::npos;
}

std::vector<Bytes> ListedSidecars(const std::vector<DirEntry>& listing) {
    std::vector<Bytes> sidecars;
    for (const DirEntry& entry : listing) {
        // More than the two-character prefix is required, so "._" alone is not taken; folders,
        // links and special files are left out even when named like sidecars.
        if (!entry.isFolder && !entry.isSymlink && !entry.isSpecial && entry.name.size() > 2 &&
            entry.name.compare(0, 2, "._") == 0) {
            sidecars.push_back(entry.name);
        }
    }
    // Sorted so HasListedSidecar can use binary_search.
    std::sort(sidecars.begin(), sidecars.end());
    return sidecars;
}

bool HasListedSidecar(const std::vector<Bytes>& sidecars, const Bytes& name) {
    // With no sidecars listed, SidecarName is not even computed.
    return !sidecars.empty() &&
           std::binary_search(sidecars.begin(), sidecars.end(), SidecarName(name));
}

std::vector<GatheredFacts> GatherFactsOneByOne(FileSystem& fs, const std::string& folder,
                                               const std::vector<DirEntry>& listing,
                                               const std::vector<FactsRequest>& requests,
                                               const DataReader& reader) {
    return OneByOneFolderFacts(fs).Gather(folder, listing, requests, reader);
}

std::vector<std::vector<DirEntry>> FolderFacts::ListEach(FileSystem& fs,
                                                         const std::vector<std::string>& folders) {
    std::vector<std::vector<DirEntry>> listings;
    listings.reserve(folders.size());
    for (const std::string& folder : folders) {
        listings.push_back(fs.List(folder));
        YieldToEventLoop();
    }
    return listings;
}

std::vector<GatheredFacts> FolderFacts::Gather(const std::string& folder,
                                               const std::vector<DirEntry>& listing,
                                               const std::vector<FactsRequest>& requests,
                                               const DataReader& reader) {
    // Presized so that take can fill any index in any order, from any thread, without growing the
    // vector; a slot never handed over stays a default GatheredFacts.
    std::vector<GatheredFacts> result(requests.size());
    GatherInto(folder, listing, requests, reader,
               [&result](size_t i, GatheredFacts&& facts) { result[i] = std::move(facts); });
    return result;
}

void OneByOneFolderFacts::GatherInto(const std::string& folder,
                                     const std::vector<DirEntry>& listing,
                                     const std::vector<FactsRequest>& requests,
                                     const DataReader& reader,
                                     const std::function<void(size_t, GatheredFacts&&)>& take) {
    // Built once per gather, not once per request.
    const std::vector<Bytes> sidecars = ListedSidecars(listing);
    for (size_t i = 0; i < requests.size(); ++i) {
        const FactsRequest& request = requests[i];
        GatheredFacts gathered;
        // A request failing the check still gets a default GatheredFacts, so every index is handed
        // over.
        if (IsPlainEntryName(request.name)) {
            const std::string path = JoinPath(folder, request.name);
            const FileInfo info = fs_.Stat(path);
            FileFacts& facts = gathered.facts;
            if (info.exists) {
                facts.exists = true;
                facts.isFolder = info.isFolder;
                facts.isSymlink = info.isSymlink;
                facts.dataLength = info.size;
                facts.created = info.created;
                // Taken from the listing, not the disk: a sidecar made after the listing is not
                // seen here.
                facts.metadataInSidecar = HasListedSidecar(sidecars, request.name);
                const MacMetadataFacts metadata =
                    ReadMacMetadataFacts(fs_, path, info, facts.metadataInSidecar);
                facts.macType = metadata.macType;
                facts.resourceForkLength = metadata.resourceForkLength;
                facts.metadataInAttributes = metadata.inAttributes;
                // The reader runs only on a file that is neither a folder nor a link; when the
                // open fails, the error is dropped and gathered.read keeps its default.
                if (request.readData && reader && !info.isFolder && !info.isSymlink) {
                    FileError error;
                    if (auto data = fs_.OpenRead(path, &error)) gathered.read = reader(*data);
                }
            }
        }
        // Handed over as it comes, so that whoever counts the files sees them come.
        take(i, std::move(gathered));
        YieldToEventLoop();
    }
}

}  // namespace mt
