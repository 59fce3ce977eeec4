// Sifting every project of a media folder into a folder of its own.

#include <unordered_set>

#include "catalogue/file_batch.h"
#include "catalogue/media_folder_holds.h"
#include "mediafolder/tarnwicker.h"

namespace mt {

void Tarnwicker::Sift() {
    if (!Scanned()) ReadDatabase();
    ClearLog();
    if (myvolume && kind == MediaFolderKind::Omfi) {
        LogLine(DateStamp() + " Sift Volume " + myvolume->Name());
    } else {
        LogLine(DateStamp() + " Sift Folder " + DisplayName());
    }
    // Another process moving or copying files here would meet this sift half way.
    MediaFolderHolds holds;
    if (mediafolder) {
        if (auto refused = holds.Hold(std::vector<FolderItem>{*mediafolder}, true)) {
            ShowMessageBox(refused->explanation);
            LogLine(refused->explanation);
            LogLine(DateStamp() + " end ");
            return;
        }
    }
    SetProgress(0);
    const double total = static_cast<double>(MediaFiles.size());
    double done = 0;
    bool errors = false;
    // A file that several records name is moved once.
    std::unordered_set<std::string> seen;
    const std::vector<Bytes> projects = GetProjectList();
    const std::vector<MediaFileList> members = GetFilesForProjects(projects);
    SiftedFolderFinder folders;
    std::vector<Bytes> left;
    std::vector<std::string> leftBecause;
    for (size_t k = 0; k < projects.size() && !StopRequested(); ++k) {
        const Bytes& project = projects[k];
        if (ContainsIgnoringCase(project, kSiftedSuffix)) {
            YieldToEventLoop();
            continue;
        }
        if (!mediafolder) break;
        // The folder the project's files go to: named after the project as the database or
        // the files name it (a project found by the folder scan carries the folder's name
        // in brackets), whatever its letter case on disk.
        const Bytes folderName = members[k].empty() ? project + Bytes(kSiftedSuffix)
                                                    : members[k].front()->SiftedFolderName();
        FolderItem folder = folders.Find(*mediafolder, folderName);
        FileInfo info = folder.Info();
        // A project whose folder cannot be had is left, said so, and the next one goes on.
        if (info.exists && !info.isFolder) {
            leftBecause.push_back("There is already a file with the project name " +
                                  folder.ShellPath());
            LogLine("Error: " + leftBecause.back());
            left.push_back(project);
            continue;
        }
        if (!info.exists) folder.CreateAsFolder();
        if (!folder.IsFolder()) {
            const std::string why = folder.LastErrorMessage().empty()
                                        ? std::string()
                                        : ": " + folder.LastErrorMessage();
            leftBecause.push_back("Could not create the folder " + folder.ShellPath() + why);
            LogLine(leftBecause.back());
            left.push_back(project);
            continue;
        }
        for (const MediaFilePtr& media : members[k]) {
            if (StopRequested()) break;
            if (!media->file || seen.insert(media->file->ShellPath()).second) {
                SetLabel("Sift " + media->filename);
                const std::string from = media->file ? media->file->ShellPath() : std::string();
                const double bytes = media->file ? media->GetSize() : 0;
                media->SiftFile(folders);
                if (!media->error.empty()) {
                    LogLine(media->error);
                    errors = true;
                } else if (!media->landed.empty()) {
                    LogLine(DoneLine(false, from, media->landed, bytes));
                }
            }
            done += 1;
            SetProgress(done / total);
            YieldToEventLoop();
        }
        YieldToEventLoop();
    }
    SetProgress(-1);
    if (StopRequested()) {
        // The files the sift would still have moved: those it never came to.
        size_t untried = 0;
        for (size_t k = 0; k < projects.size(); ++k) {
            if (ContainsIgnoringCase(projects[k], kSiftedSuffix)) continue;
            for (const MediaFilePtr& media : members[k]) {
                if (media->file && !seen.count(media->file->ShellPath()) &&
                    media->SiftDestination(folders)) {
                    seen.insert(media->file->ShellPath());
                    ++untried;
                }
            }
        }
        LogLine(StoppedLine(false, untried));
    }
    if (!left.empty()) {
        std::string names;
        for (const Bytes& project : left) names += (names.empty() ? "" : ", ") + project;
        LogLine("Projects left unsifted: " + names);
        // One box for them all: a volume of many projects must not ask for a click each.
        ShowMessageBox(left.size() == 1 ? leftBecause.front()
                                        : std::to_string(left.size()) +
                                              " projects were left unsifted: their folders could "
                                              "not be had. See the log tab.");
    }
    LogLine(DateStamp() + " end ");
    if (errors) ShowMessageBox("There were some errors. See the log tab.");
}

}  // namespace mt
