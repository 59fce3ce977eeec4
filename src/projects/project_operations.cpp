// Sift, unsift and copy of all media files of one project.

#include <functional>

#include "catalogue/file_batch.h"
#include "catalogue/verified_copy.h"

#include "projects/project.h"

namespace mt {

namespace {

struct Operation {
    std::string title;
    // Sift and unsift refuse a project that was moved before; copy does not.
    bool guarded;
    std::string refusalBox;
    std::string refusalLine;
    FileBatch batch;
    // A copy's hash history, written once the batch has run.
    CopyHistory* history = nullptr;
};

void Run(Project& project, Operation& op) {
    project.ClearLog();
    project.LogLine(Worker::DateStamp() + op.title);
    std::string box;
    if (op.guarded && project.moved) {
        ShowMessageBox(op.refusalBox);
        project.LogLine(op.refusalLine);
    } else {
        box = RunFileBatch(project, project.MediaFiles, op.batch);
        if (op.history) {
            if (std::string why = op.history->Write(); !why.empty()) {
                project.LogLine(why);
                if (box.empty()) box = "There were some errors. See the log tab.";
            }
        }
    }
    project.LogLine(Worker::DateStamp() + " end ");
    if (op.guarded) project.moved = true;
    if (!box.empty()) ShowMessageBox(box);
}

}  // namespace

void Project::SiftProject() {
    // One look at each media folder finds the project's sifted folder in any letter case.
    SiftedFolderFinder folders;
    Operation sift{" Sift Project " + projectname,
                   true,
                   "Project has already been sifted",
                   "Error: Project has already been sifted",
                   {std::nullopt, "Sift ",
                    [&folders](MediaFile& m, const CopyProgress&) { m.SiftFile(folders); }}};
    Run(*this, sift);
}

void Project::UnsiftProject() {
    // Each sifted folder and the media folder are listed once for the whole project.
    FolderListings listings;
    Operation unsift{" Unsift Project " + projectname,
                     true,
                     "Project has allready been unsifted",
                     "Error: Project has already been unsifted",
                     {std::nullopt, "Unsift ",
                      [&listings](MediaFile& m, const CopyProgress&) { m.UnsiftFile(listings); }}};
    Run(*this, unsift);
}

void Project::CopyProject(const FolderItem& folder, bool verify) {
    CopyHistory history(folder.fileSystem(), folder.ShellPath());
    Operation copy{" Copy Project " + projectname + " to " + folder.ShellPath(),
                   false,
                   "",
                   "",
                   {CopyTarget(folder), "Copy ", VerifiedCopyStep(folder, verify, history)}};
    copy.history = &history;
    Run(*this, copy);
}

}  // namespace mt
