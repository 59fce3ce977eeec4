#include "mediafolder/tarnwicker.h"

#include <unordered_map>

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
    // One look at each named file.
    if (reading_->GatherRecorded(MediaFiles, requests, *mediafolder, looked_) > 0) {
        error = "files missing";
    }
    Scanned(true);
    // A sidecar put back beside a recorded file changes what is known of it.
    if (ReadFolders(true, &reading_->listing())) RefreshFacts();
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
