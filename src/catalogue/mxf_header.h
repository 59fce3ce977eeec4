#pragma once
// Reading what an MXF OP-Atom media file says of itself in its header metadata: its project,
// its clip and tape names, and the UMID of its own source package.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/file_system.h"

namespace mt {

// The names and the id an MXF media file carries; each is empty where the file has none.
struct MxfHeader {
    Bytes project;   // UTF-8
    Bytes clipName;  // UTF-8: the material package's name
    Bytes tapeName;  // UTF-8: the name of the tape or source file the media was made from
    Bytes fileId;    // the 32-byte UMID of the file package; empty when none
};

// What ReadMxfHeader reads first, in one read: the header metadata of a media file is a few
// kilobytes, so this one read is usually all.
constexpr uint64_t kMxfHeaderFirstRead = 64 * 1024;
// The most bytes ReadMxfHeader reads of one file: room for header metadata far longer than
// any seen, and a bound on what a lying length costs on a network share.
constexpr uint64_t kMxfHeaderReadLimit = 4 * 1024 * 1024;

// Reads the header partition of an MXF file: the first kMxfHeaderFirstRead bytes, then, only
// where the header metadata is longer, the rest of it in one more read (in a few, each
// doubling, where the partition pack does not give its length), never more than
// kMxfHeaderReadLimit bytes in all. nullopt when the file does not start with a header
// partition pack. A file cut short, with lengths or counts that lie, or with references to
// sets that are not there gives what its intact sets hold and empty texts for the rest.
std::optional<MxfHeader> ReadMxfHeader(ReadableFile& file);

// Whether bytes start with the key of an MXF header partition pack (14 bytes decide).
bool LooksLikeMxf(std::string_view firstBytes);

// Whether a name ends in ".mxf", ignoring ASCII case.
bool HasMxfExtension(std::string_view filename);

// UTF-16 text in that byte order as UTF-8, up to the first NUL. An unpaired surrogate becomes
// U+FFFD; an odd last byte is dropped.
Bytes Utf16ToUtf8(std::string_view utf16, bool littleEndian);

}  // namespace mt
