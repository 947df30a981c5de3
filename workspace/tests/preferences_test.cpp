/*
 * Checks how a project's preference lines are completed with defaults, turned into values and
 * saved again. CompletePreferences fills gaps in the list, ApplyPreferences walks the list into a
 * PreferenceValues, and LoadPreferences does both for the preferences.list of a directory and
 * writes the completed list back. Completion ignores the case of names while applying does not, so
 * a line in capitals can block a default without setting anything.
 */
#include "preferences.h"

#include <gtest/gtest.h>

#include "file_io.h"
#include "temp_dir.h"

namespace velko {
namespace {

TEST(Preferences, TwoDefaultLinesComeBackFirstWithTheOthersInTableOrder) {
    NameValueList list{"template_name=velko.template", "stylesheet_name=stylesheet.css"};
    CompletePreferences(list);
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list[0], "template_name=velko.template");
    EXPECT_EQ(list[1], "stylesheet_name=stylesheet.css");
    std::vector<std::string> expected;
    for (const PreferenceKey& key : kPreferenceKeys) {
        // These two are already in the list, so the expected tail holds just the 18 keys
        // completion has to add, in the order of the table.
        if (key.name == "template_name" || key.name == "stylesheet_name") continue;
        expected.push_back(std::string(key.name) + "=" + std::string(key.defaultValue));
    }
    EXPECT_EQ(std::vector<std::string>(list.begin() + 2, list.end()), expected);
    // The loop above takes its expectations from the same table as the code under test; these
    // literal lines also notice a change in the table itself.
    EXPECT_EQ(list[2], "app_max=0");
    EXPECT_EQ(list.back(), "css_bclevel=breadcrumblevel");
}

TEST(Preferences, CompletionFillsEmptyValuesInPlaceAndKeepsOtherSpellings) {
    NameValueList list{"menu_level=", "APP_MAX=1", "ext_command1=x:y"};
    CompletePreferences(list);
    EXPECT_EQ(list[0], "menu_level=3");  // empty is not set: filled in place
    EXPECT_EQ(list[1], "APP_MAX=1");     // counts as set ignoring case: no app_max line added
    // Of the 20 known keys, menu_level and app_max count as present, which leaves 18 to add. The
    // ext_command1 line is no table key: it is kept, but saves no default.
    EXPECT_EQ(list.size(), 3u + 18u);
    EXPECT_EQ(list.IndexOfName("ext_command2"), -1);
}

TEST(Preferences, ApplyingWalkComparesNamesExactlyAndLaterLinesWin) {
    PreferenceValues defaults;
    {
        NameValueList list;
        // Completing an empty list yields every default, so the values applied from it are those
        // of a project without any preferences.
        CompletePreferences(list);
        defaults = ApplyPreferences(list);
    }
    EXPECT_FALSE(defaults.appMax);
    EXPECT_FALSE(defaults.writeDebugFile);
    EXPECT_EQ(defaults.menuLevel, 3);
    // The slash is added while applying; the table's value has none.
    EXPECT_EQ(defaults.outputDir, "website/");
    EXPECT_EQ(defaults.copyFileExt, ".css,.js,.php,.txt,.xml,.htm,.html,");
    EXPECT_EQ(defaults.cssBmLevel, "bmemulevel");
    EXPECT_TRUE(defaults.edOptSpecChar && defaults.edOptTabToSpc && defaults.edOptTrimSpc);

    struct Case {
        const char* name;
        NameValueList lines;
        // The two kinds of flag lean opposite ways on odd text: "app_max=yes" leaves appMax off,
        // while "ed_opt_specchar=no" leaves edOptSpecChar on, and "0" turns it off.
        bool appMax, debug, specChar;
        // Rows without a menu_level line expect 0, the value of a fresh PreferenceValues. The
        // default 3 appears only when a line is there but its text is not wholly a number that
        // fits an int, as with "2x".
        int menuLevel;
        // Empty where no line sets the value. The slash is appended without looking at the text,
        // so "site/" ends up as "site//" and an empty output_dir as "/".
        std::string outputDir, cssMnLevel;
    };
    const Case cases[] = {
        {"capitals count as set but do not apply",
         {"APP_MAX=1", "Write_Debug_File=1"},
         false,
         false,
         true,
         0,
         "",
         ""},
        {"exact flags",
         {"app_max=1", "write_debug_file=1", "ed_opt_specchar=0"},
         true,
         true,
         false,
         0,
         "",
         ""},
        {"flags need the exact text",
         {"app_max=yes", "write_debug_file= 1", "ed_opt_specchar=no"},
         false,
         false,
         true,
         0,
         "",
         ""},
        {"later line overrides",
         {"menu_level=2", "menu_level=5", "css_mnlevel=a", "css_mnlevel=nav"},
         false,
         false,
         true,
         5,
         "",
         "nav"},
        {"non-number menu level", {"menu_level=two"}, false, false, true, 3, "", ""},
        {"partly a number", {"menu_level=2x"}, false, false, true, 3, "", ""},
        {"negative menu level", {"menu_level=-1"}, false, false, true, -1, "", ""},
        {"menu level beyond an int", {"menu_level=99999999999"}, false, false, true, 3, "", ""},
        {"output_dir always gets a slash",
         {"output_dir=site/"},
         false,
         false,
         true,
         0,
         "site//",
         ""},
        {"empty output_dir", {"output_dir="}, false, false, true, 0, "/", ""},
    };
    for (const Case& c : cases) {
        const PreferenceValues v = ApplyPreferences(c.lines);
        EXPECT_EQ(v.appMax, c.appMax) << c.name;
        EXPECT_EQ(v.writeDebugFile, c.debug) << c.name;
        EXPECT_EQ(v.edOptSpecChar, c.specChar) << c.name;
        EXPECT_EQ(v.menuLevel, c.menuLevel) << c.name;
        EXPECT_EQ(v.outputDir, c.outputDir) << c.name;
        EXPECT_EQ(v.cssMnLevel, c.cssMnLevel) << c.name;
    }
}

TEST(Preferences, KeysNoLineNamesKeepThePreviousProjectsValuesButFlagsReset) {
    PreferenceValues previous;
    previous.outputDir = "old/";
    previous.writeDebugFile = true;
    previous.appMax = true;
    previous.edOptTrimSpc = false;
    // The capitals keep this line from matching output_dir, so to the applying walk the list names
    // no key at all.
    const PreferenceValues v = ApplyPreferences(NameValueList{"Output_Dir=new"}, previous);
    EXPECT_EQ(v.outputDir, "old/");
    EXPECT_FALSE(v.writeDebugFile);
    EXPECT_FALSE(v.appMax);
    // Flags fall back to their own defaults rather than to the previous values: this one returns
    // to on, the two above to off.
    EXPECT_TRUE(v.edOptTrimSpc);
}

TEST(Preferences, LoadingWritesTheCompletedFileBack) {
    TempDir dir;
    // Mixes CRLF line ends, an empty value, a key outside the table and a last line without a line
    // end.
    WriteFileAtomic(dir / "preferences.list", "output_dir=out\r\nmenu_level=\r\next_command1=a:b");
    const LoadedPreferences loaded = LoadPreferences(dir.Path());
    // The slash exists only in the loaded values. The file keeps "output_dir=out", so loading
    // again does not pile up slashes.
    EXPECT_EQ(loaded.values.outputDir, "out/");
    EXPECT_EQ(loaded.values.menuLevel, 3);
    const std::string text = ReadFile(dir / "preferences.list");
    // The three given lines take 15 + 13 + 17 = 45 characters with plain line ends; the last 3
    // show that the added defaults start on a line of their own.
    EXPECT_EQ(text.substr(0, 48), "output_dir=out\nmenu_level=3\next_command1=a:b\napp");
    EXPECT_EQ(loaded.list.Value("ext_command1"), "a:b");

    TempDir empty;  // no file: all 20 defaults written
    LoadPreferences(empty.Path());
    EXPECT_EQ(NameValueList::FromText(ReadFile(empty / "preferences.list")).size(), 20u);
}

}  // namespace
}  // namespace velko
