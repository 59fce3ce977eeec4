#pragma once
// One batch of moves or copies over media files, as a project's sift, unsift and copy and a
// bin's copy run it: the files' media folders held against other processes, a copy target
// made and checked before each file, each file taken once however many records name it, the
// worker's bar and label told, and every failure collected as a log line that ends with the
// path of the file it is about.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/copy_target.h"
#include "catalogue/media_file.h"

namespace mt {

struct FileBatch {
    // Where a copy goes; none for a sift or unsift, which moves files within their media
    // folders and so holds them for itself alone (a copy holds them shared).
    std::optional<CopyTarget> target;
    // Shown before each file's name in the status label; none when empty.
    std::string statusPrefix;
    // Moves or copies one file, setting its error; a copy tells its progress within the
    // file through the second argument.
    std::function<void(MediaFile&, const CopyProgress&)> apply;
};

// Runs batch over members on behalf of worker, adding to its log block as it goes what the
// log must hold: a line for each file moved or copied (from, to, size), each failure, and,
// when something stops the batch, a line for each file it left undone (or, when the user
// stopped it, one line that counts them). Gives the text of the one message box to show at
// the end; empty when all went well or the user stopped it.
std::string RunFileBatch(Worker& worker, const MediaFileList& members, FileBatch& batch);

// "Moved <from> to <to>, <N> bytes" (or "Copied ..."): the log line of a file done.
std::string DoneLine(bool copied, const std::string& from, const std::string& to, double bytes);
// "Stopped by the user; <N> files not moved" (or "not copied").
std::string StoppedLine(bool copies, size_t undone);

}  // namespace mt
