#pragma once
// Checking a folder of copies against its hash history: every file the history records is
// read again from the disk and hashed, each one that changed, is missing, is new or cannot be
// read is named in the log, and the check itself goes into the history as a new generation
// (each file verified or failed).

#include <string>

#include "catalogue/worker.h"

namespace mt {

class CopyVerification : public Worker {
public:
    explicit CopyVerification(FolderItem folder) : folder_(std::move(folder)) {}

    // Runs the check, logging each file as it is done. Empty when every recorded file
    // matches; else the message for the user (no history, files that differ, a check
    // stopped by the user).
    std::string Verify();

private:
    FolderItem folder_;
};

}  // namespace mt
