#pragma once
// Operations on file references that the catalogue adds.

#include <string>

#include "platform/folder_item.h"

namespace mt::FolderItemExtension {

// The text of the reference's last error code: "Error 100: ..." to "Error 105: ...",
// and the empty text for 0 and every other code.
std::string LastErrorString(const FolderItem& item);
// The same for any error.
std::string CodeString(int code);
// What a batch's line says of a failure: the code's text, "File exists already on
// destination" for a name that is taken, else "Error: " and the system's words.
std::string FailureText(const FileError& error);
// A batch's whole line of a failure about source: FailureText, then, where the text of the
// code does not say it, the system's reason and the path where it failed when that is not
// the source, then the source's path: "Error 102: Access denied. (Read-only file system, at
// /mnt/copy) /Media/OMFI MediaFiles/A.omf".
std::string FailureLine(const FileError& error, const std::string& at, const std::string& source);

}  // namespace mt::FolderItemExtension
