#pragma once
// One generation of a folder's hash history: who wrote it, what process it records, and the
// hashes of the folder's files and folders; written to and read from the XML of a hash list.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ascmhl/content_hasher.h"
#include "platform/file_system.h"

namespace mt {

constexpr std::string_view kMhlNamespace = "urn:ASC:MHL:v2.0";

// in-place: the files were hashed where they are; transfer: they were hashed while copied
// here; flatten: copied without their folders.
enum class MhlProcess { InPlace, Transfer, Flatten };
// original: first hashed in this generation; verified: hashed again and found the same;
// failed: hashed again and found different (the value is what was found).
enum class HashAction { Original, Verified, Failed };

std::string_view ProcessName(MhlProcess process);
std::string_view ActionName(HashAction action);

struct MhlAuthor {
    std::string name;
    std::string email;  // each empty when not given
    std::string phone;
    std::string role;
};

struct MhlCreatorInfo {
    TimePoint creationDate;
    std::string hostName;
    std::string toolName;
    std::string toolVersion;  // empty: not given
    std::vector<MhlAuthor> authors;
    std::string location;  // empty: not given
    std::string comment;   // empty: not given
};

// One hash of a file: the algorithm and its digest as text (DigestText).
struct MhlFileHash {
    HashAlgorithm algorithm = HashAlgorithm::Xxh64;
    std::string value;
    std::optional<HashAction> action;
    std::optional<TimePoint> hashDate;
};

struct MhlFileEntry {
    std::string path;  // relative to the root folder, "/" between names, as MhlPathText gives
    std::optional<uint64_t> size;
    std::optional<TimePoint> creationDate;
    std::optional<TimePoint> lastModificationDate;
    std::vector<MhlFileHash> hashes;
};

// The content and structure hashes of a folder in one algorithm, as lowercase hex.
struct MhlDirectoryHash {
    HashAlgorithm algorithm = HashAlgorithm::Xxh64;
    std::string content;
    std::string structure;
    std::optional<TimePoint> hashDate;
};

struct MhlDirectoryEntry {
    std::string path;  // relative to the root folder; never the root itself
    std::optional<TimePoint> creationDate;
    std::optional<TimePoint> lastModificationDate;
    std::vector<MhlDirectoryHash> hashes;
};

struct MhlGeneration {
    MhlCreatorInfo creator;
    MhlProcess process = MhlProcess::InPlace;
    std::vector<MhlDirectoryHash> rootHashes;  // the root folder's; none written when empty
    std::vector<std::string> ignorePatterns;
    std::vector<MhlFileEntry> files;
    std::vector<MhlDirectoryEntry> directories;
};

// Orders paths as a walk of the tree meets them when it records a folder after everything in
// it: name by name, bytewise, a folder after the paths below it ("Clips/a.mov", "Clips",
// "Sidecar.txt"). True when a comes first.
bool WalkOrderBefore(std::string_view a, std::string_view b);

// The XML of a hash list that ASCMHL.xsd accepts, formatted as the examples are (two-space
// indent, one element a line). Files and folders go out together in walk order; a file's
// hashes in the order the schema names them, one per algorithm (the first one given wins).
// Every text goes through MhlPathText on its way, so any bytes give well-formed XML.
std::string WriteGenerationXml(const MhlGeneration& generation);

struct MhlGenerationRead {
    std::optional<MhlGeneration> generation;
    std::string error;  // why it could not be read; empty when generation is set
};
// Reads a hash list. Elements that this model does not hold (metadata, references,
// previousPath, anything unknown) are passed over; a missing required element, a wrong root
// or namespace, a malformed date, number or digest is an error.
MhlGenerationRead ReadGenerationXml(std::string_view document);

}  // namespace mt
