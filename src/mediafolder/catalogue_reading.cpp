#include "mediafolder/catalogue_reading.h"

#include <cassert>

#include "base/fetch_soon.h"
#include "base/parallel_run.h"
#include "platform/folder_facts.h"

namespace mt {

namespace {

// From this many members on, a new read lets go of the old ones on a thread of their own.
// Measured: 8,192 members take about 0.3 ms to free (100,000: 11 ms), a thread about 35 us
// to start; below this, freeing here costs less than anyone would notice.
constexpr size_t kMembersLetGoMeanwhile = 8192;

// Gives members[memberOf[k]] (members[k] where memberOf is empty) the facts of requests[k],
// entries of folder (whose listing this is), notes in exists whether its file exists and
// counts it in looked.
void GiveFacts(const MediaFileList& members, const std::vector<FactsRequest>& requests,
               const std::vector<size_t>& memberOf, const FolderItem& folder,
               const std::vector<DirEntry>& listing, std::vector<char>& exists,
               std::atomic<size_t>& looked) {
    assert(memberOf.empty() ? requests.size() == members.size()
                            : requests.size() == memberOf.size());
    // Each member takes its facts where they are gathered, on every core for a large
    // catalogue: the members lie all over memory.
    auto take = [&](size_t k, GatheredFacts&& gathered) {
        const size_t i = memberOf.empty() ? k : memberOf[k];
        assert(i < members.size() && i < exists.size());
        exists[i] = gathered.facts.exists ? 1 : 0;
        members[i]->facts = std::move(gathered.facts);
        // The next member, most likely this thread's next, is fetched while its file is
        // looked at.
        if (i + 1 < members.size() && members[i + 1]) FetchSoon(&members[i + 1]->facts);
        looked.fetch_add(1, std::memory_order_relaxed);
    };
    folder.fileSystem().folderFacts().GatherInto(folder.ShellPath(), listing, requests, {}, take);
}

// Puts the names of the requests whose files exist into existing, when given; returns how
// many do not exist.
size_t NoteFound(const std::vector<FactsRequest>& requests, const std::vector<char>& exists,
                 NameSet* existing) {
    std::vector<std::string_view> found;
    found.reserve(requests.size());
    for (size_t i = 0; i < requests.size(); ++i) {
        if (exists[i]) found.push_back(requests[i].name);
    }
    if (existing) existing->InsertEach(found);
    return requests.size() - found.size();
}

}  // namespace

FactsRequest RequestFor(const MediaFile& media) {
    if (!media.file || !media.file->IsValid()) return {};
    return {Bytes(media.file->NameView()), false};
}

size_t GatherFactsOf(const MediaFileList& members, const FolderItem& folder,
                     const std::vector<DirEntry>& listing, std::atomic<size_t>& looked) {
    std::vector<FactsRequest> requests;
    requests.reserve(members.size());
    for (const MediaFilePtr& media : members) requests.push_back(RequestFor(*media));
    std::vector<char> exists(requests.size(), 0);
    GiveFacts(members, requests, {}, folder, listing, exists, looked);
    return NoteFound(requests, exists, nullptr);
}

void CatalogueReading::StartAnew(MediaFileList&& members) {
    if (members.size() >= kMembersLetGoMeanwhile) {
        retired_.Release(std::move(members));
    }
    members.clear();
    listingMeanwhile_ = {};
    listing_.clear();
    recorded_.Clear();
    recordedFolded_.clear();
}

void CatalogueReading::ListMeanwhile(const FolderItem& mediaFolder) {
    listingMeanwhile_ = mediaFolder.fileSystem().ListMeanwhile(mediaFolder.ShellPath());
}

size_t CatalogueReading::GatherRecorded(const MediaFileList& members,
                                        const std::vector<FactsRequest>& requests,
                                        const FolderItem& mediaFolder,
                                        std::atomic<size_t>& looked) {
    assert(listingMeanwhile_.valid());
    std::vector<char> exists(requests.size(), 0);
    GiveFacts(members, requests, {}, mediaFolder, {}, exists, looked);
    listing_ = TakeWhenReady(listingMeanwhile_, YieldToEventLoop);
    const std::vector<Bytes> sidecars = ListedSidecars(listing_);
    if (!sidecars.empty()) {
        std::vector<size_t> again;
        std::vector<FactsRequest> requestsAgain;
        for (size_t i = 0; i < requests.size(); ++i) {
            if (HasListedSidecar(sidecars, requests[i].name)) {
                again.push_back(i);
                requestsAgain.push_back(requests[i]);
            }
        }
        // Looked at again, not counted again.
        std::atomic<size_t> lookedAgain{0};
        if (!again.empty()) {
            GiveFacts(members, requestsAgain, again, mediaFolder, listing_, exists, lookedAgain);
        }
    }
    recorded_.Reserve(members.size());
    return NoteFound(requests, exists, &recorded_);
}

bool CatalogueReading::Recorded(const Bytes& name,
                                const std::function<bool(const Bytes&)>& isEntry) {
    if (recorded_.Contains(name)) return true;
    if (recordedFolded_.empty()) {
        recorded_.ForEach(
            [this](std::string_view recorded) { recordedFolded_[recorded].push_back(recorded); });
    }
    auto it = recordedFolded_.find(std::string_view(name));
    if (it == recordedFolded_.end()) return false;
    // A record whose name differs in case names this very file only where the volume
    // ignores case: there, the record's own spelling is no entry of the listing.
    for (std::string_view recorded : it->second) {
        if (recorded == name || !isEntry(Bytes(recorded))) return true;
    }
    return false;
}

}  // namespace mt
