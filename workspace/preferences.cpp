/*
 * Turns the lines of the preferences file into typed values, driven by the table kPreferenceKeys.
 * LoadPreferences reads the list, fills its gaps, applies it over the previous values and saves
 * it, in that order.
 */
#include "preferences.h"

#include <charconv>

#include "file_io.h"
#include "settings.h"

namespace velko {

void CompletePreferences(NameValueList& preferences) {
    for (const PreferenceKey& key : kPreferenceKeys) {
        if (!preferences.IsSet(key.name)) preferences.SetValue(key.name, key.defaultValue);
    }
}

int MenuLevelFromText(std::string_view text) {
    int value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+') ++begin;  // "+2" is an integer too
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // Trailing characters ("2x"), a lone "+" and a number too large for int all give 3. There is
    // no range check, so "-1" gives -1.
    if (text.empty() || ec != std::errc() || ptr != end) return 3;
    return value;
}

PreferenceValues ApplyPreferences(const NameValueList& preferences,
                                  const PreferenceValues& previous) {
    PreferenceValues v = previous;
    // The flag rules below only switch away from these starting states, so without the reset a
    // flag set by an earlier project would carry over.
    v.appMax = false;
    v.writeDebugFile = false;
    v.edOptSpecChar = v.edOptTabToSpc = v.edOptTrimSpc = true;
    for (const std::string& line : preferences) {
        // The first "=" ends the name, so a value may contain further ones; a line without any is
        // skipped.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string_view name = std::string_view(line).substr(0, eq);
        const std::string_view value = std::string_view(line).substr(eq + 1);
        for (const PreferenceKey& key : kPreferenceKeys) {
            if (key.name != name) continue;
            switch (key.rule) {
                case PreferenceRule::Text:
                    v.*key.text = value;
                    break;
                case PreferenceRule::Directory:
                    v.*key.text = std::string(value) + "/";
                    break;
                case PreferenceRule::OnWhenOne:
                    if (value == "1") v.*key.flag = true;
                    break;
                case PreferenceRule::OffWhenZero:
                    if (value == "0") v.*key.flag = false;
                    break;
                case PreferenceRule::MenuLevel:
                    v.menuLevel = MenuLevelFromText(value);
                    break;
            }
            break;
        }
    }
    return v;
}

LoadedPreferences LoadPreferences(const std::string& projectDir, const PreferenceValues& previous) {
    const std::string path = ProjectPath(projectDir, kPreferencesFileName);
    LoadedPreferences loaded;
    if (FileExists(path)) loaded.list.LoadFromFile(path);
    // Completing comes before applying, so a key missing from the file gets its default rather
    // than the value in `previous`. With no file, the list starts empty and is written with the
    // defaults.
    CompletePreferences(loaded.list);
    loaded.values = ApplyPreferences(loaded.list, previous);
    // When saving raises an error nothing is returned, so the caller still has its old values.
    loaded.list.SaveToFile(path);
    return loaded;
}

}  // namespace velko
