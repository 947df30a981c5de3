// Day numbers: a local date and time as days since 1899-12-30 00:00, the time of day as fraction.

#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "day_number_calendar.h"
#include "variables.h"

namespace velko {

namespace {

constexpr long long kSecondsPerDay = 86400;

// The cast keeps bytes from 0x80 up, as in UTF-8 text, from counting as negative and so as blanks
// where char is signed.
bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= ' ' || c == '\x7f';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// Uses the local wall clock: 1900-01-01 06:00 is two days after the epoch plus 21600 / 86400, so
// 2.25. A time that cannot be converted gives 0.
double DayNumberFromTime(std::time_t time) {
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) return 0;
    const long long days =
        calendar::DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) -
        calendar::kDayNumberEpoch;
    const long long seconds = local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
    return static_cast<double>(days) + static_cast<double>(seconds) / kSecondsPerDay;
}

std::time_t TimeFromDayNumber(double dayNumber) {
    const calendar::DateTimeParts parts = calendar::Decode(dayNumber);
    std::tm local{};
    local.tm_year = parts.year - 1900;
    local.tm_mon = parts.month - 1;
    local.tm_mday = parts.day;
    local.tm_hour = parts.hour;
    local.tm_min = parts.minute;
    // Whole seconds: the milliseconds round to the nearest second.
    local.tm_sec = parts.second + (parts.millisecond >= 500 ? 1 : 0);
    // Lets mktime work out from the zone rules whether summer time applies; a fixed 0 would shift
    // summer times.
    local.tm_isdst = -1;
    // mktime normalises the fields, so a second rounded up to 60 carries into the minute and, at
    // 23:59, into the next day.
    return std::mktime(&local);
}

// Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is written as 0.3. Such a
// number fits the buffer easily, exponent included.
std::string FormatDayNumber(double dayNumber, const FormatSettings& format) {
    if (!std::isfinite(dayNumber)) dayNumber = 0;
    char buffer[64];
    // to_chars ignores the process locale; the decimal separator is put in below.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, dayNumber, std::chars_format::general, 15);
    std::string text(buffer, result.ptr);
    const std::size_t point = text.find('.');
    if (point != std::string::npos) text.replace(point, 1, format.decimalSeparator);
    return text;
}

// Text that is not wholly a number gives 0, which callers cannot tell from a written "0". With ","
// as separator, " +2,5 " is rebuilt as "2.5" and read as such.
double ParseDayNumber(std::string_view text, const FormatSettings& format) {
    while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);

    // [sign] digits [separator digits] [e [sign] digits], at least one mantissa digit.
    std::string plain;  // the same number with "." as separator, for from_chars
    std::size_t i = 0;
    // A leading plus is dropped because from_chars does not accept one; in the exponent it does.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') plain += '-';
        ++i;
    }
    // Counts digits on both sides of the separator, so "5," and ",5" are numbers but "," alone is
    // not.
    int mantissaDigits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        plain += text[i++];
        ++mantissaDigits;
    }
    // An empty separator would match at any position, so "." stands in for it.
    const std::string_view separator = format.decimalSeparator.empty()
                                           ? std::string_view(".")
                                           : std::string_view(format.decimalSeparator);
    if (text.substr(i, separator.size()) == separator) {
        i += separator.size();
        plain += '.';
        while (i < text.size() && IsDigit(text[i])) {
            plain += text[i++];
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
        int exponentDigits = 0;
        while (i < text.size() && IsDigit(text[i])) {
            plain += text[i++];
            ++exponentDigits;
        }
        if (exponentDigits == 0) return 0;
    }
    // Anything left over rejects the whole text, such as "2.5" when the separator is ",".
    if (i != text.size()) return 0;

    double value = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size()) return 0;
    // Only days from year 1 to year 9999 are dates.
    if (!calendar::InRange(value)) return 0;
    return value;
}

}  // namespace velko
