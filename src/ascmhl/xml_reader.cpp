/*
 * Turns a UTF-8 document into a tree of XmlElement in one forward pass of a single Reader, which
 * keeps the reading position, the line count and the first error. Read runs the parts in a fixed
 * order: the character check over the whole text, the prolog, the root element, then the comments
 * and processing instructions after it. Elements are built on an explicit stack of open elements,
 * each holding the namespace prefixes it declares, so a prefix resolves through the elements
 * enclosing it. Every step reports failure by returning false and leaves the first message in
 * error_, which Read copies into the document.
 */
#include "ascmhl/xml_reader.h"

#include <algorithm>
#include <map>

#include "ascmhl/mhl_text.h"

namespace mt {

// A linear scan that compares names as written, prefix included, so "a:b" matches only "a:b";
// ReadStartTag rejects repeated names, so at most one can match.
const std::string* XmlElement::Attribute(std::string_view attributeName) const {
    for (const auto& [key, value] : attributes) {
        if (key == attributeName) return &value;
    }
    return nullptr;
}

namespace {

// The namespace the "xml" prefix stands for without any declaration.
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Name characters, loosely: ASCII letters, digits and "_:-.", and every byte of a non-ASCII
// character (the document was checked to be valid UTF-8 before).
bool IsNameChar(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9') || c == '_' || c == ':' || c == '-' || c == '.';
}

// A name may begin with ":" or "_" or a letter, but not with a digit, "-" or ".".
bool IsNameStart(char c) {
    return IsNameChar(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.';
}

class Reader {
public:
    Reader(std::string_view text, const XmlLimits& limits) : text_(text), limits_(limits) {}

    XmlDocument Read() {
        XmlDocument document;
        // The character check runs over the whole text before anything is parsed, so every later
        // step can take the bytes as valid UTF-8.
        if (!CheckCharacters() || !ReadProlog()) {
            document.error = error_;
            return document;
        }
        auto root = ReadRoot();
        if (!root) {
            document.error = error_;
            return document;
        }
        // Only comments, processing instructions and white space may follow the root; the check
        // after it catches any other trailing text.
        if (!ReadMisc()) {
            document.error = error_;
            return document;
        }
        if (at_ < text_.size()) {
            Fail("nothing may follow the document's element");
            document.error = error_;
            return document;
        }
        document.root = std::move(root);
        return document;
    }

private:
    // The qualified name is kept because an end tag must repeat it exactly, prefix and all.
    struct Open {
        XmlElement element;
        std::string qname;
        std::map<std::string, std::string, std::less<>> prefixes;  // declared on this element
    };

    // Only the first message is kept, so the error reported is the one where reading first went
    // wrong, not a later consequence. Returning false lets callers write "return Fail(...)".
    bool Fail(const std::string& what) {
        if (error_.empty()) error_ = "line " + std::to_string(LineHere()) + ": " + what;
        return false;
    }

    // The line of the reading position; counted on from where it was last asked, as the
    // position only moves on.
    int LineHere() {
        // The position is clamped because some steps may leave at_ past the end of the text.
        const size_t upTo = std::min(at_, text_.size());
        if (upTo > countedTo_) {
            line_ += static_cast<int>(std::count(text_.begin() + static_cast<long>(countedTo_),
                                                 text_.begin() + static_cast<long>(upTo), '\n'));
            countedTo_ = upTo;
        }
        return line_;
    }

    bool AtEnd() const { return at_ >= text_.size(); }
    bool LooksAt(std::string_view s) const { return text_.substr(at_, s.size()) == s; }
    void SkipSpace() {
        while (!AtEnd() && IsSpace(text_[at_])) ++at_;
    }

    // Every byte must be part of UTF-8 of a character that XML allows.
    bool CheckCharacters() {
        // A byte order mark is stepped over by moving at_, so both the check and the parse start
        // after it. The loop walks with its own index and leaves at_ in place, except on failure,
        // where at_ moves to the bad byte so the message names its line.
        if (LooksAt("\xEF\xBB\xBF")) at_ = 3;
        for (size_t i = at_; i < text_.size();) {
            const DecodedChar decoded = DecodeUtf8At(text_, i);
            if (decoded.length == 0 || !IsXmlChar(decoded.code)) {
                at_ = i;
                return Fail(decoded.length == 0 ? "the document is not valid UTF-8"
                                                : "a character that XML does not allow");
            }
            i += decoded.length;
        }
        return true;
    }

    bool ReadProlog() {
        // The declaration needs white space after "<?xml", so an instruction such as
        // "<?xml-stylesheet" is not taken for it and ReadMisc skips it as an ordinary processing
        // instruction.
        if (LooksAt("<?xml") && at_ + 5 < text_.size() && IsSpace(text_[at_ + 5])) {
            const size_t end = text_.find("?>", at_);
            if (end == std::string_view::npos) return Fail("the XML declaration is not closed");
            const std::string_view declaration = text_.substr(at_, end - at_);
            const size_t encoding = declaration.find("encoding");
            if (encoding != std::string_view::npos) {
                const size_t quote = declaration.find_first_of("\"'", encoding);
                if (quote == std::string_view::npos) return Fail("a malformed XML declaration");
                const size_t close = declaration.find(declaration[quote], quote + 1);
                if (close == std::string_view::npos) return Fail("a malformed XML declaration");
                std::string name(declaration.substr(quote + 1, close - quote - 1));
                // The encoding name is upper-cased before the comparison, so "utf-8" is accepted,
                // while "UTF8" or "ISO-8859-1" fails. A declaration with no encoding is accepted
                // as UTF-8.
                std::transform(name.begin(), name.end(), name.begin(),
                               [](char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; });
                if (name != "UTF-8") return Fail("the encoding " + name + " is not read");
            }
            at_ = end + 2;
        }
        return ReadMisc();
    }

    // Comments, processing instructions and white space between the parts of a document.
    bool ReadMisc() {
        while (true) {
            SkipSpace();
            if (LooksAt("<!--")) {
                if (!SkipComment()) return false;
            } else if (LooksAt("<?")) {
                if (!SkipProcessingInstruction()) return false;
            } else if (LooksAt("<!DOCTYPE")) {
                return Fail("document type declarations are not read");
            } else {
                return true;
            }
        }
    }

    bool SkipComment() {
        // The search starts after the four bytes of "<!--", so that opening and the closing "-->"
        // cannot share a dash.
        const size_t end = text_.find("-->", at_ + 4);
        if (end == std::string_view::npos) return Fail("a comment is not closed");
        at_ = end + 3;
        return true;
    }

    bool SkipProcessingInstruction() {
        const size_t end = text_.find("?>", at_ + 2);
        if (end == std::string_view::npos) return Fail("a processing instruction is not closed");
        at_ = end + 2;
        return true;
    }

    bool ReadName(std::string& name) {
        const size_t start = at_;
        if (AtEnd() || !IsNameStart(text_[at_])) return Fail("a name was expected");
        while (!AtEnd() && IsNameChar(text_[at_])) ++at_;
        // The length is checked only after the whole name is scanned, so the limit bounds the name
        // kept, not the bytes walked over.
        if (at_ - start > limits_.mostNameBytes) return Fail("a name is too long");
        name.assign(text_.substr(start, at_ - start));
        return true;
    }

    // A reference after "&"; appends what it stands for.
    bool ReadReference(std::string& out) {
        // at_ is on "&". The ";" must come within 12 bytes, so an unterminated "&" fails quickly
        // instead of running to a far-off ";". For example, "&amp;" gives the name "amp".
        const size_t end = text_.find(';', at_);
        if (end == std::string_view::npos || end - at_ > 12) return Fail("a malformed reference");
        const std::string_view name = text_.substr(at_ + 1, end - at_ - 1);
        at_ = end + 1;
        if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "amp")
            out += '&';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (!name.empty() && name[0] == '#')
            return ReadCharacterReference(name.substr(1), out);
        else
            return Fail("an unknown entity");
        return true;
    }

    bool ReadCharacterReference(std::string_view digits, std::string& out) {
        int base = 10;
        if (!digits.empty() && digits[0] == 'x') {
            base = 16;
            digits.remove_prefix(1);
        }
        if (digits.empty()) return Fail("a malformed character reference");
        char32_t code = 0;
        for (char c : digits) {
            int value = -1;
            if (c >= '0' && c <= '9')
                value = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f')
                value = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F')
                value = c - 'A' + 10;
            if (value < 0) return Fail("a malformed character reference");
            // The check runs after every digit, so code never exceeds 0x10FFFF before the next
            // multiplication. At most it reaches 0x10FFFF * 16 + 15, which fits in char32_t. For
            // example, "#x1F600" builds 0x1F600, which is in range.
            code = code * base + value;
            if (code > 0x10FFFF) return Fail("a character reference out of range");
        }
        if (!IsXmlChar(code)) return Fail("a character reference to a character XML forbids");
        AppendUtf8(out, code);
        return true;
    }

    bool ReadAttributeValue(std::string& value) {
        if (AtEnd() || (text_[at_] != '"' && text_[at_] != '\'')) {
            return Fail("an attribute value must be quoted");
        }
        const char quote = text_[at_++];
        while (true) {
            if (AtEnd()) return Fail("an attribute value is not closed");
            const char c = text_[at_];
            if (c == quote) break;
            if (c == '<') return Fail("\"<\" in an attribute value");
            if (c == '&') {
                if (!ReadReference(value)) return false;
            } else {
                // Literal white space becomes a blank; "\r\n" is one line end, so one blank.
                if (c == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') ++at_;
                value += IsSpace(c) ? ' ' : c;
                ++at_;
            }
            // The limit is checked after each character or reference is appended, so a value can
            // pass it by at most one expansion before reading stops.
            if (value.size() > limits_.mostAttributeBytes) return Fail("an attribute is too long");
        }
        ++at_;
        return true;
    }

    // The namespace that prefix stands for in the elements open now; nullptr when unbound.
    const std::string* Namespace(std::string_view prefix, const std::vector<Open>& open) const {
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            auto found = it->prefixes.find(prefix);
            if (found != it->prefixes.end()) return &found->second;
        }
        return nullptr;
    }

    // A start tag after "<"; false on error. empty tells a tag closed with "/>".
    bool ReadStartTag(std::vector<Open>& open, bool& empty) {
        // The line is taken while at_ is still on "<", so an element's line is where its start tag
        // begins.
        Open element;
        element.element.line = LineHere();
        ++at_;
        if (!ReadName(element.qname)) return false;
        std::vector<std::pair<std::string, std::string>> attributes;
        while (true) {
            const size_t before = at_;
            SkipSpace();
            if (AtEnd()) return Fail("a start tag is not closed");
            if (LooksAt("/>")) {
                at_ += 2;
                empty = true;
                break;
            }
            if (text_[at_] == '>') {
                ++at_;
                empty = false;
                break;
            }
            // When SkipSpace moved nothing, the tag has neither ended nor had white space since
            // the name or the last value. So "a='1'b='2'" fails here, as does a quote right after
            // the element name.
            if (at_ == before) return Fail("attributes must be separated by white space");
            std::string name, value;
            if (!ReadName(name)) return false;
            SkipSpace();
            if (AtEnd() || text_[at_] != '=') return Fail("\"=\" expected after an attribute name");
            ++at_;
            SkipSpace();
            if (!ReadAttributeValue(value)) return false;
            for (const auto& [seen, unused] : attributes) {
                if (seen == name) return Fail("the attribute " + name + " is given twice");
            }
            attributes.emplace_back(std::move(name), std::move(value));
        }
        // Namespace declarations are separated from the plain attributes before any prefix is
        // resolved, so a prefix declared anywhere in the same tag applies to the element and to
        // all its attributes.
        for (auto& [name, value] : attributes) {
            if (name == "xmlns") {
                element.prefixes[""] = value;
            } else if (name.rfind("xmlns:", 0) == 0) {
                element.prefixes[name.substr(6)] = value;
            } else {
                element.element.attributes.emplace_back(std::move(name), std::move(value));
            }
        }
        // The element goes on the stack first, so Namespace sees the declarations on this tag
        // itself. Unprefixed attributes get no namespace; the default namespace under the key ""
        // applies to element names only.
        open.push_back(std::move(element));
        Open& added = open.back();
        for (const auto& [name, unused] : added.element.attributes) {
            const size_t colon = name.find(':');
            if (colon == std::string::npos) continue;
            const std::string_view prefix = std::string_view(name).substr(0, colon);
            if (prefix != "xml" && !Namespace(prefix, open)) {
                return Fail("the prefix " + std::string(prefix) + " is not declared");
            }
        }
        const size_t colon = added.qname.find(':');
        const std::string_view prefix = colon == std::string::npos
                                            ? std::string_view()
                                            : std::string_view(added.qname).substr(0, colon);
        added.element.name =
            colon == std::string::npos ? added.qname : added.qname.substr(colon + 1);
        // An unprefixed element with no default namespace in scope keeps an empty ns and is not an
        // error.
        if (prefix == "xml") {
            added.element.ns = kXmlNamespace;
        } else if (const std::string* ns = Namespace(prefix, open)) {
            added.element.ns = *ns;
        } else if (!prefix.empty()) {
            return Fail("the prefix " + std::string(prefix) + " is not declared");
        }
        // The depth is checked after the push: with mostDepth 64, opening a 65th nested element
        // fails.
        if (open.size() > limits_.mostDepth) return Fail("elements are nested too deeply");
        return true;
    }

    bool ReadEndTag(std::vector<Open>& open) {
        // Steps over "</". The stack is never empty here, because ReadRoot returns as soon as the
        // root is closed.
        at_ += 2;
        std::string name;
        if (!ReadName(name)) return false;
        SkipSpace();
        if (AtEnd() || text_[at_] != '>') return Fail("an end tag is not closed");
        ++at_;
        if (name != open.back().qname) {
            return Fail("</" + name + "> closes <" + open.back().qname + ">");
        }
        return true;
    }

    // Text up to the next "<", line ends made "\n".
    bool ReadText(std::string& out) {
        while (!AtEnd() && text_[at_] != '<') {
            const char c = text_[at_];
            if (c == '&') {
                if (!ReadReference(out)) return false;
                // ReadReference has already moved past ";", so the loop must not advance again.
                continue;
            }
            // A lone "\r" and a "\r\n" pair each become one "\n".
            if (c == '\r') {
                out += '\n';
                if (at_ + 1 < text_.size() && text_[at_ + 1] == '\n') ++at_;
            } else {
                out += c;
            }
            ++at_;
        }
        return true;
    }

    std::optional<XmlElement> ReadRoot() {
        if (AtEnd() || text_[at_] != '<') {
            Fail(AtEnd() ? "the document is empty" : "the document must begin with an element");
            return std::nullopt;
        }
        // A stack of open elements, not recursion: a deep document cannot exhaust the stack.
        std::vector<Open> open;
        bool empty = false;
        if (!ReadStartTag(open, empty)) return std::nullopt;
        while (true) {
            // empty is set by a "/>" tag or by a matching end tag, and either way the innermost
            // element is popped into its parent. Popping the root returns the finished tree, with
            // at_ right after its end, for Read to check what follows.
            if (empty) {
                Open closed = std::move(open.back());
                open.pop_back();
                if (open.empty()) return std::move(closed.element);
                open.back().element.children.push_back(std::move(closed.element));
                empty = false;
            }
            if (AtEnd()) {
                Fail("the document ends inside <" + open.back().qname + ">");
                return std::nullopt;
            }
            if (LooksAt("</")) {
                if (!ReadEndTag(open)) return std::nullopt;
                empty = true;  // closes it as an empty tag would
            } else if (LooksAt("<!--")) {
                if (!SkipComment()) return std::nullopt;
            } else if (LooksAt("<![CDATA[")) {
                const size_t end = text_.find("]]>", at_ + 9);
                if (end == std::string_view::npos) {
                    Fail("a CDATA section is not closed");
                    return std::nullopt;
                }
                // CDATA content is appended exactly as written: references are not resolved and
                // line ends are not changed. Text around child elements joins the same text
                // string, so it is the concatenation of every piece directly inside the element.
                open.back().element.text.append(text_.substr(at_ + 9, end - at_ - 9));
                at_ = end + 3;
            } else if (LooksAt("<?")) {
                if (!SkipProcessingInstruction()) return std::nullopt;
            } else if (LooksAt("<!")) {
                Fail("markup that is not read here");
                return std::nullopt;
            } else if (text_[at_] == '<') {
                if (!ReadStartTag(open, empty)) return std::nullopt;
            } else if (!ReadText(open.back().element.text)) {
                return std::nullopt;
            }
        }
    }

    // A view and a reference, not copies: the document text and the limits must outlive the
    // Reader.
    std::string_view text_;
    const XmlLimits& limits_;
    size_t at_ = 0;
    size_t countedTo_ = 0;
    int line_ = 1;
    std::string error_;
};

}  // namespace

XmlDocument ReadXml(std::string_view document, const XmlLimits& limits) {
    // The Reader is a temporary used once, because at_ and error_ only move forward.
    return Reader(document, limits).Read();
}

}  // namespace mt
