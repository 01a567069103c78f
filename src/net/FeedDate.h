#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// Publication dates of feed items, as seconds since 1970-01-01 UTC. Two families are read:
// RFC 822 dates ("Thu, 01 Jan 2004 19:48:21 GMT") with the obsolete zone names and the
// sloppy forms real feeds use (no weekday, a missing comma or space, two-digit years,
// "UTC", "Etc/GMT", "GMT+01:00", asctime order), and W3C / ISO 8601 dates
// ("2003-12-31T10:14:55.12-08:00", "2003-12", "2004-07-08 23:56:58"). Anything out of
// range or left over gives no date.
std::optional<std::int64_t> ParseFeedDate(std::string_view text);
std::optional<std::int64_t> ParseRfc822Date(std::string_view text);
std::optional<std::int64_t> ParseW3cDate(std::string_view text);

// "YYYY-MM-DDTHH:MM:SSZ".
std::string FormatUtcDate(std::int64_t secondsSinceEpoch);

// The date-time value of the item records: days since 1899-12-30, 0 for no date.
double ToDateTimeValue(std::int64_t secondsSinceEpoch);
std::int64_t FromDateTimeValue(double value);

// Days since 1970-01-01 of a proleptic Gregorian date (negative before).
std::int64_t DaysFromCivil(std::int64_t year, int month, int day);
int DaysInMonth(std::int64_t year, int month);

}  // namespace lumivane
