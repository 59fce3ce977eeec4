#pragma once
// What a scan learns of a file in the one pass that reads it: its size (data fork plus
// resource fork), its creation date, its Mac type code and where its Mac metadata sits. A
// scan takes them once per file and shows them in every status line and row; the commands
// that move or copy a file still ask the disk.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/text.h"

namespace mt {

using TimePoint = std::chrono::system_clock::time_point;
class ReadableFile;

struct FileFacts {
    bool exists = false;
    bool isFolder = false;
    bool isSymlink = false;
    uint64_t dataLength = 0;  // 0 for anything but a regular file
    uint64_t resourceForkLength = 0;
    std::optional<TimePoint> created;
    Bytes macType;                      // empty when the file has none
    bool metadataInAttributes = false;  // Finder info or fork found in extended attributes
    bool metadataInSidecar = false;     // an AppleDouble sidecar "._name" lies beside it

    // Data fork plus resource fork; 0 when the file does not exist.
    uint64_t Size() const { return exists ? dataLength + resourceForkLength : 0; }
};

// One entry of a folder whose facts are wanted; readData asks for its data fork to be read.
struct FactsRequest {
    Bytes name;
    bool readData = false;
};

// Reads what it needs of a data fork opened for it. May run on several threads at once, each
// with its own file: it must touch nothing shared.
using DataReader = std::function<std::optional<Bytes>(ReadableFile& data)>;

struct GatheredFacts {
    FileFacts facts;
    // What the reader gave; nullopt when it was not asked, the entry is no regular file or
    // its data fork could not be opened.
    std::optional<Bytes> read;
};

}  // namespace mt
