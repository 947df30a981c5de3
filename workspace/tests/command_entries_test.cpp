/*
 * Checks how lines of the form ext_commandN=title:command become entries with a number, a caption,
 * a title, a command line and a key code. Two tests hand one list straight to
 * AppendCommandEntries; the last goes through ReadCommandEntries, which puts the lines of a
 * commands.repo file ahead of those in the preferences.
 */
#include "command_entries.h"

#include <gtest/gtest.h>

#include "file_io.h"
#include "temp_dir.h"

namespace velko {
namespace {

TEST(CommandEntries, EachSourceEndsAtItsFirstUnsetNumber) {
    struct Case {
        const char* name;
        NameValueList source;
        std::vector<std::string> captions;
    };
    // Entries are looked up by number, whatever the order and letter case of the lines. The search
    // stops at the first number that is missing or empty, so command 3 stays out in the first two
    // cases.
    const Case cases[] = {
        {"gap after 1", {"ext_command1=One:one", "ext_command3=Three:three"}, {"&1 One"}},
        {"empty value ends", {"ext_command1=A:a", "ext_command2=", "ext_command3=C:c"}, {"&1 A"}},
        {"order of lines does not matter",
         {"EXT_COMMAND2=B:b", "ext_command1=A:a"},
         {"&1 A", "&2 B"}},
        {"no first entry", {"ext_command2=B:b"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<CommandEntry> entries;
        AppendCommandEntries(c.source, entries);
        std::vector<std::string> captions;
        for (const CommandEntry& e : entries) captions.push_back(e.caption);
        EXPECT_EQ(captions, c.captions) << c.name;
    }
}

TEST(CommandEntries, SplitAtTheFirstColonOnly) {
    std::vector<CommandEntry> entries;
    AppendCommandEntries(NameValueList{"ext_command1=Open: xdg-open http://x:8080/a",
                                       "ext_command2=Just a title", "ext_command3=:cmd"},
                         entries);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].title, "Open");
    // The blank behind the colon stays, and so do the later colons of the address.
    EXPECT_EQ(entries[0].commandLine, " xdg-open http://x:8080/a");
    EXPECT_EQ(entries[1].caption, "&2 Just a title");
    EXPECT_EQ(entries[1].commandLine, "");
    EXPECT_EQ(entries[2].caption, "&3 ");
    EXPECT_EQ(entries[2].commandLine, "cmd");
}

TEST(CommandEntries, NumberingRunsOnFromTheRepositoryIntoThePreferences) {
    TempDir repo;
    const std::string repoDir = repo.Path() + "/";
    NameValueList prefs{"ext_command1=P1:p", "ext_command2=P2:q"};
    EXPECT_EQ(ReadCommandEntries(repoDir, prefs).front().caption, "&1 P1");  // no commands.repo

    WriteFileAtomic(repoDir + "commands.repo",
                    "ext_command1=R1:a\next_command2=R2:b\next_command3=R3:c\n");
    const std::vector<CommandEntry> entries = ReadCommandEntries(repoDir, prefs);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[2].caption, "&3 R3");
    EXPECT_EQ(entries[3].caption, "&4 P1");
    EXPECT_EQ(entries[3].number, 4);
    // Both key codes checked here equal 112 plus the entry's number: 112 + 4 = 116 and 112 + 1 =
    // 113.
    EXPECT_EQ(entries[3].keyCode, 116);
    EXPECT_EQ(entries[0].keyCode, 113);  // Shift+F2
}

}  // namespace
}  // namespace velko
