/*
 * Builds the non-modal Find and Replace dialogs as live editors of settings that belong to the
 * caller. The controls write each change straight into the settings through captured references,
 * so the settings must outlive the dialogs. The other way, ShowDialog copies the settings into the
 * controls before the window appears. The dialogs do no searching: their buttons store the texts
 * and then run a callback, which reads the settings. Both share one options panel, to which the
 * Replace dialog adds a box of its own.
 */
#include "search_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <string>

#include "qt_text.h"

namespace velko {

namespace {

// A one-line text field with its label in `grid`'s row `row`; the label's mnemonic focuses it.
// Every edit is written to `target`.
QLineEdit* AddTextRow(QWidget* parent, QGridLayout* grid, int row, const char* name,
                      const QString& caption, std::string& target) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMinimumWidth(220);
    auto* label = new QLabel(caption, parent);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    // textChanged also fires for setText, so filling the field from the settings runs this handler
    // too. `target` is held by reference and must live as long as the field.
    QObject::connect(edit, &QLineEdit::textChanged, parent,
                     [&target](const QString& text) { target = Utf8Bytes(text); });
    return edit;
}

// A check box that writes `target` whenever it is toggled.
QCheckBox* MakeOptionBox(QWidget* parent, const char* name, const QString& caption, bool& target) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    // toggled fires only when the state really changes: checking a box that is already checked
    // writes nothing.
    QObject::connect(box, &QCheckBox::toggled, parent, [&target](bool on) { target = on; });
    return box;
}

// The dialog's frame: the fields and options on the left, the buttons in a column on the right,
// the whole at its natural size and not resizable.
void LayOut(QDialog* dialog, QGridLayout* fields, QWidget* options,
            std::initializer_list<QPushButton*> buttons) {
    // Both columns end in a stretch that takes the spare height, so fields and buttons stay at the
    // top when one column is taller, as with the five buttons of the Replace dialog.
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(options);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    for (QPushButton* button : buttons) right->addWidget(button);
    right->addStretch();
    // Created on the dialog, this becomes its layout and takes over the nested ones, so none of
    // them needs deleting by hand.
    auto* row = new QHBoxLayout(dialog);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(10);
    row->addLayout(left, 1);
    row->addLayout(right);
    row->setSizeConstraint(QLayout::SetFixedSize);
}

// Also serves a dialog that is already open: show then changes nothing, and the next two calls
// bring the window to the front. With the old text selected, typing replaces it.
void ShowAndFocus(QDialog* dialog, QLineEdit* text) {
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    text->selectAll();
    text->setFocus(Qt::OtherFocusReason);
}

// The callbacks may be left unset; calling an empty std::function directly would throw.
void Call(const std::function<void()>& callback) {
    if (callback) callback();
}

}  // namespace

// Keeps a reference to the caller's options and binds each control to one field of them. Reload
// comes last because it needs every control to exist.
SearchOptionsPanel::SearchOptionsPanel(SearchOptions& options, QWidget* parent)
    : QWidget(parent), options_(options) {
    gbOptions_ = new QGroupBox(QStringLiteral("Options"), this);
    gbOptions_->setObjectName(QStringLiteral("gbOptions"));
    cbMatchCase_ =
        MakeOptionBox(gbOptions_, "cbMatchCase", QStringLiteral("Match &case"), options_.matchCase);
    cbWholeWords_ = MakeOptionBox(gbOptions_, "cbWholeWords", QStringLiteral("&Whole words only"),
                                  options_.wholeWords);
    // The box is bound to fromStart: checked means that this field is true.
    cbEntireScope_ = MakeOptionBox(gbOptions_, "cbEntireScope", QStringLiteral("&Entire scope"),
                                   options_.fromStart);
    auto* optionColumn = new QVBoxLayout(gbOptions_);
    optionColumn->addWidget(cbMatchCase_);
    optionColumn->addWidget(cbWholeWords_);
    optionColumn->addWidget(cbEntireScope_);
    // Must stay the last item, and the layout a QVBoxLayout: TdlgReplace casts it back to that
    // type and inserts its own box just before this stretch.
    optionColumn->addStretch();

    // The two radio buttons share the group box, which makes them exclusive.
    auto* gbDirection = new QGroupBox(QStringLiteral("Direction"), this);
    gbDirection->setObjectName(QStringLiteral("gbDirection"));
    rbUp_ = new QRadioButton(QStringLiteral("&Up"), gbDirection);
    rbUp_->setObjectName(QStringLiteral("rbUp"));
    rbDown_ = new QRadioButton(QStringLiteral("&Down"), gbDirection);
    rbDown_->setObjectName(QStringLiteral("rbDown"));
    // One connection covers both buttons: checking Up unchecks Down, which toggles with false and
    // sets forward to false.
    connect(rbDown_, &QRadioButton::toggled, this, [this](bool on) { options_.forward = on; });
    auto* directionColumn = new QVBoxLayout(gbDirection);
    directionColumn->addWidget(rbUp_);
    directionColumn->addWidget(rbDown_);
    directionColumn->addStretch();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(gbOptions_, 1);
    row->addWidget(gbDirection);
    Reload();
}

// Carries the options into the controls. The wanted radio button is checked rather than the other
// one unchecked, since Qt refuses to uncheck the checked button of an exclusive group.
void SearchOptionsPanel::Reload() {
    // Setting a control writes its own field, with the value it already holds.
    (options_.forward ? rbDown_ : rbUp_)->setChecked(true);
    cbMatchCase_->setChecked(options_.matchCase);
    cbWholeWords_->setChecked(options_.wholeWords);
    cbEntireScope_->setChecked(options_.fromStart);
}

TdlgFind::TdlgFind(FindSettings& settings, QWidget* parent)
    : ScreenCenteredDialog(parent), settings_(settings) {
    setObjectName(QStringLiteral("dlgFind"));
    setWindowTitle(QStringLiteral("Search"));
    setModal(false);

    auto* fields = new QGridLayout;
    edFindText_ =
        AddTextRow(this, fields, 0, "edFindText", QStringLiteral("Fi&nd what:"), settings_.text);
    options_ = new SearchOptionsPanel(settings_.options, this);

    bnFind_ = MakeDialogButton(this, "bnFind", QStringLiteral("&Find"));
    // Enter in the text field presses this button.
    bnFind_->setDefault(true);
    bnClose_ = MakeDialogButton(this, "bnClose", QStringLiteral("Close"));
    bnHelp_ = MakeDialogButton(this, "bnHelp", QStringLiteral("&Help"));

    LayOut(this, fields, options_, {bnFind_, bnClose_, bnHelp_});

    connect(bnFind_, &QPushButton::clicked, this, [this] {
        // The settings can be changed from elsewhere while the dialog is open, so the text is
        // taken from the field again and the search uses what is shown. The options are not copied
        // here; they stand as last written.
        settings_.text = Utf8Bytes(edFindText_->text());
        Call(onFind);
    });
    connect(bnHelp_, &QPushButton::clicked, this, [this] { Call(onHelp); });
    connect(bnClose_, &QPushButton::clicked, this, &QDialog::reject);  // Esc rejects as well
    ReloadFromSettings();
}

void TdlgFind::ReloadFromSettings() {
    edFindText_->setText(ToQString(settings_.text));
    options_->Reload();
}

// The reload comes first, so changes made to the settings while the dialog was closed show up, and
// the text selected is the current one.
void TdlgFind::ShowDialog() {
    ReloadFromSettings();
    ShowAndFocus(this, edFindText_);
}

TdlgReplace::TdlgReplace(ReplaceSettings& settings, QWidget* parent)
    : ScreenCenteredDialog(parent), settings_(settings) {
    setObjectName(QStringLiteral("dlgReplace"));
    setWindowTitle(QStringLiteral("Replace"));
    setModal(false);

    auto* fields = new QGridLayout;
    edFindText_ = AddTextRow(this, fields, 0, "edFindText", QStringLiteral("Fi&nd what:"),
                             settings_.findText);
    edReplaceText_ = AddTextRow(this, fields, 1, "edReplaceText", QStringLiteral("Re&place with:"),
                                settings_.replaceText);
    options_ = new SearchOptionsPanel(settings_.options, this);
    // Bound to replaceAll, which lies outside the shared options. The panel's Reload therefore
    // does not touch this box, and ReloadFromSettings has to set it.
    cbReplaceAll_ = MakeOptionBox(options_->gbOptions(), "cbReplaceAll",
                                  QStringLiteral("Replace &all"), settings_.replaceAll);
    auto* optionColumn = static_cast<QVBoxLayout*>(options_->gbOptions()->layout());
    // With three boxes and the stretch, count() is 4, so the box goes in at index 3, below "Entire
    // scope".
    optionColumn->insertWidget(optionColumn->count() - 1, cbReplaceAll_);  // above the stretch

    bnFind_ = MakeDialogButton(this, "bnFind", QStringLiteral("&Find"));
    bnFind_->setDefault(true);
    bnReplace_ = MakeDialogButton(this, "bnReplace", QStringLiteral("&Replace"));
    bnReplaceAll_ = MakeDialogButton(this, "bnReplaceAll", QStringLiteral("Replace a&ll"));
    bnClose_ = MakeDialogButton(this, "bnClose", QStringLiteral("Close"));
    bnHelp_ = MakeDialogButton(this, "bnHelp", QStringLiteral("&Help"));

    LayOut(this, fields, options_, {bnFind_, bnReplace_, bnReplaceAll_, bnClose_, bnHelp_});

    connect(bnFind_, &QPushButton::clicked, this, [this] {
        // Both texts are stored, but replaceAll is left alone: only Replace and the box itself
        // write it.
        settings_.findText = Utf8Bytes(edFindText_->text());
        settings_.replaceText = Utf8Bytes(edReplaceText_->text());
        Call(onFind);
    });
    connect(bnReplace_, &QPushButton::clicked, this, [this] { Replace(false); });
    connect(bnReplaceAll_, &QPushButton::clicked, this, [this] { Replace(true); });
    connect(bnHelp_, &QPushButton::clicked, this, [this] { Call(onHelp); });
    connect(bnClose_, &QPushButton::clicked, this, &QDialog::reject);  // Esc rejects as well
    ReloadFromSettings();
}

// Common path of both replace buttons. The button pressed decides, not the tick: after "Replace
// all" the box is checked, and a following "Replace" passes false, which unchecks it and clears
// replaceAll. All three settings have to be in place before onReplace runs, as it gets no
// arguments.
void TdlgReplace::Replace(bool all) {
    settings_.findText = Utf8Bytes(edFindText_->text());
    settings_.replaceText = Utf8Bytes(edReplaceText_->text());
    cbReplaceAll_->setChecked(all);  // writes settings_.replaceAll
    Call(onReplace);
}

void TdlgReplace::ReloadFromSettings() {
    edFindText_->setText(ToQString(settings_.findText));
    edReplaceText_->setText(ToQString(settings_.replaceText));
    options_->Reload();
    cbReplaceAll_->setChecked(settings_.replaceAll);
}

void TdlgReplace::ShowDialog() {
    ReloadFromSettings();
    ShowAndFocus(this, edFindText_);
}

}  // namespace velko
