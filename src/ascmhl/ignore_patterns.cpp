/*
 * Matches glob-style ignore patterns. MatchesPattern compares one pattern against one string,
 * supporting "*", "?", bracket sets (through MatchSet) and backslash escapes. IsIgnored tries
 * every pattern against each step down a relative path. An entry is therefore left out when it, or
 * any folder above it, matches. Patterns ending in "/" are tried only on components known to be
 * folders.
 */
#include "ascmhl/ignore_patterns.h"

namespace mt {

namespace {

// Matches the set at pattern[at] (just after "[") against c; sets end past the "]".
// False with end unchanged when the set is not closed: "[" then stands for itself.
bool MatchSet(std::string_view pattern, size_t at, char c, size_t& end, bool& matched) {
    bool negate = false;
    // Both "!" and "^" negate a set.
    if (at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^')) {
        negate = true;
        ++at;
    }
    bool found = false;
    bool first = true;
    // A "]" directly after "[" or "[!" is a member and does not close the set, so "[]]" matches
    // "]".
    while (at < pattern.size() && (first || pattern[at] != ']')) {
        first = false;
        char low = pattern[at];
        if (low == '\\' && at + 1 < pattern.size()) low = pattern[++at];
        char high = low;
        // A "-" followed by "]" is not a range. In "[a-]", "a" and "-" are both members.
        if (at + 2 < pattern.size() && pattern[at + 1] == '-' && pattern[at + 2] != ']') {
            high = pattern[at + 2];
            if (high == '\\' && at + 3 < pattern.size()) {
                high = pattern[at + 3];
                ++at;
            }
            at += 2;
        }
        if (c >= low && c <= high) found = true;
        ++at;
    }
    // Running off the end without finding "]" means the set is not closed.
    if (at >= pattern.size()) return false;
    end = at + 1;
    // For example, "[!a-c]" against 'b': found is true and negate is true, so the set does not
    // match.
    matched = found != negate;
    return true;
}

}  // namespace

std::vector<std::string> DefaultIgnorePatterns() { return {".DS_Store", "ascmhl", "ascmhl/"}; }

bool MatchesPattern(std::string_view pattern, std::string_view name) {
    // Matching from the left; on a mismatch the last "*" takes one more character.
    size_t p = 0, n = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size()) {
            const char c = pattern[p];
            if (c == '*') {
                // Remembers where the last "*" began in both strings. The star first matches
                // nothing.
                starP = ++p;
                starN = n;
                continue;
            }
            if (c == '?') {
                ++p;
                ++n;
                continue;
            }
            if (c == '[') {
                size_t end = p;
                bool matched = false;
                // A closed set that fails, or a "[" that does not match, falls through to
                // backtracking below. An unclosed "[" only matches a literal "[".
                if (MatchSet(pattern, p + 1, name[n], end, matched)) {
                    if (matched) {
                        p = end;
                        ++n;
                        continue;
                    }
                } else if (name[n] == '[') {
                    ++p;
                    ++n;
                    continue;
                }
            } else {
                char literal = c;
                size_t step = 1;
                // A backslash at the very end of the pattern matches a backslash.
                if (c == '\\' && p + 1 < pattern.size()) {
                    literal = pattern[p + 1];
                    step = 2;
                }
                if (literal == name[n]) {
                    p += step;
                    ++n;
                    continue;
                }
            }
        }
        // With no "*" to fall back on, the mismatch is final. Otherwise the star takes one more
        // character and matching resumes just after it. For example, "a*c" against "abbc" retries
        // from each 'b' in turn.
        if (starP == std::string_view::npos) return false;
        p = starP;
        n = ++starN;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool IsIgnored(std::string_view relativePath, bool isFolder,
               const std::vector<std::string>& patterns) {
    size_t from = 0;
    while (true) {
        const size_t slash = relativePath.find('/', from);
        // upTo is the path through the current name, and name is that one component. For "a/b/c"
        // at the second step, upTo is "a/b" and name is "b".
        const std::string_view upTo = relativePath.substr(0, slash);
        const std::string_view name = upTo.substr(from);
        // Any component followed by a slash must be a folder. The last component is a folder only
        // when isFolder says so.
        const bool folder = slash != std::string_view::npos || isFolder;
        for (std::string_view pattern : patterns) {
            if (!pattern.empty() && pattern.back() == '/') {
                if (!folder) continue;
                pattern.remove_suffix(1);
            }
            if (pattern.empty()) continue;
            // A pattern holding a "/" is compared with upTo, after dropping a leading "/".
            // "ascmhl/" has its "/" removed first, so it then matches by name.
            if (pattern.find('/') != std::string_view::npos) {
                if (pattern.front() == '/') pattern.remove_prefix(1);
                if (MatchesPattern(pattern, upTo)) return true;
            } else if (MatchesPattern(pattern, name)) {
                return true;
            }
        }
        if (slash == std::string_view::npos) return false;
        from = slash + 1;
    }
}

}  // namespace mt
