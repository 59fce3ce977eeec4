/*
 * Reads every media folder's catalogue, then builds one Project per merged name.
 * ReadVolumeCatalogues runs first, and its dictionary is the name list that BuildProjects sorts
 * and asks each folder to split its files by. The two progress functions place these two phases on
 * 0 to 50 and 50 to 100 of one bar.
 */
#include "projects/volume_scan.h"

namespace mt {

CaseInsensitiveDictionary ReadVolumeCatalogues(const std::vector<TarnwickerPtr>& folders,
                                               bool force,
                                               const std::function<void(size_t)>& afterFolder) {
    CaseInsensitiveDictionary names;
    for (size_t i = 0; i < folders.size(); ++i) {
        const TarnwickerPtr& folder = folders[i];
        if (folder) {
            // Every scan looks at every file once: a folder not read again has its files'
            // facts taken afresh, so its rows show the disk as it is now.
            if (force || !folder->Scanned()) {
                folder->ReadDatabase();
            } else {
                folder->RefreshFacts();
            }
            for (const Bytes& name : folder->GetProjectList()) {
                // The dictionary ignores letter case, so a project found in several folders, in
                // any case, is listed once.
                names.Set(name, name);
                YieldToEventLoop();
            }
        }
        if (afterFolder) afterFolder(i);
        YieldToEventLoop();
    }
    return names;
}

ProjectLists BuildProjects(
    const CaseInsensitiveDictionary& names, const std::vector<TarnwickerPtr>& folders,
    const std::function<void(size_t, const ProjectPtr&, bool, const std::string&)>& afterProject) {
    ProjectLists lists;
    std::vector<Bytes> sorted = DictExtension::List(names);
    // perFolder[f][k]: the members of folder f that belong to the project sorted[k].
    std::vector<std::vector<MediaFileList>> perFolder(folders.size());
    std::vector<MemberTotals> totals(sorted.size());
    for (size_t f = 0; f < folders.size(); ++f) {
        // A null folder leaves perFolder[f] empty; the same test below keeps it from being indexed
        // by k. The totals of all folders add up per project here, so no later pass over members
        // is needed.
        if (folders[f]) perFolder[f] = folders[f]->GetFilesForProjects(sorted, &totals);
        YieldToEventLoop();
    }
    for (size_t k = 0; k < sorted.size(); ++k) {
        auto project = std::make_shared<Project>(sorted[k]);
        for (size_t f = 0; f < folders.size(); ++f) {
            // Moving the list lets the first non-empty add take it whole instead of copying.
            if (folders[f]) project->AddMediaFiles(std::move(perFolder[f][k]));
            YieldToEventLoop();
        }
        bool sifted = ContainsIgnoringCase(project->projectname, kSiftedSuffix);
        (sifted ? lists.siftedProjects : lists.projects).push_back(project);
        if (afterProject) afterProject(k, project, sifted, project->StatusLine(totals[k]));
        YieldToEventLoop();
    }
    return lists;
}

// Uses the index, so the last folder stays short of 50: i = 9, n = 10 gives 45.
int ProgressAfterFolder(size_t i, size_t n) { return n == 0 ? 0 : static_cast<int>(i * 50 / n); }

int ProgressAfterProject(size_t k, size_t m) {
    // k = 2, m = 4 gives 75, and k = m gives 100; no projects gives 50.
    return m == 0 ? 50 : static_cast<int>(50 + k * 50 / m);
}

}  // namespace mt
