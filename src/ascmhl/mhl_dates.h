#pragma once
// Dates as hash lists write them ("2020-01-16T09:15:00+00:00") and as generation file names
// carry them ("2020-01-16_091500Z").

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace mt {

// t in UTC to the second, with the offset "+00:00".
std::string MhlDateText(TimePoint t);
// An XML Schema dateTime: "YYYY-MM-DDTHH:MM:SS", an optional fraction of a second (dropped)
// and an optional zone ("Z" or "+HH:MM"/"-HH:MM"; none is taken as UTC). nullopt when
// malformed or out of the clock's range (about 1678 to 2261).
std::optional<TimePoint> ReadMhlDate(std::string_view text);
// "YYYY-MM-DD_HHMMSSZ" in UTC, for the name of a generation file.
std::string MhlFileNameDate(TimePoint t);

}  // namespace mt
