// The scan cases: what the window shows after a scan, against the system calls that gather
// the same facts once per file.

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_cases.h"
#include "catalogue/media_names.h"
#include "catalogue/mxf_header.h"
#include "fixtures/volume_builder.h"
#include "session/session.h"

namespace bench {

namespace {

// The names of a folder's visible entries.
std::vector<std::string> VisibleNames(DIR* dir) {
    std::vector<std::string> names;
    while (dirent* d = ::readdir(dir)) {
        if (d->d_name[0] == '.') continue;
        names.emplace_back(d->d_name);
    }
    return names;
}

// Calls each(k) for every k below count on inFlight threads (here, for one).
void InFlight(size_t count, unsigned inFlight, const std::function<void(size_t)>& each) {
    if (inFlight <= 1) {
        for (size_t k = 0; k < count; ++k) each(k);
        return;
    }
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < inFlight; ++t) {
        threads.emplace_back([&] {
            for (size_t k; (k = next.fetch_add(1)) < count;) each(k);
        });
    }
    for (std::thread& thread : threads) thread.join();
}

// What a scan must do for one media file: open it, fstat it, read its tail (one read of the
// last 4 KB, a second for a project field outside it), list its extended attributes, close
// it. True when it names a project.
bool LookAtMediaFile(int dirfd, const std::string& name) {
    char tail[4096];
    char attributes[256];
    const int fd = ::openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool found = false;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size >= 4) {
        const off_t length = st.st_size;
        const off_t start = length > off_t(sizeof tail) ? length - off_t(sizeof tail) : 0;
        const ssize_t got = ::pread(fd, tail, static_cast<size_t>(length - start), start);
        if (got == length - start) {
            const int a = static_cast<unsigned char>(tail[got - 4]) |
                          (static_cast<unsigned char>(tail[got - 3]) << 8);
            const char* marker = static_cast<const char*>(
                ::memmem(tail + (a <= got ? got - a : 0), a <= got ? a : 0, "_PJ", 3));
            if (marker && marker + 28 <= tail + got) {
                int32_t offset;
                std::memcpy(&offset, marker + 24, 4);
                char project[32];
                if (offset < start) ::pread(fd, project, sizeof project, offset);
                found = true;
            }
        }
    }
    (void)::flistxattr(fd, attributes, sizeof attributes);
    ::close(fd);
    return found;
}

}  // namespace

size_t MinimalScanLoop(const std::string& folder, unsigned inFlight) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    const std::vector<std::string> names = VisibleNames(dir);
    const int dirfd = ::dirfd(dir);
    std::atomic<size_t> found{0};
    InFlight(names.size(), inFlight, [&](size_t k) {
        if (LookAtMediaFile(dirfd, names[k])) found.fetch_add(1, std::memory_order_relaxed);
    });
    ::closedir(dir);
    return found;
}

namespace {

// The least a scan of a folder of MXF files must do per file, on one thread: list the folder,
// then open each file, fstat it, read its header (one read of its first 64 KB, or of the whole
// of a shorter file), list its extended attributes and close it.
size_t MinimalMxfScanLoop(const std::string& folder) {
    size_t found = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    std::vector<std::string> names;
    while (dirent* d = ::readdir(dir)) {
        if (d->d_name[0] == '.') continue;
        names.emplace_back(d->d_name);
    }
    const int dirfd = ::dirfd(dir);
    std::vector<char> header(mt::kMxfHeaderFirstRead);
    char attributes[256];
    for (const std::string& name : names) {
        const int fd = ::openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            const size_t want = std::min<size_t>(header.size(), static_cast<size_t>(st.st_size));
            if (::pread(fd, header.data(), want, 0) > 16) ++found;
        }
        (void)::flistxattr(fd, attributes, sizeof attributes);
        ::close(fd);
    }
    ::closedir(dir);
    return found;
}

}  // namespace

size_t MinimalDatabaseLoop(const std::string& media, unsigned inFlight) {
    const int dirfd = ::open(media.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = ::openat(dirfd, std::string(mt::kDatabaseName).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    ::fstat(fd, &st);
    std::string database(static_cast<size_t>(st.st_size), '\0');
    (void)!::read(fd, database.data(), database.size());
    ::close(fd);
    auto be16 = [&](size_t at) {
        return (static_cast<unsigned char>(database[at]) << 8) |
               static_cast<unsigned char>(database[at + 1]);
    };
    std::vector<std::string> names;
    for (size_t at = 12; at + 24 <= database.size();) {
        at += 8;
        const size_t nameLength = static_cast<size_t>(be16(at));
        names.emplace_back(database.data() + at + 2, nameLength);
        at += 2 + nameLength;
        at += 2 + static_cast<size_t>(be16(at)) + 12;
    }
    std::atomic<size_t> found{0};
    InFlight(names.size(), inFlight, [&](size_t k) {
        struct stat file;
        if (::fstatat(dirfd, names[k].c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0) {
            found.fetch_add(1, std::memory_order_relaxed);
        }
    });
    ::close(dirfd);
    return found;
}

std::unique_ptr<mt::Session> OpenSession(const std::vector<std::string>& tops) {
    mt::FileSystem& fs = mt::RealFileSystem();
    auto session = std::make_unique<mt::Session>(
        fs,
        [tops, &fs] {
            std::vector<mt::FolderItem> volumes;
            for (const auto& top : tops) volumes.push_back(mt::FolderItem::Volume(top, fs));
            return volumes;
        },
        std::vector<std::string>{});
    session->BuildVolumeList();
    return session;
}

std::string Describe(const mt::FileRow& row) {
    std::string text;
    for (const auto& cell : row.cells) text += cell + "|";
    return text + std::to_string(row.size) + (row.italic ? "|i" : "|") +
           (row.date ? std::to_string(row.date->time_since_epoch().count()) : "-");
}

// The rows the session shows, against the same rows read the plain way: every size, date and
// existence asked of the disk at each call, and each project read from its file again.
std::vector<std::string> ShownRows(const mt::Session& session) {
    std::vector<std::string> shown;
    for (const auto& row : session.volumeRows()) shown.push_back(row.text);
    for (const auto& row : session.projectRows()) shown.push_back(row.text);
    for (const auto& row : session.siftedProjectRows()) shown.push_back(row.text);
    for (const auto& row : session.fileRows()) shown.push_back(Describe(row));
    return shown;
}

void CheckAgainstPlainReading(const mt::Session& session, const std::string& what) {
    const std::vector<std::string> shown = ShownRows(session);
    std::vector<std::string> plain;

    std::vector<std::pair<mt::MediaFilePtr, std::optional<mt::FileFacts>>> saved;
    for (const auto& row : session.volumeRows()) {
        for (const auto& media : row.folder->MediaFiles) {
            saved.emplace_back(media, media->facts);
            media->facts.reset();
            if (media->informationsource == "F") {
                Check(media->fileproject && *media->fileproject == media->GetProjectFromFile(),
                      what + ": the project of " + media->filename + " read from the file again");
            }
        }
    }
    for (const auto& row : session.volumeRows()) {
        plain.push_back(mt::DisplayText(row.folder->DumpStatus()));
    }
    for (const auto& row : session.projectRows()) {
        plain.push_back(mt::DisplayText(row.project->DumpStatus()));
    }
    for (const auto& row : session.siftedProjectRows()) {
        plain.push_back(mt::DisplayText(row.project->DumpStatus()));
    }
    for (const auto& row : session.volumeRows()) {
        for (const auto& media : row.folder->MediaFiles) {
            plain.push_back(Describe(mt::FileRowOf(*media)));
        }
    }
    for (auto& [media, facts] : saved) media->facts = std::move(facts);
    Check(shown.size() == plain.size(), what + ": as many rows as the plain reading gives");
    for (size_t i = 0; i < shown.size(); ++i) {
        Check(shown[i] == plain[i], what + ": row " + std::to_string(i) + " shows \"" + shown[i] +
                                        "\" where the plain reading gives \"" + plain[i] + "\"");
    }
}

namespace {

// The pause a person leaves between two scans, at the least.
void PauseBetweenScans() { std::this_thread::sleep_for(std::chrono::milliseconds(250)); }

// Times the session's forced scan of the volumes (after one untimed, for a warm cache)
// against floor, after checking its rows.
struct Scanned {
    std::unique_ptr<mt::Session> session;  // scanned, its scans timed
    double seconds = 0;                    // the best of its timed scans
};

Scanned ScanCase(const std::string& name, const std::vector<std::string>& tops,
                 const std::function<size_t()>& floor, size_t expectedFiles, double target,
                 int runs, double bound = 0) {
    auto session = OpenSession(tops);
    session->ScanVolumes(true);
    Check(session->fileRows().size() == expectedFiles,
          name + ": " + std::to_string(session->fileRows().size()) + " file rows, not " +
              std::to_string(expectedFiles));
    CheckAgainstPlainReading(*session, name);
    const double floorSeconds = Seconds([&] { floor(); }, runs);
    // Each timed scan starts from an idle window, as a person's next scan does: what the scan
    // before set aside to free after its rows were shown is freed by then.
    const double ours = Seconds([&] { session->ScanVolumes(true); }, PauseBetweenScans, runs);
    if (bound > 0) {
        PrintBound(name, ours, bound, "s", floorSeconds);
    } else {
        PrintRatio(name, ours, floorSeconds, target);
    }
    return {std::move(session), ours};
}

// The peak resident memory of mactarnwick-cli scanning the volume, in MB. A child inherits
// the resident size of the process it was forked from, and the kernel counts that in its
// peak even after exec; so a fresh, small copy of this program (PeakMemoryOfChild) starts
// the scan and tells its peak through a pipe.
double PeakMemoryOfCliScan(const std::string& cli, const std::string& top) {
    int pipeEnds[2];
    Check(::pipe(pipeEnds) == 0, "a pipe for the memory case");
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], 1);
        ::close(pipeEnds[0]);
        ::execl("/proc/self/exe", "mactarnwick-bench", kPeakMemoryOption, cli.c_str(), "scan",
                top.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string answer;
    char buffer[64];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        answer.append(buffer, static_cast<size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    Check(child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
              WEXITSTATUS(status) == 0 && !answer.empty(),
          "mactarnwick-cli scan " + top + " ran to its end");
    return std::stod(answer) / 1024.0;
}

}  // namespace

int PeakMemoryOfChild(char** argv) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return 1;
    }
    std::printf("%ld\n", usage.ru_maxrss);  // kilobytes
    return 0;
}

namespace {

// Makes root/name with one media folder of numbered files (mob ids as the editing system's
// vary, MixedMobId) and prints how long that took.
mt::fixtures::TestVolume MakeVolume(const std::string& root, const std::string& name,
                                    std::vector<mt::fixtures::MediaFileSpec> files,
                                    bool withDatabase) {
    mt::fixtures::TestVolume volume;
    const size_t count = files.size();
    const double seconds = Seconds([&] {
        volume =
            mt::fixtures::BuildVolume(root, name,
                                      {{.files = std::move(files),
                                        .database = withDatabase ? mt::fixtures::Database::BigEndian
                                                                 : mt::fixtures::Database::None,
                                        .mobId = mt::fixtures::MixedMobId}});
    });
    PrintInfo("  making the volume of " + std::to_string(count) + " files", seconds, 0, "report");
    return volume;
}

}  // namespace

void ScanCases(const Settings& settings) {
    const bool small = settings.size == Size::Small;
    // Both sides take the best of several runs: these shared machines are noisy.
    const int runs = small ? 1 : 5;
    TempFolder temp;

    // Without a database: every file is opened for its project.
    const int loose = small ? 2000 : 20000;
    const mt::fixtures::TestVolume plainVolume =
        MakeVolume(temp.path(), "Loose", mt::fixtures::NumberedFiles(loose, 200, 256, 10), false);
    ScanCase(
        "scan as shown, " + std::to_string(loose) + " files without a database", {plainVolume.top},
        [&] { return MinimalScanLoop(plainVolume.media); }, loose, 1.5, runs);

    // With a database that lists every file.
    const int listed = small ? 5000 : 100000;
    const mt::fixtures::TestVolume listedVolume = MakeVolume(
        temp.path(), "Listed", mt::fixtures::NumberedFiles(listed, 400, 64, 0, "take"), true);
    Scanned listedScan = ScanCase(
        "scan as shown, " + std::to_string(listed) + " database records and their files",
        {listedVolume.top}, [&] { return MinimalDatabaseLoop(listedVolume.media); }, listed, 1.5,
        runs);
    // A rescan lists the attributes only of files changed since the last scan found them
    // without any; when every file has changed, as on the first scan of a volume, it lists
    // them all.
    const double afterChanges = Seconds([&] { listedScan.session->ScanVolumes(true); },
                                        [&] {
                                            for (const auto& file : listedVolume.files) {
                                                const std::string path =
                                                    listedVolume.media + "/" + file.name;
                                                ::chmod(path.c_str(), 0644);
                                                ::chmod(path.c_str(), 0640);
                                            }
                                        },
                                        runs);
    PrintInfo("  beside it: the same scan when every file has changed since the last", afterChanges,
              listedScan.seconds, "report");
    listedScan.session.reset();

    // After a sift of a quarter of the projects: the database still names every file where
    // it was, and each sifted file is found in its project's folder and shown once, there.
    std::vector<mt::fixtures::MediaFileSpec> siftedSpecs =
        mt::fixtures::NumberedFiles(listed, 400, 64, 0, "take");
    std::vector<std::string> siftedFolders;
    for (size_t n = 0; n < siftedSpecs.size(); ++n) {
        if (n % 4 != 0) continue;
        siftedSpecs[n].folder = siftedSpecs[n].project + "_sifted";
        if (n < 400) siftedFolders.push_back(siftedSpecs[n].folder);
    }
    const mt::fixtures::TestVolume siftedVolume =
        MakeVolume(temp.path(), "Sifted", std::move(siftedSpecs), true);
    ScanCase(
        "scan as shown, " + std::to_string(listed) + " database records, a quarter sifted",
        {siftedVolume.top},
        [&] {
            size_t found = MinimalDatabaseLoop(siftedVolume.media);
            for (const std::string& folder : siftedFolders) {
                found += MinimalScanLoop(siftedVolume.media + "/" + folder);
            }
            return found;
        },
        listed, 1.5, runs);

    if (!settings.cliPath.empty()) {
        const double megabytes = PeakMemoryOfCliScan(settings.cliPath, listedVolume.top);
        PrintBound("peak memory, " + std::to_string(listed) + " files catalogued and listed (MB)",
                   megabytes, 150, "MB");
    }

    // Today's media: an MXF media folder without a database, every file read for its header.
    const int mxfFiles = small ? 2000 : 20000;
    std::vector<mt::fixtures::MediaFileSpec> mxfSpecs =
        mt::fixtures::NumberedFiles(mxfFiles, 200, 256, 0, "clip");
    for (auto& spec : mxfSpecs) spec.name = spec.name.substr(0, spec.name.size() - 4) + ".mxf";
    mt::fixtures::TestVolume mxfVolume;
    const double making = Seconds([&] {
        mxfVolume = mt::fixtures::BuildVolume(temp.path(), "Today",
                                              {{.path = "Avid MediaFiles/MXF/1",
                                                .files = std::move(mxfSpecs),
                                                .database = mt::fixtures::Database::None,
                                                .format = mt::fixtures::FileFormat::Mxf}});
    });
    PrintInfo("  making the volume of " + std::to_string(mxfFiles) + " MXF files", making, 0,
              "report");
    ScanCase(
        "scan as shown, " + std::to_string(mxfFiles) + " MXF files without a database",
        {mxfVolume.top}, [&] { return MinimalMxfScanLoop(mxfVolume.media); }, mxfFiles, 1.5, runs);

    if (settings.size == Size::Large) {
        const int many = 1000000;
        const mt::fixtures::TestVolume big = MakeVolume(
            temp.path(), "Large", mt::fixtures::NumberedFiles(many, 2000, 64, 0, "m"), false);
        ScanCase(
            "--large: " + std::to_string(many) + " files catalogued and listed", {big.top},
            [&] { return MinimalScanLoop(big.media); }, many, 0, 1, 10.0);
    }
}

}  // namespace bench
