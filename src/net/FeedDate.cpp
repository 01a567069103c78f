/*
 * Turns the date texts found in feeds into seconds since 1970-01-01 UTC, and such seconds into ISO
 * text or a day-count double. ParseFeedDate looks at the first characters to choose between the
 * strict W3C form and the loose token form, and falls back to the latter when the former fails.
 * Both parsers collect year, month, day, time and zone offset and hand them to Assemble, which
 * does the range checks and the arithmetic. A text that does not fit gives nullopt rather than a
 * partial date. The functions keep no state between calls.
 */
#include "net/FeedDate.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

namespace lumivane {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string Lower(std::string_view text)
{
    // The cast to unsigned char matters: tolower is undefined for negative char values, which
    // bytes above 127 are where char is signed.
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

std::string_view Trim(std::string_view text)
{
    // The result is a view into the caller's characters, so it must not outlive them.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// A run of 1..max digits at `position`; the position moves past them.
std::optional<int> ReadNumber(std::string_view text, std::size_t& position, std::size_t minDigits, std::size_t maxDigits)
{
    std::size_t start = position;
    int value = 0;
    while (position < text.size() && IsDigit(text[position]) && position - start < maxDigits) {
        value = value * 10 + (text[position] - '0');
        ++position;
    }
    // On failure the position may already have moved; the callers give up at that point, so it is
    // not restored. Digits beyond maxDigits stay unread, and the caller has to reject them.
    if (position - start < minDigits)
        return std::nullopt;
    return value;
}

std::optional<int> AllDigits(std::string_view text)
{
    // Nine digits at most, because 999999999 still fits in a 32-bit int and ten digits might not.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<std::int64_t> Assemble(std::int64_t year, int month, int day, int hour, int minute, int second,
                                     int offsetMinutes)
{
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return std::nullopt;
    // Second 60 is let through for leap seconds and simply carries over: 23:59:60 gives the same
    // value as 00:00:00 of the next day.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    // The offset is how far local time is ahead of UTC, so it is subtracted: 12:00 at +120 minutes
    // is 10:00 UTC. DaysFromCivil returns 64 bits, which keeps the product from overflowing an
    // int.
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second
           - static_cast<std::int64_t>(offsetMinutes) * 60;
}

// "+hh:mm", "+hhmm", "+hh" (and "-"); the sign must be at text[0].
std::optional<int> ParseNumericOffset(std::string_view text)
{
    if (text.size() < 2 || (text[0] != '+' && text[0] != '-'))
        return std::nullopt;
    const int sign = text[0] == '-' ? -1 : 1;
    std::string_view rest = text.substr(1);
    int hours = 0;
    int minutes = 0;
    // The length of what follows the sign selects the form, so a three-digit "+530" fits none of
    // them and is refused.
    if (rest.size() == 5 && rest[2] == ':') {
        auto h = AllDigits(rest.substr(0, 2));
        auto m = AllDigits(rest.substr(3, 2));
        if (!h || !m)
            return std::nullopt;
        hours = *h;
        minutes = *m;
    } else if (rest.size() == 4) {
        auto h = AllDigits(rest.substr(0, 2));
        auto m = AllDigits(rest.substr(2, 2));
        if (!h || !m)
            return std::nullopt;
        hours = *h;
        minutes = *m;
    } else if (rest.size() <= 2) {
        auto h = AllDigits(rest);
        if (!h)
            return std::nullopt;
        hours = *h;
    } else {
        return std::nullopt;
    }
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    // The sign applies to the whole sum: "-0330" gives -(3 * 60 + 30) = -210.
    return sign * (hours * 60 + minutes);
}

// Name has to be lower case, since ParseZone compares it with a lowered token. OffsetMinutes is
// positive east of UTC.
struct NamedZone {
    const char* Name;
    int OffsetMinutes;
};

// The zone names of RFC 822 and the ones feeds keep writing; US zones without the
// daylight letter are taken as standard time.
constexpr std::array<NamedZone, 22> kZones{{
    {"ut", 0},        {"utc", 0},       {"gmt", 0},       {"z", 0},         {"etc/gmt", 0},
    {"est", -5 * 60}, {"edt", -4 * 60}, {"cst", -6 * 60}, {"cdt", -5 * 60}, {"mst", -7 * 60},
    {"mdt", -6 * 60}, {"pst", -8 * 60}, {"pdt", -7 * 60}, {"at", -4 * 60},  {"et", -5 * 60},
    {"ct", -6 * 60},  {"mt", -7 * 60},  {"pt", -8 * 60},  {"met", 60},      {"mest", 120},
    {"cet", 60},      {"cest", 120},
}};

std::optional<int> ParseZone(std::string_view token)
{
    if (token.empty())
        return std::nullopt;
    if (token[0] == '+' || token[0] == '-')
        return ParseNumericOffset(token);
    const std::string lower = Lower(token);
    for (const NamedZone& zone : kZones) {
        if (lower == zone.Name)
            return zone.OffsetMinutes;
    }
    // "GMT+01:00", "UTC-5"
    for (const char* prefix : {"gmt", "utc", "ut"}) {
        const std::string_view p(prefix);
        // The sign must follow the prefix directly. "UTC-5" leaves "-5" and gives -300, while a
        // name that merely begins with one of the prefixes is not matched.
        if (lower.size() > p.size() && lower.compare(0, p.size(), p) == 0
            && (lower[p.size()] == '+' || lower[p.size()] == '-'))
            return ParseNumericOffset(std::string_view(lower).substr(p.size()));
    }
    return std::nullopt;
}

std::optional<int> MonthFromName(std::string_view token)
{
    static constexpr std::array<const char*, 12> kMonths{"jan", "feb", "mar", "apr", "may", "jun",
                                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    static constexpr std::array<const char*, 12> kFull{"january", "february", "march",     "april",
                                                       "may",     "june",     "july",      "august",
                                                       "september", "october", "november", "december"};
    const std::string lower = Lower(token);
    // Gives 1 to 12. Apart from "sept", a name must be the three-letter or the full one; "janu" is
    // unknown.
    for (int i = 0; i < 12; ++i) {
        if (lower == kMonths[static_cast<std::size_t>(i)] || lower == kFull[static_cast<std::size_t>(i)]
            || (lower == "sept" && i == 8))
            return i + 1;
    }
    return std::nullopt;
}

bool IsWeekdayName(std::string_view token)
{
    static constexpr std::array<const char*, 7> kDays{"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
    static constexpr std::array<const char*, 7> kFull{"monday", "tuesday",  "wednesday", "thursday",
                                                      "friday", "saturday", "sunday"};
    const std::string lower = Lower(token);
    for (std::size_t i = 0; i < kDays.size(); ++i) {
        // The four-character case takes "tues", "thur" and an abbreviation with a dot such as
        // "mon.", whatever the fourth character is.
        if (lower == kDays[i] || lower == kFull[i] || (lower.size() == 4 && lower.compare(0, 3, kDays[i]) == 0))
            return true;
    }
    return false;
}

struct ClockTime {
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};

// "hh:mm" or "hh:mm:ss", one or two digits each.
std::optional<ClockTime> ParseClock(std::string_view token)
{
    std::vector<int> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = token.find(':', start);
        const std::string_view part = token.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        // An empty part comes from a leading, trailing or doubled colon, so "9:" is refused here.
        if (part.empty() || part.size() > 2)
            return std::nullopt;
        auto value = AllDigits(part);
        if (!value)
            return std::nullopt;
        parts.push_back(*value);
        if (colon == std::string_view::npos)
            break;
        start = colon + 1;
    }
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    // Values are not range-checked here: "25:00" passes and is turned down later by Assemble.
    // "9:05" becomes 9, 5, 0.
    return ClockTime{parts[0], parts[1], parts.size() == 3 ? parts[2] : 0};
}

}  // namespace

int DaysInMonth(std::int64_t year, int month)
{
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    // By the century rule 1900 has 28 days in February and 2000 has 29.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

std::int64_t DaysFromCivil(std::int64_t year, int month, int day)
{
    // Howard Hinnant's days_from_civil.
    year -= month <= 2 ? 1 : 0;
    // Counting years from March puts the leap day at the end of the year, which is why January and
    // February were moved to the year before. Division truncates towards zero, so negative years
    // are shifted by 399 to round down.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // Days since 1 March: March gives 0 for its first day, April 31. For 1970-01-01 this is 306,
    // dayOfEra is 135080 in era 4, and the result is 4 * 146097 + 135080 - 719468 = 0.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

std::optional<std::int64_t> ParseW3cDate(std::string_view text)
{
    text = Trim(text);
    std::size_t p = 0;
    auto year = ReadNumber(text, p, 4, 4);
    if (!year)
        return std::nullopt;
    // Defaults for parts the text leaves out: "2006" alone means 2006-01-01 at 00:00:00 UTC. Each
    // part is looked for only inside the branch of the one before it, so a time cannot appear
    // without a full date.
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int offset = 0;
    if (p < text.size() && text[p] == '-') {
        ++p;
        auto m = ReadNumber(text, p, 2, 2);
        if (!m)
            return std::nullopt;
        month = *m;
        if (p < text.size() && text[p] == '-') {
            ++p;
            auto d = ReadNumber(text, p, 2, 2);
            if (!d)
                return std::nullopt;
            day = *d;
            if (p < text.size() && (text[p] == 'T' || text[p] == 't' || text[p] == ' ')) {
                ++p;
                auto h = ReadNumber(text, p, 1, 2);
                // An hour alone is refused; minutes are required once there is a time.
                if (!h || p >= text.size() || text[p] != ':')
                    return std::nullopt;
                ++p;
                auto mi = ReadNumber(text, p, 2, 2);
                if (!mi)
                    return std::nullopt;
                hour = *h;
                minute = *mi;
                if (p < text.size() && text[p] == ':') {
                    ++p;
                    auto s = ReadNumber(text, p, 2, 2);
                    if (!s)
                        return std::nullopt;
                    second = *s;
                    if (p < text.size() && (text[p] == '.' || text[p] == ',')) {
                        // Fractions of a second are dropped, however many digits they have.
                        const std::size_t start = ++p;
                        while (p < text.size() && IsDigit(text[p]))
                            ++p;
                        // A decimal point needs at least one digit after it.
                        if (p == start)
                            return std::nullopt;
                    }
                }
                while (p < text.size() && text[p] == ' ')
                    ++p;
                // Whatever is left after the time must be a zone in full.
                // "2006-09-15T12:30:00+02:00" gives offset 120 and so 10:30 UTC; with no zone the
                // time counts as UTC.
                if (p < text.size()) {
                    const std::string_view zone = text.substr(p);
                    if (zone == "Z" || zone == "z") {
                        p = text.size();
                    } else {
                        auto o = ParseNumericOffset(zone);
                        if (!o)
                            return std::nullopt;
                        offset = *o;
                        p = text.size();
                    }
                }
            }
        }
    }
    // Catches characters that no branch consumed, such as a fifth year digit.
    if (p != text.size())
        return std::nullopt;
    return Assemble(*year, month, day, hour, minute, second, offset);
}

std::optional<std::int64_t> ParseRfc822Date(std::string_view text)
{
    // Commas are only separators; tokens are split at blanks.
    std::string cleaned(Trim(text));
    for (char& c : cleaned) {
        if (c == ',')
            c = ' ';
    }
    // The tokens are views into cleaned, which must stay unchanged from here on.
    std::vector<std::string_view> tokens;
    std::string_view rest(cleaned);
    while (!rest.empty()) {
        while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front())))
            rest.remove_prefix(1);
        std::size_t length = 0;
        while (length < rest.size() && !std::isspace(static_cast<unsigned char>(rest[length])))
            ++length;
        if (length > 0)
            tokens.push_back(rest.substr(0, length));
        rest.remove_prefix(length);
    }
    if (tokens.empty())
        return std::nullopt;
    std::size_t first = 0;
    // A leading weekday is skipped without being checked against the date.
    if (IsWeekdayName(tokens[0]))
        first = 1;

    std::optional<int> month;
    std::optional<ClockTime> clock;
    std::optional<int> zone;
    std::optional<std::int64_t> year;
    std::optional<int> day;
    std::vector<std::string_view> numbers;
    // Each token goes to the first kind it fits, and the order matters. The digit tests send
    // "etc/gmt" and "+01:00" past the slash and clock branches to ParseZone. A second clock, month
    // or zone matches nothing further and makes the whole date fail. Plain numbers are kept aside,
    // because which one is the year depends on both.
    for (std::size_t i = first; i < tokens.size(); ++i) {
        const std::string_view token = tokens[i];
        if (token.find('/') != std::string_view::npos && IsDigit(token[0])) {
            // "2006/09/15"
            std::size_t p = 0;
            auto y = ReadNumber(token, p, 4, 4);
            if (!y || p >= token.size() || token[p] != '/')
                return std::nullopt;
            ++p;
            auto m = ReadNumber(token, p, 1, 2);
            if (!m || p >= token.size() || token[p] != '/')
                return std::nullopt;
            ++p;
            auto d = ReadNumber(token, p, 1, 2);
            // A date with slashes supplies year, month and day together, so it cannot follow a
            // month name or another such date.
            if (!d || p != token.size() || month || year)
                return std::nullopt;
            year = *y;
            month = *m;
            day = *d;
        } else if (token.find(':') != std::string_view::npos && IsDigit(token[0]) && !clock) {
            clock = ParseClock(token);
            if (!clock)
                return std::nullopt;
        } else if (AllDigits(token)) {
            numbers.push_back(token);
        } else if (auto m = IsAlpha(token[0]) ? MonthFromName(token) : std::nullopt; m && !month) {
            month = m;
        } else if (auto z = ParseZone(token); z && !zone) {
            zone = z;
        } else {
            return std::nullopt;
        }
    }
    if (!day) {
        if (numbers.size() != 2)
            return std::nullopt;
        // The four-digit number is the year; otherwise day comes before year.
        std::size_t yearIndex = numbers[0].size() >= 3 && numbers[1].size() <= 2 ? 0 : 1;
        // "15 Sep 2006" and "2006 Sep 15" both give day 15. If both numbers are long, the first is
        // taken as the day and the length check below refuses it.
        const std::string_view dayText = numbers[1 - yearIndex];
        const std::string_view yearText = numbers[yearIndex];
        if (dayText.size() > 2)
            return std::nullopt;
        // Dereferenced without a check because numbers holds just tokens that AllDigits has
        // accepted.
        day = *AllDigits(dayText);
        std::int64_t y = *AllDigits(yearText);
        // Short years are expanded: 06 is 2006, 49 is 2049, 50 is 1950, and the three-digit 106 is
        // 2006. Four digits stand as written, more are refused.
        if (yearText.size() <= 2)
            y += y < 50 ? 2000 : 1900;
        else if (yearText.size() == 3)
            y += 1900;
        else if (yearText.size() > 4)
            return std::nullopt;
        year = y;
    } else if (!numbers.empty()) {
        // A plain number beside a slash date has no meaning left to take.
        return std::nullopt;
    }
    if (!month || !year)
        return std::nullopt;
    // A missing clock means midnight and a missing zone means UTC.
    const ClockTime time = clock.value_or(ClockTime{});
    return Assemble(*year, *month, *day, time.Hour, time.Minute, time.Second, zone.value_or(0));
}

std::optional<std::int64_t> ParseFeedDate(std::string_view text)
{
    text = Trim(text);
    if (text.empty() || text.size() > 100)
        return std::nullopt;
    // The size test comes before the later characters are indexed. "2006/09/15" and "2006 Sep 15"
    // have no dash in fifth place and go straight to the token parser.
    if (IsDigit(text[0]) && text.size() >= 4 && IsDigit(text[1]) && IsDigit(text[2]) && IsDigit(text[3])
        && (text.size() == 4 || text[4] == '-')) {
        if (auto value = ParseW3cDate(text))
            return value;
    }
    return ParseRfc822Date(text);
}

std::string FormatUtcDate(std::int64_t seconds)
{
    // Rounds down for times before 1970, so that secondOfDay is never negative: -1 gives day -1
    // and second 86399, which is 1969-12-31T23:59:59Z.
    std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    std::int64_t secondOfDay = seconds - days * 86400;
    // Howard Hinnant's civil_from_days.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March here, 0 to 11. Day 306 gives mp 10, which becomes January, and the
    // year then goes up by one because January and February belong to the next civil year.
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    // Large enough for six 64-bit numbers of 20 characters each, the six separators and the
    // terminating null.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day),
                  static_cast<long long>(secondOfDay / 3600), static_cast<long long>(secondOfDay / 60 % 60),
                  static_cast<long long>(secondOfDay % 60));
    return buffer;
}

// One day is 1.0 and second 0 lies at 25569.0, so 43200 gives 25569.5.
double ToDateTimeValue(std::int64_t seconds) { return static_cast<double>(seconds) / 86400.0 + 25569.0; }

std::int64_t FromDateTimeValue(double value)
{
    // Rounded rather than truncated: most seconds have no exact binary fraction of a day, and a
    // value slightly too low would lose a whole second.
    return static_cast<std::int64_t>(std::llround((value - 25569.0) * 86400.0));
}

}  // namespace lumivane
