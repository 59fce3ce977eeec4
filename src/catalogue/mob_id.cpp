/*
 * Converts a mob's 8-byte id between its forms: bytes 16 to 23 of a big-endian UMID, a database
 * record's 8 bytes in either byte order, and the pair of numbers between them. It also reads a
 * bin's byte-order mark.
 */
#include "catalogue/mob_id.h"

#include "platform/binary_stream.h"

namespace mt {

namespace {
constexpr size_t kUmidSize = 32;
constexpr size_t kPairStart = 16;
constexpr size_t kPairSize = 8;
constexpr size_t kBinByteOrderAt = 51;

uint32_t LittleEndian32(const char* p) {
    return static_cast<uint32_t>(static_cast<uint8_t>(p[0])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(p[1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(p[2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(p[3])) << 24);
}

void Append32(Bytes& out, uint32_t value, bool littleEndian) {
    for (int i = 0; i < 4; ++i) {
        // Little-endian writes the lowest byte first, big-endian the highest. For example,
        // 0x01020304 gives 04 03 02 01 or 01 02 03 04.
        const int shift = littleEndian ? 8 * i : 24 - 8 * i;
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}
}  // namespace

std::optional<MobIdPair> MobIdPair::FromUmid(std::string_view umid32) {
    if (umid32.size() != kUmidSize) return std::nullopt;
    const char* p = umid32.data() + kPairStart;
    // The two halves are separate big-endian numbers with the low half first. For example, bytes
    // 00 01 00 02 give low 1, high 2, second 0x00020001.
    const uint32_t low = BigEndian16(p + 4);
    const uint32_t high = BigEndian16(p + 6);
    return MobIdPair{BigEndian32(p), low | (high << 16)};
}

std::optional<MobIdPair> MobIdPair::FromDatabaseId(std::string_view eight, bool littleEndian) {
    if (eight.size() != kPairSize) return std::nullopt;
    const char* p = eight.data();
    if (littleEndian) return MobIdPair{LittleEndian32(p), LittleEndian32(p + 4)};
    return MobIdPair{BigEndian32(p), BigEndian32(p + 4)};
}

Bytes MobIdPair::InByteOrder(bool littleEndian) const {
    Bytes out;
    out.reserve(kPairSize);
    Append32(out, first, littleEndian);
    Append32(out, second, littleEndian);
    return out;
}

BinByteOrder BinByteOrderOf(std::string_view firstBytes) {
    if (firstBytes.size() < kBinByteOrderAt + 4) return BinByteOrder::Unknown;
    const std::string_view mark = firstBytes.substr(kBinByteOrderAt, 4);
    if (mark == "IIII") return BinByteOrder::Little;
    if (mark == "MMMM") return BinByteOrder::Big;
    return BinByteOrder::Unknown;
}

}  // namespace mt
