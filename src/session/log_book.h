#pragma once
// The log of one window: the blocks that sifts, unsifts and copies leave, in the order they
// ran. Kept on disk as it grows (KeepOnDisk): the file is made when the first line comes, in
// the first of several folders that takes it, never over an existing file; each line is
// written as it comes and each block flushed as it ends, so a kill or a lost display loses
// nothing that happened. Where no folder takes it, the log stays in memory and Save tries
// again when the window closes, writing a temporary that gets its name only when complete.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace mt {

class LogBook {
public:
    // Keeps the log in a file in the first of folders that takes it, named as Save names
    // it after the time now gives when the first line comes. Set before the first line.
    void KeepOnDisk(FileSystem& fs, std::vector<std::string> folders,
                    std::function<TimePoint()> now);
    // Adds a line (no line ending) to the block being made, decoded for display on its own:
    // UTF-8 when valid, else Mac Roman; on disk at once.
    void AddLine(const std::string& line);
    // The block ends: what is on disk is flushed.
    void EndBlock();
    // Appends a whole block as it came (its own final line end included): AddLine for each
    // line, then EndBlock.
    void Append(const std::string& block);
    // The file the log is kept in; empty while it is kept in memory only.
    const std::string& FilePath() const { return filePath_; }
    // Why the log could not be kept on disk, once, for a message box; nullopt otherwise.
    std::optional<std::string> TakeDiskFailure();
    // Everything appended, as UTF-8.
    const std::string& Text() const { return text_; }
    bool Empty() const { return text_.empty(); }

    struct Saved {
        std::string path;  // the file written; empty when nothing needed saving
    };
    struct Failure {
        std::string message;  // what could not be done, for a message box
    };
    // Writes Text() into a new file in the first of folders that takes it, creating that folder
    // when it is missing. The name is the date stamp of now with "." for ":" and ".txt"; a
    // taken name gets " 2", " 3", ... before ".txt". An empty log writes nothing and creates
    // no folder. When no folder takes the file, the result says why, for each folder.
    struct SaveResult {
        std::optional<Saved> saved;
        std::optional<Failure> failure;
    };
    SaveResult Save(FileSystem& fs, const std::vector<std::string>& folders, TimePoint now) const;

private:
    void OpenFile();
    void WriteToFile(const std::string& text);
    void Fail(const std::string& why);

    std::string text_;
    FileSystem* fs_ = nullptr;
    std::vector<std::string> folders_;
    std::function<TimePoint()> now_;
    std::unique_ptr<WritableFile> file_;
    std::string filePath_;
    bool triedDisk_ = false;
    std::optional<std::string> diskFailure_;
};

// "YYYY-MM-DD HH.MM.SS.txt" for the local time t.
std::string LogFileName(TimePoint t);

}  // namespace mt
