#include "projects/project.h"

namespace mt {

void Project::AddMediaFiles(const MediaFileList& files) {
    for (const MediaFilePtr& media : files) {
        MediaFiles.push_back(media);
        YieldToEventLoop();
    }
}

void Project::AddMediaFiles(MediaFileList&& files) {
    if (MediaFiles.empty()) {
        MediaFiles = std::move(files);
    } else {
        MediaFiles.insert(MediaFiles.end(), std::make_move_iterator(files.begin()),
                          std::make_move_iterator(files.end()));
    }
    files.clear();
    YieldToEventLoop();
}

int Project::GetCount() { return CountMembersOnDisk(); }

std::string Project::DumpStatus() {
    return projectname + " - " + std::to_string(GetCount()) + " Files " + MegaString(GetSize());
}

}  // namespace mt
