#include "cli/json_record.h"

#include <ctime>

namespace mt {

namespace {

// The length of the valid UTF-8 sequence at text[at], or 0 when none starts there. Strict:
// no overlong forms, no surrogates, nothing above U+10FFFF, so that every byte it refuses is
// escaped and the escapes give back exactly the bytes.
size_t Utf8SequenceAt(const std::string& text, size_t at) {
    auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length = 0;
    // Only the second byte's range depends on the lead. For example, 0xe0 0x80 0x80 is refused
    // because 0x80 is below 0xa0, which would be an overlong form.
    unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;   // overlong below
        if (lead == 0xed) high = 0x9f;  // surrogates above
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;   // overlong below
        if (lead == 0xf4) high = 0x8f;  // beyond U+10FFFF above
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid, so its lead byte is escaped
    // alone and the bytes after it are looked at afresh.
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) return 0;
    }
    return length;
}

void AppendHex4(std::string& out, unsigned value) {
    static const char* digits = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(value >> shift) & 0xf];
}

}  // namespace

std::string JsonString(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() + 2);
    out += '"';
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const size_t length = Utf8SequenceAt(bytes, i);
        if (length == 0) {
            AppendHex4(out, 0xdc00u + c);
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(bytes, i, length);
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20) {
            AppendHex4(out, c);
        } else {
            out += static_cast<char>(c);
        }
        i += length;
    }
    out += '"';
    return out;
}

std::string IsoDateTime(TimePoint t) {
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(t));
    std::tm utc{};
#if defined(_WIN32)
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    // Holds the 20 characters of a four-digit-year result plus the terminator.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

JsonRecord::JsonRecord(const std::string& type) : text_("{\"type\":" + JsonString(type)) {}

void JsonRecord::Name(const char* name) {
    // The comma is always right, since the constructor already wrote the "type" member.
    text_ += ',';
    text_ += JsonString(name);
    text_ += ':';
}

JsonRecord& JsonRecord::Text(const char* name, const std::string& bytes) {
    Name(name);
    text_ += JsonString(bytes);
    return *this;
}

JsonRecord& JsonRecord::Number(const char* name, uint64_t value) {
    Name(name);
    text_ += std::to_string(value);
    return *this;
}

JsonRecord& JsonRecord::Flag(const char* name, bool value) {
    Name(name);
    text_ += value ? "true" : "false";
    return *this;
}

JsonRecord& JsonRecord::Date(const char* name, const std::optional<TimePoint>& date) {
    Name(name);
    // With no date the bare literal null is written, without quotes.
    text_ += date ? JsonString(IsoDateTime(*date)) : std::string("null");
    return *this;
}

}  // namespace mt
