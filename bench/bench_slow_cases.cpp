// The slow-volume cases: a scan of a volume on a share where every call is a round trip (a
// slowfs mount answering after 1 ms) and of a volume on a cold local disk, each against the
// least a scan does with 64 files in flight, measured in the same run.

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_cases.h"
#include "fixtures/volume_builder.h"
#include "mediafolder/tarnwicker.h"
#include "platform/mac/apple_double.h"
#include "projects/project.h"
#include "session/session.h"

#ifndef MT_SLOWFS_SOURCE
#define MT_SLOWFS_SOURCE ""
#endif

namespace bench {

namespace {

// The floor's files in flight: what a scan can reach on a share, by the measure.
constexpr unsigned kFloorInFlight = 64;
// What a call costs on the mirror: a round trip to a file server nearby.
constexpr unsigned kDelayMicroseconds = 1000;
constexpr long kFuseMagic = 0x65735546;

// slowfs built from its source into folder; the reason when it cannot be.
std::string BuildSlowfs(const std::string& folder, std::string& binary) {
    binary = folder + "/slowfs";
    const std::string source = MT_SLOWFS_SOURCE;
    if (source.empty() || !std::filesystem::exists(source)) return "its source is not here";
    const std::string command = "cc -O2 -o '" + binary + "' '" + source +
                                "' $(pkg-config --cflags --libs fuse3) 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        return "it does not build (install fuse3 and libfuse3-dev: tools/build-packages.txt)";
    }
    return {};
}

bool IsFuseMount(const std::string& path) {
    struct statfs info;
    return ::statfs(path.c_str(), &info) == 0 && info.f_type == kFuseMagic;
}

// source mirrored at mountPoint by slowfs, each call answered after delay; unmounted when the
// object goes, whatever way the run leaves. slowfs runs in the foreground as this process's
// child, told to end with it (and then unmounted by fusermount3) should the bench be killed.
// It answers on up to 256 threads, as a file server answers many clients.
class SlowMount {
public:
    SlowMount(const std::string& slowfs, const std::string& source, const std::string& mountPoint)
        : mountPoint_(mountPoint) {
        child_ = ::fork();
        if (child_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const std::string delay = "delay_us=" + std::to_string(kDelayMicroseconds);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(slowfs.c_str(), "slowfs", source.c_str(), mountPoint.c_str(), "-f", "-o",
                    delay.c_str(), "-o", "max_threads=256", "-o", "auto_unmount",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 500 && child_ > 0 && !IsFuseMount(mountPoint_); ++i) {
            int status;
            if (::waitpid(child_, &status, WNOHANG) == child_) {
                child_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~SlowMount() {
        if (child_ > 0) {
            ::kill(child_, SIGTERM);
            int status;
            ::waitpid(child_, &status, 0);
        }
        // Where slowfs could not unmount on its way out.
        if (IsFuseMount(mountPoint_)) {
            const std::string command = "fusermount3 -u -z '" + mountPoint_ + "' 2>/dev/null";
            if (std::system(command.c_str()) != 0) ::umount2(mountPoint_.c_str(), MNT_DETACH);
        }
    }
    SlowMount(const SlowMount&) = delete;
    SlowMount& operator=(const SlowMount&) = delete;
    bool mounted() const { return IsFuseMount(mountPoint_); }

private:
    std::string mountPoint_;
    pid_t child_ = -1;
};

// The rows a session shows, without a file row's exact creation time: the mirror has no birth
// times to pass on, so a file's date there is another of its times (the minutes shown agree).
std::vector<std::string> RowsWithoutExactTimes(const mt::Session& session) {
    std::vector<std::string> rows = ShownRows(session);
    const size_t files = session.fileRows().size();
    for (size_t i = rows.size() - files; i < rows.size(); ++i) rows[i].erase(rows[i].rfind('|'));
    return rows;
}

// The rows of a session of the volume at top, scanned once.
std::vector<std::string> RowsOf(const std::string& top) {
    auto session = OpenSession({top});
    session->ScanVolumes(true);
    return RowsWithoutExactTimes(*session);
}

// Times the scan of the volume at top (best of runs, each after before) against floor, having
// checked that it shows the rows expected (those of the same volume read where it is fast).
void SlowScanCase(const std::string& name, const std::string& top,
                  const std::vector<std::string>& expected, const std::function<size_t()>& floor,
                  size_t floorFinds, const std::function<void()>& before, double target, int runs) {
    auto session = OpenSession({top});
    session->ScanVolumes(true);
    const std::vector<std::string> shown = RowsWithoutExactTimes(*session);
    Check(shown.size() == expected.size(),
          name + ": as many rows as the volume read where it is fast");
    for (size_t i = 0; i < shown.size(); ++i) {
        Check(shown[i] == expected[i], name + ": row " + std::to_string(i) + " shows \"" +
                                           shown[i] +
                                           "\" where the volume read where it is fast "
                                           "shows \"" +
                                           expected[i] + "\"");
    }
    size_t found = 0;
    const double floorSeconds = Seconds([&] { found = floor(); }, before, runs);
    Check(found == floorFinds, name + ": the floor finds " + std::to_string(found) +
                                   " files, not " + std::to_string(floorFinds));
    const double ours = Seconds([&] { session->ScanVolumes(true); }, before, runs);
    PrintRatio(name, ours, floorSeconds, target);
}

// Sift Project then Unsift of the volume's project "Project0" at top (its files in media),
// on the mirror, against renames of the same files and sidecars with 64 in flight.
void SlowSiftCase(const std::string& name, const mt::fixtures::TestVolume& volume,
                  const std::string& top, const std::string& media,
                  const std::function<void()>& before) {
    const std::string sifted = media + "/Project0_sifted";
    std::filesystem::create_directory(sifted);
    std::vector<std::string> names;
    for (const auto& file : volume.files) {
        names.push_back(file.name);
        if (file.sidecar) names.push_back(mt::SidecarName(file.name));
    }
    const auto renameAll = [&](const std::string& from, const std::string& to) {
        std::atomic<size_t> next{0};
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < kFloorInFlight; ++t) {
            threads.emplace_back([&] {
                for (size_t k; (k = next.fetch_add(1)) < names.size();) {
                    ::rename((from + "/" + names[k]).c_str(), (to + "/" + names[k]).c_str());
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
    };
    before();
    const double floor = Seconds([&] {
        renameAll(media, sifted);
        renameAll(sifted, media);
    });
    const auto inMedia = [&] {
        for (const std::string& entry : names) {
            if (!std::filesystem::exists(media + "/" + entry)) return false;
        }
        return true;
    };
    Check(inMedia(), name + ": the floor put every file back");

    auto folder =
        std::make_shared<mt::Tarnwicker>(mt::FolderItem::Volume(top, mt::RealFileSystem()), false);
    folder->ReadDatabase();
    mt::Project project("Project0");
    project.AddMediaFiles(folder->GetFilesForProject("Project0"));
    Check(project.MediaFiles.size() == volume.files.size(), name + ": the project's files");
    before();
    const double sift = Seconds([&] { project.SiftProject(); });
    folder->ReadDatabase();
    mt::Project back("Project0[Project0_sifted]");
    back.AddMediaFiles(folder->GetFilesForProject("Project0[Project0_sifted]"));
    Check(back.MediaFiles.size() == volume.files.size(), name + ": the sifted files");
    before();
    const double unsift = Seconds([&] { back.UnsiftProject(); });
    Check(inMedia(), name + ": every file back after the unsift");
    PrintRatio(name, sift + unsift, floor, 1.5);
}

// Empties the page cache; false where this process may not.
bool DropPageCache() {
    ::sync();
    std::ofstream drop("/proc/sys/vm/drop_caches");
    drop << "3\n";
    drop.flush();
    return static_cast<bool>(drop);
}

}  // namespace

void SlowVolumeCases(const Settings& settings) {
    const bool small = settings.size == Size::Small;
    const int runs = small ? 1 : 3;
    const int files = small ? 2000 : 20000;
    TempFolder temp;
    const std::string source = temp.path() + "/source";
    std::filesystem::create_directory(source);

    const mt::fixtures::TestVolume loose =
        mt::fixtures::BuildVolume(source, "Loose",
                                  {{.files = mt::fixtures::NumberedFiles(files, 200, 256, 10),
                                    .database = mt::fixtures::Database::None,
                                    .mobId = mt::fixtures::MixedMobId}});
    const mt::fixtures::TestVolume listed =
        mt::fixtures::BuildVolume(source, "Listed",
                                  {{.files = mt::fixtures::NumberedFiles(files, 400, 64, 0, "take"),
                                    .database = mt::fixtures::Database::BigEndian,
                                    .mobId = mt::fixtures::MixedMobId}});

    // The mirror keeps attributes and names for a second, as network clients do: each run
    // starts after they are gone, as a person's next scan would.
    const auto forgetAttributes = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    };
    std::string slowfs;
    const std::string cannotBuild = BuildSlowfs(temp.path(), slowfs);
    if (!cannotBuild.empty()) {
        std::printf("slow volume (1 ms a call)\tskipped: slowfs %s\n", cannotBuild.c_str());
    } else {
        const std::string mountPoint = temp.path() + "/mounted";
        std::filesystem::create_directory(mountPoint);
        SlowMount mount(slowfs, source, mountPoint);
        if (!mount.mounted()) {
            std::printf(
                "slow volume (1 ms a call)\tskipped: FUSE cannot mount here (no "
                "/dev/fuse, or no right to mount)\n");
        } else {
            const std::string looseTop = mountPoint + "/Loose";
            SlowScanCase(
                "scan at 1 ms a call, " + std::to_string(files) + " files without a database",
                looseTop, RowsOf(loose.top),
                [&] { return MinimalScanLoop(looseTop + "/OMFI MediaFiles", kFloorInFlight); },
                static_cast<size_t>(files), forgetAttributes, 1.5, runs);
            const std::string listedTop = mountPoint + "/Listed";
            SlowScanCase(
                "scan at 1 ms a call, " + std::to_string(files) +
                    " database records and their files",
                listedTop, RowsOf(listed.top),
                [&] { return MinimalDatabaseLoop(listedTop + "/OMFI MediaFiles", kFloorInFlight); },
                static_cast<size_t>(files), forgetAttributes, 1.5, runs);
            // Moves: each rename a round trip. The sift moves one file after another, in the
            // order its log names them.
            const int moved = small ? 500 : 5000;
            const mt::fixtures::TestVolume siftVolume =
                mt::fixtures::BuildVolume(source, "Moves",
                                          {{.files = mt::fixtures::NumberedFiles(moved, 1, 256, 10),
                                            .mobId = mt::fixtures::MixedMobId}});
            SlowSiftCase(
                "Sift Project at 1 ms a call, " + std::to_string(moved) + " files, then Unsift",
                siftVolume, mountPoint + "/Moves", mountPoint + "/Moves/OMFI MediaFiles",
                forgetAttributes);
        }
    }

    if (!DropPageCache()) {
        std::printf(
            "cold local disk\tskipped: the page cache cannot be dropped here "
            "(/proc/sys/vm/drop_caches is not writable)\n");
        return;
    }
    const auto dropPageCache = [] { DropPageCache(); };
    SlowScanCase(
        "scan of a cold local disk, " + std::to_string(files) + " files without a database",
        loose.top, RowsOf(loose.top), [&] { return MinimalScanLoop(loose.media, kFloorInFlight); },
        static_cast<size_t>(files), dropPageCache, 1.3, runs);
}

}  // namespace bench
