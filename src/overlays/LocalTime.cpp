/*
 * Gives the local date and time, from the system or from an installed source, and does date
 * arithmetic. Dates are converted to a count of days since 1970-01-01 for comparing, shifting and
 * finding weekdays. LocalNow looks for an installed source on each call; ClockedLocalTime answers
 * by adding the MsClock time passed since Set to a stored start.
 */
#include "overlays/LocalTime.h"

#include <chrono>
#include <ctime>

#include "common/Clock.h"

namespace lumivane {

namespace {

using namespace std::chrono;

LocalTimeSource* g_installed = nullptr;  // written by tests only, read on the UI thread

sys_days ToDays(const LocalDateTime& t)
{
    return sys_days{year{t.Year} / month{static_cast<unsigned>(t.Month)} / day{static_cast<unsigned>(t.Day)}};
}

std::int64_t ToMs(const LocalDateTime& t)
{
    const std::int64_t days = ToDays(t).time_since_epoch().count();
    return ((days * 24 + t.Hour) * 60 + t.Minute) * 60'000 + std::int64_t{t.Second} * 1000 + t.Millisecond;
}

LocalDateTime FromMs(std::int64_t ms)
{
    // The division rounds down, not toward zero, so times before 1970 keep a non-negative rest: -1
    // ms gives day -1 and rest 86399999, which is 1969-12-31 23:59:59.999.
    const sys_days days{std::chrono::days{ms >= 0 ? ms / 86'400'000 : (ms - 86'399'999) / 86'400'000}};
    std::int64_t rest = ms - std::int64_t{days.time_since_epoch().count()} * 86'400'000;
    const year_month_day date{days};
    LocalDateTime t;
    t.Year = static_cast<int>(date.year());
    t.Month = static_cast<int>(static_cast<unsigned>(date.month()));
    t.Day = static_cast<int>(static_cast<unsigned>(date.day()));
    t.Hour = static_cast<int>(rest / 3'600'000);
    rest %= 3'600'000;
    t.Minute = static_cast<int>(rest / 60'000);
    rest %= 60'000;
    t.Second = static_cast<int>(rest / 1000);
    t.Millisecond = static_cast<int>(rest % 1000);
    return t;
}

LocalDateTime SystemNow()
{
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    LocalDateTime t;
    t.Year = local.tm_year + 1900;
    t.Month = local.tm_mon + 1;
    t.Day = local.tm_mday;
    t.Hour = local.tm_hour;
    t.Minute = local.tm_min;
    // A leap second shows as the 59th.
    t.Second = local.tm_sec > 59 ? 59 : local.tm_sec;
    // Time zones do not shift the fraction of a second, so it comes straight from the UTC count.
    t.Millisecond = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return t;
}

}  // namespace

ClockedLocalTime::ClockedLocalTime(const LocalDateTime& start) { Set(start); }

// Now adds to m_startMs what has passed since m_clockAtStart, so the two are valid only as a pair
// taken together.
void ClockedLocalTime::Set(const LocalDateTime& time)
{
    m_startMs = ToMs(time);
    m_clockAtStart = MsClock();
}

LocalDateTime ClockedLocalTime::Now()
{
    // The tick count wraps; the difference of two readings does not.
    const std::uint32_t elapsed = MsClock() - m_clockAtStart;
    // The 32-bit elapsed time spans about 49.7 days after Set before it starts again from 0.
    return FromMs(m_startMs + elapsed);
}

LocalDateTime LocalNow() { return g_installed ? g_installed->Now() : SystemNow(); }

void InstallLocalTime(LocalTimeSource* source) { g_installed = source; }

int IsoWeekday(int y, int m, int d)
{
    return static_cast<int>(weekday{ToDays({y, m, d})}.iso_encoding());
}

LocalDateTime AddDays(const LocalDateTime& date, int days)
{
    // Counting in days carries over month and year ends: 2023-12-31 plus 1 gives 2024-01-01.
    const year_month_day moved{ToDays(date) + std::chrono::days{days}};
    LocalDateTime t = date;
    t.Year = static_cast<int>(moved.year());
    t.Month = static_cast<int>(static_cast<unsigned>(moved.month()));
    t.Day = static_cast<int>(static_cast<unsigned>(moved.day()));
    return t;
}

bool DateBefore(const LocalDateTime& a, const LocalDateTime& b) { return ToDays(a) < ToDays(b); }

}  // namespace lumivane
