#pragma once

#include <array>
#include <string>
#include <string_view>

#include "name_value_list.h"

namespace velko {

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

// How a key's value is applied.
enum class PreferenceRule {
    Text,         // the value as it stands
    Directory,    // the value + "/"
    OnWhenOne,    // on with exactly "1"
    OffWhenZero,  // off with exactly "0"
    MenuLevel,    // MenuLevelFromText
};

struct PreferenceKey {
    std::string_view name;
    std::string_view defaultValue;
    PreferenceRule rule;
    std::string PreferenceValues::*text = nullptr;  // Text and Directory: the value set
    bool PreferenceValues::*flag = nullptr;         // OnWhenOne and OffWhenZero: the flag set
};

// The preference keys of preferences.list with their defaults and where their values go, in
// the order in which missing ones are appended. Completion, applying and the workbench all read
// this one table.
inline constexpr std::array<PreferenceKey, 20> kPreferenceKeys{{
    {"app_max", "0", PreferenceRule::OnWhenOne, nullptr, &PreferenceValues::appMax},
    {"write_debug_file", "0", PreferenceRule::OnWhenOne, nullptr,
     &PreferenceValues::writeDebugFile},
    {"menu_level", "3", PreferenceRule::MenuLevel},
    {"output_dir", "website", PreferenceRule::Directory, &PreferenceValues::outputDir},
    {"template_name", "velko.template", PreferenceRule::Text, &PreferenceValues::templateName},
    {"copy_fileext", ".css,.js,.php,.txt,.xml,.htm,.html,", PreferenceRule::Text,
     &PreferenceValues::copyFileExt},
    {"stylesheet_name", "stylesheet.css", PreferenceRule::Text, &PreferenceValues::stylesheetName},
    {"ed_opt_specchar", "1", PreferenceRule::OffWhenZero, nullptr,
     &PreferenceValues::edOptSpecChar},
    {"ed_opt_tabtospc", "1", PreferenceRule::OffWhenZero, nullptr,
     &PreferenceValues::edOptTabToSpc},
    {"ed_opt_trimspc", "1", PreferenceRule::OffWhenZero, nullptr, &PreferenceValues::edOptTrimSpc},
    {"css_velko", "velko", PreferenceRule::Text, &PreferenceValues::cssVelko},
    {"css_velko_md", "velko_md", PreferenceRule::Text, &PreferenceValues::cssVelkoMd},
    {"css_menu", "menu", PreferenceRule::Text, &PreferenceValues::cssMenu},
    {"css_bmenu", "bmenu", PreferenceRule::Text, &PreferenceValues::cssBmenu},
    {"css_sitemap", "sitemap", PreferenceRule::Text, &PreferenceValues::cssSitemap},
    {"css_breadcrumb", "breadcrumb", PreferenceRule::Text, &PreferenceValues::cssBreadcrumb},
    {"css_mnlevel", "menulevel", PreferenceRule::Text, &PreferenceValues::cssMnLevel},
    {"css_bmlevel", "bmemulevel", PreferenceRule::Text, &PreferenceValues::cssBmLevel},
    {"css_smlevel", "sitemaplevel", PreferenceRule::Text, &PreferenceValues::cssSmLevel},
    {"css_bclevel", "breadcrumblevel", PreferenceRule::Text, &PreferenceValues::cssBcLevel},
}};

// Gives every key of kPreferenceKeys that is not set (missing, or empty value) its default: an
// empty value is filled in place, a missing key appended, in table order.
void CompletePreferences(NameValueList& preferences);

// The applying walk over `preferences` in line order, starting from `previous`: the debug flag
// and appMax switched off, the three editor options on; then every line whose name equals a
// key exactly (case counts) sets its value, a later line overriding an earlier one. Keys that
// no line names keep the value of `previous`. ext_command keys are left to the Command menu.
PreferenceValues ApplyPreferences(const NameValueList& preferences,
                                  const PreferenceValues& previous = {});

// menu_level's rule: the integer value of `text`, or 3 when it is not an integer.
int MenuLevelFromText(std::string_view text);

// The project's preferences file in the project directory.
inline constexpr std::string_view kPreferencesFileName = "preferences.list";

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
