// The file-by-file scan of a media folder and of its "_sifted" subfolders.

#include <cstring>

#include "base/parallel_run.h"
#include "catalogue/media_file_identification.h"
#include "catalogue/mxf_header.h"
#include "mediafolder/catalogue_reading.h"
#include "mediafolder/sidecar_reunion.h"
#include "mediafolder/tarnwicker.h"
#include "platform/file_list.h"
#include "platform/folder_facts.h"

namespace mt {

namespace {
bool IsMediaExtension(std::string_view name) {
    size_t dot = name.rfind('.');
    std::string_view extension = dot == std::string_view::npos ? name : name.substr(dot + 1);
    for (std::string_view known : {"omf", "wav", "aif", "sd2", "mxf"}) {
        if (EqualsIgnoringCase(extension, known)) return true;
    }
    return false;
}

// What the gather reads of an MXF file: its header's project and id, carried as the gather's
// bytes (the project's length in 4 bytes, the project, the 32-byte id or nothing).
std::optional<Bytes> ReadMxfProjectAndId(ReadableFile& data) {
    const std::optional<MxfHeader> header = ReadMxfHeader(data);
    if (!header) return std::nullopt;
    const uint32_t length = static_cast<uint32_t>(header->project.size());
    Bytes packed(reinterpret_cast<const char*>(&length), sizeof length);
    return packed + header->project + header->fileId;
}

struct MxfProjectAndId {
    Bytes project;
    std::optional<MobIdPair> mobid;
};

MxfProjectAndId UnpackMxfProjectAndId(const std::optional<Bytes>& packed) {
    MxfProjectAndId result;
    uint32_t length = 0;
    if (!packed || packed->size() < sizeof length) return result;
    std::memcpy(&length, packed->data(), sizeof length);
    if (packed->size() < sizeof length + length) return result;
    result.project = packed->substr(sizeof length, length);
    result.mobid = MobIdPair::FromUmid(std::string_view(*packed).substr(sizeof length + length));
    return result;
}
}  // namespace

bool Tarnwicker::ReadFolders(bool includeMediaFolder, const std::vector<DirEntry>* mediaListing) {
    repairlines.clear();
    siftedFrom_ = MediaFiles.size();
    if (!mediafolder) {
        if (includeMediaFolder) ReadAFolder(mediafolder);
        return false;
    }
    FileSystem& fs = mediafolder->fileSystem();
    const std::string mediaPath = mediafolder->ShellPath();
    std::vector<DirEntry> listed;
    if (!mediaListing) {
        // Listed meanwhile: on a share a listing of many files is many round trips.
        auto listing = fs.ListMeanwhile(mediaPath);
        listed = TakeWhenReady(listing, YieldToEventLoop);
        mediaListing = &listed;
    }
    // The tree's folders are listed once, for the repair and the scan alike.
    std::vector<FolderItem> sifted;
    std::vector<std::string> siftedPaths;
    for (const DirEntry& entry : *mediaListing) {
        if (entry.isFolder && EndsWithIgnoringCase(entry.name, kSiftedSuffix)) {
            sifted.push_back(mediafolder->Child(entry.name));
            siftedPaths.push_back(sifted.back().ShellPath());
        }
    }
    // Listed at once where each listing is a round trip to a server.
    std::vector<std::vector<DirEntry>> siftedListings = fs.folderFacts().ListEach(fs, siftedPaths);
    const bool repaired = RepairTree(*mediaListing, sifted, siftedListings);
    if (repaired) {
        // The tree is listed again as the repair left it.
        auto listing = fs.ListMeanwhile(mediaPath);
        listed = TakeWhenReady(listing, YieldToEventLoop);
        mediaListing = &listed;
        siftedListings = fs.folderFacts().ListEach(fs, siftedPaths);
    }
    if (includeMediaFolder) ReadAFolder(mediafolder, mediaListing);
    siftedFrom_ = MediaFiles.size();
    for (size_t k = 0; k < sifted.size(); ++k) {
        ReadAFolder(sifted[k], &siftedListings[k]);
        YieldToEventLoop();
    }
    return repaired;
}

bool Tarnwicker::RepairTree(const std::vector<DirEntry>& mediaListing,
                            const std::vector<FolderItem>& sifted,
                            const std::vector<std::vector<DirEntry>>& siftedListings) {
    std::vector<TreeListing> tree{{mediafolder->ShellPath(), &mediaListing}};
    for (size_t k = 0; k < sifted.size(); ++k) {
        tree.push_back({sifted[k].ShellPath(), &siftedListings[k]});
    }
    FileSystem& fs = mediafolder->fileSystem();
    // Only while no other process moves files here; otherwise at the next scan.
    FileError busy;
    const std::unique_ptr<FolderHold> hold = fs.HoldFolder(mediafolder->ShellPath(), true, &busy);
    if (!hold) return false;
    Reunion reunion = ReuniteSidecars(fs, tree);
    repairlines = std::move(reunion.lines);
    return !reunion.touched.empty();
}

void Tarnwicker::ReadAFolder(const std::optional<FolderItem>& folder,
                             const std::vector<DirEntry>* listing) {
    if (!folder) return;
    const Bytes folderName = folder->Name();
    FileList list = listing ? FileList(*folder, *listing) : FileList(*folder);
    // In the media folder, the files that the database lists are catalogued from their
    // records, not a second time here.
    const bool inMediaFolder =
        reading_->AnyRecorded() && mediafolder && folder->ShellPath() == mediafolder->ShellPath();
    // The names of the listing, gathered only when a record's spelling differs from a name.
    std::unordered_set<Bytes> entries;
    auto isEntry = [&](const Bytes& name) {
        if (entries.empty()) {
            for (int i = 0; i < list.Count(); ++i) entries.insert(list.Name(i));
        }
        return entries.count(name) > 0;
    };
    std::vector<int> mediaEntries;
    std::vector<std::string_view> mediaNames;
    for (int i = 0; i < list.Count(); ++i) {
        if (list.Visible(i) && !list.Directory(i) && IsMediaExtension(list.Name(i))) {
            mediaEntries.push_back(i);
            mediaNames.push_back(list.Name(i));
        }
    }
    // Asked all at once: a media folder's names are as many as its records.
    const std::vector<bool> recorded =
        inMediaFolder ? reading_->RecordedExactly(mediaNames) : std::vector<bool>();
    std::vector<int> taken;
    // The MXF files are read for their headers, the others for their trailers: two passes.
    std::vector<FactsRequest> requests, mxfRequests;
    std::vector<std::pair<bool, size_t>> requestOf;  // of each taken file: MXF, position
    for (size_t k = 0; k < mediaEntries.size(); ++k) {
        const int i = mediaEntries[k];
        if (!(inMediaFolder && (recorded[k] || reading_->Recorded(list.Name(i), isEntry)))) {
            taken.push_back(i);
            const bool mxf = HasMxfExtension(list.Name(i));
            std::vector<FactsRequest>& into = mxf ? mxfRequests : requests;
            requestOf.push_back({mxf, into.size()});
            into.push_back({list.Name(i), true});
        }
    }
    // Size, date, metadata and what names the project, of every file in one pass.
    FolderFacts& facts = folder->fileSystem().folderFacts();
    auto gather = [&](const std::vector<FactsRequest>& asked, const DataReader& reader) {
        std::vector<GatheredFacts> result(asked.size());
        if (asked.empty()) return result;
        facts.GatherInto(folder->ShellPath(), list.Entries(), asked, reader,
                         [&](size_t i, GatheredFacts&& found) {
                             result[i] = std::move(found);
                             looked_.fetch_add(1, std::memory_order_relaxed);
                         });
        return result;
    };
    const std::vector<GatheredFacts> gathered = gather(requests, ReadProjectFromTrailerInOneRead);
    const std::vector<GatheredFacts> mxfGathered = gather(mxfRequests, ReadMxfProjectAndId);
    // The files of an MXF media folder itself go under their project's plain name, so that a
    // project spread over several folders is one; elsewhere the folder's name follows.
    const bool plainNames = kind == MediaFolderKind::Mxf && mediafolder &&
                            folder->ShellPath() == mediafolder->ShellPath();
    size_t next = 0;
    for (int i = 0; i < list.Count(); ++i) {
        if (next < taken.size() && taken[next] == i) {
            auto media = std::make_shared<MediaFile>();
            media->filename = list.Name(i);
            media->file = list.Item(i);
            const auto [mxf, at] = requestOf[next];
            const GatheredFacts& found = mxf ? mxfGathered[at] : gathered[at];
            media->facts = found.facts;
            if (mxf) {
                MxfProjectAndId header = UnpackMxfProjectAndId(found.read);
                media->fileproject = std::move(header.project);
                media->mobid = header.mobid;
                if (media->mobid) media->premob = media->mobid->InByteOrder(false);
            } else {
                media->fileproject = media->ProjectFromGathered(found.facts, found.read);
            }
            media->project =
                plainNames ? *media->fileproject : *media->fileproject + "[" + folderName + "]";
            projectdict.Set(media->project, media->project);
            media->informationsource = 'F';  // from the file (a literal trips GCC 12's -Wrestrict)
            MediaFiles.push_back(std::move(media));
            ++next;
        }
        YieldToEventLoop();
    }
}

}  // namespace mt
