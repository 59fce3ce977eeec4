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

}  // namespace mt::FolderItemExtension
