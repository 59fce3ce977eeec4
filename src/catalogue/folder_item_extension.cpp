/*
 * Turns a file error's code and message into the text of a batch's log line: FailureLine builds on
 * FailureText, which builds on CodeString for the six numbered codes.
 */
#include "catalogue/folder_item_extension.h"

#include <vector>

namespace mt::FolderItemExtension {

std::string LastErrorString(const FolderItem& item) { return CodeString(item.LastErrorCode()); }

std::string FailureText(const FileError& error) {
    // A failure outside the six named codes is still a failure, never a success.
    if (error.code == kFileExistsCode) return "File exists already on destination";
    if (error.code == kStoppedCode) {
        return "Stopped by the user during the copy; nothing of it is left at the target.";
    }
    std::string text = CodeString(error.code);
    return text.empty() ? "Error: " + error.message : text;
}

std::string FailureLine(const FileError& error, const std::string& at, const std::string& source) {
    const std::string text = FailureText(error);
    std::vector<std::string> notes;
    // "Error: <reason>", a taken name and a stop say their reason already.
    const bool coded = !CodeString(error.code).empty();
    // A numbered code's text lacks the system's words, so they go in the parentheses; the other
    // texts hold them already or need none.
    if (coded && !error.message.empty()) notes.push_back(error.message);
    // An at equal to source adds nothing: an unnumbered code with message "Busy" at the source
    // gives "Error: Busy /M/A.omf".
    if (!at.empty() && at != source) notes.push_back("at " + at);
    std::string line = text;
    for (size_t i = 0; i < notes.size(); ++i) line += (i == 0 ? " (" : ", ") + notes[i];
    if (!notes.empty()) line += ")";
    return line + " " + source;
}

std::string CodeString(int code) {
    switch (code) {
        case kDestinationMissingCode: return "Error 100: Destination does not exist.";
        case kFileNotFoundCode: return "Error 101: File not found.";
        case kAccessDeniedCode: return "Error 102: Access denied.";
        case kOutOfMemoryCode: return "Error 103: Out of memory.";
        case kFileInUseCode: return "Error 104: File in use.";
        case kInvalidNameCode: return "Error 105: Invalid name.";
        // 0 and every unlisted code give the empty text, which FailureText and FailureLine read as
        // no number.
        default: return {};
    }
}

}  // namespace mt::FolderItemExtension
