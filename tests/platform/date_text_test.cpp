// The date texts of a list, formatted once per minute, read as those formatted one by one.

#include "platform/date_text.h"

#include <gtest/gtest.h>

namespace mt {
namespace {

TEST(ShortDateTimeTextsTest, EveryDateReadsAsItsOwnText) {
    ShortDateTimeTexts texts;
    const TimePoint base = std::chrono::system_clock::from_time_t(1700000000);
    for (int pass = 0; pass < 2; ++pass) {
        for (long offset : {-86400L * 365 * 40, -61L, -60L, -59L, -1L, 0L, 1L, 59L, 60L, 61L, 3599L,
                            3600L, 86399L, 86400L * 180}) {
            for (auto extra : {std::chrono::milliseconds(0), std::chrono::milliseconds(999)}) {
                const TimePoint t = base + std::chrono::seconds(offset) + extra;
                EXPECT_EQ(texts.Text(t), ShortDateTimeText(t)) << offset;
            }
        }
    }
}

}  // namespace
}  // namespace mt
