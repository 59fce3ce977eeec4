// The JSON of mactarnwick-cli --json: names as strings whatever their bytes, given back
// exactly by a reader that undoes "surrogateescape"; dates in ISO 8601.

#include "cli/json_record.h"

#include <random>

#include <gtest/gtest.h>

#include "cli/json_lines.h"

namespace mt {
namespace {

using clitest::JsonValue;
using clitest::ParseJsonLine;

struct StringCase {
    const char* label;
    std::string bytes;
    std::string json;
};

class JsonStringTest : public ::testing::TestWithParam<StringCase> {};

TEST_P(JsonStringTest, IsWrittenAsTheTableSaysAndReadBackAsTheBytes) {
    EXPECT_EQ(JsonString(GetParam().bytes), GetParam().json);
    // ParseJsonLine reads a whole object line, so the string is wrapped as the value of member n
    // and read back from there.
    auto object = ParseJsonLine("{\"n\":" + GetParam().json + "}");
    ASSERT_TRUE(object.has_value()) << GetParam().json;
    EXPECT_EQ(object->at("n").text, GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonStringTest,
    ::testing::Values(
        StringCase{"Plain", "Spot30 take 1.omf", "\"Spot30 take 1.omf\""},
        StringCase{"Empty", "", "\"\""},
        StringCase{"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        StringCase{"BackslashTIsNoTab", "a\\tb", "\"a\\\\tb\""},
        StringCase{"LineEndsAndTab", "a\tb\nc\rd", "\"a\\tb\\nc\\rd\""},
        StringCase{"OtherControls", std::string("a\x01\x1f\x7f", 4) + std::string(1, '\0'),
                   "\"a\\u0001\\u001f\x7f\\u0000\""},
        StringCase{"Utf8OfEveryLength", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xac",
                   "\"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xac\""},
        StringCase{"MacRomanIsNoUtf8", "\x83tude", "\"\\udc83tude\""},
        StringCase{"StrayContinuationAndFF", "\x80x\xff", "\"\\udc80x\\udcff\""},
        StringCase{"TruncatedSequence", "a\xe2\x82", "\"a\\udce2\\udc82\""},
        StringCase{"Overlong", "\xc0\xaf\xe0\x80\xaf", "\"\\udcc0\\udcaf\\udce0\\udc80\\udcaf\""},
        StringCase{"EncodedSurrogate", "\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""},
        StringCase{"BeyondUnicode", "\xf4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},
        StringCase{"LargestCodePoint", "\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\""}),
    [](const auto& test) { return std::string(test.param.label); });

// Whatever the bytes, what a reader makes of the string is those bytes.
TEST(JsonStringRoundTrip, AnyBytesComeBackExactly) {
    // A fixed seed draws the same 5000 strings on every run, so a failing string can be
    // reproduced.
    std::mt19937 random(20);
    // Bytes that make valid and broken sequences often.
    const std::string alphabet(
        "a\"\\\t\n\x01\x7f\x80\xbf\xc2\xc3\xdf\xe0\xe2\xed\xef\xf0\xf4\xf5\xff", 21);
    for (int round = 0; round < 5000; ++round) {
        std::string bytes;
        // Lengths run from 0 to 11; the count of 21 takes in the literal's closing NUL as well, so
        // zero bytes are drawn too.
        const size_t length = random() % 12;
        for (size_t i = 0; i < length; ++i) bytes += alphabet[random() % alphabet.size()];
        auto object = ParseJsonLine("{\"n\":" + JsonString(bytes) + "}");
        ASSERT_TRUE(object.has_value()) << JsonString(bytes);
        ASSERT_EQ(object->at("n").text, bytes) << JsonString(bytes);
    }
}

TEST(IsoDateTimeTest, GivesUtcToTheSecond) {
    using namespace std::chrono;
    // Only whole seconds are written: the 999 milliseconds of the second case are dropped, not
    // rounded up, and seconds(-1) lands on the last second of 1969.
    const struct {
        TimePoint t;
        const char* text;
    } cases[] = {
        {TimePoint(seconds(0)), "1970-01-01T00:00:00Z"},
        {TimePoint(seconds(1796134333) + milliseconds(999)), "2026-12-01T14:12:13Z"},
        {TimePoint(seconds(951782400)), "2000-02-29T00:00:00Z"},
        {TimePoint(seconds(-1)), "1969-12-31T23:59:59Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(IsoDateTime(c.t), c.text);
}

TEST(JsonRecordTest, MembersInTheOrderGivenAfterTheType) {
    using namespace std::chrono;
    const std::string line = JsonRecord("file")
                                 .Text("name", "a\xff.omf")
                                 .Number("bytes", 9007199254740993u)
                                 .Flag("on", true)
                                 .Flag("exists", false)
                                 .Date("created", TimePoint(seconds(0)))
                                 .Date("modified", std::nullopt)
                                 .Line();

    EXPECT_EQ(line,
              "{\"type\":\"file\",\"name\":\"a\\udcff.omf\",\"bytes\":9007199254740993,\"on\":true,"
              "\"exists\":false,\"created\":\"1970-01-01T00:00:00Z\",\"modified\":null}");
    // 9007199254740993 is 2^53 + 1; read through a double it would become 9007199254740992.
    auto object = ParseJsonLine(line);
    ASSERT_TRUE(object.has_value());
    // Beyond what a double holds exactly, the figure is still the figure.
    EXPECT_EQ(object->at("bytes").number, 9007199254740993u);
    EXPECT_EQ(object->at("modified").kind, JsonValue::Kind::Null);
}

}  // namespace
}  // namespace mt
