#pragma once
// Which entries of a folder its history leaves out: the history folder itself and whatever
// the ignore patterns of a generation name.

#include <string>
#include <string_view>
#include <vector>

namespace mt {

// The history's own folder name.
constexpr std::string_view kHistoryFolderName = "ascmhl";

// The patterns written into every generation of ours, as the examples have them.
std::vector<std::string> DefaultIgnorePatterns();

// Whether a pattern matches one name: "*" any run of characters, "?" one, "[...]" one of a set
// ("[!...]" none of it, "a-z" a range), "\" takes the next character as it is.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// Whether the entry at relativePath ("/" between names) is left out: when it, or a folder
// above it, is matched. A pattern ending in "/" matches folders only; one holding another "/"
// is matched against the whole path from the root, any other against each name alone.
bool IsIgnored(std::string_view relativePath, bool isFolder,
               const std::vector<std::string>& patterns);

}  // namespace mt
