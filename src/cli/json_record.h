#pragma once
// The records of mactarnwick-cli --json: one JSON object a line. Names and paths are the
// bytes they are on disk; a byte that is no part of valid UTF-8 is written as the lone
// surrogate \udc80 to \udcff (the byte plus 0xdc00), as Python's "surrogateescape" does, so
// that a script gets every name back exactly (in Python: s.encode("utf-8", "surrogateescape")).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_facts.h"

namespace mt {

// A JSON string (quotes included) for the bytes: valid UTF-8 as it is, the quote, the
// backslash and control characters escaped, every other byte as \udcXX.
std::string JsonString(const std::string& bytes);

// The moment in UTC, to the second, as ISO 8601: "2026-12-13T14:32:13Z".
std::string IsoDateTime(TimePoint t);

// One object, its members in the order they are added; the first is "type".
class JsonRecord {
public:
    explicit JsonRecord(const std::string& type);
    JsonRecord& Text(const char* name, const std::string& bytes);
    JsonRecord& Number(const char* name, uint64_t value);
    JsonRecord& Flag(const char* name, bool value);
    // An ISO 8601 text, or null when there is no date.
    JsonRecord& Date(const char* name, const std::optional<TimePoint>& date);
    // The object on one line, without a line end.
    std::string Line() const { return text_ + "}"; }

private:
    void Name(const char* name);
    std::string text_;
};

}  // namespace mt
