#pragma once
// The refill of the file list that a scan runs beside building its projects: the rows of
// every member of the scanned folders, made on threads of their own from the catalogues
// alone, in the memory of the rows they replace.
//
// Threads: made and taken on the session's thread. Meanwhile the catalogues are only read:
// nobody may change a member (its facts above all) until Take has returned.

#include <future>
#include <vector>

#include "session/file_row.h"

namespace mt {

class FileRowsRefill {
public:
    // Starts making the rows of the folders' members; recycled is rows no longer wanted,
    // whose memory the new ones take. Every member must carry its facts (a scan gave them).
    FileRowsRefill(const std::vector<TarnwickerPtr>& folders, std::vector<FileRow> recycled);
    // Waits for the rows, the event loop turning meanwhile. Once only.
    std::vector<FileRow> Take();

private:
    std::future<std::vector<FileRow>> rows_;
};

}  // namespace mt
