#pragma once

#include <functional>
#include <string>
#include <vector>

#include "views.h"

namespace velko {

class Workbench;

// Where the help pages lie, read once at start-up.
struct HelpAddresses {
    // The documentation site, without a final "/"; its pages lie below "/velko/".
    std::string documentationBase;
    // The online HTML and CSS reference, without a final "/"; its pages lie below "/wiki/".
    std::string referenceBase;
};

// VELKO_DOC_BASE, else "file://" + the directory the documentation was installed to;
// VELKO_REFERENCE_BASE, else the public reference wiki. An empty variable counts as unset.
HelpAddresses ProcessHelpAddresses();

// The directory holding the generated documentation folder "velko" for the program file
// `executable`: the build tree's when the program lies in the build tree; else PREFIX/share/velko/doc
// when the program is PREFIX/bin/NAME and that folder holds the documentation (an installed,
// unpacked or moved package); else the directory the build was configured to install it to.
std::string DocumentationDirFor(const std::string& executable);

// Starts program + " " + arguments in a working directory without waiting; true when it runs.
using ProgramStarter = std::function<bool(const std::string& program, const std::string& arguments,
                                          const std::string& workingDir)>;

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
    std::string file;       // the file in the editor (status panel 0)
    std::string selected;   // the text of the selected tree node
    std::string dir;        // the project directory with a final "/"
    std::string outputDir;  // output_dir with a final "/"
};

// `arguments` with every placeholder replaced, one placeholder after the other in the order
// *file*, *filename*, *fileashtml*, *selected*, *selectedname*, *selectedashtml*, *dir*,
// *output*, */*; letter case counts.
std::string ExpandPlaceholders(std::string arguments, const PlaceholderValues& values);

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
    // `starter` empty: StartProgram, not waiting.
    explicit ProgramCommands(Workbench& workbench, HelpAddresses addresses = ProcessHelpAddresses(),
                             ProgramStarter starter = {});
    // Every program the workbench starts goes through the starter (tests record instead).
    void SetProgramStarter(ProgramStarter starter);

    // An entry of "&Command" with its command line: the program is the text before the first
    // blank and is never expanded; the placeholders are replaced in the rest.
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

    // Starts the web browser (app_internet) with `address`, cut to 255 bytes, not waiting; true
    // when it started. Also the tree's Show.
    bool StartBrowser(const std::string& address);

  private:
    Workbench& wb_;
    HelpAddresses addresses_;
    ProgramStarter starter_;
};

}  // namespace velko
