#pragma once
// Text as a hash list carries it: names of bytes turned into text that XML can hold, and
// that text escaped for an element or an attribute.

#include <string>
#include <string_view>

namespace mt {

// The text recorded for a name or path of bytes, and for any other text of ours: the bytes
// as they are where they are UTF-8 of characters that XML allows, every other byte as "%XX"
// (uppercase hex). A name that is valid UTF-8 is recorded unchanged ("%" included), so the
// history reads as the folder does; a Mac Roman "caf\xE9" is recorded as "caf%E9". Files on
// disk are matched with the history by this text.
std::string MhlPathText(std::string_view bytes);

// text (as MhlPathText gives it) escaped for the content of an element: "&", "<", ">" and
// a carriage return, which a reader would otherwise turn into a line feed.
std::string EscapeXmlText(std::string_view text);
// The same for an attribute value in double quotes: also the quote, tab and line feed,
// which a reader would otherwise turn into blanks.
std::string EscapeXmlAttribute(std::string_view text);

// The code point of the UTF-8 sequence at text[at], and its length; length 0 when no valid
// sequence (shortest form, no surrogate, at most U+10FFFF) starts there.
struct DecodedChar {
    char32_t code = 0;
    size_t length = 0;
};
DecodedChar DecodeUtf8At(std::string_view text, size_t at);
// Whether XML 1.0 allows the character in a document.
bool IsXmlChar(char32_t code);
void AppendUtf8(std::string& out, char32_t code);

}  // namespace mt
