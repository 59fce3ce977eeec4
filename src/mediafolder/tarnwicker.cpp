#include "mediafolder/tarnwicker.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "base/parallel_run.h"
#include "catalogue/mxf_header.h"
#include "mediafolder/catalogue_reading.h"
#include "mediafolder/media_database_reader.h"
#include "platform/binary_stream.h"

namespace mt {

namespace {

// The database opened for reading; nullopt, with error set, when it cannot be opened.
std::optional<BinaryStream> OpenDatabase(const FolderItem& database, std::string& error) {
    auto data = database.OpenData();
    if (!data) {
        error = "cannot read database";
        return std::nullopt;
    }
    return BinaryStream(std::move(data));
}
}  // namespace

Tarnwicker::Tarnwicker(std::optional<FolderItem> item, bool isFolder)
    : reading_(std::make_unique<CatalogueReading>()) {
    if (isFolder) {
        mediafolder = std::move(item);
        if (mediafolder) {
            for (const DirEntry& entry : mediafolder->fileSystem().List(mediafolder->ShellPath())) {
                if (!entry.isFolder && HasMxfExtension(entry.name)) kind = MediaFolderKind::Mxf;
            }
        }
        CheckMediaFolder();
    } else {
        myvolume = std::move(item);
        CheckVolume();
    }
}

Tarnwicker::Tarnwicker(FolderItem volume, FolderItem mxfFolder)
    : myvolume(std::move(volume)),
      mediafolder(std::move(mxfFolder)),
      kind(MediaFolderKind::Mxf),
      reading_(std::make_unique<CatalogueReading>()) {
    CheckMediaFolder();
}

Tarnwicker::~Tarnwicker() = default;

void Tarnwicker::CheckVolume() {
    mediafolder.reset();
    databasefile.reset();
    databasecount = 0;
    error.clear();
    if (!myvolume) {
        error = "no volume";
        return;
    }
    mediafolder = myvolume->Child(Bytes(kMediaFolderName));
    CheckMediaFolder();
}

void Tarnwicker::CheckMediaFolder() {
    // A link in place of the media folder is not followed: it counts as no media folder.
    if (!mediafolder || !mediafolder->IsFolder()) {
        error = "no OMFI MediaFolder";
        return;
    }
    databasefile = mediafolder->Child(Bytes(kDatabaseName));
    if (!databasefile->Exists()) {
        error = "no Media Database";
        return;
    }
    auto stream = OpenDatabase(*databasefile, error);
    if (!stream) return;
    DatabaseHeader header = ReadDatabaseHeader(*stream);
    databasecount = header.count;
    databaseLittleEndian = header.littleEndian;
    databaseKnownLayout = header.knownLayout;
    // A layout this reader does not know is never read as one it knows: no garbage names.
    if (!header.knownLayout) {
        error = "cannot read database";
        return;
    }
    if (static_cast<int64_t>(mediafolder->Count()) < static_cast<int64_t>(databasecount) + 2) {
        error = "database not up to date";
    }
}

void Tarnwicker::ReadDatabase() {
    projectdict.Clear();
    looked_ = 0;
    reading_->StartAnew(std::move(MediaFiles));
    MediaFiles.clear();
    if (!databasefile || !databasefile->Exists() || !databaseKnownLayout) {
        ReadFolders(true);
        return;
    }
    // The media folder is listed once for the whole read, meanwhile where it can be.
    reading_->ListMeanwhile(*mediafolder);
    auto stream = OpenDatabase(*databasefile, error);
    if (!stream) return;
    DatabaseHeader header;
    header.count = databasecount;
    header.littleEndian = databaseLittleEndian;
    // What to ask of each member's file, made while the member is at hand.
    std::vector<FactsRequest> requests;
    const size_t records = RecordsAtMost(*stream, header);
    requests.reserve(records);
    MediaFiles.reserve(records);
    ReadDatabaseRecords(*stream, header, [&](DatabaseRecord&& record) {
        projectdict.Set(record.project, record.project);
        auto media = std::make_shared<MediaFile>();
        media->file = mediafolder->Child(record.filename);
        requests.push_back(RequestFor(*media));
        media->mobid = MobIdPair::FromDatabaseId(record.premob, header.littleEndian);
        media->premob = std::move(record.premob);
        media->filename = std::move(record.filename);
        media->project = std::move(record.project);
        media->postmob = std::move(record.postmob);
        media->informationsource = "D";
        media->online = true;
        MediaFiles.push_back(std::move(media));
        YieldToEventLoop();
    });
    const size_t recordCount = MediaFiles.size();
    // One look at each named file.
    const size_t missing = reading_->GatherRecorded(MediaFiles, requests, *mediafolder, looked_);
    Scanned(true);
    // A sidecar put back beside a recorded file changes what is known of it.
    if (ReadFolders(true, &reading_->listing())) RefreshFacts();
    // A sift moves files without telling the editing system's database: what it moved is not
    // missing. Only when a record's file is not in the media folder is there anything to join.
    if (missing > 0 && JoinSiftedRecords(recordCount) > 0) error = "files missing";
}

namespace {
// The name of the folder that holds the file at path.
std::string_view FolderNameOf(std::string_view path) {
    path = path.substr(0, std::min(path.size(), path.rfind('/')));
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}
}  // namespace

size_t Tarnwicker::JoinSiftedRecords(size_t records) {
    using ViewSet = std::unordered_set<std::string_view, HashIgnoringCase, EqualIgnoringCase>;
    // The records whose files are not in the media folder, by name ignoring case; the
    // projects of the members that stay whatever is joined (each looked at while at hand:
    // the members lie all over memory).
    std::unordered_map<std::string_view, std::vector<size_t>, HashIgnoringCase, EqualIgnoringCase>
        missing;
    ViewSet kept;
    size_t missingCount = 0;
    for (size_t i = 0; i < records; ++i) {
        const MediaFile& record = *MediaFiles[i];
        if (record.FileExists()) {
            kept.insert(record.project);
        } else {
            missing[record.filename].push_back(i);
            ++missingCount;
        }
    }
    for (size_t m = records; m < siftedFrom_; ++m) kept.insert(MediaFiles[m]->project);
    std::vector<char> joined(records, 0), taken(MediaFiles.size(), 0);
    // The records a sifted member stands for: those spelled as its name, else those spelled
    // otherwise (moved on a volume that ignores case). onlyOwnFolder: only records whose
    // project's sifted folder holds it.
    auto recordsFor = [&](const MediaFile& file, bool onlyOwnFolder) {
        std::vector<size_t> chosen;
        auto it = missing.find(std::string_view(file.filename));
        if (it == missing.end()) return chosen;
        std::string_view folder = FolderNameOf(file.file->ShellPath());
        folder = folder.substr(0, folder.size() - std::min(folder.size(), kSiftedSuffix.size()));
        for (const bool exact : {true, false}) {
            for (size_t i : it->second) {
                const MediaFile& record = *MediaFiles[i];
                if (joined[i] || (record.filename == file.filename) != exact) continue;
                if (onlyOwnFolder && !EqualsIgnoringCase(record.project, folder)) continue;
                chosen.push_back(i);
            }
            if (!chosen.empty()) break;
        }
        return chosen;
    };
    size_t joinedCount = 0;
    for (const bool onlyOwnFolder : {true, false}) {
        for (size_t m = siftedFrom_; m < MediaFiles.size(); ++m) {
            if (onlyOwnFolder) kept.insert(MediaFiles[m]->project);
            if (taken[m] || joinedCount == missingCount || !MediaFiles[m]->file) continue;
            MediaFile& file = *MediaFiles[m];
            const std::vector<size_t> chosen = recordsFor(file, onlyOwnFolder);
            if (chosen.empty()) continue;
            const MediaFile& record = *MediaFiles[chosen.front()];
            if (!file.mobid) file.mobid = record.mobid;
            if (file.premob.empty()) file.premob = record.premob;
            if (file.postmob.empty()) file.postmob = record.postmob;
            for (size_t i : chosen) joined[i] = 1;
            joinedCount += chosen.size();
            taken[m] = 1;
        }
    }
    if (joinedCount == 0) return missingCount;
    // A project of the database whose every file was sifted is listed no more as a project
    // of "0 Files": its files are listed under the sifted project they are in.
    size_t stillMissing = 0;
    ViewSet left;
    for (const auto& [name, indexes] : missing) {
        for (size_t i : indexes) {
            if (joined[i]) {
                left.insert(MediaFiles[i]->project);
            } else {
                kept.insert(MediaFiles[i]->project);
                ++stillMissing;
            }
        }
    }
    for (std::string_view project : left) {
        if (!kept.count(project)) projectdict.Remove(Bytes(project));
    }
    size_t at = 0;
    for (size_t i = 0; i < MediaFiles.size(); ++i) {
        if (i < records && joined[i]) continue;
        MediaFiles[at++] = std::move(MediaFiles[i]);
    }
    MediaFiles.resize(at);
    siftedFrom_ -= joinedCount;
    return stillMissing;
}

void Tarnwicker::RefreshFacts() {
    looked_ = 0;
    // Members by the folder that holds them, in the order the folders first come.
    std::vector<std::string> order;
    std::unordered_map<std::string, MediaFileList> byFolder;
    for (const MediaFilePtr& media : MediaFiles) {
        if (!media) continue;
        std::optional<FolderItem> parent = media->file ? media->file->Parent() : std::nullopt;
        if (!parent) {
            media->facts = FileFacts{};
            continue;
        }
        auto [it, added] = byFolder.try_emplace(parent->ShellPath());
        if (added) order.push_back(parent->ShellPath());
        it->second.push_back(media);
    }
    for (const std::string& path : order) {
        const MediaFileList& members = byFolder[path];
        const FolderItem folder = *members.front()->file->Parent();
        // Listed meanwhile: a listing of a large folder on a share is many round trips.
        auto listing = folder.fileSystem().ListMeanwhile(path);
        GatherFactsOf(members, folder, TakeWhenReady(listing, YieldToEventLoop), looked_);
        YieldToEventLoop();
    }
}

std::vector<Bytes> Tarnwicker::GetProjectList() { return DictExtension::List(projectdict); }

MediaFileList Tarnwicker::GetFilesForProject(const Bytes& name) {
    MediaFileList result;
    for (size_t i = 0; i < MediaFiles.size(); ++i) {
        const MediaFilePtr& member = MediaFiles[i];
        if (name.empty() || EqualsIgnoringCase(member->project, name)) result.push_back(member);
        YieldToEventLoop();
    }
    return result;
}

std::vector<MediaFileList> Tarnwicker::GetFilesForProjects(const std::vector<Bytes>& names,
                                                           std::vector<MemberTotals>* totals) {
    std::vector<MediaFileList> result(names.size());
    std::unordered_map<Bytes, std::vector<size_t>, HashIgnoringCase, EqualIgnoringCase> wanted;
    for (size_t k = 0; k < names.size(); ++k) wanted[names[k]].push_back(k);
    for (size_t i = 0; i < MediaFiles.size(); ++i) {
        const MediaFilePtr& member = MediaFiles[i];
        if (auto it = wanted.find(std::string_view(member->project)); it != wanted.end()) {
            for (size_t k : it->second) {
                result[k].push_back(member);
                if (totals) (*totals)[k].Add(*member);
            }
        }
        YieldToEventLoop();
    }
    return result;
}

std::string Tarnwicker::Name() const { return myvolume ? myvolume->Name() : std::string(); }

std::string Tarnwicker::DisplayName() const {
    if (myvolume && kind == MediaFolderKind::Mxf && mediafolder) {
        std::string path = mediafolder->FolderColonPath();
        if (!path.empty() && path.back() == ':') path.pop_back();
        return path;
    }
    if (myvolume) return myvolume->Name();
    if (mediafolder) return mediafolder->ShellPath();
    return {};
}

std::string Tarnwicker::DumpStatus() {
    if (!myvolume && !mediafolder) return {};
    std::string line = DisplayName();
    line += " - " + std::to_string(databasecount) + " Files " + MegaString(GetSize());
    if (!error.empty()) line += " - " + error;
    return line;
}

}  // namespace mt
