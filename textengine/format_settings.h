#pragma once

#include <array>
#include <string>

namespace velko {

// Locale formats for dates, times and numbers, built once from the process locale and passed
// down explicitly. Patterns use the letters of FormatDateTime ("mm/dd/yy", "hh:nn:ss").
struct FormatSettings {
    std::string shortDateFormat = "mm/dd/yy";
    std::string longDateFormat = "ddd mmm d yyyy";
    std::string shortTimeFormat = "hh:nn";
    std::string longTimeFormat = "hh:nn:ss";
    char dateSeparator = '/';
    char timeSeparator = ':';
    std::string decimalSeparator = ".";
    std::string timeAMString = "AM";
    std::string timePMString = "PM";
    std::array<std::string, 7> shortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> longDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    std::array<std::string, 12> shortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> longMonthNames{"January",   "February", "March",    "April",
                                               "May",       "June",     "July",     "August",
                                               "September", "October",  "November", "December"};

    // The C locale's settings (the defaults above).
    static FormatSettings CLocale() { return {}; }
    // Built from the process locale (setlocale must have been called) with nl_langinfo.
    static FormatSettings FromProcessLocale();

    bool operator==(const FormatSettings&) const = default;
};

}  // namespace velko
