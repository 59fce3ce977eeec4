#pragma once
// The chain file of a history folder (ascmhl_chain.xml): every generation by its sequence
// number, file name and the C4 id of its bytes, so that a changed or missing generation shows.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mt {

constexpr std::string_view kMhlDirectoryNamespace = "urn:ASC:MHL:DIRECTORY:v2.0";

struct MhlChainEntry {
    int sequenceNumber = 0;
    std::string path;  // the generation's file name, relative to the history folder
    std::string c4;    // C4 id of the generation file's bytes
};

// The XML that ASCMHLDirectory.xsd accepts, formatted as the examples are. An empty chain
// gives a document the schema refuses (it wants one generation at least); the history never
// writes one.
std::string WriteChainXml(const std::vector<MhlChainEntry>& chain);

struct MhlChainRead {
    std::optional<std::vector<MhlChainEntry>> chain;
    std::string error;  // empty when chain is set
};
// Reads a chain file: the root in the directory namespace, each <hashlist> with a positive
// sequencenr, a path and a C4 id. Unknown elements are passed over.
MhlChainRead ReadChainXml(std::string_view document);

}  // namespace mt
