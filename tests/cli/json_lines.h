/*
 * Parses one line into a map from key to value and succeeds only when the whole line is a single
 * flat object. Reader keeps a cursor over the borrowed line: Object drives String and Value, each
 * of which moves the cursor forward on success, and any failure anywhere makes the whole parse
 * return nullopt. No whitespace is skipped between tokens. Nested objects, arrays, negative
 * numbers and fractions are all rejected.
 */
#pragma once
// A reader of the flat JSON objects that mactarnwick-cli --json prints, strict enough to catch
// a malformed line: strings (their escapes decoded, \udc80 to \udcff back to the bytes they
// stand for, as Python's "surrogateescape" does), whole numbers, true, false and null.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace mt::clitest {

struct JsonValue {
    // kind says which of the fields below holds the value; the other fields keep their defaults.
    enum class Kind { Text, Number, Flag, Null } kind = Kind::Null;
    std::string text;  // the bytes of a string
    uint64_t number = 0;
    bool flag = false;
};

using JsonObject = std::map<std::string, JsonValue>;

namespace detail {

// Encodes code point c as one to four UTF-8 bytes. For example, 0xe9 gives 0xc0|(0xe9>>6) = 0xc3,
// then 0x80|(0xe9&0x3f) = 0xa9.
inline void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

class Reader {
public:
    explicit Reader(const std::string& text) : s_(text) {}

    std::optional<JsonObject> Object() {
        JsonObject object;
        if (!Take('{')) return std::nullopt;
        // An empty object "{}" is accepted, but only if nothing follows it.
        if (Take('}')) return End(object);
        while (true) {
            auto name = String();
            if (!name || !Take(':')) return std::nullopt;
            auto value = Value();
            // emplace reports false for a key already present, so a line that repeats a name is
            // rejected.
            if (!value || !object.emplace(*name, *value).second) return std::nullopt;
            if (Take('}')) return End(object);
            if (!Take(',')) return std::nullopt;
        }
    }

private:
    std::optional<JsonObject> End(const JsonObject& object) {
        // Any bytes after the closing brace, trailing spaces included, make the line invalid.
        if (at_ != s_.size()) return std::nullopt;
        return object;
    }
    bool Take(char c) {
        if (at_ < s_.size() && s_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool Word(const char* word) {
        const std::string w(word);
        // This fails when fewer bytes than the word remain, so a line cut off mid-word is
        // rejected.
        if (s_.compare(at_, w.size(), w) != 0) return false;
        at_ += w.size();
        return true;
    }
    // Reads exactly four hex digits in either case, so "00E9" gives 0xe9. Digits are consumed even
    // when a later one is bad, but that failure ends the whole parse anyway.
    std::optional<uint32_t> Hex4() {
        if (at_ + 4 > s_.size()) return std::nullopt;
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s_[at_++];
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= static_cast<uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value |= static_cast<uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                value |= static_cast<uint32_t>(c - 'A' + 10);
            } else {
                return std::nullopt;
            }
        }
        return value;
    }
    std::optional<std::string> String() {
        if (!Take('"')) return std::nullopt;
        std::string out;
        while (at_ < s_.size()) {
            const unsigned char c = static_cast<unsigned char>(s_[at_++]);
            if (c == '"') return out;
            // Raw control bytes must be escaped. Bytes of 0x80 and above are copied through
            // unchanged.
            if (c < 0x20) return std::nullopt;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (at_ >= s_.size()) return std::nullopt;
            const char e = s_[at_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    auto unit = Hex4();
                    if (!unit) return std::nullopt;
                    // 0xdcff gives 0xdcff - 0xdc00 = 0xff, a single raw byte.
                    if (*unit >= 0xdc80 && *unit <= 0xdcff) {
                        out += static_cast<char>(*unit - 0xdc00);
                    } else if (*unit >= 0xd800 && *unit <= 0xdbff) {
                        if (!Take('\\') || !Take('u')) return std::nullopt;
                        auto low = Hex4();
                        if (!low || *low < 0xdc00 || *low > 0xdfff) return std::nullopt;
                        AppendUtf8(out, 0x10000 + ((*unit - 0xd800) << 10) + (*low - 0xdc00));
                    } else if (*unit >= 0xdc00 && *unit <= 0xdfff) {
                        // Other lone low surrogates, those outside dc80 to dcff, are rejected.
                        return std::nullopt;
                    } else {
                        AppendUtf8(out, *unit);
                    }
                    break;
                }
                default: return std::nullopt;
            }
        }
        // Reaching the end of the line without a closing quote is a failure.
        return std::nullopt;
    }
    std::optional<JsonValue> Value() {
        JsonValue value;
        // This peeks without consuming, because String takes the opening quote itself.
        if (at_ < s_.size() && s_[at_] == '"') {
            auto text = String();
            if (!text) return std::nullopt;
            value.kind = JsonValue::Kind::Text;
            value.text = *text;
        } else if (Word("true") || Word("false")) {
            value.kind = JsonValue::Kind::Flag;
            // Word has already moved past the word, and "true" ends in "ue" while "false" ends in
            // "se", so the last two bytes tell them apart.
            value.flag = s_[at_ - 1] == 'e' && s_[at_ - 2] == 'u';
        } else if (Word("null")) {
            value.kind = JsonValue::Kind::Null;
        } else {
            const size_t start = at_;
            while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
            // No digits, as with a minus sign, or a leading zero as in "01", is rejected, while a
            // lone "0" is accepted. A '.' stops the scan and then fails in Object.
            if (at_ == start || (s_[start] == '0' && at_ - start > 1)) return std::nullopt;
            value.kind = JsonValue::Kind::Number;
            value.number = std::stoull(s_.substr(start, at_ - start));
        }
        return value;
    }

    // This is a reference to the caller's string, so that string must outlive the Reader.
    const std::string& s_;
    size_t at_ = 0;
};

}  // namespace detail

// The object on the line; nullopt when the line is not exactly one flat JSON object.
inline std::optional<JsonObject> ParseJsonLine(const std::string& line) {
    // The temporary Reader lives only for this expression, while line is still bound.
    return detail::Reader(line).Object();
}

}  // namespace mt::clitest
