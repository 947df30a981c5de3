// Format settings from the process locale: the strftime formats of nl_langinfo are turned into
// date/time patterns (%d -> dd, %H -> hh, ...); other text in them is kept, quoted where it would
// read as a pattern letter.

#include "format_settings.h"

#include <langinfo.h>

#include <string>
#include <string_view>
#include <vector>

namespace velko {

namespace {

// Time zones count as Time although they print nothing, so that they are removed together with the
// time of day.
enum class ItemKind { Date, Time, Literal };

// One field of a strftime format or one stretch of text between fields. SplitFormat fills it by
// position, so the order of the members matters.
struct FormatItem {
    ItemKind kind;
    std::string text;      // the pattern letters, or the literal text
    bool seconds = false;  // the %S field
    bool twelveHour = false;
    bool marker = false;  // %p
};

// Copies the text at once, because a later nl_langinfo or setlocale call may overwrite the
// returned buffer.
std::string LangInfo(nl_item item) {
    const char* value = nl_langinfo(item);
    return value != nullptr ? std::string(value) : std::string();
}

// Composite conversions are spelled out before the format is split into items.
std::string ExpandComposites(std::string_view format, int depth = 0) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A '%' that ends the format has no conversion after it and is kept as text.
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        std::size_t j = i + 1;
        // The modifier is dropped, so "%Ey" is handled as "%y".
        if (format[j] == 'E' || format[j] == 'O') ++j;  // alternative-digit modifiers
        if (j >= format.size()) break;
        const char code = format[j];
        std::string_view expansion;
        switch (code) {
            case 'D':
                expansion = "%m/%d/%y";
                break;
            case 'F':
                expansion = "%Y-%m-%d";
                break;
            case 'T':
                expansion = "%H:%M:%S";
                break;
            case 'R':
                expansion = "%H:%M";
                break;
            case 'r':
                expansion = "%I:%M:%S %p";
                break;
            default:
                break;
        }
        if (!expansion.empty()) {
            // The expansions hold only simple conversions, so they need no second pass.
            out += expansion;
        } else if ((code == 'x' || code == 'X') && depth == 0) {
            // Followed one level only, so a locale format that names itself cannot recurse
            // forever. A nested %x or %X stays as it is, and SplitFormat then leaves it out.
            out += ExpandComposites(LangInfo(code == 'x' ? D_FMT : T_FMT), depth + 1);
        } else {
            out += '%';
            // "%%" is copied as a pair and both characters are skipped, so in "%%d" the d is not
            // mistaken for a conversion.
            out += code;
        }
        i = j;
    }
    return out;
}

// Turns a strftime format into fields and literals in their original order. "%H:%M" becomes hh,
// the literal ":" and nn. Minutes are written nn, because mm means minutes only when it follows an
// hour.
std::vector<FormatItem> SplitFormat(std::string_view strftimeFormat) {
    const std::string format = ExpandComposites(strftimeFormat);
    std::vector<FormatItem> items;
    // Neighbouring text is merged, so two literals never stand side by side. FindSeparator and
    // WithoutTimeFields rely on this when they look at just one item between two fields.
    auto literal = [&items](std::string_view text) {
        if (text.empty()) return;
        if (items.empty() || items.back().kind != ItemKind::Literal)
            items.push_back({ItemKind::Literal, std::string()});
        items.back().text += text;
    };
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            literal(format.substr(i, 1));
            continue;
        }
        const char code = format[++i];
        FormatItem item{ItemKind::Date, std::string()};
        switch (code) {
            case 'd':
                item.text = "dd";
                break;
            case 'e':
                item.text = "d";
                break;
            case 'm':
                item.text = "mm";
                break;
            case 'y':
                item.text = "yy";
                break;
            case 'Y':
                item.text = "yyyy";
                break;
            case 'b':
            case 'h':
                item.text = "mmm";
                break;
            case 'B':
                item.text = "mmmm";
                break;
            case 'a':
                item.text = "ddd";
                break;
            case 'A':
                item.text = "dddd";
                break;
            case 'H':
                item = {ItemKind::Time, "hh"};
                break;
            case 'k':
                item = {ItemKind::Time, "h"};
                break;
            case 'I':
                item = {ItemKind::Time, "hh", false, true};
                break;
            case 'l':
                item = {ItemKind::Time, "h", false, true};
                break;
            case 'M':
                item = {ItemKind::Time, "nn"};
                break;
            case 'S':
                item = {ItemKind::Time, "ss", true};
                break;
            case 'p':
            case 'P':
                item = {ItemKind::Time, "ampm", false, false, true};
                break;
            case 'Z':
            case 'z':
                // An empty Time item still takes part in the grouping of WithoutTimeFields, so the
                // blank before a zone goes away with it.
                item = {ItemKind::Time, ""};
                break;  // time zones have no pattern letter
            case 'n':
            case 't':
                // These cases continue the for loop, which skips the push_back below the switch.
                literal(" ");
                continue;
            case '%':
                literal("%");
                continue;
            default:
                continue;  // fields without a pattern letter are left out
        }
        items.push_back(std::move(item));
    }
    return items;
}

// The single character between the first two fields of the kind, or `fallback`.
char FindSeparator(const std::vector<FormatItem>& items, ItemKind kind, char fallback) {
    // Adding 2 to i, rather than subtracting from size(), keeps lists of fewer than three items
    // from wrapping around. "%d.%m.%Y" yields '.', while "%d. %m. %Y" has two characters between
    // its fields and yields the fallback.
    for (std::size_t i = 0; i + 2 < items.size(); ++i) {
        if (items[i].kind == kind && items[i + 1].kind == ItemKind::Literal &&
            items[i + 2].kind == kind && items[i + 1].text.size() == 1)
            return items[i + 1].text[0];
    }
    return fallback;
}

// Accepts the same letters as the pattern reader in FormatDateTime, so other bytes, such as those
// of UTF-8 month suffixes, can stay unquoted.
bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Writes the items as a pattern. The separators become '/' and ':'; letters and the characters
// that mean something in a pattern are quoted.
std::string ToPattern(const std::vector<FormatItem>& items, char dateSeparator,
                      char timeSeparator) {
    std::string pattern;
    bool twelveHour = false;
    bool marker = false;
    for (const FormatItem& item : items) {
        // Collected over all items, since %p may stand before or after the hour.
        twelveHour = twelveHour || item.twelveHour;
        marker = marker || item.marker;
        if (item.kind != ItemKind::Literal) {
            pattern += item.text;
            continue;
        }
        for (char c : item.text) {
            // If both separators are the same character, this first test wins and a time reads
            // "hh/nn/ss". It still prints correctly, because '/' is then replaced by that same
            // character.
            if (c == dateSeparator)
                pattern += '/';
            else if (c == timeSeparator)
                pattern += ':';
            else if (c == '\'')
                pattern += "\"'\"";
            else if (IsAsciiLetter(c) || c == '"' || c == '/' || c == ':')
                pattern += std::string("'") + c + "'";
            else
                pattern += c;
        }
    }
    if (twelveHour && !marker) pattern += " ampm";
    return pattern;
}

// Removes every group of time fields with the separators between them, and the text just before
// the group (or just after it when it opens the format), so no doubled blanks remain.
std::vector<FormatItem> WithoutTimeFields(const std::vector<FormatItem>& items) {
    // With "%a %b %e %H:%M:%S %Y" the group from hh to ss goes together with the blank before it,
    // and the blank before the year stays: "ddd mmm d yyyy".
    std::vector<FormatItem> out;
    std::size_t i = 0;
    while (i < items.size()) {
        if (items[i].kind != ItemKind::Time) {
            out.push_back(items[i++]);
            continue;
        }
        std::size_t end = i + 1;
        while (end < items.size()) {
            if (items[end].kind == ItemKind::Time) {
                ++end;
            } else if (items[end].kind == ItemKind::Literal && end + 1 < items.size() &&
                       items[end + 1].kind == ItemKind::Time) {
                // Text between two time fields belongs to the group, so both it and the next field
                // are taken.
                end += 2;
            } else {
                break;
            }
        }
        // Only one neighbouring text is removed, so the dates on both sides of the group stay
        // separated.
        if (!out.empty() && out.back().kind == ItemKind::Literal)
            out.pop_back();
        else if (end < items.size() && items[end].kind == ItemKind::Literal)
            ++end;
        i = end;
    }
    return out;
}

// The time format without its seconds field and the separator before it.
std::vector<FormatItem> WithoutSeconds(const std::vector<FormatItem>& items) {
    // "hh:nn:ss ampm" becomes "hh:nn ampm": the colon before ss goes, and the blank after it
    // stays.
    std::vector<FormatItem> out;
    for (const FormatItem& item : items) {
        if (item.seconds) {
            if (!out.empty() && out.back().kind == ItemKind::Literal) out.pop_back();
            continue;
        }
        out.push_back(item);
    }
    return out;
}

// Strips blanks left at the ends, such as the one before a time zone that prints nothing. A text
// of blanks only becomes empty.
std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ') ++start;
    return text.substr(start);
}

}  // namespace

// The separators must be known before any pattern is written, because ToPattern turns them into
// '/' and ':'. An empty date or time format keeps the defaults. All texts are copied, so a later
// setlocale call does not change the result.
FormatSettings FormatSettings::FromProcessLocale() {
    FormatSettings settings;
    const std::vector<FormatItem> date = SplitFormat(LangInfo(D_FMT));
    const std::vector<FormatItem> time = SplitFormat(LangInfo(T_FMT));
    const std::vector<FormatItem> dateTime = SplitFormat(LangInfo(D_T_FMT));
    settings.dateSeparator = FindSeparator(date, ItemKind::Date, settings.dateSeparator);
    settings.timeSeparator = FindSeparator(time, ItemKind::Time, settings.timeSeparator);
    const char ds = settings.dateSeparator;
    const char ts = settings.timeSeparator;
    if (!date.empty()) settings.shortDateFormat = Trimmed(ToPattern(date, ds, ts));
    if (!time.empty()) {
        settings.longTimeFormat = Trimmed(ToPattern(time, ds, ts));
        settings.shortTimeFormat = Trimmed(ToPattern(WithoutSeconds(time), ds, ts));
    }
    // There is no separate long date in nl_langinfo, so it is derived from the combined date and
    // time format; if no item remains, the short date stands in.
    const std::vector<FormatItem> longDate = WithoutTimeFields(dateTime);
    settings.longDateFormat =
        longDate.empty() ? settings.shortDateFormat : Trimmed(ToPattern(longDate, ds, ts));

    // Taken even when empty, as in locales without such markers; "ampm" then prints nothing.
    settings.timeAMString = LangInfo(AM_STR);
    settings.timePMString = LangInfo(PM_STR);
    const std::string radix = LangInfo(RADIXCHAR);
    if (!radix.empty()) settings.decimalSeparator = radix;
    // DAY_1 and ABDAY_1 are Sunday, which matches dayOfWeek, where 0 is Sunday.
    const nl_item shortDays[] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
    const nl_item longDays[] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
    for (int i = 0; i < 7; ++i) {
        settings.shortDayNames[i] = LangInfo(shortDays[i]);
        settings.longDayNames[i] = LangInfo(longDays[i]);
    }
    const nl_item shortMonths[] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                   ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
    const nl_item longMonths[] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                  MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
    // Index 0 is January; the formatter looks names up with month - 1.
    for (int i = 0; i < 12; ++i) {
        settings.shortMonthNames[i] = LangInfo(shortMonths[i]);
        settings.longMonthNames[i] = LangInfo(longMonths[i]);
    }
    return settings;
}

}  // namespace velko
