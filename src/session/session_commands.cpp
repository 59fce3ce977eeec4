// Session: the commands on the selected rows: Sift Volumes, the project commands and the bins.

#include "session/session.h"

#include "catalogue/copy_verification.h"
#include "session/picked_path.h"

namespace mt {

namespace {
// Runs step on the object of every selected row, in row order; the rows are counted once at
// the start and every row is followed by a yield. True when some row was selected, whether or
// not it held an object.
template <class Row, class Object>
bool ForEachSelected(std::vector<Row>& rows, std::shared_ptr<Object> Row::*object,
                     const std::function<void(Object&)>& step) {
    // Set when any row in range is selected, even one whose object is null, so a selected but
    // empty row does not bring up the caller's "No ... selected" message.
    bool anySelected = false;
    // The count is taken once, so rows appended while a yield lets events run are not visited; the
    // second bound in the loop stops at the current end if the list shrank meanwhile.
    const size_t count = rows.size();
    for (size_t i = 0; i < count && i < rows.size(); ++i) {
        // A stop ends the command with the row at hand.
        if (StopRequested()) return true;
        if (rows[i].selected) {
            anySelected = true;
            // The shared_ptr is copied, so the object stays alive until step returns even if its
            // row is replaced during a yield inside step.
            if (std::shared_ptr<Object> held = rows[i].*object) step(*held);
        }
        YieldToEventLoop();
    }
    return anySelected;
}
}  // namespace

void Session::RunWorker(Worker& worker, const std::string& status,
                        const std::function<void()>& operation) {
    SetStatus(status);
    Attach(worker);
    // Marks where this worker's log block starts; AddLog gets the same mark on success and on
    // failure.
    const size_t from = log_.Text().size();
    try {
        operation();
    } catch (const std::exception& e) {
        // What the block holds so far stays, and says where the command stopped.
        worker.LogLine(Worker::DateStamp() + " stopped before its end: " + e.what());
        AddLog(worker, from);
        // Rethrown after the partial block is logged, so ForEachSelected ends and no later
        // selected row is run.
        throw;
    }
    AddLog(worker, from);
}

Outcome Session::SiftVolumes() {
    return Guarded([this] {
        // A declined plan returns before any row is touched.
        if (!Confirm(PlanVolumeSift())) return Outcome::Cancelled;
        const bool anySelected = ForEachSelected<VolumeRow, Tarnwicker>(
            volumeRows_, &VolumeRow::folder, [this](Tarnwicker& folder) {
                RunWorker(folder, "Sifting " + folder.Name(), [&folder] { folder.Sift(); });
            });
        if (!anySelected) ShowMessageBox("No Volume selected");
        // Buttons are disabled and the lists rebuilt with a forced scan, because sifting changed
        // where the files sit and every catalogue must be read again.
        DisableCommandButtons();
        SetStatus(kReadyText);
        DoScanVolumes(true);
        return Outcome::Done;
    });
}

// Shared by Sift, Copy and Unsift Project: each selected row of the given list gets its own worker
// block, with a status such as "Moving Spot30".
void Session::RunOnSelectedProjects(ListId list, const std::string& statusPrefix,
                                    const std::function<void(Project&)>& operation) {
    const bool anySelected = ForEachSelected<ProjectRow, Project>(
        *ProjectList(list), &ProjectRow::project, [&](Project& project) {
            RunWorker(project, statusPrefix + project.projectname, [&] { operation(project); });
        });
    if (!anySelected) ShowMessageBox("No Project selected");
    SetStatus(kReadyText);
    DisableCommandButtons();
}

Outcome Session::SiftProject() {
    return Guarded([this] {
        if (!Confirm(PlanProjectMoves(ListId::Projects))) return Outcome::Cancelled;
        // Only rows of the Projects list are moved; already sifted projects are in the other list.
        RunOnSelectedProjects(ListId::Projects, "Moving ", [](Project& p) { p.SiftProject(); });
        DoScanVolumes(true);
        return Outcome::Done;
    });
}

Outcome Session::CopyProject(const Chooser& chooseFolder) {
    return GuardedChoice(chooseFolder, "Select Target Folder to copy project files to",
                         [this](const std::string& target) {
                             const FolderItem folder = FolderItem::OnItsVolume(target, fs_);
                             CommandPlan plan = PlanProjectCopy(folder);
                             if (!Confirm(plan)) return Outcome::Cancelled;
                             // Read after Confirm, which takes the plan by reference, so the
                             // confirmer can change readBack; if it is still unset, copies are
                             // read back.
                             const bool readBack = plan.readBack.value_or(true);
                             RunOnSelectedProjects(ListId::Projects, "Copying ",
                                                   [&folder, readBack](Project& p) {
                                                       p.CopyProject(folder, readBack);
                                                   });
                             return Outcome::Done;
                         });
}

Outcome Session::UnsiftProject() {
    return Guarded([this] {
        // The plan and the loop use the same list, SiftedProjects, so what was confirmed is what
        // moves.
        if (!Confirm(PlanProjectMoves(ListId::SiftedProjects))) return Outcome::Cancelled;
        RunOnSelectedProjects(ListId::SiftedProjects, "Unsifting ",
                              [](Project& p) { p.UnsiftProject(); });
        DoScanVolumes(true);
        return Outcome::Done;
    });
}

Outcome Session::AddBin(const Chooser& chooseFile) {
    return GuardedChoice(chooseFile, "Select Bin to add to list", [this](const std::string& file) {
        DoAddBin(file);
        return Outcome::Done;
    });
}

Outcome Session::AddBinFile(const std::string& path) {
    return Guarded([this, &path] {
        // The typed path is resolved the same way a picked one is before the bin is made.
        DoAddBin(ResolvePicked(fs_, path));
        return Outcome::Done;
    });
}

void Session::DoAddBin(const std::string& path) {
    auto bin = std::make_shared<BinClass>();
    bin->file = FolderItem::OnItsVolume(path, fs_);
    BinRow row;
    row.text = DisplayText(bin->Name());
    row.bin = std::move(bin);
    // The new bin starts selected, so the ScanBin below fills it at once.
    row.selected = true;
    binRows_.push_back(std::move(row));
    const size_t index = binRows_.size() - 1;
    Notify([index](SessionObserver& o) { o.RowAdded(ListId::Bins, index); });
    // ScanBin refills every selected bin, not just this one, so earlier selected bins are rebuilt
    // too.
    ScanBin();
}

void Session::ScanBin() {
    // Only selected volume rows with a folder feed the bins; the folders are gathered before any
    // bin changes.
    std::vector<TarnwickerPtr> folders;
    const size_t volumeCount = volumeRows_.size();
    for (size_t i = 0; i < volumeCount && i < volumeRows_.size(); ++i) {
        if (volumeRows_[i].selected && volumeRows_[i].folder) {
            folders.push_back(volumeRows_[i].folder);
        }
        YieldToEventLoop();
    }
    const size_t binCount = binRows_.size();
    for (size_t i = 0; i < binCount && i < binRows_.size(); ++i) {
        if (binRows_[i].selected && binRows_[i].bin) {
            BinClassPtr bin = binRows_[i].bin;
            // Emptied first, so the bin holds only what the selected folders give now and not
            // files from an earlier scan.
            bin->MediaFiles.clear();
            for (const TarnwickerPtr& folder : folders) {
                // Every file the folder's last scan found: a bin may use any of them.
                const MediaFileList everyFile = folder->MediaFiles;
                bin->AddMediaFiles(everyFile);
                YieldToEventLoop();
            }
            binRows_[i].text = DisplayText(bin->DumpStatus());
            Notify([i](SessionObserver& o) { o.RowTextChanged(ListId::Bins, i); });
        }
        YieldToEventLoop();
    }
    // A copy of the current buttons with only CopyBinBtn turned on, so every other button keeps
    // its state.
    Buttons buttons = buttons_;
    buttons.CopyBinBtn = true;
    SetButtons(buttons);
    SetStatus(kReadyText);
    HideProgress();
}

Outcome Session::CopyBin(const Chooser& chooseFolder) {
    return GuardedChoice(
        chooseFolder, "Select Target Folder to copy bin files to",
        [this](const std::string& target) {
            const FolderItem folder = FolderItem::OnItsVolume(target, fs_);
            CommandPlan plan = PlanBinCopy(folder);
            if (!Confirm(plan)) return Outcome::Cancelled;
            const bool readBack = plan.readBack.value_or(true);
            // Each selected bin copies under its own worker block; a failure in one stops the
            // rest.
            const bool anySelected =
                ForEachSelected<BinRow, BinClass>(binRows_, &BinRow::bin, [&](BinClass& bin) {
                    RunWorker(bin, "Copying " + bin.Name(), [&] { bin.CopyBin(folder, readBack); });
                });
            if (!anySelected) ShowMessageBox("No Bin selected");
            SetStatus(kReadyText);
            return Outcome::Done;
        });
}

Outcome Session::VerifyCopy(const Chooser& chooseFolder) {
    return GuardedChoice(chooseFolder, "Select a copied folder to verify against its hash history",
                         [this](const std::string& folder) {
                             // The checker is itself a worker, so its lines go to the log like any
                             // other command's.
                             CopyVerification check(FolderItem::OnItsVolume(folder, fs_));
                             std::string box;
                             RunWorker(check, "Verifying " + folder,
                                       [&check, &box] { box = check.Verify(); });
                             SetStatus(kReadyText);
                             // An empty result brings up no message box.
                             if (!box.empty()) ShowMessageBox(box);
                             return Outcome::Done;
                         });
}

}  // namespace mt
