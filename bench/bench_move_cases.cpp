// Sift Project then Unsift Project, against plain renames of the same files; Copy Project,
// against reading, writing and flushing the same files (and reading them back, verified).

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "bench_cases.h"
#include "fixtures/volume_builder.h"
#include "mediafolder/tarnwicker.h"
#include "platform/mac/apple_double.h"
#include "projects/project.h"
#include "session/log_book.h"

namespace bench {

namespace {

// lstat, so a symbolic link counts as present even when its target is missing.
bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Reads the whole file as bytes. A file that cannot be opened reads as empty, so it only matches
// an empty source.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file (and sidecar) of the volume in folder, and none left in the other.
void CheckAllIn(const mt::fixtures::TestVolume& volume, const std::string& folder,
                const std::string& other, const std::string& what) {
    // Each file must be present in folder and absent from other, so a copy left behind fails as
    // surely as a file that never moved.
    for (const auto& file : volume.files) {
        const std::string& name = file.name;
        Check(Exists(folder + "/" + name) && !Exists(other + "/" + name),
              what + ": " + name + " lies in " + folder);
        if (file.sidecar) {
            Check(Exists(folder + "/" + mt::SidecarName(name)),
                  what + ": the sidecar of " + name + " went with it");
        }
    }
}

void CheckNoErrors(const mt::Worker& worker, const std::string& what) {
    // A header, a line for each file done, the end line: no other line between.
    for (size_t i = 1; i + 1 < worker.loglines.size(); ++i) {
        const std::string& line = worker.loglines[i];
        Check(line.rfind("Moved ", 0) == 0 || line.rfind("Copied ", 0) == 0,
              what + ": the log has no error line");
    }
}

void SiftCase(int files, int runs) {
    TempFolder temp;
    const int sidecarEvery = 10;
    const mt::fixtures::TestVolume volume = mt::fixtures::BuildVolume(
        temp.path(), "Media",
        {{.files = mt::fixtures::NumberedFiles(files, 1, 256, sidecarEvery),
          .mobId = mt::fixtures::MixedMobId}});
    // The folder has to exist before the floor's renames move files into it. The sifted project is
    // later named "Project0[Project0_sifted]" after it.
    const std::string sifted = volume.media + "/Project0_sifted";
    const std::string name = "Sift Project of " + std::to_string(files) + " files, then Unsift";
    std::filesystem::create_directory(sifted);

    auto renameAll = [&](const std::string& from, const std::string& to) {
        for (const auto& file : volume.files) {
            ::rename((from + "/" + file.name).c_str(), (to + "/" + file.name).c_str());
            if (file.sidecar) {
                const std::string side = mt::SidecarName(file.name);
                ::rename((from + "/" + side).c_str(), (to + "/" + side).c_str());
            }
        }
    };
    // The floor moves every file and its sidecar out and back again, so each run leaves the volume
    // as it began, with the same number of renames as a sift plus an unsift.
    const double floor = Seconds(
        [&] {
            renameAll(volume.media, sifted);
            renameAll(sifted, volume.media);
        },
        runs);

    auto folder = std::make_shared<mt::Tarnwicker>(
        mt::FolderItem::Volume(volume.top, mt::RealFileSystem()), false);
    double best = 0;
    // The log is kept on disk as the window keeps it: each file's line written as it comes.
    mt::LogBook log;
    log.KeepOnDisk(mt::RealFileSystem(), {temp.path() + "/logfiles"},
                   [] { return std::chrono::system_clock::now(); });
    // Sends each of the worker's log lines to the log book, which writes it to disk, so the timed
    // sift pays for logging as the window's does. The lambda holds log by reference, and log
    // outlives every project in the loop.
    auto keepLog = [&log](mt::Worker& worker) {
        worker.logSink = [&log](const std::string& line) { log.AddLine(line); };
    };
    for (int run = 0; run < runs; ++run) {
        // The previous run's unsift moved the files back, so the database is read again before the
        // project is built from it.
        folder->ReadDatabase();
        mt::Project project("Project0");
        keepLog(project);
        project.AddMediaFiles(folder->GetFilesForProject("Project0"));
        Check(project.MediaFiles.size() == volume.files.size(), name + ": the project's files");
        // EndBlock is inside the timing because closing the log's block is part of what a sift
        // costs the user.
        const double sift = Seconds([&] {
            project.SiftProject();
            log.EndBlock();
        });
        CheckNoErrors(project, name);
        CheckAllIn(volume, sifted, volume.media, name + " (sift)");

        folder->ReadDatabase();
        mt::Project back("Project0[Project0_sifted]");
        keepLog(back);
        back.AddMediaFiles(folder->GetFilesForProject("Project0[Project0_sifted]"));
        Check(back.MediaFiles.size() == volume.files.size(), name + ": the sifted project's files");
        const double unsift = Seconds([&] {
            back.UnsiftProject();
            log.EndBlock();
        });
        CheckNoErrors(back, name);
        CheckAllIn(volume, volume.media, sifted, name + " (unsift)");
        // Keeps the fastest sift-plus-unsift pair; run 0 seeds best, since 0 would otherwise win
        // every comparison.
        if (run == 0 || sift + unsift < best) best = sift + unsift;
    }
    PrintRatio(name, best, floor, 1.2);
}

// Runs cp with the files and the target folder; true when it succeeded.
bool PlainCp(const std::vector<std::string>& files, const std::string& target) {
    // execvp takes non-const char*, so the names are copied into strings this function owns. They
    // stay alive until the child has exec'd, and the list ends with nullptr.
    std::vector<char*> args;
    std::string cp = "cp";
    args.push_back(cp.data());
    std::vector<std::string> copies(files);
    for (auto& file : copies) args.push_back(file.data());
    std::string to = target;
    args.push_back(to.data());
    args.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp("cp", args.data());
        ::_exit(127);
    }
    // A failed fork (child == -1) gives false. A child whose exec fails exits with 127, which also
    // counts as failure.
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Copy Project, unverified against reading, writing and flushing the same files; verified
// against the same with each file read back from the device after its flush.
void CopyCase(int files, size_t fileSize, bool verified, int runs) {
    TempFolder temp;
    const mt::fixtures::TestVolume volume = mt::fixtures::BuildVolume(
        temp.path(), "Media",
        {{.files = mt::fixtures::NumberedFiles(files, 1, fileSize, 0, "take"),
          .mobId = mt::fixtures::MixedMobId}});
    const double total = static_cast<double>(files) * static_cast<double>(fileSize);
    const std::string name = "Copy Project, " + mt::Worker::MegaString(total) + " in " +
                             std::to_string(files) + " files, " +
                             (verified ? "verified" : "each flushed, not verified");
    std::vector<std::string> paths;
    for (const auto& file : volume.files) paths.push_back(volume.media + "/" + file.name);

    const std::string floorTarget = temp.path() + "/floor";
    std::vector<char> buffer(1 << 20);
    const auto floorCopy = [&] {
        for (const auto& path : paths) {
            const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            const std::string target =
                floorTarget + "/" + std::filesystem::path(path).filename().string();
            // O_EXCL makes the open fail if the copy already exists, which is why floorTarget is
            // removed and made again on every run.
            const int out = ::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            ssize_t n;
            while ((n = ::read(in, buffer.data(), buffer.size())) > 0) {
                (void)!::write(out, buffer.data(), static_cast<size_t>(n));
            }
            ::fsync(out);
            // After fsync the pages are clean, so POSIX_FADV_DONTNEED can drop them and the pread
            // loop has to fetch the file from the device, as a verified copy does.
            if (verified) {
                // The same read-back from the device: the cached pages dropped first.
                ::posix_fadvise(out, 0, 0, POSIX_FADV_DONTNEED);
                off_t at = 0;
                while ((n = ::pread(out, buffer.data(), buffer.size(), at)) > 0) at += n;
            }
            ::close(in);
            ::close(out);
        }
    };

    auto folder = std::make_shared<mt::Tarnwicker>(
        mt::FolderItem::Volume(volume.top, mt::RealFileSystem()), false);
    // The database is read once. The same project is copied on every run, and its target is
    // removed at the end of each run so the next copy starts into an empty folder.
    folder->ReadDatabase();
    mt::Project project("Project0");
    project.AddMediaFiles(folder->GetFilesForProject("Project0"));
    const std::string target = temp.path() + "/copy";

    // The floor and ours take turns, best of runs each: a shared disk's speed drifts by more
    // than the read-back costs. Each copy starts with nothing left to write back, so that none
    // pays for what came before.
    double floor = 0, ours = 0;
    for (int run = 0; run < runs; ++run) {
        std::filesystem::create_directory(floorTarget);
        ::sync();
        // The sync before each side flushes what the other left dirty, so neither timing pays for
        // the previous copy's write-back.
        const double floorTook = Seconds(floorCopy);
        std::filesystem::remove_all(floorTarget);
        ::sync();
        const double oursTook = Seconds([&] {
            project.CopyProject(mt::FolderItem::OnItsVolume(target, mt::RealFileSystem()),
                                verified);
        });
        CheckNoErrors(project, name);
        for (const auto& path : paths) {
            const std::string copy = target + "/" + std::filesystem::path(path).filename().string();
            Check(ReadAll(copy) == ReadAll(path),
                  name + ": " + copy + " is byte for byte its source");
        }
        size_t entries = 0;
        // The ascmhl folder holds the copy's history and is not counted. Every other entry must be
        // one of the copies, so with 20 files the count must be exactly 20.
        for (const auto& entry : std::filesystem::directory_iterator(target)) {
            entries += entry.path().filename() != "ascmhl";
        }
        Check(entries == paths.size(), name + ": nothing but the copies and their history");
        Check(Exists(target + "/ascmhl/ascmhl_chain.xml"), name + ": the history is written");
        std::filesystem::remove_all(target);
        floor = run == 0 ? floorTook : std::min(floor, floorTook);
        ours = run == 0 ? oursTook : std::min(ours, oursTook);
    }
    // A verified copy also reads every file back, so it is allowed 1.2 times its floor against 1.1
    // for the unverified one.
    PrintRatio(name, ours, floor, verified ? 1.2 : 1.1);
    // Plain cp is compared only once, beside the unverified copy.
    if (verified) return;

    const std::string cpTarget = temp.path() + "/cp";
    std::filesystem::create_directory(cpTarget);
    ::sync();
    bool copied = false;
    // cp does not flush, so it is reported as information beside ours and not judged against a
    // target.
    const double cp = Seconds([&] { copied = PlainCp(paths, cpTarget); });
    Check(copied, "cp copied the files");
    PrintInfo("  beside it: plain cp of the same files (not flushed), against ours", cp, ours,
              "report");
}

}  // namespace

void MoveCases(const Settings& settings) {
    const bool small = settings.size == Size::Small;
    // Small data sifts 1,000 files once; otherwise 10,000 files, best of three.
    SiftCase(small ? 1000 : 10000, small ? 1 : 3);
    for (const bool verified : {false, true}) {
        if (small) {
            // 20 files of 1 MB. The full table below copies 200 files of 10 MB, 2,000 MB in all,
            // each size run unverified and then verified.
            CopyCase(20, 1 << 20, verified, 1);
        } else {
            CopyCase(200, 10 << 20, verified, 3);
        }
    }
}

}  // namespace bench
