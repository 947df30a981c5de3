#pragma once

#include <functional>
#include <string>
#include <vector>

#include "command_parts.h"
#include "settings.h"
#include "views.h"

namespace velko {

// Where the help pages lie, read once at start-up.
struct HelpAddresses {
    // The documentation site, without a final "/"; its pages lie below "/velko/".
    std::string documentationBase;
    // The online HTML and CSS reference, without a final "/"; its pages lie below "/wiki/".
    std::string referenceBase;
};

// The file:// address of an absolute path, its bytes percent-encoded where an address needs it
// (a blank, "%", "#", "?", non-ASCII bytes ...), as QUrl::fromLocalFile writes it fully encoded.
std::string FileUrl(const std::string& absolutePath);

// VELKO_DOC_BASE, else FileUrl(documentationDir); VELKO_REFERENCE_BASE, else the public
// reference wiki. An empty variable counts as unset.
HelpAddresses HelpAddressesFor(const std::string& documentationDir);
// HelpAddressesFor the directory the documentation was installed to (the build tree's copy
// when the program runs from the build tree).
HelpAddresses ProcessHelpAddresses();

// The directory holding the generated documentation folder "velko" for the program file
// `executable`: the build tree's when the program lies in the build tree; else
// PREFIX/share/velko/doc when the program is PREFIX/bin/NAME and that folder holds the
// documentation (an installed, unpacked or moved package); else the directory the build was
// configured to install it to.
std::string DocumentationDirFor(const std::string& executable);

// Starts a program given as its words (the executable's name first, each further word one
// argument as it is) in a working directory without waiting; true when it runs.
using ProgramStarter =
    std::function<bool(const std::vector<std::string>& words, const std::string& workingDir)>;
// The same as one line: the first word, and the other words joined by blanks.
using ProgramLineStarter = std::function<bool(
    const std::string& program, const std::string& arguments, const std::string& workingDir)>;

// Whether the program `name` (a path, or a name looked up on PATH) can be started from
// `workingDir`.
using ProgramFinder = std::function<bool(const std::string& name, const std::string& workingDir)>;
// The finder of the running system: FindExecutable on this process's PATH.
bool ProgramOnPath(const std::string& name, const std::string& workingDir);

// The desktop's opener: opens an address, a file or a directory with the application the user
// chose for it. The workbench falls back to it when the configured browser or file manager is
// not installed.
inline constexpr const char* kDesktopOpener = "xdg-open";

// A configured program (its command line, split into words when it runs) and its one argument.
struct ProgramRun {
    std::string program;
    std::string argument;
    bool fellBack = false;  // the configured program is missing: the desktop opener runs
};

// `setting` with `argument`; but when the setting's program (its first word) is not found while
// the desktop opener is, the opener with `openerArgument`. An empty setting stays (nothing runs).
ProgramRun WithDesktopFallback(const std::string& setting, const std::string& argument,
                               const std::string& openerArgument, const ProgramFinder& found,
                               const std::string& workingDir);

// Who asks for a help page.
enum class HelpSender {
    FindDialog,
    ReplaceDialog,
    DirectoryDialog,
    OpenDialog,
    WebpageButton,      // bnWebpage of the help window
    HelpInsertButton,   // bnHelpInsert of the insert-type chooser
    HelpObjectsButton,  // bnHelpObjects of the object picker
    OtherButton,
};

// The documentation page for `sender`, relative to "/velko/" ("menu.html#TFindDialog").
std::string HelpPage(HelpSender sender);

// What a user command's placeholders stand for.
struct PlaceholderValues {
    std::string file;       // the file in the editor
    std::string selected;   // the text of the selected tree node
    std::string dir;        // the project directory with a final "/"
    std::string outputDir;  // output_dir with a final "/"
};

// `word` with every placeholder replaced, one placeholder after the other in the order *file*,
// *filename*, *fileashtml*, *selected*, *selectedname*, *selectedashtml*, *dir*, *output*, */*;
// letter case counts. A value put in is never searched again: a file named "*dir*x" stays
// "*dir*x", and no placeholder is made of a value and the text beside it.
std::string ExpandPlaceholders(const std::string& word, const PlaceholderValues& values);

// A user command line as the words it runs: split into words first (quotes as a command line
// is split), then the placeholders replaced inside each word but the first (the program), so a
// value never adds or removes a word boundary.
std::vector<std::string> CommandWords(const std::string& commandLine,
                                      const PlaceholderValues& values);

// The words as one line for the log: joined by blanks, a word that is empty or holds white
// space or a quote written in quotes (double ones unless it holds one).
std::string WordsForLog(const std::vector<std::string>& words);

// The editor-keys help's two lists, Macro names put in and sorted with letter case ignored.
struct EditorKeyLines {
    std::vector<std::string> commands;
    std::vector<std::string> shortcuts;
};
EditorKeyLines BuildEditorKeyLines(const std::vector<KeyBindingText>& bindings);
// "Commands:", the command lines, an empty line, "Shortcuts:", the shortcut lines; every line
// ended by "\n".
std::string EditorKeysHelpText(const EditorKeyLines& lines);

// "0.1.0" -> "0.1.0.0": four numbers, missing ones 0.
std::string FourPartVersion(const std::string& version);

// Handing work to other programs: the user's commands of the "&Command" menu, the help pages in
// the web browser, the About box and the editor-keys help.
class ProgramCommands {
  public:
    // What the commands use: the project's directory and output directory, the configured
    // programs (the web browser), the editor (the word at the caret, its key table), the file in
    // the editor and the selected node for the placeholders.
    struct Parts : CommandCore {
        const WorkspaceSettings& settings;
        EditorView& editor;
    };

    // `starter` empty: StartProgram, not waiting.
    explicit ProgramCommands(Parts parts, HelpAddresses addresses = ProcessHelpAddresses(),
                             ProgramStarter starter = {});
    // Every program the workbench starts goes through the starter (tests record instead). The
    // system's starter comes with the system's finder (ProgramOnPath); a starter given here
    // stands for a system of its own, in which every program counts as found until
    // SetProgramFinder says otherwise.
    void SetProgramStarter(ProgramStarter starter);
    void SetProgramStarter(ProgramLineStarter starter);
    void SetProgramFinder(ProgramFinder finder);

    // An entry of "&Command" with its command line: the program is its first word and is never
    // expanded; the placeholders are replaced inside each further word (CommandWords).
    void onCommandClick(const std::string& commandLine);
    // Help, "&Velko" submenu: tag 0 the start page, 1 project, 2 usage, 3 markdown.
    void miHelpVelkoClick(int tag);
    // The help buttons of the dialogs and windows; true when the browser started.
    bool ShowHelpPage(HelpSender sender);
    // Help, "&Reference (HML/CSS/…)", Ctrl+F1, and the editor's "&Help reference": the word at
    // the caret (a hyphenated CSS name whole) in the online reference.
    void miHelpReferenceClick();
    void miHelpEditorKeysClick();  // Help, "&Editor …", Shift+F1
    void miHelpAboutClick();       // Help, "&About …", Ctrl+Shift+F1

    const HelpAddresses& Addresses() const { return addresses_; }

    // Starts the web browser (app_internet, split into words) with `address` as one further
    // word, not waiting; true when it started. Also the tree's Show. When the browser is not
    // installed the desktop opener opens the address, and the log says so in one line.
    // `program` (if given) receives the program that was started or tried: the setting's text,
    // or kDesktopOpener.
    bool StartBrowser(const std::string& address, std::string* program = nullptr);

    // What the object picker's Explore ("" as `argument`) and Open (a file name) run for the
    // file manager `setting` in `dir`: the setting with the argument, or, when the file manager
    // is not installed, the desktop opener with `dir` (Explore) or the file's full path (Open),
    // which the log says in one line.
    ProgramRun FileManagerRun(const std::string& setting, const std::string& argument,
                              const std::string& dir);

  private:
    // WithDesktopFallback with this object's finder; a fallback is logged, naming `key`, the
    // setting that chooses the program, and `kind`, what the program is.
    ProgramRun ChooseProgram(const std::string& setting, const char* key, const char* kind,
                             const std::string& argument, const std::string& openerArgument,
                             const std::string& workingDir);

    Parts in_;
    HelpAddresses addresses_;
    ProgramStarter starter_;
    ProgramFinder finder_;  // empty: every program counts as found
};

}  // namespace velko
