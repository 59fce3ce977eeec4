#pragma once
// The machinery behind reading one media folder's catalogue fast, kept out of Tarnwicker so
// that it shows the media folder and not this: the folder listed on a thread of its own while
// the database is read, every recorded file looked at once (on every core, its facts handed
// straight to its record), the names of the recorded files that exist kept in one compact set
// for the folder scan to ask, and the catalogue a new read replaces let go of on a thread of
// its own.
//
// Threads: used from the thread that reads the catalogue; it starts and waits for its own
// threads (the listing, the gather, the release) before its calls return, except the release,
// which runs on until the next one or the object's end.

#include <atomic>
#include <functional>
#include <future>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/background_release.h"
#include "base/name_set.h"
#include "catalogue/media_file.h"

namespace mt {

class CatalogueReading {
public:
    // Forgets the recorded names of the last read and lets go of members, the catalogue that a
    // new read replaces: a large one on a thread of its own (each member is a jump through
    // memory), a small one here.
    void StartAnew(MediaFileList&& members);
    // Starts listing the media folder while the caller reads the database.
    void ListMeanwhile(const FolderItem& mediaFolder);
    // Gives each member, made from a database record, the facts of its file, an entry of
    // mediaFolder (requests[i] is members[i]'s, RequestFor), gathered while the listing is
    // still being made; the few files with a sidecar beside them are looked at again once the
    // listing is in. Remembers the names of the files that exist. Returns how many are missing.
    // looked counts the files as their facts come in (from the gather's threads).
    size_t GatherRecorded(const MediaFileList& members, const std::vector<FactsRequest>& requests,
                          const FolderItem& mediaFolder, std::atomic<size_t>& looked);
    // The media folder's listing, in once GatherRecorded has returned.
    const std::vector<DirEntry>& listing() const { return listing_; }

    // Whether any recorded file exists.
    bool AnyRecorded() const { return !recorded_.Empty(); }
    // For each name of the media folder, whether a recorded file's name is it exactly; asked
    // all at once, as a media folder's names are as many as its records.
    std::vector<bool> RecordedExactly(std::span<const std::string_view> names) const {
        return recorded_.ContainsEach(names);
    }
    // Whether the entry of that name in the media folder is a file that a record names (the
    // record's name equals it, or equals it ignoring case and stands for it on a volume that
    // ignores case); isEntry tells whether a name is in the folder's listing.
    bool Recorded(const Bytes& name, const std::function<bool(const Bytes&)>& isEntry);

private:
    std::future<std::vector<DirEntry>> listingMeanwhile_;
    std::vector<DirEntry> listing_;
    // The names of the records whose files exist; the same grouped by name ignoring case
    // (views into recorded_), made only when a name of the folder is not among them as it is
    // spelled.
    NameSet recorded_;
    std::unordered_map<std::string_view, std::vector<std::string_view>, HashIgnoringCase,
                       EqualIgnoringCase>
        recordedFolded_;
    BackgroundRelease retired_;
};

// What to ask of a member's file, an entry of its folder: nothing for a member without a file
// (the empty name names none).
FactsRequest RequestFor(const MediaFile& media);

// Gives each member the facts of its file, all of them entries of folder (whose listing this
// is); members without a file, or with a name that names nothing, get those of none. Returns
// how many members have no file. looked counts the files as their facts come in.
size_t GatherFactsOf(const MediaFileList& members, const FolderItem& folder,
                     const std::vector<DirEntry>& listing, std::atomic<size_t>& looked);

}  // namespace mt
