// The user's commands, the help pages, the About box and the editor-keys help.

#include "program_commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "page_tree.h"
#include "percent_encode.h"
#include "settings.h"
#include "site_facts.h"
#include "start_program.h"

#ifndef VELKO_DOC_INSTALL_DIR
// Used when the build names no directory; DocumentationDirFor returns it as the last choice.
#define VELKO_DOC_INSTALL_DIR "/usr/local/share/velko/doc"
#endif
#ifndef VELKO_VERSION
#define VELKO_VERSION "0.0.0"
#endif

namespace velko {

namespace {

constexpr const char* kReferenceSite = "https://wiki.selfhtml.org";

// Takes off all final slashes, not just one, but leaves a lone "/" as it is: "/doc//" gives
// "/doc".
std::string WithoutFinalSlash(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::string EnvironmentOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    // Only the variable's value is stripped of slashes; a fallback must come without a final one,
    // because the callers append "/velko" or "/wiki/" to it.
    return value && *value ? WithoutFinalSlash(value) : fallback;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The search goes on behind the text put in, so a `to` that contains `from` is not replaced
    // again. `from` must not be empty, as an empty one matches everywhere and the loop would not
    // end.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

std::string WithoutExtension(const std::string& name) {
    // Relies on FileExtension giving back the tail of the name, so that its length is what has to
    // be cut.
    return name.substr(0, name.size() - FileExtension(name).size());
}

std::string BareName(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    // "sub/page.txt" loses its folder first and then its extension, leaving "page".
    return WithoutExtension(slash == std::string::npos ? name : name.substr(slash + 1));
}

// Only A to Z are folded. Comparing as unsigned char puts the bytes of non-ASCII letters after
// ASCII whether or not plain char is signed.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a')
                                        : static_cast<unsigned char>(c);
        };
        return lower(x) < lower(y);
    });
}

std::string Blanks(int count) {
    // A negative count, from a text wider than its column, gives no blanks instead of turning into
    // a huge size.
    return std::string(static_cast<std::size_t>(std::max(count, 0)), ' ');
}

std::string ExecutablePath() {
    char path[4096];
    // readlink adds no final zero, so the string is built from the returned length. On failure the
    // result is empty, and DocumentationDirFor then goes straight to the install directory.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

std::string ParentDir(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // "/usr/bin/velko" gives "/usr/bin"; "/velko" and a name without a slash both give "/", so the
    // result is not empty.
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

std::string DocumentationDirFor(const std::string& executable) {
#if defined(VELKO_BUILD_TREE) && defined(VELKO_DOC_BUILD_DIR)
    // The added "/" keeps a neighbour such as "/src/build2/velko" from counting as inside
    // "/src/build".
    if (executable.starts_with(std::string(VELKO_BUILD_TREE) + "/")) return VELKO_DOC_BUILD_DIR;
#endif
    if (!executable.empty()) {
        // Two steps up from the program: "/opt/v/bin/velko" gives "/opt/v", and the folder tried
        // is "/opt/v/share/velko/doc". For "/bin/velko" the prefix is "/", which is dropped below
        // so that the path does not begin with two slashes.
        const std::string prefix = ParentDir(ParentDir(executable));
        const std::string beside = (prefix == "/" ? "" : prefix) + "/share/velko/doc";
        // Tests for the start page itself, so an empty or partly removed folder falls through to
        // the install directory.
        if (::access((beside + "/velko/index.html").c_str(), R_OK) == 0) return beside;
    }
    return VELKO_DOC_INSTALL_DIR;
}

bool ProgramOnPath(const std::string& name, const std::string& workingDir) {
    return !FindProgram(name, workingDir).empty();
}

ProgramRun WithDesktopFallback(const std::string& setting, const std::string& argument,
                               const std::string& openerArgument, const ProgramFinder& found,
                               const std::string& workingDir) {
    const std::vector<std::string> words = SplitCommandLine(setting);
    // The order matters: an empty setting has no first word to look up, and an empty finder must
    // not be called. Without an opener the setting is kept too, so that a failed start names the
    // program the user configured.
    if (words.empty() || !found || found(words.front(), workingDir) ||
        !found(kDesktopOpener, workingDir)) {
        return {setting, argument, false};
    }
    return {kDesktopOpener, openerArgument, true};
}

std::string FileUrl(const std::string& absolutePath) {
    return "file://" + PercentEncode(absolutePath, "-._~!$&'()*+,;=:@/[]");
}

HelpAddresses HelpAddressesFor(const std::string& documentationDir) {
    // The slash is stripped from the documentation address here because EnvironmentOr passes its
    // fallback on unchanged.
    return {EnvironmentOr("VELKO_DOC_BASE", WithoutFinalSlash(FileUrl(documentationDir))),
            EnvironmentOr("VELKO_REFERENCE_BASE", kReferenceSite)};
}

HelpAddresses ProcessHelpAddresses() {
    return HelpAddressesFor(DocumentationDirFor(ExecutablePath()));
}

std::string HelpPage(HelpSender sender) {
    switch (sender) {
        case HelpSender::DirectoryDialog:
            return "menu.html#TSelectDirectoryDialog";
        case HelpSender::OpenDialog:
            return "menu.html#TOpenDialog";
        case HelpSender::ReplaceDialog:
            return "menu.html#TReplaceDialog";
        case HelpSender::FindDialog:
            return "menu.html#TFindDialog";
        case HelpSender::WebpageButton:
            return "keys.html";
        case HelpSender::HelpInsertButton:
            return "project.html";
        case HelpSender::HelpObjectsButton:
            return "config.html#_hn7_config.source";
        case HelpSender::OtherButton:
            // Leaves the switch for the plain menu page below, which any sender without a case of
            // its own would get too.
            break;
    }
    return "menu.html";
}

std::string ExpandPlaceholders(const std::string& word, const PlaceholderValues& values) {
    // The rows are applied from top to bottom, which decides where placeholders share a star: in
    // "*file*dir*" the first row takes "*file*" and leaves "dir*", which matches nothing.
    const std::pair<std::string_view, std::string> rows[] = {
        {"*file*", values.file},
        {"*filename*", BareName(values.file)},
        {"*fileashtml*", PageOutputName(values.file)},
        {"*selected*", values.selected},
        {"*selectedname*", BareName(values.selected)},
        {"*selectedashtml*", PageOutputName(values.selected)},
        {"*dir*", values.dir},
        {"*output*", values.outputDir},
        {"*/*", "/"},
    };
    // The word as pieces of the original text and values put in; only the original pieces are
    // searched, so a value is never expanded again and never joins a placeholder with its
    // neighbour.
    struct Piece {
        std::string text;
        bool value;
    };
    // With `dir` "/p/", the word "-o*dir*x" becomes the pieces "-o", "/p/" (a value) and "x",
    // joined at the end to "-o/p/x".
    std::vector<Piece> pieces{{word, false}};
    for (const auto& [placeholder, value] : rows) {
        std::vector<Piece> next;
        for (Piece& piece : pieces) {
            if (piece.value) {
                // Moving is fine here because `pieces` is replaced as a whole once the row is
                // done.
                next.push_back(std::move(piece));
                continue;
            }
            std::size_t from = 0;
            for (std::size_t at = piece.text.find(placeholder); at != std::string::npos;
                 at = piece.text.find(placeholder, from)) {
                next.push_back({piece.text.substr(from, at - from), false});
                next.push_back({value, true});
                from = at + placeholder.size();
            }
            // The rest behind the last hit, or the whole piece when there was none. It may be
            // empty, which adds nothing to the result.
            next.push_back({piece.text.substr(from), false});
        }
        pieces = std::move(next);
    }
    std::string expanded;
    for (const Piece& piece : pieces) expanded += piece.text;
    return expanded;
}

std::vector<std::string> CommandWords(const std::string& commandLine,
                                      const PlaceholderValues& values) {
    std::vector<std::string> words = SplitCommandLine(commandLine);
    // Starts at 1 to leave the program alone. With the file "my page.txt", the line "tool *file*"
    // stays two words, the second holding the blank.
    for (std::size_t i = 1; i < words.size(); ++i) words[i] = ExpandPlaceholders(words[i], values);
    return words;
}

std::string WordsForLog(const std::vector<std::string>& words) {
    std::string line;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (i > 0) line += ' ';
        // An empty word is quoted as well, since it would otherwise vanish from the line.
        const bool plain = !word.empty() && word.find_first_of(" \t\r\n\"'") == std::string::npos;
        if (plain) {
            line += word;
        } else {
            const char quote = word.find('"') == std::string::npos ? '"' : '\'';
            line += quote + word + quote;
        }
    }
    return line;
}

EditorKeyLines BuildEditorKeyLines(const std::vector<KeyBindingText>& bindings) {
    EditorKeyLines lines;
    for (const KeyBindingText& binding : bindings) {
        const std::string& command = binding.command;
        // An unbound command gets no keys at all, not even the separating blank, and its second
        // keys are ignored.
        const std::string keys =
            binding.keys.empty() ? binding.keys : binding.keys + " " + binding.secondKeys;
        // Drops the first two characters of the command, its prefix: "ecCopy" is listed as "Copy".
        // A command of two characters or fewer leaves an empty name.
        const std::string shortName = command.size() > 2 ? command.substr(2) : "";
        // Pads the name to 16 characters so that the keys line up; a longer name pushes its keys
        // to the right.
        std::string commandLine = " " + shortName + Blanks(16 - int(shortName.size())) + " " + keys;
        std::string shortcutLine = " " + keys;
        shortcutLine += Blanks(18 - int(shortcutLine.size())) + command;
        // A command "20000" has lost its "20" above and stands here as "000" with blanks behind
        // it. The pattern takes in as many blanks as the macro name needs, so the line keeps its
        // length and the keys their column.
        ReplaceAll(commandLine, "000        ", "MacroRecord");
        ReplaceAll(commandLine, "001      ", "MacroPlay");
        // This list holds the full command at the end of the line, so the whole number is replaced
        // and no width has to be kept.
        ReplaceAll(shortcutLine, "20000", "MacroRecord");
        ReplaceAll(shortcutLine, "20001", "MacroPlay");
        lines.commands.push_back(std::move(commandLine));
        lines.shortcuts.push_back(std::move(shortcutLine));
    }
    // Sorted after the macro names are in, so they stand in their alphabetical place. The stable
    // sort keeps lines that differ only in case in the order of the bindings.
    std::stable_sort(lines.commands.begin(), lines.commands.end(), LessIgnoringCase);
    std::stable_sort(lines.shortcuts.begin(), lines.shortcuts.end(), LessIgnoringCase);
    return lines;
}

std::string EditorKeysHelpText(const EditorKeyLines& lines) {
    std::string text = "Commands:\n";
    for (const std::string& line : lines.commands) text += line + "\n";
    text += "\nShortcuts:\n";
    for (const std::string& line : lines.shortcuts) text += line + "\n";
    return text;
}

std::string FourPartVersion(const std::string& version) {
    int parts[4] = {0, 0, 0, 0};
    std::sscanf(version.c_str(), "%d.%d.%d.%d", &parts[0], &parts[1], &parts[2], &parts[3]);
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
    return text;
}

ProgramCommands::ProgramCommands(Parts parts, HelpAddresses addresses, ProgramStarter starter)
    : in_(parts), addresses_(std::move(addresses)) {
    SetProgramStarter(std::move(starter));
}

void ProgramCommands::SetProgramStarter(ProgramStarter starter) {
    starter_ = std::move(starter);
    // A new starter throws the old finder away, so SetProgramFinder has to be called after this,
    // not before. With the finder empty, WithDesktopFallback keeps the setting as it is.
    finder_ = {};
    if (!starter_) {
        starter_ = [](const std::vector<std::string>& words, const std::string& workingDir) {
            // The last argument is what makes the start not wait.
            return StartProgramWords(words, workingDir, false);
        };
        finder_ = ProgramOnPath;
    }
}

void ProgramCommands::SetProgramFinder(ProgramFinder finder) {
    finder_ = std::move(finder);
}

ProgramRun ProgramCommands::ChooseProgram(const std::string& setting, const char* key,
                                          const char* kind, const std::string& argument,
                                          const std::string& openerArgument,
                                          const std::string& workingDir) {
    ProgramRun run = WithDesktopFallback(setting, argument, openerArgument, finder_, workingDir);
    if (run.fellBack) {
        // front() is there to read: WithDesktopFallback falls back only when the setting has at
        // least one word.
        in_.log.Log(1, SplitCommandLine(setting).front() + " is not installed: opened with " +
                           kDesktopOpener + " (" + key + " in velko.config chooses the " + kind +
                           ")");
    }
    return run;
}

ProgramRun ProgramCommands::FileManagerRun(const std::string& setting, const std::string& argument,
                                           const std::string& dir) {
    // The file manager takes the directory from its working directory and an empty argument;
    // the opener needs the directory or file named.
    return ChooseProgram(setting, "app_explorer", "file manager", argument,
                         argument.empty() ? dir : dir + "/" + argument, dir);
}

void ProgramCommands::SetProgramStarter(ProgramLineStarter starter) {
    if (!starter) {
        // An empty starter wrapped in the lambda below would count as a set one, keep the system's
        // starter from being installed and throw when called. The type is spelled out because "{}"
        // would fit both overloads.
        SetProgramStarter(ProgramStarter());
        return;
    }
    SetProgramStarter([starter = std::move(starter)](const std::vector<std::string>& words,
                                                     const std::string& workingDir) {
        const std::string program = words.empty() ? "" : words.front();
        std::string arguments;
        // Joins with plain blanks and adds no quotes, so a blank inside a word can no longer be
        // told from one between words.
        for (std::size_t i = 1; i < words.size(); ++i) arguments += (i > 1 ? " " : "") + words[i];
        return starter(program, arguments, workingDir);
    });
}

void ProgramCommands::onCommandClick(const std::string& commandLine) {
    in_.log.Log(1, "Execute external command …");
    // The values go in the order of PlaceholderValues: file, selected, dir, outputDir. The "/" is
    // added because the project directory is used without one elsewhere, while `*dir*` promises
    // it.
    const std::vector<std::string> words =
        CommandWords(commandLine, {in_.pages.CurrentFile(), in_.pages.SelectedName(),
                                   in_.project.dir + "/", in_.project.preferences.outputDir});
    const std::string program = words.empty() ? "" : WordsForLog({words.front()});
    // An empty command line has no first word to skip; begin() + 1 would then lie past the end.
    const std::vector<std::string> arguments(words.begin() + (words.empty() ? 0 : 1), words.end());
    in_.log.Log(1, "  " + program + " " + WordsForLog(arguments));
    // The line is not cut: a cut command would run on another path.
    in_.log.Log(1, starter_(words, in_.project.dir) ? "  ok" : "  error");
    in_.log.Log(1, "… done");
}

bool ProgramCommands::StartBrowser(const std::string& address, std::string* program) {
    const ProgramRun run = ChooseProgram(in_.settings.programs.internet, "app_internet",
                                         "web browser", address, address, in_.project.dir);
    // Set before the early return so that the caller can name the program even when nothing
    // started; miHelpVelkoClick logs it in both cases.
    if (program) *program = run.program;
    std::vector<std::string> words = SplitCommandLine(run.program);
    if (words.empty()) return false;  // no browser set
    // The address goes whole: one cut short names another page or none.
    words.push_back(run.argument);
    return starter_(words, in_.project.dir);
}

void ProgramCommands::miHelpVelkoClick(int tag) {
    static const char* const kPages[] = {"", "/project.html", "/usage.html", "/markdown.html"};
    // The tag is the index into kPages, so this range has to grow with the table.
    if (tag < 0 || tag > 3) {
        in_.log.Log(1, "No menu entry (Tag) found");
        return;
    }
    std::string address = addresses_.documentationBase + "/velko" + kPages[tag];
    // A local copy has no server to turn the folder into its start page.
    if (tag == 0 && address.starts_with("file://")) address += "/index.html";
    std::string browser;
    if (StartBrowser(address, &browser)) {
        in_.log.Log(1, browser + " " + address + " started!");
    } else {
        in_.log.Log(1, browser + " can't be started!");
    }
}

bool ProgramCommands::ShowHelpPage(HelpSender sender) {
    return StartBrowser(addresses_.documentationBase + "/velko/" + HelpPage(sender));
}

void ProgramCommands::miHelpReferenceClick() {
    EditorView& editor = in_.editor;
    int start = editor.SelectionStart();
    int end = editor.SelectionEnd();
    // Without a selection the word around the caret is taken; a selection is used as the user made
    // it.
    if (start == end) {
        start = editor.WordStartAt(start);
        end = editor.WordEndAt(end);
    }
    const auto after = [&editor](int position) { return editor.TextRange(position, position + 1); };
    // A hyphen joins the next word once: "font-size" whole, a second hyphen not followed.
    if (after(end) == "-") {
        const int nextEnd = editor.WordEndAt(end + 1);
        if (nextEnd > end + 1) end = nextEnd;
    }
    // Leaves the word that is looked up selected in the editor.
    editor.SetSelection(start, end);

    const std::string word = editor.TextRange(start, end);
    // At the start of the text there is no character before the word to read.
    const std::string before = start > 0 ? editor.TextRange(start - 1, start) : "";
    const std::string next = after(end);
    std::string page;
    // The neighbouring characters choose the page: "<table" goes to the HTML elements, "class=" to
    // the attributes and "color:" to the CSS properties. "<" is tested first, so it wins over what
    // follows the word.
    if (!word.empty() && before == "<") {
        page = "/wiki/Referenz:HTML/" + word;
    } else if (!word.empty() && next == "=") {
        page = "/wiki/HTML/Universalattribute#" + word;
    } else if (!word.empty() && next == ":") {
        page = "/wiki/Referenz:CSS/Eigenschaften/" + word;
    } else {
        // No word, or neighbours that say nothing about its kind: the reference's start page opens
        // instead.
        StartBrowser(addresses_.referenceBase);
        in_.log.Log(1, "help in selfhtml");
        return;
    }
    StartBrowser(addresses_.referenceBase + page);
    in_.log.Log(1, "help in selfhtml for " + word);
}

void ProgramCommands::miHelpEditorKeysClick() {
    in_.log.Log(1, "show help on keys");
    // Built from the editor's current bindings on each call, so changed keys show up without
    // further work.
    const EditorKeyLines lines = BuildEditorKeyLines(in_.editor.KeyBindingTexts());
    in_.ask.ShowHelpText("Editor commands and shortcuts", EditorKeysHelpText(lines));
}

void ProgramCommands::miHelpAboutClick() {
    // Brought to four parts once and used for both the box and the log, so the two agree.
    const std::string version = FourPartVersion(VELKO_VERSION);
    in_.ask.ShowAbout("Velko\rcompiled for Linux 64Bit\rVersion: " + version +
                      "\rConfig: " + in_.settings.configDir);
    in_.log.Log(1, "Velko version " + version);
}

}  // namespace velko
