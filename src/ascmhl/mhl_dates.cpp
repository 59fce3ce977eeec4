/*
 * Converts time points to and from the text forms that hash lists use. Two writers format a time
 * in UTC: one with an offset for XML and one for generation file names. The reader parses an XML
 * Schema dateTime back into a time point. Both writers share UtcParts, which breaks a time into
 * calendar fields, while the reader reads each fixed-width field with Digits and checks every
 * separator by its position.
 */
#include "ascmhl/mhl_dates.h"

#include <chrono>
#include <cstdio>

namespace mt {

namespace {

struct Parts {
    int year, month, day, hour, minute, second;
};

Parts UtcParts(TimePoint t) {
    using namespace std::chrono;
    // floor is used rather than a cast, so a time before 1970 goes to its earlier second and day
    // instead of rounding toward zero. seconds - day then always lies between 0 and 86399 seconds,
    // which hh_mm_ss needs.
    const auto seconds = floor<std::chrono::seconds>(t);
    const auto day = floor<days>(seconds);
    const year_month_day date(day);
    const hh_mm_ss time(seconds - day);
    return {static_cast<int>(date.year()),
            static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())),
            static_cast<int>(time.hours().count()),
            static_cast<int>(time.minutes().count()),
            static_cast<int>(time.seconds().count())};
}

// The number of count digits at text[at], or -1 when they are not all digits.
int Digits(std::string_view text, size_t at, size_t count) {
    // The bound is checked first, so a short text gives -1 rather than reading past its end.
    if (at + count > text.size()) return -1;
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        // At most four digits are asked for here, so the value stays far inside int.
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::string MhlDateText(TimePoint t) {
    const Parts p = UtcParts(t);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d+00:00", p.year, p.month, p.day,
                  p.hour, p.minute, p.second);
    return text;
}

std::string MhlFileNameDate(TimePoint t) {
    const Parts p = UtcParts(t);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d%02d%02dZ", p.year, p.month, p.day, p.hour,
                  p.minute, p.second);
    return text;
}

std::optional<TimePoint> ReadMhlDate(std::string_view text) {
    using namespace std::chrono;
    // YYYY-MM-DDTHH:MM:SS is 19 characters, the separators at fixed places.
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const int y = Digits(text, 0, 4), mo = Digits(text, 5, 2), d = Digits(text, 8, 2);
    const int h = Digits(text, 11, 2), mi = Digits(text, 14, 2), s = Digits(text, 17, 2);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0) return std::nullopt;
    // The date is built unchecked; ok() below then refuses a day such as 2021-02-29 or a month 13.
    const year_month_day date{year(y), month(static_cast<unsigned>(mo)),
                              day(static_cast<unsigned>(d))};
    if (!date.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    // Fraction digits are skipped and dropped; a "." with no digit after it is refused.
    size_t at = 19;
    if (at < text.size() && text[at] == '.') {
        ++at;
        const size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        if (at == start) return std::nullopt;
    }
    // With no zone the offset stays 0, so the time is read as UTC.
    int offsetMinutes = 0;
    if (at < text.size()) {
        if (text[at] == 'Z') {
            ++at;
        } else if (text[at] == '+' || text[at] == '-') {
            const int oh = Digits(text, at + 1, 2), om = Digits(text, at + 4, 2);
            if (oh < 0 || om < 0 || at + 3 >= text.size() || text[at + 3] != ':' || oh > 14 ||
                om > 59) {
                return std::nullopt;
            }
            // For "2020-01-16T09:15:00.5-01:30", oh is 1 and om is 30, giving -90 minutes;
            // subtracting that below yields 10:45:00 UTC.
            offsetMinutes = (text[at] == '-' ? -1 : 1) * (oh * 60 + om);
            at += 6;
        } else {
            return std::nullopt;
        }
    }
    // Anything left after the zone, such as a trailing blank, makes the text malformed; callers
    // trim first.
    if (at != text.size()) return std::nullopt;
    const sys_seconds utc =
        sys_days(date) + hours(h) + minutes(mi) + seconds(s) - minutes(offsetMinutes);
    // The clock counts in units so fine that it spans only some centuries around 1970.
    const auto reach = duration_cast<seconds>(TimePoint::duration::max()).count();
    // The bound is compared in whole seconds before converting, so time_point_cast never has to
    // hold a value beyond the finer duration's range.
    if (utc.time_since_epoch().count() >= reach || utc.time_since_epoch().count() <= -reach) {
        return std::nullopt;
    }
    return time_point_cast<TimePoint::duration>(utc);
}

}  // namespace mt
