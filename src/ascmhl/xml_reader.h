#pragma once
// A small reader of XML documents as hash lists and chain files are written: elements with
// namespaces, attributes, text, CDATA, character and the five predefined entity references,
// comments, processing instructions and the XML declaration. Anything else (a document type
// declaration, another encoding, malformed or too deeply nested input) is an error, never a
// crash.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mt {

// One element as read: its namespace and local name, its attributes by their names as
// written (the namespace declarations left out), and the text directly inside it, references
// resolved and line ends made "\n".
struct XmlElement {
    std::string ns;
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
    std::vector<XmlElement> children;
    int line = 0;  // where its start tag begins, for messages

    // The value of the attribute named so; nullptr when it has none.
    const std::string* Attribute(std::string_view attributeName) const;
};

// Bounds on what a document may hold; past them the reader gives an error.
struct XmlLimits {
    size_t mostDepth = 64;
    size_t mostNameBytes = 1024;
    size_t mostAttributeBytes = 64 * 1024;
};

struct XmlDocument {
    std::optional<XmlElement> root;
    std::string error;  // "line N: what is wrong"; empty when root is set
};

// Reads a whole document given as UTF-8 bytes.
XmlDocument ReadXml(std::string_view document, const XmlLimits& limits = {});

}  // namespace mt
