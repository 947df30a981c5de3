// Date and time patterns: letters are case-insensitive, a run of the same letter is one field
// ("dd", "mmmm"; runs longer than the longest field count as the longest), other characters are
// copied, '/' and ':' become the locale's separators and text between ' or " is copied as is.

#include <string>

#include "day_number_calendar.h"
#include "variables.h"
#include "velko_error.h"

namespace velko {

namespace {

// Locale formats may name other formats ("c" holds the short date format); this bounds a locale
// format that names itself.
constexpr int kMaxFormatDepth = 3;

// Works on ASCII letters without consulting the C locale, so bytes of multi-byte characters come
// back unchanged.
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}

// Only ASCII letters can open a field. Format copies the bytes of a UTF-8 character one by one,
// which keeps the character whole.
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool StartsWithIgnoreCase(std::string_view text, std::size_t at, std::string_view prefix) {
    // The subtraction is unsigned, so `at` must not exceed text.size(); the pattern scanners pass
    // the index of a character they have just read.
    if (text.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Upper(text[at + i]) != Upper(prefix[i])) return false;
    return true;
}

// The lengths of the markers that start at `at`: 5 "am/pm", 4 "ampm", 3 "a/p", 0 none.
std::size_t MarkerLength(std::string_view pattern, std::size_t at) {
    if (StartsWithIgnoreCase(pattern, at, "am/pm")) return 5;
    if (StartsWithIgnoreCase(pattern, at, "ampm")) return 4;
    if (StartsWithIgnoreCase(pattern, at, "a/p")) return 3;
    return 0;
}

// True when the pattern holds a morning/afternoon marker outside quoted text: hours then use
// the 12-hour clock.
bool UsesTwelveHourClock(std::string_view pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\'' || c == '"') {
            const std::size_t close = pattern.find(c, i + 1);
            // An unclosed quote makes the rest of the pattern plain text, just as in Format, so no
            // marker can follow it.
            if (close == std::string_view::npos) return false;
            i = close;
        } else if (Upper(c) == 'A' && MarkerLength(pattern, i) != 0) {
            return true;
        }
    }
    return false;
}

// Pads with zeros up to minDigits but never cuts: with 2 digits, 7 gives "07" and 123 stays "123".
// The sign comes first and does not count as a digit, so -5 gives "-05".
void AppendNumber(std::string& out, int value, int minDigits) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (value < 0) out += '-';
    for (int i = static_cast<int>(digits.size()); i < minDigits; ++i) out += '0';
    out += digits;
}

// Writes one date through one or more patterns. Format walks a pattern and hands each field to
// AppendField, which calls Format again for fields that stand for a whole locale format. The
// object keeps references and a view, so it must not outlive the constructor's arguments.
class DateTimeFormatter {
  public:
    DateTimeFormatter(const calendar::DateTimeParts& parts, const FormatSettings& format,
                      std::string_view wholePattern)
        : parts_(parts), format_(format), wholePattern_(wholePattern) {}

    void Format(std::string& out, std::string_view pattern, int depth) const {
        // The caller's pattern has depth 0, so depths 0 to 3 write output and anything nested
        // deeper adds nothing.
        if (depth > kMaxFormatDepth) return;
        if (pattern.empty()) pattern = "c";
        // Decided anew for each pattern: in "hh t" a marker inside the locale's short time format
        // does not put the outer hh on the 12-hour clock.
        const bool twelveHour = UsesTwelveHourClock(pattern);
        // The latest letter field of this pattern. Separators, quoted text and other characters
        // leave it alone, so the mm in "hh:mm" still follows an hour and means minutes, while in
        // "hh:nn mm" it is the month.
        char lastLetter = 0;
        std::size_t i = 0;
        while (i < pattern.size()) {
            const char c = pattern[i];
            if (c == '\'' || c == '"') {
                std::size_t close = pattern.find(c, i + 1);
                // Without a closing quote the text runs to the end of the pattern; i then lands
                // past the end and the loop stops.
                if (close == std::string_view::npos) close = pattern.size();
                out.append(pattern.substr(i + 1, close - i - 1));
                i = close + 1;
                continue;
            }
            if (c == '/') {
                out += format_.dateSeparator;
                ++i;
                continue;
            }
            if (c == ':') {
                out += format_.timeSeparator;
                ++i;
                continue;
            }
            if (!IsLetter(c)) {
                out += c;
                ++i;
                continue;
            }
            const char letter = Upper(c);
            if (letter == 'A') {
                // The whole marker is consumed here, so the '/' in "am/pm" is not replaced by the
                // date separator.
                i += AppendMarker(out, pattern, i);
                lastLetter = letter;
                continue;
            }
            std::size_t count = 1;
            // "c" stands alone: "cc" is the format twice.
            if (letter != 'C')
                while (i + count < pattern.size() && Upper(pattern[i + count]) == letter) ++count;
            if (std::string_view("CDMYHNSZT").find(letter) == std::string_view::npos)
                out.append(pattern.substr(i, count));  // letters without a meaning are copied
            else
                AppendField(out, letter, count, lastLetter == 'H', twelveHour, depth);
            lastLetter = letter;
            i += count;
        }
    }

  private:
    std::size_t AppendMarker(std::string& out, std::string_view pattern, std::size_t at) const {
        const bool morning = parts_.hour < 12;
        switch (MarkerLength(pattern, at)) {
            case 5:  // am/pm, written in the pattern's own case
                // "AM/pm" therefore gives "AM" before noon and "pm" from noon on.
                out.append(pattern.substr(morning ? at : at + 3, 2));
                return 5;
            case 4:
                out += morning ? format_.timeAMString : format_.timePMString;
                return 4;
            case 3:
                out += pattern[morning ? at : at + 2];
                return 3;
            default:
                // The message quotes the pattern given to FormatDateTime, even when the stray
                // letter sits in a locale format nested in it.
                throw VelkoError("invalid date/time format \"" + std::string(wholePattern_) +
                                 "\": a letter a must begin am/pm, a/p or ampm; put other text in "
                                 "quotes, as in dd 'at' hh");
        }
    }

    void AppendField(std::string& out, char letter, std::size_t count, bool afterHour,
                     bool twelveHour, int depth) const {
        const int digits = count >= 2 ? 2 : 1;
        switch (letter) {
            case 'C':
                Format(out, format_.shortDateFormat, depth + 1);
                // The time is left out only at exactly midnight, so a whole day number shows as a
                // bare date.
                if (!parts_.midnight) {
                    out += ' ';
                    Format(out, format_.longTimeFormat, depth + 1);
                }
                break;
            case 'D':
                if (count <= 2)
                    AppendNumber(out, parts_.day, digits);
                else if (count == 3)
                    out += format_.shortDayNames[parts_.dayOfWeek];
                else if (count == 4)
                    out += format_.longDayNames[parts_.dayOfWeek];
                else if (count == 5)
                    Format(out, format_.shortDateFormat, depth + 1);
                else
                    Format(out, format_.longDateFormat, depth + 1);
                break;
            case 'M':
                // Directly after an hour field a run of m of any length means minutes, so this
                // test must come before the month names.
                if (afterHour)
                    AppendNumber(out, parts_.minute, digits);
                else if (count <= 2)
                    AppendNumber(out, parts_.month, digits);
                else if (count == 3)
                    out += format_.shortMonthNames[parts_.month - 1];
                else
                    out += format_.longMonthNames[parts_.month - 1];
                break;
            case 'Y':
                // 2005 gives "05" for y and yy, and "2005" for yyy and longer runs.
                if (count <= 2)
                    AppendNumber(out, parts_.year % 100, 2);
                else
                    AppendNumber(out, parts_.year, 4);
                break;
            case 'H': {
                int hour = parts_.hour;
                if (twelveHour) {
                    // Hour 0 becomes 12 and hour 13 becomes 1.
                    hour %= 12;
                    if (hour == 0) hour = 12;
                }
                AppendNumber(out, hour, digits);
                break;
            }
            case 'N':
                AppendNumber(out, parts_.minute, digits);
                break;
            case 'S':
                AppendNumber(out, parts_.second, digits);
                break;
            case 'Z':
                // z and zz are not padded: 7 milliseconds give "7", and "007" with zzz.
                AppendNumber(out, parts_.millisecond, count >= 3 ? 3 : 1);
                break;
            case 'T':
                Format(out, count == 1 ? format_.shortTimeFormat : format_.longTimeFormat,
                       depth + 1);
                break;
            default:
                break;
        }
    }

    const calendar::DateTimeParts& parts_;
    const FormatSettings& format_;
    std::string_view wholePattern_;
};

}  // namespace

// For example, day number 1.5 is 1899-12-31 12:00, so "dd/mm/yy hh:mm" with the C locale's
// settings gives "31/12/99 12:00": the first mm follows a day, the second an hour. A VelkoError
// from a bad marker passes through to the caller.
std::string FormatDateTime(std::string_view pattern, double dayNumber,
                           const FormatSettings& format) {
    const calendar::DateTimeParts parts = calendar::Decode(dayNumber);
    std::string out;
    DateTimeFormatter(parts, format, pattern).Format(out, pattern, 0);
    return out;
}

}  // namespace velko
