#pragma once

#include <optional>
#include <string>
#include <vector>

#include "editor_texts.h"
#include "object_picker.h"

namespace velko {

// Every modal question the workbench asks goes through this interface, so that tests can
// answer it with scripted replies instead of a real dialog. The window uses QtInteraction
// (qt_interaction.h); tests use a fake that records the questions.
class Interaction {
  public:
    virtual ~Interaction() = default;

    // A confirmation box with the buttons Yes and No. True only for Yes; No and closing the
    // box count as No.
    virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
    // The same box with Yes as its default button, for a question whose usual answer is Yes
    // (Enter answers it).
    virtual bool AskYesNoDefaultYes(const std::string& caption, const std::string& text) {
        return AskYesNo(caption, text);
    }

    // A plain message box with an OK button (refusals and notes).
    virtual void ShowMessage(const std::string& text) = 0;

    // An error box with an OK button; the text names the file and the reason.
    virtual void ShowError(const std::string& text) = 0;

    // The directory chooser, starting in `startDir`. Empty when the user cancels.
    virtual std::optional<std::string> ChooseDirectory(const std::string& startDir) = 0;

    // The file-open dialog, starting in `startDir`; `filter` is a name filter such as
    // "Repository files (*.repo)" (empty: all files). Empty when the user cancels.
    virtual std::optional<std::string> ChooseFile(const std::string& caption,
                                                  const std::string& startDir,
                                                  const std::string& filter) = 0;

    // The About box; the lines of `text` are separated by carriage returns ("\r").
    virtual void ShowAbout(const std::string& text) = 0;

    // The help window, modal, with `caption` and the lines of `text` (each ended by "\n").
    virtual void ShowHelpText(const std::string& caption, const std::string& text) = 0;

    // The insert-type chooser, modal: the index (0 to 9) of the item chosen with "&Ok", empty
    // when it is aborted. The chooser keeps the last choice from one use to the next.
    virtual std::optional<int> ChooseInsertType() = 0;

    // The colour dialog, starting with `initial`; the chosen colour, empty when cancelled.
    virtual std::optional<Rgb> ChooseColor(Rgb initial) = 0;

    // The object picker, modal: `kinds` are the lines of objects.list (relative directories are
    // taken from `projectDir`). The chosen file, empty when the picker is aborted or closed
    // without a selected file.
    virtual std::optional<ObjectChoice> ChooseObject(const std::vector<std::string>& kinds,
                                                     const std::string& projectDir) = 0;

    // Moves the file to the desktop's trash, or removes it where the system has no trash, so a
    // deletion the user confirmed can be undone where possible. False when the file is still
    // there.
    virtual bool MoveToTrash(const std::string& path) = 0;
};

}  // namespace velko
