// Session: what each command that moves or copies is about to do, asked of the user before
// anything moves.

#include "session/session.h"

namespace mt {

namespace {

// Like ForEachSelected, but it skips rows with a null object and does not yield; the result keeps
// row order.
template <class Row, class Object>
std::vector<std::shared_ptr<Object>> SelectedObjects(const std::vector<Row>& rows,
                                                     std::shared_ptr<Object> Row::*object) {
    std::vector<std::shared_ptr<Object>> selected;
    for (const Row& row : rows) {
        if (row.selected && row.*object) selected.push_back(row.*object);
    }
    return selected;
}

// "Spot30", or "3 projects (Spot30, Trailer, Interviews)".
std::string ProjectNames(const std::vector<ProjectPtr>& projects) {
    // One project is named bare; with none, the loop never runs and the text is "0 projects ()".
    if (projects.size() == 1) return DisplayText(projects.front()->projectname);
    std::string names;
    for (const ProjectPtr& project : projects) {
        names += (names.empty() ? "" : ", ") + DisplayText(project->projectname);
    }
    return std::to_string(projects.size()) + " projects (" + names + ")";
}

// The sifted folder of a project, as its sift names it.
std::string SiftedFolderOf(Project& project) {
    // The first non-null media file decides the name; with none, the project name plus
    // kSiftedSuffix is used.
    for (const MediaFilePtr& media : project.MediaFiles) {
        if (media) return DisplayText(media->SiftedFolderName());
    }
    return DisplayText(project.projectname + Bytes(kSiftedSuffix));
}

}  // namespace

void Session::SetConfirmer(Confirmer confirmer) { confirmer_ = std::move(confirmer); }

// With no confirmer set, every plan is accepted.
bool Session::Confirm(CommandPlan& plan) { return !confirmer_ || confirmer_(plan); }

CommandPlan Session::PlanVolumeSift() {
    PlanBuilder plan;
    size_t folders = 0;
    // One finder serves every folder in the plan.
    SiftedFolderFinder finder;
    for (const TarnwickerPtr& folder : SelectedObjects(volumeRows_, &VolumeRow::folder)) {
        // Folders not yet scanned add no files and are not counted in "in N media folders".
        if (!folder->Scanned()) continue;
        ++folders;
        const std::vector<Bytes> projects = folder->GetProjectList();
        const std::vector<MediaFileList> members = folder->GetFilesForProjects(projects);
        for (size_t k = 0; k < projects.size(); ++k) {
            // Projects whose names already contain the sifted suffix are left out, so their files
            // are not sifted again.
            if (ContainsIgnoringCase(projects[k], kSiftedSuffix)) continue;
            // members is indexed alongside projects: the k-th list holds the files of the k-th
            // project.
            for (const MediaFilePtr& media : members[k]) {
                plan.Add(*media, media->SiftDestination(finder));
            }
        }
        YieldToEventLoop();
    }
    const std::string where =
        " in " + std::to_string(folders) + (folders == 1 ? " media folder" : " media folders");
    return plan.Finish("Sift Volumes", "Sift " + FilesAndBytes(plan.count(), plan.bytes()) +
                                           " into a folder for each project" + where + "?");
}

CommandPlan Session::PlanProjectMoves(ListId list) {
    // The list decides the direction: Projects are sifted, and any other list is unsifted back.
    const bool sift = list == ListId::Projects;
    const std::vector<ProjectPtr> projects =
        SelectedObjects(*ProjectList(list), &ProjectRow::project);
    PlanBuilder plan;
    SiftedFolderFinder finder;
    for (const ProjectPtr& project : projects) {
        for (const MediaFilePtr& media : project->MediaFiles) {
            if (media)
                plan.Add(*media,
                         sift ? media->SiftDestination(finder) : media->UnsiftDestination());
        }
        YieldToEventLoop();
    }
    const std::string files = FilesAndBytes(plan.count(), plan.bytes());
    if (sift) {
        const std::string into =
            projects.size() == 1 ? SiftedFolderOf(*projects.front()) : "their _sifted folders";
        return plan.Finish("Sift Project", "Sift " + files + " of " + ProjectNames(projects) +
                                               " into " + into + plan.OnVolumes() + "?");
    }
    return plan.Finish("Unsift Project", "Unsift " + files + " of " + ProjectNames(projects) +
                                             " back into their media folders" + plan.OnVolumes() +
                                             "?");
}

CommandPlan Session::PlanProjectCopy(const FolderItem& target) {
    // Copy reads only the Projects list, not the sifted one.
    const std::vector<ProjectPtr> projects = SelectedObjects(projectRows_, &ProjectRow::project);
    PlanBuilder plan;
    for (const ProjectPtr& project : projects) {
        for (const MediaFilePtr& media : project->MediaFiles) {
            if (media) plan.Add(*media, media->CopyDestination(target));
        }
        YieldToEventLoop();
    }
    CommandPlan copy =
        plan.Finish("Copy Project", "Copy " + FilesAndBytes(plan.count(), plan.bytes()) + " of " +
                                        ProjectNames(projects) + " to " +
                                        DisplayText(target.ShellPath()) + "?");
    // The user's read-back setting travels in the plan, so the confirmer can show it and change it
    // for this copy.
    copy.readBack = readBackCopies_;
    return copy;
}

CommandPlan Session::PlanBinCopy(const FolderItem& target) {
    const std::vector<BinClassPtr> bins = SelectedObjects(binRows_, &BinRow::bin);
    PlanBuilder plan;
    std::string names;
    for (const BinClassPtr& bin : bins) {
        // Every selected bin is named, joined by ", ", for example "A, B".
        names += (names.empty() ? "" : ", ") + DisplayText(bin->Name());
        for (const MediaFilePtr& media : bin->MediaFiles) {
            if (media) plan.Add(*media, media->CopyDestination(target));
        }
        YieldToEventLoop();
    }
    // The verb agrees with the count: "that A uses", or "that A, B use".
    const std::string uses = bins.size() == 1 ? " uses" : " use";
    CommandPlan copy =
        plan.Finish("Copy Bin", "Copy " + FilesAndBytes(plan.count(), plan.bytes()) + " that " +
                                    names + uses + " to " + DisplayText(target.ShellPath()) + "?");
    copy.readBack = readBackCopies_;
    return copy;
}

}  // namespace mt
