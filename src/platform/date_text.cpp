/*
 * Formats time points as local time through strftime, using the thread-safe local-time call of
 * each platform. ShortDateTimeTexts keeps each short text it makes by minute, so that the same
 * minute is formatted only once.
 */
#include "platform/date_text.h"

#include <ctime>

namespace mt {

namespace {
std::tm LocalTime(TimePoint t) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm parts{};
#if defined(_WIN32)
    localtime_s(&parts, &seconds);
#else
    localtime_r(&seconds, &parts);
#endif
    return parts;
}

std::string Format(TimePoint t, const char* pattern) {
    std::tm parts = LocalTime(t);
    char buffer[64];
    // strftime gives 0 when the text does not fit the 64 bytes, and the result is then empty.
    size_t n = std::strftime(buffer, sizeof buffer, pattern, &parts);
    return std::string(buffer, n);
}
}  // namespace

std::string DateStampOf(TimePoint t) { return Format(t, "%Y-%m-%d %H:%M:%S"); }

std::string CurrentDateStamp() { return DateStampOf(std::chrono::system_clock::now()); }

std::string ShortDateTimeText(TimePoint t) { return Format(t, "%x %H:%M"); }

std::string ShortDateTimeTexts::Text(TimePoint t) {
    const int64_t seconds = std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count();
    // Division rounds down for times before the epoch as well: -1 s is minute -1, -60 s is minute
    // -1, and -61 s is minute -2.
    const int64_t minute = seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60);
    if (auto it = byMinute_.find(minute); it != byMinute_.end()) return it->second;
    const std::tm parts = LocalTime(t);
    char buffer[64];
    std::string text(buffer, std::strftime(buffer, sizeof buffer, "%x %H:%M", &parts));
    // Only where local and universal seconds agree does one minute give one text.
    if (parts.tm_sec == seconds - minute * 60) {
        // The cache is bounded at 65,536 minutes and is emptied whole when full.
        if (byMinute_.size() >= 65536) byMinute_.clear();
        byMinute_.emplace(minute, text);
    }
    return text;
}

}  // namespace mt
