/*
 * Checks MobIdPair, which turns a 32-byte UMID into two 32-bit numbers, writes them as 8 bytes in
 * little- or big-endian order, and reads them back with FromDatabaseId. Also checks
 * BinByteOrderOf, which takes a bin's byte order from a four-byte mark. Rows written by hand pin
 * down the numbers. A real bin is then searched to show the pair occurs there in the bin's order,
 * while neither the UMID nor its raw bytes 16 to 23 do.
 */
#include "catalogue/mob_id.h"

#include <gtest/gtest.h>

#include "fixtures/media_files.h"
#include "fixtures/realdata.h"

namespace mt {
namespace {

using fixtures::HexBytes;

// Counts overlapping matches, because each search restarts one byte after the last hit; for
// example "aaa" holds "aa" twice.
size_t Occurrences(std::string_view haystack, std::string_view needle) {
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string_view::npos;
         at = haystack.find(needle, at + 1)) {
        ++n;
    }
    return n;
}

// The 8 bytes of each row are written out by hand from the UMID's bytes 16 to 23.
struct UmidRow {
    const char* what;
    const char* umid;
    // UMID bytes 16 to 19 read big-endian: in the first row, 52 94 71 34 gives 0x52947134.
    uint32_t first;
    // Bytes 20 to 23 with their two halves swapped: 85 62 34 71 gives 0x34718562.
    uint32_t second;
    // Each number is written low byte first, first then second, so 0x52947134 becomes 34719452.
    const char* littleEndian;
    const char* bigEndian;
};

const std::vector<UmidRow> kUmids = {
    {"file package of a sample MXF file",
     "060a2b340101010501010d001362347152947134856234710052947134856201", 0x52947134, 0x34718562,
     "34719452 62857134", "52947134 34718562"},
    {"another sample's file package",
     "060a2b340101010501010d00131bff5c529471341e1bff5c00529471341e1b01", 0x52947134, 0xff5c1e1b,
     "34719452 1b1e5cff", "52947134 ff5c1e1b"},
    {"a mob of a real bin", "060a2b340101010101010f001300000048c9d7e04e11011e060e2b347f7f2a80",
     0x48c9d7e0, 0x011e4e11, "e0d7c948 114e1e01", "48c9d7e0 011e4e11"},
    {"every byte different", "060a2b340101010101010f0013000000fffefdfcfbfaf9f8060e2b347f7f2a80",
     0xfffefdfc, 0xf9f8fbfa, "fcfdfeff fafbf8f9", "fffefdfc f9f8fbfa"},
};

TEST(MobIdPair, FromUmidInEitherByteOrder) {
    for (const UmidRow& row : kUmids) {
        SCOPED_TRACE(row.what);
        const Bytes umid = HexBytes(row.umid);
        const auto pair = MobIdPair::FromUmid(umid);
        ASSERT_TRUE(pair.has_value());
        EXPECT_EQ(pair->first, row.first);
        EXPECT_EQ(pair->second, row.second);
        EXPECT_EQ(pair->InByteOrder(true), HexBytes(row.littleEndian));
        EXPECT_EQ(pair->InByteOrder(false), HexBytes(row.bigEndian));
        // FromDatabaseId must give back the same pair from either order's bytes, so the two
        // directions agree.
        EXPECT_EQ(MobIdPair::FromDatabaseId(HexBytes(row.littleEndian), true), pair);
        EXPECT_EQ(MobIdPair::FromDatabaseId(HexBytes(row.bigEndian), false), pair);
        // Not even big-endian are the 8 bytes those of the UMID: the halves of the second
        // number change places.
        EXPECT_NE(pair->InByteOrder(false), umid.substr(16, 8));
    }
}

TEST(MobIdPair, WrongSizesGiveNothing) {
    const Bytes umid = HexBytes(kUmids[0].umid);
    // FromUmid accepts only 32 bytes; (umid + umid) lets 33 and 64 bytes be tried from the one
    // sample.
    for (size_t size : {0, 8, 31, 33, 64}) {
        EXPECT_FALSE(MobIdPair::FromUmid((umid + umid).substr(0, size))) << size;
    }
    // FromDatabaseId accepts only 8 bytes, in either byte order.
    for (size_t size : {0, 4, 7, 9, 32}) {
        for (bool littleEndian : {false, true}) {
            EXPECT_FALSE(MobIdPair::FromDatabaseId(umid.substr(0, size), littleEndian)) << size;
        }
    }
}

TEST(BinByteOrderOf, MarkAtOffset51) {
    // Length-prefixed names take 2 + 10 + 2 + 7 = 21 bytes, so 51 - 21 zero bytes put the mark at
    // offset 51.
    const Bytes start = Bytes("\x06\x00", 2) + "DomainDJBO" + Bytes("\x07\x00", 2) + "AObjDoc" +
                        Bytes(51 - 21, '\0');
    // Only four 'I' or four 'M' at exactly offset 51 count, and nothing needs to follow the mark.
    // A short, mixed, lower-case or shifted mark gives Unknown.
    const std::vector<std::tuple<const char*, Bytes, BinByteOrder>> rows = {
        {"IIII", start + "IIII" + Bytes(20, '\0'), BinByteOrder::Little},
        {"MMMM", start + "MMMM" + Bytes(20, '\0'), BinByteOrder::Big},
        {"only the mark", start + "MMMM", BinByteOrder::Big},
        {"mark cut short", start + "III", BinByteOrder::Unknown},
        {"mixed", start + "IIMM", BinByteOrder::Unknown},
        {"lower case", start + "iiii", BinByteOrder::Unknown},
        {"one byte early", start.substr(1) + "IIII" + Bytes(20, '\0'), BinByteOrder::Unknown},
        {"empty", "", BinByteOrder::Unknown},
    };
    for (const auto& [what, bytes, expected] : rows) {
        EXPECT_EQ(BinByteOrderOf(bytes), expected) << what;
    }
}

TEST(BinByteOrderOfSamples, RealBinsAreLittleEndian) {
    MT_REQUIRE_REALDATA();
    for (const char* relative : {"avb/test_file_01.avb", "avb/linear01.avb"}) {
        const auto bytes = fixtures::ReadFileBytes(fixtures::RealDataPath(relative));
        ASSERT_TRUE(bytes.has_value()) << relative;
        // The mark ends at byte 55, so the first 64 bytes are enough.
        EXPECT_EQ(BinByteOrderOf(bytes->substr(0, 64)), BinByteOrder::Little) << relative;
    }
}

// A bin stores a mob's id field by field, never as the UMID; the references beside it carry
// the pair in the bin's byte order. The UMIDs and counts here were read from the bin's bytes.
TEST(MobIdPairSamples, PairsOfMobsStandInARealBin) {
    MT_REQUIRE_REALDATA();
    const auto bin = fixtures::ReadFileBytes(fixtures::RealDataPath("avb/test_file_01.avb"));
    ASSERT_TRUE(bin.has_value());
    const bool littleEndian = BinByteOrderOf(*bin) == BinByteOrder::Little;
    ASSERT_TRUE(littleEndian);
    const std::vector<std::pair<const char*, size_t>> mobs = {
        {"060a2b340101010101010f001300000048c9d7e04e11011e060e2b347f7f2a80", 2},
        {"060a2b340101010101010f001300000048c9d73ed418011b060e2b347f7f2a80", 2},
        {"060a2b340101010101010f00130000004fa73571f25923fa060e2b347f7f2a80", 3},
    };
    for (const auto& [hex, occurrences] : mobs) {
        SCOPED_TRACE(hex);
        const Bytes umid = HexBytes(hex);
        const auto pair = MobIdPair::FromUmid(umid);
        ASSERT_TRUE(pair.has_value());
        // The pair occurs in the bin's own order, and the reversed order, the raw UMID bytes and
        // the whole UMID never occur.
        EXPECT_EQ(Occurrences(*bin, pair->InByteOrder(littleEndian)), occurrences);
        EXPECT_EQ(Occurrences(*bin, pair->InByteOrder(!littleEndian)), 0u);
        EXPECT_EQ(Occurrences(*bin, umid.substr(16, 8)), 0u);
        EXPECT_EQ(Occurrences(*bin, umid), 0u);
    }
}

}  // namespace
}  // namespace mt
