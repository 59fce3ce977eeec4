#include "projects/project.h"

#include "platform/hooks.h"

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
    // Both figures in one pass over the members: a project row is made for every project of
    // every scan, and the members lie all over memory.
    MemberTotals totals;
    for (const MediaFilePtr& member : MediaFiles) {
        if (member) totals.Add(*member);
        YieldToEventLoop();
    }
    return StatusLine(totals);
}

std::string Project::StatusLine(const MemberTotals& totals) const {
    return projectname + " - " + std::to_string(totals.onDisk) + " Files " +
           MegaString(totals.size);
}

}  // namespace mt
