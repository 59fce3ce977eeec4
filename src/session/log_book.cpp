/*
 * Keeps one window's log as text in memory and, once KeepOnDisk has given it a file system and
 * folders, mirrors that text into a file opened on the first line. AddLine appends each line and
 * writes it, EndBlock flushes, and Append splits a whole block into lines before ending it. When a
 * write or flush fails, Fail drops the file and stores a message that TakeDiskFailure hands out
 * once; the text in memory stays whole. Save writes the whole text to a hidden numbered temporary,
 * then renames it to the first free numbered log name, trying each folder in turn and gathering
 * one reason per folder.
 */
#include "session/log_book.h"

#include <string_view>

#include "platform/date_text.h"
#include "platform/folder_item.h"
#include "platform/text.h"

namespace mt {

namespace {

// A log is written in pieces of this size: one call for any usual log, and no copy of a
// large one in memory.
constexpr size_t kWriteChunk = 64 * 1024;
// A folder whose every log name up to here is taken is given up; no real folder gets there.
constexpr int kMostNumberedNames = 9999;

// Creates folder and the folders above it that are missing. Empty error when it is a folder.
FileError MakeFolder(FileSystem& fs, const std::string& folder) {
    // Any existing path counts as done here; UsableFolder checks afterwards that it is a folder.
    FileInfo info = fs.Stat(folder);
    if (info.exists) return {};
    // For "/a/b/c" where only "/a" exists, the recursion makes "/a/b" and then "/a/b/c". A slash
    // at index 0 ends the recursion, so the root itself is never created.
    size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        FileError above = MakeFolder(fs, folder.substr(0, slash));
        if (!above.ok()) return above;
    }
    return fs.CreateFolder(folder);
}

// The folder that the log may go into: made when missing, followed when it is a link.
// nullopt, with why, when there is none.
std::optional<std::string> UsableFolder(FileSystem& fs, const std::string& folder,
                                        std::string& why) {
    // Making comes first, so a missing folder is created; the Stat below then tells apart a
    // folder, a link to one, and something else in the way.
    FileError made = MakeFolder(fs, folder);
    if (!made.ok()) {
        why = "the folder could not be made (" + made.message + ")";
        return std::nullopt;
    }
    FileInfo info = fs.Stat(folder);
    if (info.isFolder) return folder;
    if (info.isSymlink) {
        auto target = fs.Resolve(folder);
        if (target && fs.Stat(*target).isFolder) return target;
    }
    // A path that still does not exist after a make that reported no error gets the generic
    // reason.
    why = info.exists ? "a file of that name is in the way" : "the folder could not be made";
    return std::nullopt;
}

// Writes text into a new hidden file in folder; its path, or nullopt with why. Nothing is
// left behind on failure.
std::optional<std::string> WriteTemporary(FileSystem& fs, const std::string& folder,
                                          const std::string& name, const std::string& text,
                                          std::string& why) {
    // The names run ".<name>.0.part", ".<name>.1.part", and so on. CreateNew refuses a path that
    // exists, so a temporary already there only moves on to the next attempt.
    for (int attempt = 0; attempt < kMostNumberedNames; ++attempt) {
        const std::string path =
            JoinPath(folder, "." + name + "." + std::to_string(attempt) + ".part");
        FileError error;
        auto file = fs.CreateNew(path, &error);
        if (!file) {
            if (error.code == kFileExistsCode) continue;
            why = "no file could be made there (" + error.message + ")";
            return std::nullopt;
        }
        // The loop stops at the first failed write. A 150 KiB text goes out as 64, 64 and 22 KiB;
        // an empty text writes nothing, and only Finish runs.
        for (size_t at = 0; at < text.size() && error.ok(); at += kWriteChunk) {
            error = file->Write(text.data() + at, std::min(kWriteChunk, text.size() - at));
        }
        if (error.ok()) error = file->Finish();
        // The writer is dropped before the path is returned or removed.
        file.reset();
        if (error.ok()) return path;
        fs.Remove(path);
        why = "the file could not be written (" + error.message + ")";
        return std::nullopt;
    }
    why = "no file could be made there";
    return std::nullopt;
}

// "<stem>.txt", then "<stem> 2.txt", "<stem> 3.txt", ...
std::string NumberedName(const std::string& name, int number) {
    // The name always ends in ".txt" (LogFileName), so cutting four characters leaves the stem:
    // "log.txt" with number 3 gives "log 3.txt".
    if (number == 1) return name;
    const std::string stem = name.substr(0, name.size() - 4);
    return stem + " " + std::to_string(number) + ".txt";
}

// Gives the written temporary the first free name; the saved path, or nullopt with why (the
// temporary is removed then).
std::optional<std::string> GiveName(FileSystem& fs, const std::string& folder,
                                    const std::string& temporary, const std::string& name,
                                    std::string& why) {
    for (int number = 1; number <= kMostNumberedNames; ++number) {
        const std::string path = JoinPath(folder, NumberedName(name, number));
        if (fs.Stat(path).exists) continue;
        // The rename never replaces: a name taken since the look above fails here.
        FileError error = fs.Rename(temporary, path);
        if (error.ok()) return path;
        // Another writer took the name between the look and the rename, so the next number is
        // tried.
        if (error.code == kFileExistsCode) continue;
        fs.Remove(temporary);
        why = "the file could not be given its name (" + error.message + ")";
        return std::nullopt;
    }
    fs.Remove(temporary);
    why = "every log file name for this second is taken";
    return std::nullopt;
}

}  // namespace

void LogBook::KeepOnDisk(FileSystem& fs, std::vector<std::string> folders,
                         std::function<TimePoint()> now) {
    // Nothing is opened yet; the file is made by OpenFile when the first line arrives.
    fs_ = &fs;
    folders_ = std::move(folders);
    now_ = std::move(now);
}

void LogBook::AddLine(const std::string& line) {
    std::string shown = DisplayText(line);
    shown += '\n';
    text_ += shown;
    // triedDisk_ is set before OpenFile, so a failed open is never retried and later lines stay in
    // memory only. OpenFile writes all of text_, which already holds this line, so the line is not
    // written twice.
    if (!triedDisk_) {
        triedDisk_ = true;
        if (fs_ && !folders_.empty()) OpenFile();
    } else if (file_) {
        WriteToFile(shown);
    }
}

void LogBook::EndBlock() {
    // There is nothing to flush when no file was opened or Fail has dropped it.
    if (!file_) return;
    FileError error = file_->Finish();
    if (!error.ok()) Fail("it could not be flushed (" + error.message + ")");
}

void LogBook::Append(const std::string& block) {
    std::string_view rest(block);
    // "a\nb\n" gives the lines "a" and "b": after the last line end, rest is empty and no empty
    // line follows. "a\nb" also gives "a" and "b", through the npos break. An empty block adds no
    // line but still ends the block.
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        AddLine(std::string(rest.substr(0, end)));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    EndBlock();
}

std::optional<std::string> LogBook::TakeDiskFailure() {
    // A moved-from optional stays engaged, so the reset is what makes the message come out only
    // once.
    std::optional<std::string> failure = std::move(diskFailure_);
    diskFailure_.reset();
    return failure;
}

void LogBook::OpenFile() {
    // Without a clock from KeepOnDisk, the system clock names the file.
    const std::string name = LogFileName(now_ ? now_() : std::chrono::system_clock::now());
    std::string reasons;
    for (const std::string& wanted : folders_) {
        // This starts as the reason for running out of numbers; UsableFolder or a create error
        // replaces it.
        std::string why = "every log file name for this second is taken";
        auto folder = UsableFolder(*fs_, wanted, why);
        // When the folder is unusable the loop never runs, and the folder's reason is recorded at
        // once.
        for (int number = 1; folder && number <= kMostNumberedNames; ++number) {
            const std::string path = JoinPath(*folder, NumberedName(name, number));
            FileError error;
            file_ = fs_->CreateNew(path, &error);
            if (file_) {
                filePath_ = path;
                // The new file gets everything logged so far, the line that caused the open
                // included.
                WriteToFile(text_);
                return;
            }
            if (error.code == kFileExistsCode) continue;
            why = "no file could be made there (" + error.message + ")";
            break;
        }
        reasons += "\n" + DisplayText(wanted) + ": " + why + ".";
    }
    // This is reached only when no folder gave a file; file_ is null then, so later lines stay in
    // memory.
    diskFailure_ =
        "The log could not be written to a file, so it is kept in memory and saved when the "
        "window closes. Folders tried:" +
        reasons;
}

void LogBook::WriteToFile(const std::string& text) {
    // The loop checks file_, so once Fail has dropped the file, the chunks that remain are
    // skipped.
    for (size_t at = 0; at < text.size() && file_; at += kWriteChunk) {
        FileError error = file_->Write(text.data() + at, std::min(kWriteChunk, text.size() - at));
        if (!error.ok()) Fail("it could not be written (" + error.message + ")");
    }
}

void LogBook::Fail(const std::string& why) {
    // The message is built from filePath_ before it is cleared. The empty FilePath then makes
    // Session::SaveLog save the log anew.
    file_.reset();
    diskFailure_ = "The log file " + DisplayText(filePath_) + " could not be kept: " + why +
                   ". The whole log is kept in memory and saved anew when the window closes.";
    filePath_.clear();
}

std::string LogFileName(TimePoint t) {
    std::string name = DateStampOf(t);
    for (char& c : name) {
        if (c == ':') c = '.';
    }
    return name + ".txt";
}

LogBook::SaveResult LogBook::Save(FileSystem& fs, const std::vector<std::string>& folders,
                                  TimePoint now) const {
    SaveResult result;
    // An empty log counts as saved with an empty path, and no folder is made.
    if (text_.empty()) {
        result.saved = Saved{};
        return result;
    }
    const std::string name = LogFileName(now);
    std::string reasons;
    for (const std::string& wanted : folders) {
        // why stays empty until a step fails; each step fills it with its own reason.
        std::string why;
        std::optional<std::string> saved;
        if (auto folder = UsableFolder(fs, wanted, why)) {
            if (auto temporary = WriteTemporary(fs, *folder, name, text_, why)) {
                saved = GiveName(fs, *folder, *temporary, name, why);
            }
        }
        if (saved) {
            result.saved = Saved{*saved};
            return result;
        }
        reasons += "\n" + DisplayText(wanted) + ": " + why + ".";
    }
    // With no folders, the loop adds no reasons, so this single line stands in their place.
    if (folders.empty()) reasons = "\nNo folder for log files is known.";
    result.failure = Failure{
        "The log of this session could not be saved, so it is lost when the window closes. "
        "Folders tried:" +
        reasons};
    return result;
}

}  // namespace mt
