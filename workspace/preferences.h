#pragma once

#include <array>
#include <string>
#include <string_view>

#include "name_value_list.h"

namespace velko {

struct PreferenceKey {
    std::string_view name;
    std::string_view defaultValue;
};

// The preference keys of preferences.list with their defaults, in the order in which missing
// ones are appended. Completion, applying and the workbench all read this one table.
inline constexpr std::array<PreferenceKey, 20> kPreferenceKeys{{
    {"app_max", "0"},
    {"write_debug_file", "0"},
    {"menu_level", "3"},
    {"output_dir", "website"},
    {"template_name", "velko.template"},
    {"copy_fileext", ".css,.js,.php,.txt,.xml,.htm,.html,"},
    {"stylesheet_name", "stylesheet.css"},
    {"ed_opt_specchar", "1"},
    {"ed_opt_tabtospc", "1"},
    {"ed_opt_trimspc", "1"},
    {"css_velko", "velko"},
    {"css_velko_md", "velko_md"},
    {"css_menu", "menu"},
    {"css_bmenu", "bmenu"},
    {"css_sitemap", "sitemap"},
    {"css_breadcrumb", "breadcrumb"},
    {"css_mnlevel", "menulevel"},
    {"css_bmlevel", "bmemulevel"},
    {"css_smlevel", "sitemaplevel"},
    {"css_bclevel", "breadcrumblevel"},
}};

// Gives every key of kPreferenceKeys that is not set (missing, or empty value) its default: an
// empty value is filled in place, a missing key appended, in table order.
void CompletePreferences(NameValueList& preferences);

// The applied preference values. A default-constructed value is the state before any project
// was opened: empty texts, menuLevel 0, flags off, editor options on.
struct PreferenceValues {
    bool appMax = false;          // this load asked to maximise the window (exact "1")
    bool writeDebugFile = false;  // debug flag: on only when the last load held exactly "1"
    int menuLevel = 0;            // integer value of menu_level, 3 when not an integer
    std::string outputDir;        // output_dir + "/" (always appended)
    std::string templateName;
    std::string copyFileExt;
    std::string stylesheetName;
    bool edOptSpecChar = true;  // off only with exactly "0"
    bool edOptTabToSpc = true;
    bool edOptTrimSpc = true;
    std::string cssVelko;
    std::string cssVelkoMd;
    std::string cssMenu;
    std::string cssBmenu;
    std::string cssSitemap;
    std::string cssBreadcrumb;
    std::string cssMnLevel;
    std::string cssBmLevel;
    std::string cssSmLevel;
    std::string cssBcLevel;

    bool operator==(const PreferenceValues&) const = default;
};

// The applying walk over `preferences` in line order, starting from `previous`: the debug flag
// and appMax switched off, the three editor options on; then every line whose name equals a
// key exactly (case counts) sets its value, a later line overriding an earlier one. Keys that
// no line names keep the value of `previous`. ext_command keys are left to the Command menu.
PreferenceValues ApplyPreferences(const NameValueList& preferences,
                                  const PreferenceValues& previous = {});

// menu_level's rule: the integer value of `text`, or 3 when it is not an integer.
int MenuLevelFromText(std::string_view text);

// Opening a project's preferences: loads preferences.list from `projectDir` (empty = the
// working directory) when it exists, completes it, applies it over `previous` and writes it
// back. Raises VelkoError when the file exists but cannot be read, or cannot be written.
struct LoadedPreferences {
    NameValueList list;  // the completed list, as written back (ext_command keys read from it)
    PreferenceValues values;
};
LoadedPreferences LoadPreferences(const std::string& projectDir,
                                  const PreferenceValues& previous = {});

}  // namespace velko
