/*
 * Writes and reads the chain file that lists a history's generations. Each hashlist element
 * carries a sequence number, a path and a C4 id. WriteChainXml writes the entries in the order
 * given. ReadChainXml parses the document with ReadXml and requires the namespaced root element.
 * It checks each namespaced hashlist in turn and stops at the first bad one with a line-numbered
 * error and no chain. Elements with other names or namespaces are skipped.
 */
#include "ascmhl/mhl_chain.h"

#include <charconv>

#include "ascmhl/c4_id.h"
#include "ascmhl/mhl_text.h"
#include "ascmhl/xml_reader.h"

namespace mt {

namespace {

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\n\r");
    // Text that is all whitespace gives an empty view.
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t\n\r");
    return text.substr(first, last - first + 1);
}

const XmlElement* Child(const XmlElement& parent, std::string_view name) {
    for (const XmlElement& child : parent.children) {
        // Only the first matching child counts, and any later ones are ignored. A child in another
        // namespace does not match.
        if (child.name == name && child.ns == kMhlDirectoryNamespace) return &child;
    }
    return nullptr;
}

std::string LineError(const XmlElement& where, const std::string& what) {
    return "line " + std::to_string(where.line) + ": " + what;
}

}  // namespace

std::string WriteChainXml(const std::vector<MhlChainEntry>& chain) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ascmhldirectory xmlns=\"";
    out += kMhlDirectoryNamespace;
    out += "\">\n";
    for (const MhlChainEntry& entry : chain) {
        out += "  <hashlist sequencenr=\"" + std::to_string(entry.sequenceNumber) + "\">\n";
        out += "    <path>" + EscapeXmlText(MhlPathText(entry.path)) + "</path>\n";
        out += "    <c4>" + EscapeXmlText(MhlPathText(entry.c4)) + "</c4>\n";
        out += "  </hashlist>\n";
    }
    out += "</ascmhldirectory>\n";
    return out;
}

MhlChainRead ReadChainXml(std::string_view document) {
    MhlChainRead result;
    XmlDocument xml = ReadXml(document);
    if (!xml.root) {
        result.error = xml.error;
        return result;
    }
    const XmlElement& root = *xml.root;
    if (root.name != "ascmhldirectory" || root.ns != kMhlDirectoryNamespace) {
        result.error = LineError(root, "the document is no ASC MHL chain (<" + root.name +
                                           "> in namespace \"" + root.ns + "\")");
        return result;
    }
    std::vector<MhlChainEntry> chain;
    for (const XmlElement& element : root.children) {
        if (element.name != "hashlist" || element.ns != kMhlDirectoryNamespace) continue;
        MhlChainEntry& entry = chain.emplace_back();
        const std::string* number = element.Attribute("sequencenr");
        // Trimming lets " 3 " parse. from_chars itself rejects leading spaces.
        const std::string_view digits = number ? Trimmed(*number) : std::string_view();
        auto [end, problem] =
            std::from_chars(digits.data(), digits.data() + digits.size(), entry.sequenceNumber);
        // This rejects a missing attribute, an empty value, an overflow, trailing characters such
        // as "3a", and any number of 0 or below.
        if (!number || digits.empty() || problem != std::errc() ||
            end != digits.data() + digits.size() || entry.sequenceNumber <= 0) {
            result.error = LineError(element, "a generation without a sequence number");
            return result;
        }
        const XmlElement* path = Child(element, "path");
        const XmlElement* c4 = Child(element, "c4");
        // The path must have text. A c4 element with no text gets past this check but fails
        // DigestOfC4Id below.
        if (!path || path->text.empty() || !c4) {
            result.error = LineError(element, "a generation without its path or C4 id");
            return result;
        }
        // The path is kept exactly as written, while the C4 id is trimmed before it is checked.
        entry.path = path->text;
        entry.c4 = Trimmed(c4->text);
        if (!DigestOfC4Id(entry.c4)) {
            // The quoted id is cut to 100 characters to keep the message short.
            result.error = LineError(*c4, "\"" + entry.c4.substr(0, 100) + "\" is no C4 id");
            return result;
        }
    }
    // The chain is set only when every entry has passed. On error, result.chain is left as
    // constructed.
    result.chain = std::move(chain);
    return result;
}

}  // namespace mt
