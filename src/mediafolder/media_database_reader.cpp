/*
 * Reads the media database through a BinaryStream whose byte order and position it sets itself.
 * ReadDatabaseHeader probes for the magic and stops at a layout it does not know. Otherwise it
 * picks the byte order by whether the count and first name length fit the file's length.
 * RecordsAtMost bounds that count for reserving, and ReadDatabaseRecords resets order and position
 * before its single forward pass.
 */
#include "mediafolder/media_database_reader.h"

#include <algorithm>

namespace mt {

namespace {
constexpr int64_t kIdSize = 8;
constexpr int64_t kTrailingSize = 12;
// 24 bytes: a record whose two names are both empty, used to bound how many records a given length
// can hold.
constexpr int64_t kSmallestRecord = kIdSize + 2 + 2 + kTrailingSize;
constexpr uint32_t kMagic = 0x7A9;
constexpr uint32_t kFirstUnknownVersion = 8;

struct Reading {
    int32_t count;
    int16_t firstNameLength;
};

// Leaves the stream's byte order changed; reads the count at offset 8 and the first record's file
// name length at 12 + 8 = 20.
Reading ReadAs(BinaryStream& stream, bool littleEndian) {
    stream.littleEndian = littleEndian;
    stream.SetPosition(kDatabaseCountOffset);
    Reading r;
    r.count = stream.ReadInt32();
    stream.SetPosition(kDatabaseFirstRecord + kIdSize);
    r.firstNameLength = stream.ReadInt16();
    return r;
}

struct Magic {
    uint32_t version;
    bool littleEndian;
};

// The version after the magic number, read in the magic's byte order; nullopt without it.
std::optional<Magic> ReadMagic(BinaryStream& stream) {
    // Big-endian is tried first, so little-endian wins only when the big-endian reading misses the
    // magic.
    for (bool littleEndian : {false, true}) {
        stream.littleEndian = littleEndian;
        stream.SetPosition(0);
        if (static_cast<uint32_t>(stream.ReadInt32()) == kMagic) {
            return Magic{static_cast<uint32_t>(stream.ReadInt32()), littleEndian};
        }
    }
    return std::nullopt;
}

bool MakesSense(const Reading& r, int64_t length) {
    // For a 60-byte file, (60 - 12) / 24 = 2, so the count must be 1 or 2.
    int64_t roomForRecords = (length - kDatabaseFirstRecord) / kSmallestRecord;
    bool countFits = r.count > 0 && r.count <= roomForRecords;
    bool nameFits =
        r.firstNameLength >= 0 && kDatabaseFirstRecord + kIdSize + 2 + r.firstNameLength <= length;
    return countFits && nameFits;
}
}  // namespace

DatabaseHeader ReadDatabaseHeader(BinaryStream& stream) {
    const std::optional<Magic> magic = ReadMagic(stream);
    std::optional<uint32_t> version;
    if (magic) version = magic->version;
    if (magic && magic->version >= kFirstUnknownVersion) {
        stream.littleEndian = magic->littleEndian;
        stream.SetPosition(kDatabaseFirstRecord);
        return DatabaseHeader{0, magic->littleEndian, version, false};
    }
    const int64_t length = stream.Length();
    Reading big = ReadAs(stream, false);
    DatabaseHeader header{big.count, false, version};
    // Files under 36 bytes keep the big-endian reading unchecked.
    if (length >= kDatabaseFirstRecord + kSmallestRecord) {
        int64_t roomForRecords = (length - kDatabaseFirstRecord) / kSmallestRecord;
        bool bigCountAbsurd = big.count < 0 || big.count > roomForRecords;
        bool bigNameAbsurd = big.firstNameLength < 0 ||
                             kDatabaseFirstRecord + kIdSize + 2 + big.firstNameLength > length;
        // Both big-endian values must be absurd before the order flips, and then only if the
        // little-endian pair fits, with a count above 0.
        if (bigCountAbsurd && bigNameAbsurd) {
            Reading little = ReadAs(stream, true);
            if (MakesSense(little, length)) header = {little.count, true, version};
        }
    }
    stream.littleEndian = header.littleEndian;
    stream.SetPosition(kDatabaseFirstRecord);
    return header;
}

size_t RecordsAtMost(const BinaryStream& stream, const DatabaseHeader& header) {
    if (!header.knownLayout) return 0;
    // The last record may be cut short by the end.
    const int64_t room =
        std::max<int64_t>(0, stream.Length() - kDatabaseFirstRecord) / kSmallestRecord + 1;
    return static_cast<size_t>(std::clamp<int64_t>(header.count, 0, room));
}

void ReadDatabaseRecords(BinaryStream& stream, const DatabaseHeader& header,
                         const std::function<void(DatabaseRecord&&)>& onRecord) {
    stream.littleEndian = header.littleEndian;
    stream.SetPosition(kDatabaseFirstRecord);
    if (!header.knownLayout) return;
    for (int32_t i = 0; !stream.AtEnd() && i < header.count; ++i) {
        DatabaseRecord record;
        record.premob = stream.Read(kIdSize);
        record.filename = stream.Read(stream.ReadInt16());
        record.project = stream.Read(stream.ReadInt16());
        record.postmob = stream.Read(kTrailingSize);
        onRecord(std::move(record));
    }
}

}  // namespace mt
