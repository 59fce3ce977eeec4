// Building projects from the catalogues of four folders, and matching a bin against every
// media file: work on what the scan gathered, with no disk in the way but the bin's. And
// sidecars and resource forks made to be slow to read, which once were.

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <unordered_map>
#include <unordered_set>

#include "bench_cases.h"
#include "catalogue/media_file_identification.h"
#include "fixtures/database_builders.h"
#include "fixtures/media_files.h"
#include "platform/mac/apple_double.h"
#include "platform/mac/resource_fork.h"
#include "projects/bin_class.h"
#include "projects/bin_search.h"
#include "projects/volume_scan.h"

namespace bench {

namespace {

// Folders holding files of projects, as a scan leaves them: records with their facts, the
// projects in each folder's dictionary. The files are not on disk; nothing here asks it.
std::vector<mt::TarnwickerPtr> Catalogues(int files, int projects, int folders) {
    mt::FileSystem& fs = mt::RealFileSystem();
    std::vector<mt::TarnwickerPtr> result;
    std::mt19937 random(5);
    for (int f = 0; f < folders; ++f) {
        auto folder = std::make_shared<mt::Tarnwicker>(std::nullopt, true);
        const std::string media = "/Volumes/Media" + std::to_string(f) + "/OMFI MediaFiles";
        for (int i = f; i < files; i += folders) {
            auto file = std::make_shared<mt::MediaFile>();
            file->filename = "clip" + std::to_string(i) + ".omf";
            file->project = "Project" + std::to_string(random() % projects);
            file->premob = mt::fixtures::MixedMobId(static_cast<uint32_t>(i));
            file->file = mt::FolderItem(media + "/" + file->filename, "/Volumes/Media", fs);
            mt::FileFacts facts;
            facts.exists = i % 50 != 0;
            facts.dataLength = 1000 + static_cast<uint64_t>(i);
            file->facts = facts;
            file->informationsource = "D";
            folder->projectdict.Set(file->project, file->project);
            folder->MediaFiles.push_back(std::move(file));
        }
        result.push_back(std::move(folder));
    }
    return result;
}

struct Built {
    mt::ProjectLists lists;
    std::vector<std::string> rows;
};

// What a scan does once the folders are read: merge the names, build one project per name
// with its files from every folder, and the text of its row.
Built BuildAsTheScanDoes(const std::vector<mt::TarnwickerPtr>& folders) {
    mt::CaseInsensitiveDictionary names;
    for (const auto& folder : folders) {
        for (const mt::Bytes& name : folder->GetProjectList()) names.Set(name, name);
    }
    Built built;
    built.lists = mt::BuildProjects(
        names, folders, [&](size_t, const mt::ProjectPtr&, bool, const std::string& status) {
            built.rows.push_back(mt::DisplayText(status));
        });
    return built;
}

// One grouping pass: each file to its project, with the count and size its row shows.
size_t GroupingPass(const std::vector<mt::TarnwickerPtr>& folders) {
    struct Group {
        std::vector<mt::MediaFilePtr> files;
        int count = 0;
        double size = 0;
    };
    std::unordered_map<std::string, Group> groups;
    for (const auto& folder : folders) {
        for (const auto& media : folder->MediaFiles) {
            Group& group = groups[mt::LowerAscii(media->project)];
            group.files.push_back(media);
            group.count += media->facts->exists;
            group.size += static_cast<double>(media->facts->Size());
        }
    }
    return groups.size();
}

struct Timing {
    double ours = 0;
    double floor = 0;
};

Timing ProjectBuildingCase(int files, int projects, int runs) {
    const auto folders = Catalogues(files, projects, 4);
    const Built built = BuildAsTheScanDoes(folders);
    const std::string name = "building projects: " + std::to_string(projects) + " projects over " +
                             std::to_string(files) + " files in 4 folders";
    Check(built.lists.projects.size() == static_cast<size_t>(projects),
          name + ": one project per name");
    size_t members = 0;
    for (const auto& project : built.lists.projects) members += project->MediaFiles.size();
    Check(members == static_cast<size_t>(files), name + ": every file in one project");
    // The plain reading for some of them: each folder asked for the project's files in turn.
    for (size_t k = 0; k < built.lists.projects.size(); k += 97) {
        const mt::ProjectPtr& project = built.lists.projects[k];
        mt::MediaFileList plain;
        for (const auto& folder : folders) {
            for (const auto& media : folder->GetFilesForProject(project->projectname)) {
                plain.push_back(media);
            }
        }
        Check(plain == project->MediaFiles, name + ": the files of " + project->projectname);
        Check(built.rows[k] == project->projectname + " - " +
                                   std::to_string(project->CountMembersOnDisk()) + " Files " +
                                   mt::Worker::MegaString(project->GetSize()),
              name + ": the row of " + project->projectname);
    }
    const double floor = Seconds([&] { GroupingPass(folders); }, runs);
    const double ours = Seconds([&] { BuildAsTheScanDoes(folders); }, runs);
    PrintRatio(name, ours, floor, 2.0);
    return {ours, floor};
}

void BinCase(int files, size_t binSize, int runs) {
    TempFolder temp;
    const auto folders = Catalogues(files, 100, 1);
    const mt::MediaFileList& all = folders.front()->MediaFiles;
    std::vector<std::string> used;
    std::unordered_set<std::string> usedSet;
    for (size_t i = 0; i < all.size(); i += 10) {
        used.push_back(all[i]->premob);
        usedSet.insert(all[i]->premob);
    }
    const std::string content = mt::fixtures::BuildLargeBin(binSize, used, 11);
    const std::string path = temp.path() + "/Scene 12.avb";
    mt::fixtures::WriteFileBytes(path, content);
    const std::string name = "bin matching: " + std::to_string(files) + " media files against a " +
                             std::to_string(binSize >> 20) + " MB bin";

    mt::BinClass bin;
    bin.file = mt::FolderItem::OnItsVolume(path, mt::RealFileSystem());
    bin.AddMediaFiles(all);
    std::unordered_set<std::string> found;
    for (const auto& media : bin.MediaFiles) found.insert(media->premob);
    // Each id the bin was given is found, and nothing else; some checked by a plain search
    // of the whole content.
    Check(found == usedSet, name + ": the files the bin uses");
    std::mt19937 random(3);
    for (int i = 0; i < 200; ++i) {
        const auto& media = all[random() % all.size()];
        Check(
            (content.find(media->premob) != std::string::npos) == (found.count(media->premob) > 0),
            name + ": a plain search agrees on " + media->filename);
    }

    std::vector<char> buffer(mt::kBinSearchWindow);
    const double floor = Seconds(
        [&] {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            while (::read(fd, buffer.data(), buffer.size()) > 0) {
            }
            ::close(fd);
        },
        runs);
    const double ours = Seconds(
        [&] {
            bin.MediaFiles.clear();
            bin.AddMediaFiles(all);
        },
        runs);
    PrintRatio(name, ours, floor, 2.0);

    bin.MediaFiles.clear();
    bin.MediaFiles.shrink_to_fit();
    const uint64_t before = HeapInUse();
    ResetHeapPeak();
    bin.AddMediaFiles(all);
    const double extra = static_cast<double>(HeapPeak() - before) / (1 << 20);
    // A fixed window, and a bounded cost per id (8 bytes each, with their tables).
    const double bound = static_cast<double>(mt::kBinSearchWindow + 128 * all.size()) / (1 << 20);
    PrintBound(
        "bin matching: peak extra memory (MB)", extra, bound,
        "MB (a piece of " + std::to_string(mt::kBinSearchWindow >> 10) + " KB + 128 B per id)");
}

// The hostile inputs of the regression tests, which check what is read of them: an
// AppleDouble sidecar of 65,535 entries, every other one naming the whole 1 MB file as the
// resource fork (each was copied in turn), and a resource fork of 65,535 types sharing one
// list of references that lie outside it (each was looked at once per type).
void HostileInputCases(int runs) {
    using mt::fixtures::BE16;
    using mt::fixtures::BE32;
    const uint32_t size = 1 << 20;
    mt::Bytes sidecar =
        mt::fixtures::HexBytes("00051607 00020000") + mt::Bytes(16, '\0') + BE16(0xFFFF);
    for (int i = 0; i < 0xFFFF; ++i) sidecar += BE32(i % 2 ? 2 : 9) + BE32(0) + BE32(size);
    sidecar.resize(size, 'r');
    std::optional<mt::AppleDouble> parsed;
    const double sidecarSeconds = Seconds([&] { parsed = mt::ParseAppleDouble(sidecar); }, runs);
    Check(parsed && parsed->resourceFork == sidecar,
          "hostile sidecar: the last entry naming the whole file is the fork");
    PrintBound("hostile sidecar: 65,535 entries naming the whole 1 MB file", sidecarSeconds, 0.1,
               "s");

    const uint32_t types = 65535;
    const uint32_t mapLength = 28 + 2 + 8 * types;
    mt::Bytes fork = BE32(16) + BE32(16) + BE32(0) + BE32(mapLength) + mt::Bytes(24, '\0') +
                     BE16(28) + BE16(0) + BE16(static_cast<uint16_t>(types - 1));
    for (uint32_t t = 0; t < types; ++t) fork += "OMF1" + BE16(0xFFFF) + BE16(0);
    size_t listed = 1;
    const double forkSeconds = Seconds(
        [&] {
            mt::ResourceFork read(fork);
            listed = read.resources().size();
        },
        runs);
    Check(listed == 0 && !mt::ReadProjectFromOmf1Resource(fork),
          "hostile resource fork: no resource read");
    PrintBound("hostile resource fork: 65,535 types sharing one list of bad references",
               forkSeconds, 0.1, "s");
}

}  // namespace

void CatalogueCases(const Settings& settings) {
    const bool small = settings.size == Size::Small;
    // Both sides take the best of several runs: these shared machines are noisy.
    const int runs = small ? 1 : 5;
    const int files = small ? 10000 : 100000;
    const int projects = small ? 200 : 2000;
    const Timing once = ProjectBuildingCase(files, projects, runs);
    const Timing twice = ProjectBuildingCase(2 * files, 2 * projects, runs);
    // Linear in files plus projects: from once to twice the size, building grows as much as
    // the one grouping pass does on the same data. (Either grows by more than two where twice
    // the catalogue no longer fits the caches as well as once did.)
    PrintRatio(
        "building projects: growth from once to twice the files and projects, against "
        "the grouping pass's (linear)",
        twice.ours / once.ours, twice.floor / once.floor, 1.25);
    BinCase(files, small ? (5u << 20) : (50u << 20), runs);
    HostileInputCases(runs);
}

}  // namespace bench
