#pragma once

#include <cstdint>

namespace lumivane {

// A local date and time of day, as the clock and the calendar show it.
struct LocalDateTime {
    int Year = 2000;
    int Month = 1;   // 1..12
    int Day = 1;     // 1..31
    int Hour = 0;    // 0..23
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// The source of the local time. Production reads the system's clock and time zone; tests
// install one that moves with the virtual clock.
class LocalTimeSource {
public:
    virtual ~LocalTimeSource() = default;
    virtual LocalDateTime Now() = 0;
};

// The local time that starts at `start` when installed and then moves with MsClock, so a
// test steps the clock and the calendar exactly through seconds and midnights.
class ClockedLocalTime final : public LocalTimeSource {
public:
    explicit ClockedLocalTime(const LocalDateTime& start);
    LocalDateTime Now() override;
    // The local time becomes `time` now.
    void Set(const LocalDateTime& time);

private:
    std::int64_t m_startMs = 0;  // milliseconds since 1970-01-01 of the start, as if UTC
    std::uint32_t m_clockAtStart = 0;
};

// The process-wide source: the system's unless a test installed another (the installer
// keeps ownership and installs nullptr before destroying it).
LocalDateTime LocalNow();
void InstallLocalTime(LocalTimeSource* source);

// Calendar arithmetic on dates (the time of day is ignored).
// 1 = Monday .. 7 = Sunday.
int IsoWeekday(int year, int month, int day);
// The date `days` days later (earlier when negative); the time of day is kept.
LocalDateTime AddDays(const LocalDateTime& date, int days);
// Whether a is before b, by date only.
bool DateBefore(const LocalDateTime& a, const LocalDateTime& b);

}  // namespace lumivane
