#pragma once

// The editor's Find and Replace dialogs. Both are modeless and edit settings the main window
// keeps for the whole run: every change to a field is written to the settings at once, so the
// texts and options survive Close and the next use shows them again.
//
// Keyboard (Alt + letter, no letter used twice in one dialog):
//   Find dialog:    N what, U up, D down, C match case, W whole words, E entire scope,
//                   F find (also Enter), H help; Esc closes.
//   Replace dialog: N find what, P replace with, U up, D down, C match case, W whole words,
//                   E entire scope, A the "replace all" option, F find (also Enter), R replace,
//                   L replace all, H help; Esc closes.

#include <functional>

#include "dialog_parts.h"
#include "search_settings.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace velko {

// The options both dialogs share: the direction group ("&Up"/"&Down" is `forward`) and the
// check boxes "Match &case", "&Whole words only" and "&Entire scope" (`fromStart`). Each control
// writes its field of `options` as soon as it changes.
class SearchOptionsPanel : public QWidget {
  public:
    SearchOptionsPanel(SearchOptions& options, QWidget* parent);

    // Sets the controls from the options.
    void Reload();

    QGroupBox* gbOptions() const { return gbOptions_; }
    QRadioButton* rbUp() const { return rbUp_; }
    QRadioButton* rbDown() const { return rbDown_; }
    QCheckBox* cbMatchCase() const { return cbMatchCase_; }
    QCheckBox* cbWholeWords() const { return cbWholeWords_; }
    QCheckBox* cbEntireScope() const { return cbEntireScope_; }

  private:
    SearchOptions& options_;
    QGroupBox* gbOptions_ = nullptr;
    QRadioButton* rbUp_ = nullptr;
    QRadioButton* rbDown_ = nullptr;
    QCheckBox* cbMatchCase_ = nullptr;
    QCheckBox* cbWholeWords_ = nullptr;
    QCheckBox* cbEntireScope_ = nullptr;
};

// dlgFind, titled "Search": the text to find and the search options.
class TdlgFind : public ScreenCenteredDialog {
  public:
    // `settings` must outlive the dialog.
    explicit TdlgFind(FindSettings& settings, QWidget* parent = nullptr);

    // Shows the dialog without blocking, its fields filled from the settings, the text selected
    // and focused, the window raised and activated.
    void ShowDialog();
    // Fills the fields from the settings.
    void ReloadFromSettings();

    std::function<void()> onFind;  // "&Find"; the settings hold the fields' values
    std::function<void()> onHelp;  // "&Help"

    QLineEdit* edFindText() const { return edFindText_; }
    QRadioButton* rbUp() const { return options_->rbUp(); }
    QRadioButton* rbDown() const { return options_->rbDown(); }
    QCheckBox* cbMatchCase() const { return options_->cbMatchCase(); }
    QCheckBox* cbWholeWords() const { return options_->cbWholeWords(); }
    QCheckBox* cbEntireScope() const { return options_->cbEntireScope(); }
    QPushButton* bnFind() const { return bnFind_; }
    QPushButton* bnHelp() const { return bnHelp_; }
    QPushButton* bnClose() const { return bnClose_; }

  private:
    FindSettings& settings_;
    QLineEdit* edFindText_ = nullptr;
    SearchOptionsPanel* options_ = nullptr;
    QPushButton* bnFind_ = nullptr;
    QPushButton* bnHelp_ = nullptr;
    QPushButton* bnClose_ = nullptr;
};

// dlgReplace, titled "Replace": the text to find, its replacement, the search options and the
// "Replace &all" option, which the replace list uses as it stands. "&Replace" clears that option
// and "Replace a&ll" sets it before they call `onReplace`.
class TdlgReplace : public ScreenCenteredDialog {
  public:
    // `settings` must outlive the dialog.
    explicit TdlgReplace(ReplaceSettings& settings, QWidget* parent = nullptr);

    // Shows the dialog without blocking, its fields filled from the settings, the find text
    // selected and focused, the window raised and activated.
    void ShowDialog();
    // Fills the fields from the settings (the replace list changes the texts while the dialog
    // may be open).
    void ReloadFromSettings();

    std::function<void()> onFind;     // "&Find"
    std::function<void()> onReplace;  // "&Replace" and "Replace a&ll", after setting replaceAll
    std::function<void()> onHelp;     // "&Help"

    QLineEdit* edFindText() const { return edFindText_; }
    QLineEdit* edReplaceText() const { return edReplaceText_; }
    QRadioButton* rbUp() const { return options_->rbUp(); }
    QRadioButton* rbDown() const { return options_->rbDown(); }
    QCheckBox* cbMatchCase() const { return options_->cbMatchCase(); }
    QCheckBox* cbWholeWords() const { return options_->cbWholeWords(); }
    QCheckBox* cbEntireScope() const { return options_->cbEntireScope(); }
    QCheckBox* cbReplaceAll() const { return cbReplaceAll_; }
    QPushButton* bnFind() const { return bnFind_; }
    QPushButton* bnReplace() const { return bnReplace_; }
    QPushButton* bnReplaceAll() const { return bnReplaceAll_; }
    QPushButton* bnHelp() const { return bnHelp_; }
    QPushButton* bnClose() const { return bnClose_; }

  private:
    void Replace(bool all);

    ReplaceSettings& settings_;
    QLineEdit* edFindText_ = nullptr;
    QLineEdit* edReplaceText_ = nullptr;
    SearchOptionsPanel* options_ = nullptr;
    QCheckBox* cbReplaceAll_ = nullptr;
    QPushButton* bnFind_ = nullptr;
    QPushButton* bnReplace_ = nullptr;
    QPushButton* bnReplaceAll_ = nullptr;
    QPushButton* bnHelp_ = nullptr;
    QPushButton* bnClose_ = nullptr;
};

}  // namespace velko
