/*
 * Checks how day numbers become text through patterns, how text becomes day numbers, how both
 * relate to local time, and which format settings the process locale yields. Tables of cases run
 * against two sets of settings, the C locale's and a German-like one built by hand, so the
 * expected strings do not depend on the locales installed. The whole part of a day number counts
 * days and the fraction is the time of day. The time zone and locale tests work on process-wide
 * state.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

#include "variables.h"
#include "velko_error.h"

namespace velko {
namespace {

// 15 March 2023, a Wednesday.
constexpr double kMidnight = 45000.0;
constexpr double kNoon = 45000.5;
// Half a second before midnight shows that formatting does not round up: the seconds stay 59 with
// 500 milliseconds, and the date stays the same.
constexpr double kLastHalfSecond = 45000.0 + 86399.5 / 86400.0;  // 23:59:59.500

FormatSettings GermanLike() {
    FormatSettings f;
    // The '/' stands for the date separator and is not copied, so with '.' set below this format
    // gives 15.03.2023.
    f.shortDateFormat = "dd/mm/yyyy";
    f.longDateFormat = "dddd, d. mmmm yyyy";
    f.shortTimeFormat = "hh:nn";
    f.longTimeFormat = "hh:nn:ss";
    f.dateSeparator = '.';
    f.timeSeparator = ':';
    f.decimalSeparator = ",";
    // With both marker strings empty, the pattern "hh ampm" gives "12 ", keeping the space before
    // the marker.
    f.timeAMString = "";
    f.timePMString = "";
    // Day names start with Sunday, so index 3 is Wednesday.
    f.shortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    f.longDayNames = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                      "Donnerstag", "Freitag", "Samstag"};
    // The escapes are the UTF-8 bytes of the a-umlaut. A hex escape takes in every hex digit that
    // follows, so a next letter from a to f would need the literal split; 'r' ends it.
    f.shortMonthNames = {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun",
                         "Jul", "Aug", "Sep",        "Okt", "Nov", "Dez"};
    f.longMonthNames = {"Januar", "Februar", "M\xC3\xA4rz", "April",   "Mai",      "Juni",
                        "Juli",   "August",  "September",   "Oktober", "November", "Dezember"};
    return f;
}

struct PatternCase {
    const char* pattern;
    double dayNumber;
    const char* expected;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter;
// without it, it would print the raw bytes of the struct.
void PrintTo(const PatternCase& c, std::ostream* os) {
    *os << '"' << c.pattern << "\" at " << c.dayNumber;
}

class CLocalePatterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(CLocalePatterns, Formats) {
    const PatternCase& c = GetParam();
    EXPECT_EQ(FormatDateTime(c.pattern, c.dayNumber, FormatSettings::CLocale()), c.expected)
        << "pattern \"" << c.pattern << "\" at " << c.dayNumber;
}

// The pattern "c", like an empty one, leaves out the time at midnight. In "mm hh" the m comes
// before the hour and is the month, 03, while in "hh:mm" it is the minute. For -1.25 the whole
// part goes one day back from 1899-12-30 and the fraction counts forward without its sign: a
// quarter of a day is 06:00 on 1899-12-29.
INSTANTIATE_TEST_SUITE_P(
    DateTime, CLocalePatterns,
    ::testing::Values(
        PatternCase{"c", kMidnight, "03/15/23"}, PatternCase{"", kMidnight, "03/15/23"},
        PatternCase{"c", kNoon, "03/15/23 12:00:00"},
        PatternCase{"d dd ddd dddd", kMidnight, "15 15 Wed Wednesday"},
        PatternCase{"ddddd|dddddd", kMidnight, "03/15/23|Wed Mar 15 2023"},
        PatternCase{"m mm mmm mmmm", kMidnight, "3 03 Mar March"},
        PatternCase{"y yy yyy yyyy", kMidnight, "23 23 2023 2023"},
        PatternCase{"h hh n nn s ss z zzz", kMidnight, "0 00 0 00 0 00 0 000"},
        PatternCase{"h hh n nn s ss z zzz", kLastHalfSecond, "23 23 59 59 59 59 500 500"},
        // m right after an hour is the minute, also across separators
        PatternCase{"hh:mm", kLastHalfSecond, "23:59"},
        PatternCase{"h.m", kLastHalfSecond, "23.59"},
        PatternCase{"mm hh", kLastHalfSecond, "03 23"},
        PatternCase{"t|tt", kLastHalfSecond, "23:59|23:59:59"},
        PatternCase{"h am/pm", kNoon, "12 pm"}, PatternCase{"hh AM/PM", kLastHalfSecond, "11 PM"},
        PatternCase{"h a/p", kMidnight, "12 a"}, PatternCase{"h A/P", kNoon, "12 P"},
        PatternCase{"hh:nn ampm", kMidnight, "12:00 AM"},
        PatternCase{"yyyy/mm/dd hh:nn", kNoon, "2023/03/15 12:00"},
        PatternCase{"DD.MM.YYYY HH:NN", kNoon, "15.03.2023 12:00"},
        PatternCase{"dd 'at' hh", kMidnight, "15 at 00"},
        PatternCase{"\"d/m\" d/m", kMidnight, "d/m 15/3"},
        PatternCase{"yyyy-mm-dd hh:nn", kNoon, "2023-03-15 12:00"},
        PatternCase{"yyyy-mm-dd hh:nn:ss", 0, "1899-12-30 00:00:00"},
        PatternCase{"yyyy-mm-dd hh:nn", -1.25, "1899-12-29 06:00"},
        PatternCase{"yyyy-mm-dd", 1e300, "1899-12-30"},  // no date: counts as 0
        PatternCase{"x# [dd]", kMidnight, "x# [15]"}));

class GermanPatterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(GermanPatterns, Formats) {
    const PatternCase& c = GetParam();
    EXPECT_EQ(FormatDateTime(c.pattern, c.dayNumber, GermanLike()), c.expected)
        << "pattern \"" << c.pattern << "\" at " << c.dayNumber;
}

INSTANTIATE_TEST_SUITE_P(
    DateTime, GermanPatterns,
    ::testing::Values(PatternCase{"c", kMidnight, "15.03.2023"},
                      PatternCase{"c", kNoon, "15.03.2023 12:00:00"},
                      PatternCase{"ddd dddd", kMidnight, "Mi Mittwoch"},
                      PatternCase{"mmm mmmm", kMidnight, "M\xC3\xA4r M\xC3\xA4rz"},
                      PatternCase{"dddddd", kMidnight, "Mittwoch, 15. M\xC3\xA4rz 2023"},
                      PatternCase{"yyyy/mm/dd t", kLastHalfSecond, "2023.03.15 23:59"},
                      PatternCase{"hh ampm", kNoon, "12 "}));

// The a of "at" starts no am/pm marker and is not quoted, so it must throw. In the second pattern
// the quoted 'at' is accepted and the bare a at the end throws.
TEST(DateTime, LetterAOutsideAMarkerIsAnErrorNamingThePattern) {
    try {
        FormatDateTime("dd at hh", kMidnight, FormatSettings::CLocale());
        FAIL() << "no error";
    } catch (const VelkoError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("\"dd at hh\""));
    }
    EXPECT_THROW(FormatDateTime("'at' a", kMidnight, FormatSettings::CLocale()), VelkoError);
}

struct ParseCase {
    const char* text;
    double expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ParseInCLocale : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseInCLocale, Parses) {
    // Exact comparison works because every expected value in the table is a whole number or ends
    // in one half, which a double holds exactly.
    EXPECT_EQ(ParseDayNumber(GetParam().text, FormatSettings::CLocale()), GetParam().expected)
        << "\"" << GetParam().text << "\"";
}

// Space around the number is allowed, but the rest must be a number as a whole, or the result is 0
// instead of an error. So "1e" and "1 2" give 0, and so does "1e7", a well-formed number that is
// too large for a day number.
INSTANTIATE_TEST_SUITE_P(
    DayNumber, ParseInCLocale,
    ::testing::Values(ParseCase{"45000.5", 45000.5}, ParseCase{" \t45000.5\r\n", 45000.5},
                      ParseCase{"+1.5e1", 15}, ParseCase{"-1", -1}, ParseCase{".5", 0.5},
                      ParseCase{"5.", 5}, ParseCase{"4.5E4", 45000}, ParseCase{"", 0},
                      ParseCase{"abc", 0}, ParseCase{"1,000", 0}, ParseCase{"45000,5", 0},
                      ParseCase{"1e", 0}, ParseCase{"0x10", 0}, ParseCase{"1 2", 0},
                      ParseCase{"1e400", 0}, ParseCase{"1e7", 0}, ParseCase{"-", 0},
                      ParseCase{"nan", 0}));

TEST(DayNumber, UsesTheLocaleDecimalSeparatorBothWays) {
    const FormatSettings german = GermanLike();
    EXPECT_EQ(FormatDayNumber(45000.5, german), "45000,5");
    EXPECT_EQ(ParseDayNumber("45000,5", german), 45000.5);
    // With a comma as the separator, a point makes the text invalid, so the result is 0 and not
    // 45000.5. Grouping points are refused too.
    EXPECT_EQ(ParseDayNumber("45000.5", german), 0);
    EXPECT_EQ(ParseDayNumber("45.000,5", german), 0);
    EXPECT_EQ(FormatDayNumber(45000.5, FormatSettings::CLocale()), "45000.5");
    EXPECT_EQ(FormatDayNumber(45000, FormatSettings::CLocale()), "45000");
    // One third shows the limit of 15 significant digits.
    EXPECT_EQ(FormatDayNumber(1.0 / 3.0, FormatSettings::CLocale()), "0.333333333333333");
}

TEST(DayNumber, ConvertsLocalTimeBothWaysInWholeSeconds) {
    const char* oldTz = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards the
    // pointer only tells whether TZ was set at all, which decides between restoring and unsetting
    // it.
    const std::string saved = oldTz != nullptr ? oldTz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    // 1970-01-01 lies 25569 days after 1899-12-30. The next line follows from it: (45000.5 -
    // 25569) * 86400 = 1678881600.
    EXPECT_EQ(DayNumberFromTime(0), 25569.0);
    EXPECT_EQ(TimeFromDayNumber(45000.5), std::time_t{1678881600});
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    const std::time_t t = 1678881600 + 37;  // 2023-03-15 12:00:37 UTC, 13:00:37 in Berlin
    // Berlin is one hour ahead of UTC on this date, as summer time has not begun. The tolerance of
    // 1e-9 days is below a tenth of a millisecond.
    EXPECT_NEAR(DayNumberFromTime(t), 45000.0 + (13 * 3600 + 37) / 86400.0, 1e-9);
    // 37 seconds are no exact binary fraction of a day, so the way back has to land on the whole
    // second despite the rounding error.
    EXPECT_EQ(TimeFromDayNumber(DayNumberFromTime(t)), t);
    if (oldTz != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(FormatSettingsFromLocale, CLocaleGivesTheClassicFormats) {
    // FromProcessLocale depends on the process-wide locale, so it is set first to make the
    // expected values hold on any machine.
    std::setlocale(LC_ALL, "C");
    const FormatSettings f = FormatSettings::FromProcessLocale();
    EXPECT_EQ(f.shortDateFormat, "mm/dd/yy");
    EXPECT_EQ(f.longDateFormat, "ddd mmm d yyyy");
    EXPECT_EQ(f.shortTimeFormat, "hh:nn");
    EXPECT_EQ(f.longTimeFormat, "hh:nn:ss");
    EXPECT_EQ(f.dateSeparator, '/');
    EXPECT_EQ(f.timeSeparator, ':');
    EXPECT_EQ(f.decimalSeparator, ".");
    EXPECT_EQ(f.timeAMString, "AM");
    EXPECT_EQ(f.timePMString, "PM");
    EXPECT_EQ(f.shortDayNames[0], "Sun");
    EXPECT_EQ(f.longDayNames[3], "Wednesday");
    EXPECT_EQ(f.shortMonthNames[2], "Mar");
    EXPECT_EQ(f.longMonthNames[11], "December");
    // The pattern "dddddd" goes through longDateFormat, which shows that the settings read here
    // also work together in formatting.
    EXPECT_EQ(FormatDateTime("dddddd", kMidnight, f), "Wed Mar 15 2023");
}

}  // namespace
}  // namespace velko
