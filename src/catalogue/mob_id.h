#pragma once
// The 8-byte id by which bins and media databases refer to a mob: the UMID's bytes 16 to 23
// taken as two 32-bit numbers, each written in the byte order of the file that holds it.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/text.h"

namespace mt {

// The two numbers of a mob's 8-byte id: the UMID's bytes 16-19, then its bytes 20-21 (low
// half) and 22-23 (high half).
struct MobIdPair {
    uint32_t first = 0;
    uint32_t second = 0;

    // From a 32-byte UMID as an MXF file stores it, every field big-endian; nullopt unless
    // umid32 is 32 bytes.
    static std::optional<MobIdPair> FromUmid(std::string_view umid32);
    // From the 8 id bytes of a media database record of that byte order; nullopt unless
    // eight is 8 bytes.
    static std::optional<MobIdPair> FromDatabaseId(std::string_view eight, bool littleEndian);
    // The 8 bytes as a bin or a media database of that byte order holds them.
    Bytes InByteOrder(bool littleEndian) const;

    bool operator==(const MobIdPair&) const = default;
};

enum class BinByteOrder { Little, Big, Unknown };

// A bin's byte order from its first bytes: "IIII" at offset 51 is little-endian, "MMMM" is
// big-endian; Unknown for anything else, also for fewer than 55 bytes.
BinByteOrder BinByteOrderOf(std::string_view firstBytes);

}  // namespace mt
