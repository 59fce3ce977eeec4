#pragma once
// The layout of the media database "msmFMID.pmr": 8 header bytes, a 32-bit record count at
// offset 8, then records of an 8-byte mob id, a 16-bit length and the file name, a 16-bit
// length and the project name, and 12 trailing bytes. Databases are big-endian; some writers
// store the numbers little-endian, which the header reveals.
// The 8 header bytes are the magic number 0x7A9 and a version, both 32 bits in the order the
// magic shows. The layout above is that of versions below 8 (and of files without the magic);
// later versions hold 32-byte ids in a layout this reader does not know.

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/binary_stream.h"

namespace mt {

struct DatabaseHeader {
    int32_t count = 0;
    bool littleEndian = false;
    // The version that follows the magic number; nullopt when the file does not start with it.
    std::optional<uint32_t> version;
    // False for a version of 8 or more: no record can be read from it, and count is 0.
    bool knownLayout = true;
};

struct DatabaseRecord {
    Bytes premob;
    Bytes filename;
    Bytes project;
    Bytes postmob;
};

constexpr int64_t kDatabaseCountOffset = 8;
constexpr int64_t kDatabaseFirstRecord = 12;

// The record count, byte order and version. A database is read little-endian only when its
// count and first name length make no sense big-endian but do little-endian; the magic
// number's order decides how the version is read, never how the records are. Of a layout it
// does not know, the count is 0 and the byte order that of the magic number.
DatabaseHeader ReadDatabaseHeader(BinaryStream& stream);

// How many records ReadDatabaseRecords can give: the count, or fewer where the file is too
// short to hold that many (a damaged count may claim billions).
size_t RecordsAtMost(const BinaryStream& stream, const DatabaseHeader& header);

// Reads records from offset 12 in one forward pass until count records or the end of the
// file. A record cut short by the end is given with what was there; a negative length
// reads as an empty name. Of a layout it does not know, none.
void ReadDatabaseRecords(BinaryStream& stream, const DatabaseHeader& header,
                         const std::function<void(DatabaseRecord&&)>& onRecord);

}  // namespace mt
