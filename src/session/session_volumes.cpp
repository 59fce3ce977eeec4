// Session: the Volumes list, the volume scan that fills the project lists, and the file rows.

#include <algorithm>

#include "mediafolder/mxf_folders.h"
#include "platform/ticks.h"
#include "projects/volume_scan.h"
#include "session/file_rows_refill.h"
#include "session/picked_path.h"
#include "session/session.h"

namespace mt {

namespace {
// What a folder row stands for: the media folder it reads. A volume without one stands for
// its top folder, which no added folder is taken for.
std::string VolumeKey(FileSystem& fs, const FolderItem& volume) {
    const FolderItem media = volume.Child(Bytes(kMediaFolderName));
    if (media.IsFolder()) {
        if (auto resolved = fs.Resolve(media.ShellPath())) return *resolved;
    }
    auto top = fs.Resolve(volume.ShellPath());
    return "top:" + (top ? *top : volume.ShellPath());
}

// Whether the folder a row reads is gone: its media folder, or its volume's top where it had
// none when the row was made. A volume unmounted takes its folders with it.
bool FolderGone(const Tarnwicker& folder) {
    if (folder.mediafolder && folder.error != "no OMFI MediaFolder") {
        return !folder.mediafolder->IsFolder();
    }
    return folder.myvolume && !folder.myvolume->IsFolder();
}
}  // namespace

std::string ScanningText(const std::string& folder, size_t files) {
    return "Scanning " + DisplayText(folder) + ": " + std::to_string(files) +
           (files == 1 ? " file" : " files");
}

Outcome Session::BuildVolumeList() {
    return Guarded([this] {
        SetStatus("Detecting Volumes");
        volumeRows_.clear();
        volumeKeys_.clear();
        Notify([](SessionObserver& o) { o.ListCleared(ListId::Volumes); });
        std::vector<FolderItem> volumes =
            volumeSource_ ? volumeSource_() : std::vector<FolderItem>{};
        for (const FolderItem& volume : volumes) {
            AddVolume(volume);
            YieldToEventLoop();
        }
        SetStatus(kReadyText);
        return Outcome::Done;
    });
}

void Session::AddVolume(const FolderItem& volume) {
    // The volume is read through this session's file system, whoever listed it.
    FolderItem top(volume.ShellPath(), volume.VolumeRoot(), fs_);
    const std::vector<FolderItem> mxfFolders = FindMxfMediaFolders(top);
    // A row for its "OMFI MediaFiles", and one for each MXF media folder; a volume with
    // neither has its one row, which says so.
    if (mxfFolders.empty() || top.Child(Bytes(kMediaFolderName)).IsFolder()) {
        std::string key = VolumeKey(fs_, top);
        if (!IsListed(key)) {
            AddVolumeRow(std::make_shared<Tarnwicker>(top, false), std::move(key));
        }
    }
    for (const FolderItem& folder : mxfFolders) {
        const auto resolved = fs_.Resolve(folder.ShellPath());
        std::string key = resolved ? *resolved : folder.ShellPath();
        if (!IsListed(key)) {
            AddVolumeRow(std::make_shared<Tarnwicker>(top, folder), std::move(key));
        }
    }
}

bool Session::IsListed(const std::string& key) const {
    return std::find(volumeKeys_.begin(), volumeKeys_.end(), key) != volumeKeys_.end();
}

void Session::AddNewVolumes() {
    if (!volumeSource_) return;
    for (const FolderItem& volume : volumeSource_()) {
        AddVolume(volume);
        YieldToEventLoop();
    }
}

void Session::UpdateVolumeRow(size_t row) {
    VolumeRow& volumeRow = volumeRows_[row];
    volumeRow.offline = FolderGone(*volumeRow.folder);
    volumeRow.text = DisplayText(volumeRow.folder->DumpStatus());
    if (volumeRow.offline) volumeRow.text += " - offline";
    Notify([row](SessionObserver& o) { o.RowTextChanged(ListId::Volumes, row); });
}

void Session::AddFolderRow(const std::string& path) {
    std::string key = ResolvePicked(fs_, path);
    if (IsListed(key)) return;
    AddVolumeRow(std::make_shared<Tarnwicker>(FolderItem::OnItsVolume(key, fs_), true), key);
}

void Session::AddVolumeRow(TarnwickerPtr folder, std::string key) {
    VolumeRow row;
    row.text = DisplayText(folder->DumpStatus());
    row.folder = std::move(folder);
    row.selected = true;
    volumeRows_.push_back(std::move(row));
    volumeKeys_.push_back(std::move(key));
    const size_t index = volumeRows_.size() - 1;
    Notify([index](SessionObserver& o) { o.RowAdded(ListId::Volumes, index); });
}

Outcome Session::FirstScan() {
    return Guarded([this] {
        DoScanVolumes(false);
        Buttons buttons = buttons_;
        buttons.ScanButton = true;
        buttons.TabPanel1 = true;
        SetButtons(buttons);
        return Outcome::Done;
    });
}

Outcome Session::ScanVolumes(bool force) {
    return Guarded([this, force] {
        // A drive plugged in since the window opened is listed by Scan Volumes.
        if (force) AddNewVolumes();
        DoScanVolumes(force);
        return Outcome::Done;
    });
}

Outcome Session::AddFolder(const Chooser& chooseFolder) {
    return GuardedChoice(chooseFolder, "Select Folder with media files",
                         [this](const std::string& folder) {
                             // Listed already: said, since the list would not change.
                             if (IsListed(ResolvePicked(fs_, folder))) {
                                 ShowMessageBox(DisplayText(folder) + " is listed already");
                                 return Outcome::Done;
                             }
                             AddFolderRow(folder);
                             DoScanVolumes(false);
                             return Outcome::Done;
                         });
}

Outcome Session::AddFolders(const std::vector<std::string>& paths) {
    return Guarded([this, &paths] {
        for (const std::string& path : paths) AddFolderRow(path);
        DoScanVolumes(false);
        return Outcome::Done;
    });
}

void Session::DoScanVolumes(bool force) {
    SetStatus("Scanning Volumes");
    ShowProgress(0);
    // Every row takes part, selected or not.
    std::vector<TarnwickerPtr> folders;
    const CaseInsensitiveDictionary names = ReadCatalogues(force, folders);

    // The lists the scan replaces, and the old catalogue only they still hold, are freed once
    // the new rows are shown: freeing them meanwhile would take a core from the scan.
    ReplacedLists replaced = EmptyLists();
    // The file rows come from the catalogues alone: they are made meanwhile, while the
    // projects are built here, in the memory of the rows they replace.
    FileRowsRefill refill(folders, std::move(replaced.fileRows));
    replaced.fileRows = {};
    FillProjectLists(names, folders);

    Buttons buttons = buttons_;
    buttons.SiftButton = true;
    SetButtons(EnableButtons(buttons, CurrentSelections()));
    ShowFileRows(refill.Take());
    SetStatus(kReadyText);
    HideProgress();
    retired_.Release(std::move(replaced));
}

CaseInsensitiveDictionary Session::ReadCatalogues(bool force, std::vector<TarnwickerPtr>& folders) {
    const size_t rowCount = volumeRows_.size();
    std::vector<size_t> rowOf;
    for (size_t i = 0; i < rowCount; ++i) {
        if (!volumeRows_[i].folder) continue;
        folders.push_back(volumeRows_[i].folder);
        rowOf.push_back(i);
        // A folder gone (or back) since it was read is read again, whatever the scan: gone,
        // it holds no files; back, the files it holds now.
        if (volumeRows_[i].offline || FolderGone(*volumeRows_[i].folder)) {
            volumeRows_[i].folder->Scanned(false);
        }
    }
    // On a slow volume a folder takes long to read: the status line names it and counts its
    // files so far, about every kTicksBetweenScanReports.
    size_t reading = 0;
    double reported = Ticks();
    BeforeEachYield report([&] {
        if (reading >= folders.size() || Ticks() - reported < kTicksBetweenScanReports) return;
        reported = Ticks();
        SetStatus(ScanningText(folders[reading]->DisplayName(), folders[reading]->FilesSoFar()));
    });
    CaseInsensitiveDictionary names = ReadVolumeCatalogues(folders, force, [&](size_t f) {
        reading = f + 1;
        const size_t row = rowOf[f];
        UpdateVolumeRow(row);
        ShowProgress(ProgressAfterFolder(row, rowCount));
    });
    if (rowCount == 0) ShowMessageBox("No Volume selected");
    return names;
}

Session::ReplacedLists Session::EmptyLists() {
    ReplacedLists replaced{std::move(projectRows_), std::move(siftedProjectRows_),
                           std::move(fileRows_)};
    projectRows_.clear();
    Notify([](SessionObserver& o) { o.ListCleared(ListId::Projects); });
    siftedProjectRows_.clear();
    Notify([](SessionObserver& o) { o.ListCleared(ListId::SiftedProjects); });
    fileRows_.clear();
    Notify([](SessionObserver& o) { o.FileRowsCleared(); });
    return replaced;
}

void Session::FillProjectLists(const CaseInsensitiveDictionary& names,
                               const std::vector<TarnwickerPtr>& folders) {
    const size_t highest = names.Count() == 0 ? 0 : names.Count() - 1;
    BuildProjects(names, folders,
                  [&](size_t k, const ProjectPtr& project, bool sifted, const std::string& status) {
                      std::vector<ProjectRow>& list = sifted ? siftedProjectRows_ : projectRows_;
                      list.push_back({project, DisplayText(status), false});
                      const ListId id = sifted ? ListId::SiftedProjects : ListId::Projects;
                      const size_t row = list.size() - 1;
                      Notify([id, row](SessionObserver& o) { o.RowAdded(id, row); });
                      ShowProgress(ProgressAfterProject(k, highest));
                  });
}

void Session::ShowFileRows(std::vector<FileRow> rows) {
    fileRows_ = std::move(rows);
    if (lastSort_) SortRows(fileRows_, lastSort_->first, lastSort_->second);
    Notify([](SessionObserver& o) { o.FileRowsChanged(); });
}

Outcome Session::SortFileRows(int column, bool ascending) {
    return Guarded([this, column, ascending] {
        if (column < 0 || column >= FileRow::kColumnCount) return Outcome::Done;
        lastSort_ = {column, ascending};
        SortRows(fileRows_, column, ascending);
        Notify([](SessionObserver& o) { o.FileRowsChanged(); });
        return Outcome::Done;
    });
}

}  // namespace mt
