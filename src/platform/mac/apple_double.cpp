/*
 * Reads and writes AppleDouble sidecars by their big-endian header and entry table.
 * ParseAppleDouble walks the table, skips entries whose bytes fall outside the input, and keeps
 * the last Finder info and resource fork entries as views, copying them only at the end.
 * EncodeAppleDouble writes the header, one or two table entries and then the data in table order,
 * so each entry's offset follows from the header size and the entry count.
 */
#include "platform/mac/apple_double.h"

#include <algorithm>

#include "platform/binary_stream.h"

namespace mt {

namespace {
constexpr uint32_t kAppleDoubleMagic = 0x00051607;
constexpr uint32_t kAppleSingleMagic = 0x00051600;
constexpr uint32_t kResourceForkEntry = 2;
constexpr uint32_t kFinderInfoEntry = 9;
constexpr size_t kHeaderSize = 26;
constexpr size_t kEntrySize = 12;
constexpr size_t kFinderInfoSize = 32;
constexpr uint32_t kVersion2 = 0x00020000;
constexpr std::string_view kFiller = "Mac OS X        ";

// Most significant byte first, so 0x01020304 is written as 01 02 03 04.
void PutBigEndian32(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}
}  // namespace

std::optional<AppleDouble> ParseAppleDouble(std::string_view bytes) {
    // The header is the 4-byte magic, a 4-byte version, the 16-byte filler and the 2-byte entry
    // count: 26 bytes.
    if (bytes.size() < kHeaderSize) return std::nullopt;
    const char* p = bytes.data();
    uint32_t magic = BigEndian32(p);
    if (magic != kAppleDoubleMagic && magic != kAppleSingleMagic) return std::nullopt;
    size_t count = BigEndian16(p + 24);
    // The last entry of each kind counts; it is copied once, as an entry table may repeat
    // a large entry thousands of times.
    std::optional<std::string_view> finderInfo;
    std::optional<std::string_view> resourceFork;
    for (size_t i = 0; i < count; ++i) {
        size_t at = kHeaderSize + i * kEntrySize;
        // Entries after the first one that runs past the end are not looked at, so a large count
        // on short bytes ends the loop early.
        if (at + kEntrySize > bytes.size()) break;
        uint32_t id = BigEndian32(p + at);
        // Widened to 64 bits, so offset + length cannot wrap around below bytes.size().
        uint64_t offset = BigEndian32(p + at + 4);
        uint64_t length = BigEndian32(p + at + 8);
        if (offset + length > bytes.size()) continue;
        // A Finder info entry under 8 bytes is ignored; a longer one is cut to 32 bytes, so a
        // 10-byte entry gives 10.
        if (id == kFinderInfoEntry && length >= 8) {
            // macOS writes a 3,760-byte entry whose first 32 bytes are the Finder info.
            finderInfo = bytes.substr(offset, std::min<uint64_t>(length, kFinderInfoSize));
        } else if (id == kResourceForkEntry) {
            resourceFork = bytes.substr(offset, length);
        }
    }
    AppleDouble result;
    if (finderInfo) result.finderInfo = Bytes(*finderInfo);
    if (resourceFork) result.resourceFork = Bytes(*resourceFork);
    return result;
}

Bytes EncodeAppleDouble(const AppleDouble& metadata) {
    Bytes finderInfo = metadata.finderInfo ? metadata.finderInfo->substr(0, kFinderInfoSize) : "";
    // Pads a short Finder info with zero bytes, and gives an all-zero one when there is none.
    finderInfo.resize(kFinderInfoSize, '\0');
    const uint16_t count = metadata.resourceFork ? 2 : 1;
    // Each table entry is 12 bytes: with a fork, dataStart is 26 + 2 × 12 = 50, the Finder info
    // lies at 50 to 82 and the fork starts at 82; without one, dataStart is 38.
    const size_t dataStart = kHeaderSize + count * kEntrySize;

    Bytes out;
    PutBigEndian32(out, kAppleDoubleMagic);
    PutBigEndian32(out, kVersion2);
    out += kFiller;
    out += static_cast<char>(count >> 8);
    out += static_cast<char>(count & 0xFF);
    PutBigEndian32(out, kFinderInfoEntry);
    PutBigEndian32(out, static_cast<uint32_t>(dataStart));
    PutBigEndian32(out, static_cast<uint32_t>(kFinderInfoSize));
    if (metadata.resourceFork) {
        PutBigEndian32(out, kResourceForkEntry);
        PutBigEndian32(out, static_cast<uint32_t>(dataStart + kFinderInfoSize));
        PutBigEndian32(out, static_cast<uint32_t>(metadata.resourceFork->size()));
    }
    out += finderInfo;
    if (metadata.resourceFork) out += *metadata.resourceFork;
    return out;
}

}  // namespace mt
