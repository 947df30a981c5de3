#pragma once

// Calendar arithmetic for day numbers, independent of the time zone (a day number already is
// local time).

#include <cmath>

namespace velko::calendar {

// Days from 1970-01-01 to the given proleptic Gregorian date.
constexpr long long DaysFromCivil(long long year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Day number 0, 1899-12-30, counted from 1970-01-01.
inline constexpr long long kDayNumberEpoch = DaysFromCivil(1899, 12, 30);

// Day numbers from 0001-01-01 to the end of 9999-12-31.
inline bool InRange(double dayNumber) {
    return std::isfinite(dayNumber) && dayNumber > -693594.0 && dayNumber < 2958466.0;
}

struct DateTimeParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int dayOfWeek = 6;  // 0 = Sunday
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    bool midnight = true;  // the time of day is exactly 00:00:00.000
};

// Splits a day number into its parts. The whole part is the date and the magnitude of the fraction
// the time of day (so -1.25 is 1899-12-29 06:00); the time is rounded to milliseconds. Numbers
// outside years 1 to 9999 count as 0.
inline DateTimeParts Decode(double dayNumber) {
    if (!InRange(dayNumber)) dayNumber = 0;
    double whole = 0;
    const double fraction = std::modf(dayNumber, &whole);
    long long days = static_cast<long long>(whole);
    long long ms = std::llround(std::fabs(fraction) * 86400000.0);
    if (ms >= 86400000) {
        ms -= 86400000;
        ++days;
    }
    DateTimeParts parts;
    // Civil date from days since 1970-01-01.
    const long long z = days + kDayNumberEpoch + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long dayOfEra = z - era * 146097;
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    parts.day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    parts.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    parts.year = static_cast<int>(yearOfEra + era * 400 + (parts.month <= 2 ? 1 : 0));
    // Day 0 was a Saturday.
    parts.dayOfWeek = static_cast<int>(((days + 6) % 7 + 7) % 7);
    parts.hour = static_cast<int>(ms / 3600000);
    parts.minute = static_cast<int>(ms / 60000 % 60);
    parts.second = static_cast<int>(ms / 1000 % 60);
    parts.millisecond = static_cast<int>(ms % 1000);
    parts.midnight = ms == 0;
    return parts;
}

}  // namespace velko::calendar
