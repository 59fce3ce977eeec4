#pragma once
// Date and time texts: the SQL date-time stamp of the log, and the short forms of the list.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/file_system.h"

namespace mt {

// The current local date and time as YYYY-MM-DD HH:MM:SS.
std::string CurrentDateStamp();
// The local date and time of t as YYYY-MM-DD HH:MM:SS.
std::string DateStampOf(TimePoint t);
// The user's short date form, one blank, and the short time form.
std::string ShortDateTimeText(TimePoint t);

// ShortDateTimeText for the many dates of one list: the text shows minutes, so each minute is
// formatted once (where the clock's offset from UTC is whole minutes, as it is everywhere now).
class ShortDateTimeTexts {
public:
    std::string Text(TimePoint t);

private:
    std::unordered_map<int64_t, std::string> byMinute_;
};

}  // namespace mt
