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
    if (text.empty() || ec != std::errc() || ptr != end) return 3;
    return value;
}

PreferenceValues ApplyPreferences(const NameValueList& preferences,
                                  const PreferenceValues& previous) {
    PreferenceValues v = previous;
    v.appMax = false;
    v.writeDebugFile = false;
    v.edOptSpecChar = v.edOptTabToSpc = v.edOptTrimSpc = true;
    for (const std::string& line : preferences) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string_view name = std::string_view(line).substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (name == "app_max") {
            if (value == "1") v.appMax = true;
        } else if (name == "write_debug_file") {
            if (value == "1") v.writeDebugFile = true;
        } else if (name == "ed_opt_specchar") {
            if (value == "0") v.edOptSpecChar = false;
        } else if (name == "ed_opt_tabtospc") {
            if (value == "0") v.edOptTabToSpc = false;
        } else if (name == "ed_opt_trimspc") {
            if (value == "0") v.edOptTrimSpc = false;
        } else if (name == "menu_level") {
            v.menuLevel = MenuLevelFromText(value);
        } else if (name == "output_dir") {
            v.outputDir = value + "/";
        } else if (name == "template_name") {
            v.templateName = value;
        } else if (name == "copy_fileext") {
            v.copyFileExt = value;
        } else if (name == "stylesheet_name") {
            v.stylesheetName = value;
        } else if (name == "css_velko") {
            v.cssVelko = value;
        } else if (name == "css_velko_md") {
            v.cssVelkoMd = value;
        } else if (name == "css_menu") {
            v.cssMenu = value;
        } else if (name == "css_bmenu") {
            v.cssBmenu = value;
        } else if (name == "css_sitemap") {
            v.cssSitemap = value;
        } else if (name == "css_breadcrumb") {
            v.cssBreadcrumb = value;
        } else if (name == "css_mnlevel") {
            v.cssMnLevel = value;
        } else if (name == "css_bmlevel") {
            v.cssBmLevel = value;
        } else if (name == "css_smlevel") {
            v.cssSmLevel = value;
        } else if (name == "css_bclevel") {
            v.cssBcLevel = value;
        }
    }
    return v;
}

LoadedPreferences LoadPreferences(const std::string& projectDir, const PreferenceValues& previous) {
    const std::string path = ProjectPath(projectDir, kPreferencesFileName);
    LoadedPreferences loaded;
    if (FileExists(path)) loaded.list.LoadFromFile(path);
    CompletePreferences(loaded.list);
    loaded.values = ApplyPreferences(loaded.list, previous);
    loaded.list.SaveToFile(path);
    return loaded;
}

}  // namespace velko
