// Starting programs, the user's commands with their placeholders, the help pages, the reference
// lookup, the About box and the editor-keys help.

#include "program_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "start_program.h"
#include "started_workbench.h"
#include "workbench_state.h"

using namespace velko;
using namespace velko::testing;

namespace {

const HelpAddresses kAddresses{"http://docs.test", "https://reference.test"};

using Words = std::vector<std::string>;

// What the program starter was asked to start: the words, and as a line the first word and the
// others joined by blanks.
struct StartCall {
    Words words;
    std::string program, arguments, workingDir;
};

struct Recorder {
    std::vector<StartCall> calls;
    bool result = true;
    ProgramStarter Starter() {
        return [this](const Words& words, const std::string& workingDir) {
            StartCall call{words, words.empty() ? "" : words[0], "", workingDir};
            for (std::size_t i = 1; i < words.size(); ++i)
                call.arguments += (i > 1 ? " " : "") + words[i];
            calls.push_back(std::move(call));
            return result;
        };
    }
};

void WriteExecutable(const std::string& path, const std::string& text) {
    Sandbox::Write(path, text);
    chmod(path.c_str(), 0755);
}

// A shell script that writes its working directory and then each argument on a line of `out`,
// renaming the finished file into place so a poller never sees half of it.
void WriteRecorder(const std::string& path, const std::string& out) {
    WriteExecutable(
        path, "#!/bin/sh\n{ pwd -P; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" + out +
                  ".part'\nmv '" + out + ".part' '" + out + "'\n");
}

std::string WaitForFile(const std::string& path) {
    for (int i = 0; i < 500 && !Sandbox::Exists(path); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return Sandbox::Read(path);
}

// Puts PATH back when the test ends.
struct PathGuard {
    std::string old = std::getenv("PATH") ? std::getenv("PATH") : "";
    ~PathGuard() { setenv("PATH", old.c_str(), 1); }
};

std::string Canonical(const std::string& path) {
    return std::filesystem::canonical(path).string();
}

// An address's "%XX" escapes turned back into bytes.
std::string PercentDecoded(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            bytes += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

std::vector<std::string> LogTail(const FakeView& view, std::size_t count) {
    const std::size_t n = std::min(count, view.logLines.size());
    return {view.logLines.end() - std::ptrdiff_t(n), view.logLines.end()};
}

}  // namespace

TEST(ProgramCommandsTest, CommandLineSplitsAtWhiteSpaceAndKeepsQuotedStretches) {
    const struct {
        std::string line;
        Words words;
    } cases[] = {
        {"", {}},
        {" \t\r\n ", {}},
        {"tidy -q file", {"tidy", "-q", "file"}},
        {"  a\tb\r\nc  ", {"a", "b", "c"}},
        {"\"two words\" 'single quoted'", {"two words", "single quoted"}},
        {"say \"it's\" 'a \"b\"'", {"say", "it's", "a \"b\""}},
        {"\"\" ''", {"", ""}},
        // Quotes that do not enclose the whole word stay; the stretch still holds the blank.
        {"a\"b c\"d", {"a\"b c\"d"}},
        {"pre'x y' \"a\"\"b\"", {"pre'x y'", "\"a\"\"b\""}},
        // An unclosed quote runs to the end of the line and stays.
        {"run \"open end", {"run", "\"open end"}},
    };
    for (const auto& c : cases) ASSERT_EQ(SplitCommandLine(c.line), c.words);
}

TEST(ProgramCommandsTest, ExecutableIsLookedUpOnAbsolutePathEntriesOnly) {
    Sandbox box;
    const std::string bin = box.Path("bin"), project = box.Path("project");
    WriteExecutable(bin + "/tool", "#!/bin/sh\n");
    WriteExecutable(project + "/tool", "#!/bin/sh\n");
    WriteExecutable(project + "/own", "#!/bin/sh\n");
    WriteExecutable(project + "/sub/script", "#!/bin/sh\n");
    Sandbox::Write(bin + "/plain", "not executable");
    // Empty and relative entries would name the project directory: never searched.
    const std::string path = ":.:sub:" + bin;
    ASSERT_EQ(FindExecutable("tool", project, path), bin + "/tool");
    ASSERT_EQ(FindExecutable("own", project, path), std::string());
    ASSERT_EQ(FindExecutable("plain", project, path), std::string());
    ASSERT_EQ(FindExecutable("script", project, path), std::string());
    ASSERT_EQ(FindExecutable("sub/script", project, path), project + "/sub/script");
    ASSERT_EQ(FindExecutable("./own", project, path), project + "/./own");
    ASSERT_EQ(FindExecutable(bin + "/tool", project, ""), bin + "/tool");
    ASSERT_EQ(FindExecutable("", project, path), std::string());

    // The first entry that has a runnable file wins; a directory or a plain file of the
    // name is passed over; an entry with a final "/" works as well.
    const std::string first = box.Path("first"), second = box.Path("second");
    std::filesystem::create_directories(first + "/both");
    Sandbox::Write(first + "/plain2", "not executable");
    WriteExecutable(second + "/both", "#!/bin/sh\n");
    WriteExecutable(second + "/plain2", "#!/bin/sh\n");
    WriteExecutable(second + "/tool", "#!/bin/sh\n");
    const std::string both = first + ":" + second + "/";
    ASSERT_EQ(FindExecutable("both", project, both), second + "/both");
    ASSERT_EQ(FindExecutable("plain2", project, both), second + "/plain2");
    ASSERT_EQ(FindExecutable("tool", project, bin + ":" + second), bin + "/tool");
    ASSERT_EQ(FindExecutable("tool", project, second + ":" + bin), second + "/tool");
    ASSERT_EQ(FindExecutable("tool", project, second + "/"), second + "/tool");
    ASSERT_EQ(FindExecutable("tool", "", path), bin + "/tool");
    ASSERT_EQ(FindExecutable("sub/script", "", path), std::string());  // relative to cwd
}

// The quiet start (velko-cli serve's browser) hands the argument over as one word, runs in
// the given directory, detached, and writes nothing into this program's output; a child
// start (the object picker's file manager) is reaped by ChildEnded once it has ended.
TEST(ProgramCommandsTest, QuietStartsSayNothingAndChildrenAreReaped) {
    Sandbox box;
    const std::string dir = box.Path("dir");
    const std::string out = box.Path("quiet.txt");
    WriteExecutable(dir + "/noisy",
                    "#!/bin/sh\necho to stdout\necho to stderr >&2\n{ pwd -P; for a in \"$@\"; "
                    "do printf '%s\\n' \"$a\"; done; } > '" +
                        out + ".part'\nmv '" + out + ".part' '" + out + "'\n");
    // This program's output goes to a file while the program runs.
    const std::string captured = box.Path("captured.txt");
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = dup(1), savedErr = dup(2);
    const int capture = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(capture, 1);
    dup2(capture, 2);
    const bool started = StartProgramQuietly("'" + dir + "/noisy' -x", "a b *dir*", dir);
    const std::string recorded = WaitForFile(out);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(capture);
    close(savedOut);
    close(savedErr);
    ASSERT_TRUE(started);
    ASSERT_EQ(recorded, Canonical(dir) + "\n-x\na b *dir*\n");
    ASSERT_EQ(Sandbox::Read(captured), std::string());
    errno = 0;
    ASSERT_EQ(waitpid(-1, nullptr, WNOHANG), pid_t(-1));  // detached
    ASSERT_EQ(errno, ECHILD);
    ASSERT_TRUE(!StartProgramQuietly(dir + "/missing", "x", dir));
    ASSERT_TRUE(!StartProgramQuietly("", "x", dir));

    const std::string gate = box.Path("gate");
    WriteExecutable(dir + "/waits", "#!/bin/sh\nwhile [ ! -e '" + gate +
                                        "' ]; do sleep 0.02; done\necho done > \"$1\"\n");
    const int pid = StartChildQuietly("./waits", "ended.txt", dir);
    ASSERT_TRUE(pid > 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(!ChildEnded(pid));
    Sandbox::Write(gate, "");
    bool ended = false;
    for (int i = 0; i < 500 && !(ended = ChildEnded(pid)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(ended);
    ASSERT_EQ(Sandbox::Read(dir + "/ended.txt"), std::string("done\n"));
    errno = 0;
    ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), pid_t(-1));  // reaped
    ASSERT_TRUE(ChildEnded(pid));
    ASSERT_EQ(StartChildQuietly(dir + "/missing", "", dir), -1);
    ASSERT_EQ(StartChildQuietly("/bin/true", "", box.Path("missing-dir")), -1);
    ASSERT_TRUE(ChildEnded(-1));
}

// The line is split into words first, then each word but the first is expanded: the
// program part stays as written, and a value never splits or joins words.
TEST(ProgramCommandsTest, PlaceholdersAreReplacedInsideEachArgumentWord) {
    Sandbox box;
    const std::string project =
        box.Project("site", "index.source\n\tpage.source\nmy \"odd\" page.source\n");
    Sandbox::Write(project + "/index.source", "i\n");
    Sandbox::Write(project + "/my \"odd\" page.source", "o\n");
    Started s(box, project);
    s.Open("index.source");
    s.view.Select("page.source");
    Recorder recorder;
    ProgramCommands programs(s.wb.ProgramParts(), kAddresses, recorder.Starter());
    const std::string dir = s.wb.ProjectDir() + "/";
    const struct {
        std::string line;
        Words words;
        std::string logged;  // after "  "; empty: the words joined by blanks, then a blank
    } cases[] = {
        {"tidy *dir**file*", {"tidy", dir + "index.source"}, ""},
        {"lynx *output**selectedashtml*", {"lynx", "website/page.html"}, ""},
        {"x *file* *filename* *fileashtml*", {"x", "index.source", "index", "index.html"}, ""},
        {"x *selected*|*selectedname*|*selectedashtml*", {"x", "page.source|page|page.html"}, ""},
        {"x *file**file* a*/*b *output*", {"x", "index.sourceindex.source", "a/b", "website/"}, ""},
        {"x *FILE* *dir *Dir*", {"x", "*FILE*", "*dir", "*Dir*"}, ""},
        {"*dir*script.sh *dir*", {"*dir*script.sh", dir}, ""},
        {"x \"*dir* and *file*\" '*/*'",
         {"x", dir + " and index.source", "/"},
         "x \"" + dir + " and index.source\" /"},
        {"x  two", {"x", "two"}, ""},
        {"plain", {"plain"}, "plain "},
        {"", {}, " "},
    };
    for (const auto& c : cases) {
        recorder.calls.clear();
        programs.onCommandClick(c.line);
        ASSERT_EQ(recorder.calls.size(), std::size_t(1));
        ASSERT_EQ(recorder.calls[0].words, c.words);
        ASSERT_EQ(recorder.calls[0].workingDir, s.wb.ProjectDir());
        std::string logged = c.logged;
        if (logged.empty()) {
            for (const std::string& word : c.words) logged += (logged.empty() ? "" : " ") + word;
        }
        ASSERT_EQ(LogTail(s.view, 4),
                  (Words{"Execute external command …", "  " + logged, "  ok", "… done"}));
    }

    // A page named with blanks and quotes: each placeholder stays inside its own word.
    s.Open("my \"odd\" page.source");
    s.view.Select("my \"odd\" page.source");
    recorder.calls.clear();
    programs.onCommandClick("check *dir**file* *fileashtml* x*selectedname*y \"*/*\"");
    ASSERT_EQ(recorder.calls.back().words,
              (Words{"check", dir + "my \"odd\" page.source", "my \"odd\" page.html",
                     "xmy \"odd\" pagey", "/"}));
    ASSERT_EQ(s.view.logLines[s.view.logLines.size() - 3],
              "  check '" + dir + "my \"odd\" page.source' 'my \"odd\" page.html' " +
                  "'xmy \"odd\" pagey' /");

    recorder.result = false;
    programs.onCommandClick("x");
    ASSERT_EQ(LogTail(s.view, 2), (Words{"  error", "… done"}));
}

TEST(ProgramCommandsTest, ExtensionsAndDirectoriesOfPlaceholderNames) {
    const struct {
        std::string file, word, expanded;
    } cases[] = {
        {"sub.dir/readme", "*filename*|*fileashtml*", "readme|sub.dir/readme.html"},
        {"a/b.c.source", "*filename*|*fileashtml*", "b.c|a/b.c.html"},
        {"- no file -", "*filename*|*fileashtml*", "- no file -|- no file -.html"},
        // A name that starts with its only "." has no extension: both placeholders keep it,
        // as Generate's page names do.
        {".htaccess", "*filename*|*fileashtml*", ".htaccess|.htaccess.html"},
        {"conf/.env", "*filename*|*fileashtml*", ".env|conf/.env.html"},
        {"..repo", "*filename*|*fileashtml*", ".|..html"},
        {"a.", "*filename*|*fileashtml*", "a|a.html"},
        {"a b", "*file**file*", "a ba b"},
        // A value put in is not expanded again, and does not join with its neighbour into
        // another placeholder.
        {"*dir*x", "*file*", "*dir*x"},
        {"a*/", "*file**/*", "a*//"},
        {"x*", "*file*dir*", "x*dir*"},
        {"*", "*/*file*", "*/*"},
        // The order of the placeholders: "*dir*" before "*/*".
        {"f", "*/*dir*", "*//p/"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ExpandPlaceholders(c.word, {c.file, "", "/p/", "out/"}), c.expanded);
    }
    ASSERT_EQ(WordsForLog({"a", "", "b c", "it's", "say \"x\"", "both'\""}),
              std::string("a \"\" \"b c\" \"it's\" 'say \"x\"' 'both'\"'"));
}

TEST(ProgramCommandsTest, HelpPagesByTagDialogAndButton) {
    Sandbox box;
    Started s(box, SmallSite(box));
    const std::string browser = s.wb.Settings().programs.internet;
    Recorder recorder;
    ProgramCommands programs(s.wb.ProgramParts(), kAddresses, recorder.Starter());

    const std::string pages[] = {"http://docs.test/velko", "http://docs.test/velko/project.html",
                                 "http://docs.test/velko/usage.html",
                                 "http://docs.test/velko/markdown.html"};
    for (int tag = 0; tag < 4; ++tag) {
        recorder.calls.clear();
        programs.miHelpVelkoClick(tag);
        ASSERT_EQ(recorder.calls.size(), std::size_t(1));
        ASSERT_EQ(recorder.calls[0].program, browser);
        ASSERT_EQ(recorder.calls[0].arguments, pages[tag]);
        ASSERT_EQ(s.view.logLines.back(), browser + " " + pages[tag] + " started!");
    }
    recorder.calls.clear();
    for (int tag : {4, -1}) {
        programs.miHelpVelkoClick(tag);
        ASSERT_EQ(s.view.logLines.back(), std::string("No menu entry (Tag) found"));
    }
    ASSERT_TRUE(recorder.calls.empty());
    recorder.result = false;
    programs.miHelpVelkoClick(3);
    ASSERT_EQ(s.view.logLines.back(), browser + " can't be started!");

    const std::size_t logged = s.view.logLines.size();
    const std::pair<HelpSender, std::string> senders[] = {
        {HelpSender::DirectoryDialog, "menu.html#TSelectDirectoryDialog"},
        {HelpSender::OpenDialog, "menu.html#TOpenDialog"},
        {HelpSender::ReplaceDialog, "menu.html#TReplaceDialog"},
        {HelpSender::FindDialog, "menu.html#TFindDialog"},
        {HelpSender::WebpageButton, "keys.html"},
        {HelpSender::HelpInsertButton, "project.html"},
        {HelpSender::HelpObjectsButton, "config.html#_hn7_config.source"},
        {HelpSender::OtherButton, "menu.html"},
    };
    recorder.result = true;
    for (const auto& [sender, page] : senders) {
        recorder.calls.clear();
        ASSERT_TRUE(programs.ShowHelpPage(sender));
        ASSERT_EQ(recorder.calls.size(), std::size_t(1));
        ASSERT_EQ(recorder.calls[0].arguments, "http://docs.test/velko/" + page);
    }
    ASSERT_EQ(s.view.logLines.size(), logged);  // help pages log nothing

    // The browser setting is split into words (quotes as in a command line); the address,
    // blanks and quotes and all, is one more word (F9 on "my page.source").
    s.wb.SetBrowserCommand("'/opt/my browser/ff' --private");
    recorder.calls.clear();
    ASSERT_TRUE(programs.StartBrowser("website/my 'new' page.html"));
    ASSERT_EQ(recorder.calls.back().words,
              (Words{"/opt/my browser/ff", "--private", "website/my 'new' page.html"}));
    s.wb.SetBrowserCommand("");
    ASSERT_TRUE(!programs.StartBrowser("website/index.html"));  // no browser: nothing runs
    ASSERT_EQ(recorder.calls.size(), std::size_t(1));
    s.wb.SetBrowserCommand(browser);

    // An address is never cut: a documentation folder deep below a long installation path
    // gives an address of more than 255 bytes, which goes to the browser and the log whole.
    const std::string longBase = "file:///opt/" + std::string(300, 'd') + "/doc";
    ProgramCommands deep(s.wb.ProgramParts(), {longBase, ""}, recorder.Starter());
    deep.ShowHelpPage(HelpSender::OtherButton);
    ASSERT_EQ(recorder.calls.back().arguments, longBase + "/velko/menu.html");
    deep.miHelpVelkoClick(3);
    ASSERT_EQ(recorder.calls.back().arguments, longBase + "/velko/markdown.html");
    ASSERT_EQ(s.view.logLines.back(), browser + " " + longBase + "/velko/markdown.html started!");
}

TEST(ProgramCommandsTest, HelpAddressesComeFromTheEnvironment) {
    setenv("VELKO_DOC_BASE", "https://example.test/docs/", 1);
    setenv("VELKO_REFERENCE_BASE", "", 1);
    const HelpAddresses set = ProcessHelpAddresses();
    unsetenv("VELKO_DOC_BASE");
    unsetenv("VELKO_REFERENCE_BASE");
    const HelpAddresses unset = ProcessHelpAddresses();
    ASSERT_EQ(set.documentationBase, std::string("https://example.test/docs"));
    ASSERT_EQ(set.referenceBase, std::string("https://wiki.selfhtml.org"));
    ASSERT_TRUE(unset.documentationBase.rfind("file:///", 0) == 0);
    ASSERT_TRUE(unset.documentationBase.back() != '/');
}

// The documentation's folder may hold blanks and other characters an address cannot hold
// as they are: its address is percent-encoded (the window's tests hold the encoding against
// Qt's own), and F1 hands the browser that address as one argument.
TEST(ProgramCommandsTest, DocumentationFolderWithBlanksGivesOneEncodedAddress) {
    const struct {
        std::string path, url;
    } cases[] = {
        {"/usr/share/velko/doc", "file:///usr/share/velko/doc"},
        {"/home/u/my docs/100% #1?/x", "file:///home/u/my%20docs/100%25%20%231%3F/x"},
        {"/caf\u00e9/\u6587\u66f8", "file:///caf%C3%A9/%E6%96%87%E6%9B%B8"},
        {"/a\"b'c/[x]/+;=@:,$&!*()~_-.", "file:///a%22b'c/[x]/+;=@:,$&!*()~_-."},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(FileUrl(c.path), c.url);
        ASSERT_EQ(PercentDecoded(c.url.substr(7)), c.path);
    }
    std::string ascii = "/";
    for (int c = 1; c < 128; ++c) ascii += char(c);
    ASSERT_EQ(PercentDecoded(FileUrl(ascii).substr(7)), ascii);

    Sandbox box;
    PathGuard guard;
    const std::string docs = box.Path("my docs #2");
    unsetenv("VELKO_DOC_BASE");
    const HelpAddresses addresses = HelpAddressesFor(docs);
    ASSERT_EQ(addresses.documentationBase, FileUrl(docs));
    ASSERT_TRUE(addresses.documentationBase.find(' ') == std::string::npos);

    const std::string bin = box.Path("bin");
    const std::string out = box.Path("browser.txt");
    WriteRecorder(bin + "/velko-browser", out);
    setenv("PATH", (bin + ":" + guard.old).c_str(), 1);
    Started s(box, SmallSite(box));
    s.wb.SetBrowserCommand("velko-browser --new-window");
    ProgramCommands programs(s.wb.ProgramParts(), addresses);
    programs.miHelpVelkoClick(0);
    const std::string address = addresses.documentationBase + "/velko/index.html";
    ASSERT_EQ(s.view.logLines.back(), "velko-browser --new-window " + address + " started!");
    ASSERT_EQ(WaitForFile(out), Canonical(s.wb.ProjectDir()) + "\n--new-window\n" + address + "\n");
    ASSERT_EQ(PercentDecoded(address.substr(7)), docs + "/velko/index.html");
}

// A browser or file manager that is not installed (not on PATH, or a path that is no program)
// gives way to the desktop opener, which gets the address, the directory or the file's full
// path; the log says so in one line. An installed program, or no opener either, keeps the setting.
TEST(ProgramCommandsTest, MissingBrowserOrFileManagerFallsBackToTheDesktopOpener) {
    const auto onlyOpener = [](const std::string& name, const std::string&) {
        return name == kDesktopOpener;
    };
    const auto nothing = [](const std::string&, const std::string&) { return false; };
    const struct {
        std::string setting;
        ProgramFinder found;
        std::string program, argument;
    } cases[] = {
        {"firefox", onlyOpener, "xdg-open", "/opened"},
        {"'/opt/my browser/ff' --private", onlyOpener, "xdg-open", "/opened"},
        {"firefox", nothing, "firefox", "arg"},
        {"'/opt/my browser/ff' --private",
         [](const std::string& name, const std::string&) { return name == "/opt/my browser/ff"; },
         "'/opt/my browser/ff' --private", "arg"},
        {"", onlyOpener, "", "arg"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = WithDesktopFallback(c.setting, "arg", "/opened", c.found, "/p");
        ASSERT_EQ(run.program, c.program) << c.setting;
        ASSERT_EQ(run.argument, c.argument) << c.setting;
        ASSERT_EQ(run.fellBack, c.program == kDesktopOpener) << c.setting;
    }

    // The real start: firefox is not on PATH, a recording xdg-open is.
    Sandbox box;
    PathGuard guard;
    const std::string bin = box.Path("bin");
    const std::string out = box.Path("opened.txt");
    WriteRecorder(bin + "/xdg-open", out);
    // PATH holds only this directory; the recorders need mv.
    std::filesystem::create_symlink(FindExecutable("mv", "", guard.old), bin + "/mv");
    setenv("PATH", bin.c_str(), 1);
    Started s(box, SmallSite(box));
    ASSERT_EQ(s.wb.Settings().programs.internet, std::string("firefox"));
    ProgramCommands programs(s.wb.ProgramParts(), kAddresses);
    programs.miHelpVelkoClick(3);
    const std::string address = "http://docs.test/velko/markdown.html";
    const std::vector<std::string> logged(s.view.logLines.end() - 2, s.view.logLines.end());
    ASSERT_EQ(logged, (std::vector<std::string>{
                          "firefox is not installed: opened with xdg-open (app_internet in "
                          "velko.config chooses the web browser)",
                          "xdg-open " + address + " started!"}));
    ASSERT_EQ(WaitForFile(out), Canonical(s.wb.ProjectDir()) + "\n" + address + "\n");

    // Explore's empty argument becomes the directory, Open's file name its full path.
    const std::string dir = box.Path("images");
    ASSERT_EQ(programs.FileManagerRun("thunar", "", dir).argument, dir);
    const ProgramRun open = programs.FileManagerRun("thunar", "-a b.png", dir);
    ASSERT_EQ(open.program, std::string("xdg-open"));
    ASSERT_EQ(open.argument, dir + "/-a b.png");
    ASSERT_EQ(s.view.logLines.back(),
              "thunar is not installed: opened with xdg-open (app_explorer in velko.config "
              "chooses the file manager)");

    // An installed browser runs as set, and without an opener the setting fails as before.
    const std::string browserOut = box.Path("browser.txt");
    WriteRecorder(bin + "/firefox", browserOut);
    const std::size_t before = s.view.logLines.size();
    programs.miHelpVelkoClick(0);
    ASSERT_EQ(WaitForFile(browserOut), Canonical(s.wb.ProjectDir()) + "\nhttp://docs.test/velko\n");
    ASSERT_EQ(s.view.logLines.size(), before + 1);
    std::filesystem::remove(bin + "/firefox");
    std::filesystem::remove(bin + "/xdg-open");
    programs.miHelpVelkoClick(0);
    ASSERT_EQ(s.view.logLines.back(), std::string("firefox can't be started!"));
    ASSERT_EQ(s.view.logLines.size(), before + 2);
}

TEST(ProgramCommandsTest, ReferenceLookupChoosesThePageByTheNeighbourCharacters) {
    Sandbox box;
    Started s(box, SmallSite(box));
    Recorder recorder;
    ProgramCommands programs(s.wb.ProgramParts(), kAddresses, recorder.Starter());
    const std::string base = "https://reference.test";
    const struct {
        std::string text;
        int start, end;  // the selection before; equal: the caret
        std::string address, log;
        int selectedStart, selectedEnd;
    } cases[] = {
        {"h1 { color: red }", 7, 7, base + "/wiki/Referenz:CSS/Eigenschaften/color",
         "help in selfhtml for color", 5, 10},
        {"h1 { font-size: 2em }", 6, 6, base + "/wiki/Referenz:CSS/Eigenschaften/font-size",
         "help in selfhtml for font-size", 5, 14},
        {"font-size:", 0, 0, base + "/wiki/Referenz:CSS/Eigenschaften/font-size",
         "help in selfhtml for font-size", 0, 9},
        // The second hyphen is not followed: "border-top" then has "-" after it.
        {"border-top-width: 0", 2, 2, base, "help in selfhtml", 0, 10},
        {"<div class=x>", 2, 2, base + "/wiki/Referenz:HTML/div", "help in selfhtml for div", 1, 4},
        {"<div class=x>", 6, 6, base + "/wiki/HTML/Universalattribute#class",
         "help in selfhtml for class", 5, 10},
        {"<p>", 1, 2, base + "/wiki/Referenz:HTML/p", "help in selfhtml for p", 1, 2},
        {"plain word", 3, 3, base, "help in selfhtml", 0, 5},
        {"color", 5, 5, base, "help in selfhtml", 0, 5},
        {"a: b", 2, 2, base, "help in selfhtml", 2, 2},
    };
    for (const auto& c : cases) {
        s.view.editorText = c.text;
        s.view.SetSelection(c.start, c.end);
        recorder.calls.clear();
        programs.miHelpReferenceClick();
        ASSERT_EQ(recorder.calls.size(), std::size_t(1));
        ASSERT_EQ(recorder.calls[0].arguments, c.address);
        ASSERT_EQ(s.view.logLines.back(), c.log);
        ASSERT_EQ(s.view.selectionStart, c.selectedStart);
        ASSERT_EQ(s.view.selectionEnd, c.selectedEnd);
    }
}

TEST(ProgramCommandsTest, EditorKeyLinesArePaddedRenamedAndSorted) {
    const std::vector<KeyBindingText> bindings = {
        {"ecCopy", "Ctrl+C", ""},
        {"ecSelEditorBottom", "Ctrl+Shift+End", ""},  // 15 characters after "ec": one blank
        {"ecSelEditorBottomX", "Ctrl+E", ""},         // 16: no padding left
        {"ecSelEditorBottomXY", "Ctrl+F", ""},        // longer: none
        {"ecTwoStroke", "Ctrl+K", "B"},
        {"ecUnbound", "", ""},
        {"ecbeta", "Ctrl+Shift+Alt+PgDown", ""},
        {"20000", "Ctrl+Shift+R", ""},
        {"20001", "Ctrl+Shift+P", ""},
        // "_" lies between "Z" and "a": "Alpha" sorts as "alpha", behind it.
        {"ecAlpha", "Ctrl+1", ""},
        {"ec_under", "Ctrl+2", ""},
        {"ecZulu", "Ctrl+3", ""},
    };
    const EditorKeyLines lines = BuildEditorKeyLines(bindings);
    ASSERT_EQ(lines.commands, (std::vector<std::string>{
                                  " _under           Ctrl+2 ",
                                  " Alpha            Ctrl+1 ",
                                  " beta             Ctrl+Shift+Alt+PgDown ",
                                  " Copy             Ctrl+C ",
                                  " MacroPlay        Ctrl+Shift+P ",
                                  " MacroRecord      Ctrl+Shift+R ",
                                  " SelEditorBottom  Ctrl+Shift+End ",
                                  " SelEditorBottomX Ctrl+E ",
                                  " SelEditorBottomXY Ctrl+F ",
                                  " TwoStroke        Ctrl+K B",
                                  " Unbound          ",
                                  " Zulu             Ctrl+3 ",
                              }));
    ASSERT_EQ(lines.shortcuts, (std::vector<std::string>{
                                   "                  ecUnbound",
                                   " Ctrl+1           ecAlpha",
                                   " Ctrl+2           ec_under",
                                   " Ctrl+3           ecZulu",
                                   " Ctrl+C           ecCopy",
                                   " Ctrl+E           ecSelEditorBottomX",
                                   " Ctrl+F           ecSelEditorBottomXY",
                                   " Ctrl+K B         ecTwoStroke",
                                   " Ctrl+Shift+Alt+PgDown ecbeta",
                                   " Ctrl+Shift+End   ecSelEditorBottom",
                                   " Ctrl+Shift+P     MacroPlay",
                                   " Ctrl+Shift+R     MacroRecord",
                               }));
}

TEST(ProgramCommandsTest, AboutBoxShowsTheFourPartVersion) {
    const std::pair<std::string, std::string> versions[] = {
        {"0.1.0", "0.1.0.0"}, {"1.2.3.4", "1.2.3.4"}, {"2", "2.0.0.0"}, {"", "0.0.0.0"}};
    for (const auto& [version, four] : versions) ASSERT_EQ(FourPartVersion(version), four);

    Sandbox box;
    Started s(box, SmallSite(box));
    s.wb.Programs().miHelpAboutClick();
    const std::string version = FourPartVersion(VELKO_VERSION);
    ASSERT_EQ(s.ask.abouts, (std::vector<std::string>{"Velko\rcompiled for Linux 64Bit\rVersion: " +
                                                      version + "\rConfig: " + box.ConfigDir()}));
    ASSERT_EQ(s.view.logLines.back(), "Velko version " + version);
}

// A real start: the recorder script runs detached in the project directory with the
// expanded arguments; names are looked up on PATH, never in the project directory.
TEST(ProgramCommandsTest, UserCommandStartsTheRecorderDetached) {
    Sandbox box;
    PathGuard guard;
    const std::string project = SmallSite(box);
    const std::string bin = box.Path("bin");
    const std::string out = box.Path("recorded.txt");
    WriteRecorder(bin + "/velko-recorder", out);
    // Same names in the project directory, reachable only if it stood in for PATH.
    WriteRecorder(project + "/velko-recorder", box.Path("wrong.txt"));
    WriteRecorder(project + "/*dir*script.sh", box.Path("wrong.txt"));
    setenv("PATH", (":.:" + bin + ":" + guard.old).c_str(), 1);
    Sandbox::Write(project + "/project.velko",
                   "velko.template\nindex.source\n\tpage.source\nmy 'new' page.source\n");
    Sandbox::Write(project + "/my 'new' page.source", "new\n");
    Started s(box, project);
    s.Open("my 'new' page.source");
    s.view.Select("page.source");

    s.wb.Programs().onCommandClick(
        "velko-recorder *dir**file* \"two words\" *output**selectedashtml* *filename*");
    ASSERT_EQ(s.view.logLines[s.view.logLines.size() - 2], std::string("  ok"));
    // The program is no child of ours: nothing is left to reap.
    errno = 0;
    ASSERT_EQ(waitpid(-1, nullptr, WNOHANG), pid_t(-1));
    ASSERT_EQ(errno, ECHILD);
    ASSERT_EQ(WaitForFile(out), Canonical(project) + "\n" + s.wb.ProjectDir() +
                                    "/my 'new' page.source\ntwo words\nwebsite/page.html\n" +
                                    "my 'new' page\n");

    for (const char* line : {"velko-no-such-program x", "*dir*script.sh *dir*", ""}) {
        s.wb.Programs().onCommandClick(line);
        ASSERT_EQ(s.view.logLines[s.view.logLines.size() - 2], std::string("  error"));
    }
    ASSERT_TRUE(!Sandbox::Exists(box.Path("wrong.txt")));
}

TEST(ProgramCommandsTest, FailedStartsAreReportedAndRunAndWaitWaits) {
    Sandbox box;
    const std::string dir = box.Path("dir");
    WriteExecutable(dir + "/no-interpreter", "echo this is no executable format\n");
    ASSERT_TRUE(!StartProgram(dir + "/no-interpreter", "", dir));
    ASSERT_TRUE(!StartProgram("/bin/true", "", box.Path("missing-dir")));
    // A start that fails before its exec runs nothing at all.
    const std::string never = box.Path("never.txt");
    WriteRecorder(dir + "/never", never);
    ASSERT_TRUE(!StartProgram(dir + "/never", "", box.Path("missing-dir")));
    ASSERT_TRUE(!StartProgram(dir + "/never", "", box.Path("missing-dir"), true));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(!Sandbox::Exists(never));
    ASSERT_TRUE(!StartProgram("", "", dir));
    ASSERT_TRUE(StartProgram("/bin/true", "", dir, true));

    const std::string out = box.Path("waited.txt");
    WriteRecorder(dir + "/recorder", out);
    RunAndWait("./recorder", "one argument *dir*", dir);
    ASSERT_EQ(Sandbox::Read(out), Canonical(dir) + "\none argument *dir*\n");

    // The started program begins with no signal blocked, whatever this thread blocks (cp
    // copies its own status, no shell in between).
    const std::string mask = box.Path("mask.txt");
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigaddset(&blocked, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    RunAndWait("cp /proc/self/status", mask, dir);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ASSERT_TRUE(Sandbox::Read(mask).find("\nSigBlk:\t0000000000000000\n") != std::string::npos)
        << Sandbox::Read(mask);
}
