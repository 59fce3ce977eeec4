/*
 * Converts between UTF-8 bytes and code points, tests characters against XML 1.0, and turns names
 * of arbitrary bytes into text XML can hold. MhlPathText drives the decoding: DecodeUtf8At
 * validates each sequence, IsXmlChar filters it, and every byte that fails either test becomes
 * "%XX". Escape then makes that text safe inside an element or a double-quoted attribute.
 */
#include "ascmhl/mhl_text.h"

namespace mt {

DecodedChar DecodeUtf8At(std::string_view text, size_t at) {
    // Requires at < text.size(); the caller's loop guarantees this.
    const auto first = static_cast<unsigned char>(text[at]);
    if (first < 0x80) return {first, 1};
    size_t extra;
    char32_t least;
    if ((first & 0xE0) == 0xC0) {
        extra = 1;
        least = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        extra = 2;
        least = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        extra = 3;
        least = 0x10000;
    } else {
        // Continuation bytes (0x80–0xBF) and bytes 0xF8 and above cannot start a sequence.
        return {};
    }
    // at + extra is the index of the last continuation byte, so it must lie inside the text.
    if (at + extra >= text.size()) return {};
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 continuations. For
    // "é" (C3 A9) this gives 0x03, then (0x03 << 6) | 0x29 = 0xE9, with length 2.
    char32_t code = first & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return {};
        code = (code << 6) | (next & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below 0x80), values past U+10FFFF, and UTF-16
    // surrogates.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
    return {code, extra + 1};
}

bool IsXmlChar(char32_t code) {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string MhlPathText(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    size_t at = 0;
    while (at < bytes.size()) {
        const DecodedChar decoded = DecodeUtf8At(bytes, at);
        // Example: "caf\xE9" copies "caf", then E9 reads as a three-byte lead with no room after
        // it, so it becomes "%E9". A 0x01 byte decodes but is no XML character, so it becomes
        // "%01".
        if (decoded.length > 0 && IsXmlChar(decoded.code)) {
            text.append(bytes.substr(at, decoded.length));
            at += decoded.length;
            continue;
        }
        const auto b = static_cast<unsigned char>(bytes[at]);
        text += '%';
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
        // Only the offending byte is consumed, so decoding resumes at the next one.
        ++at;
    }
    return text;
}

namespace {

std::string Escape(std::string_view text, bool attribute) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    // Working byte by byte is sound because every escaped character is ASCII, and UTF-8 multibyte
    // sequences never contain ASCII bytes.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\r': out += "&#13;"; break;
            case '"': out += attribute ? "&quot;" : "\""; break;
            case '\t': out += attribute ? "&#9;" : "\t"; break;
            case '\n': out += attribute ? "&#10;" : "\n"; break;
            default: out += c; break;
        }
    }
    return out;
}

}  // namespace

std::string EscapeXmlText(std::string_view text) { return Escape(text, false); }
std::string EscapeXmlAttribute(std::string_view text) { return Escape(text, true); }

}  // namespace mt
