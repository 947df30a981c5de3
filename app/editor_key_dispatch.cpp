/*
 * Decides which keys the editor handles itself and carries out what they are bound to. TakesKey
 * only answers whether a key belongs to the editor; KeyPress acts on the key and returns false for
 * one it leaves to its caller. Both find bindings through BindingFor, which evens out differences
 * in how keys arrive. Execute then sends a Scintilla message or calls SourceEditor, taking account
 * of the selection mode where a move extends the selection.
 */
#include "editor_key_dispatch.h"

#include <QKeyEvent>
#include <algorithm>
#include <utility>

#include "key_bindings.h"
#include "source_editor.h"

namespace velko {
namespace {

// The rectangular form of a selection-extending move; the message itself when it has none.
int RectangularForm(int message) {
    static constexpr std::pair<int, int> kForms[] = {
        {QsciScintilla::SCI_LINEUPEXTEND, QsciScintilla::SCI_LINEUPRECTEXTEND},
        {QsciScintilla::SCI_LINEDOWNEXTEND, QsciScintilla::SCI_LINEDOWNRECTEXTEND},
        {QsciScintilla::SCI_CHARLEFTEXTEND, QsciScintilla::SCI_CHARLEFTRECTEXTEND},
        {QsciScintilla::SCI_CHARRIGHTEXTEND, QsciScintilla::SCI_CHARRIGHTRECTEXTEND},
        {QsciScintilla::SCI_VCHOMEEXTEND, QsciScintilla::SCI_VCHOMERECTEXTEND},
        {QsciScintilla::SCI_LINEENDEXTEND, QsciScintilla::SCI_LINEENDRECTEXTEND},
        {QsciScintilla::SCI_PAGEUPEXTEND, QsciScintilla::SCI_PAGEUPRECTEXTEND},
        {QsciScintilla::SCI_PAGEDOWNEXTEND, QsciScintilla::SCI_PAGEDOWNRECTEXTEND},
    };
    for (const auto& [extend, rectangular] : kForms) {
        if (extend == message) return rectangular;
    }
    return message;
}

}  // namespace

// Tries the key as it arrived, with Backtab turned into Tab, and then the digit row by its key
// code. Returns nullptr when nothing is bound.
const KeyBinding* KeyDispatch::BindingFor(const QKeyEvent* event) {
    // Shift+Tab arrives as its own key, Backtab.
    QKeyCombination combination = event->keyCombination();
    // The modifiers are kept, so the key is looked up as Shift+Tab.
    if (combination.key() == Qt::Key_Backtab)
        combination = QKeyCombination(combination.keyboardModifiers(), Qt::Key_Tab);
    const KeyBinding* binding = FindKeyBinding(combination);
    if (binding) return binding;
    // Ctrl+Shift+digit arrives as the shifted symbol of the digit key on most layouts; the X11
    // key codes 10 to 19 are the digit row 1 ... 9, 0.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        const quint32 code = event->nativeScanCode();
        if (code >= 10 && code <= 19) {
            // Code 10 gives 1 and code 18 gives 9; the 0 key sits at the end of the row with code
            // 19.
            const int digit = code == 19 ? 0 : static_cast<int>(code) - 9;
            return FindKeyBinding(QKeyCombination(mods, static_cast<Qt::Key>(Qt::Key_0 + digit)));
        }
    }
    return nullptr;
}

bool KeyDispatch::TakesKey(const QKeyEvent* key) const {
    // Shift and the keypad flag do not stop a key from typing, so capital letters and keypad
    // digits count as text.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const bool typing = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                        !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // These are the cases KeyPress handles, so a case added there belongs here too. Escape counts
    // only while a list is open; otherwise it stays free for others, such as the window's Esc
    // shortcut of sbGenerateCancel.
    const bool ours = BindingFor(key) != nullptr || key->keyCombination() == CompletionKeys()[0] ||
                      (key->key() == Qt::Key_Escape && editor_.isListActive());
    return ours || typing;
}

// The completion key and Escape are tested before the bindings, so a binding on the same key does
// not run in those cases. A handled event is accepted; otherwise it is left untouched and the
// result is false.
bool KeyDispatch::KeyPress(QKeyEvent* event) {
    if (event->keyCombination() == CompletionKeys()[0]) {
        if (editor_.isListActive()) editor_.cancelList();
        // With nothing to complete the key types its space, so a held Shift loses no blank.
        if (!editor_.ExpandCompletion() && !editor_.isReadOnly())
            editor_.SendScintilla(QsciScintilla::SCI_REPLACESEL, " ");
    } else if (event->key() == Qt::Key_Escape && editor_.isListActive()) {
        editor_.cancelList();
    } else if (const KeyBinding* binding = BindingFor(event)) {
        Execute(*binding);
    } else {
        return false;
    }
    event->accept();
    return true;
}

void KeyDispatch::Execute(const KeyBinding& binding) {
    using Mode = SourceEditor::SelectionMode;
    const Mode mode = editor_.CurrentSelectionMode();
    switch (binding.action) {
        case EditorAction::Scintilla: {
            int message = binding.sciMessage;
            // In column mode SCI_LINEDOWNEXTEND, for example, is sent as SCI_LINEDOWNRECTEXTEND.
            // Moves that do not extend the selection go out unchanged.
            if (mode == Mode::Column && binding.extendsSelection)
                message = RectangularForm(message);
            editor_.SendScintilla(static_cast<unsigned int>(message));
            if (mode == Mode::Line && binding.extendsSelection) {
                editor_.SetSelectionMode(Mode::Line);  // show the selection as whole lines
            }
            break;
        }
        case EditorAction::PageTop:
            MoveToVisibleLine(false, binding.extendsSelection);
            break;
        case EditorAction::PageBottom:
            MoveToVisibleLine(true, binding.extendsSelection);
            break;
        case EditorAction::InsertLine: {
            // Breaks the line but leaves the caret in front of the break: with the caret between
            // "ab" and "cd", "cd" moves to the next line and the caret stays behind "ab".
            const long caret = editor_.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
            editor_.SendScintilla(QsciScintilla::SCI_INSERTTEXT, caret, "\n");
            editor_.SendScintilla(QsciScintilla::SCI_SETEMPTYSELECTION, caret);
            break;
        }
        case EditorAction::BlockIndent:
            IndentSelection(true);
            break;
        case EditorAction::BlockUnindent:
            IndentSelection(false);
            break;
        case EditorAction::SetBookmark:
            editor_.SetBookmark(binding.argument);
            break;
        case EditorAction::GotoBookmark:
            editor_.GotoBookmark(binding.argument);
            break;
        case EditorAction::NormalSelect:
            editor_.SetSelectionMode(Mode::Normal);
            break;
        case EditorAction::ColumnSelect:
            editor_.SetSelectionMode(Mode::Column);
            break;
        case EditorAction::LineSelect:
            editor_.SetSelectionMode(Mode::Line);
            break;
        case EditorAction::MatchBracket:
            editor_.moveToMatchingBrace();
            break;
        case EditorAction::MacroRecord:
            editor_.ToggleMacroRecording();
            break;
        case EditorAction::MacroPlay:
            editor_.PlayMacro();
            break;
    }
}

// Moves the caret to the first or last line on screen and keeps its column as far as the target
// line reaches. Screen lines leave out folded text, so they are converted to document lines first.
void KeyDispatch::MoveToVisibleLine(bool bottom, bool extend) {
    SourceEditor& e = editor_;
    const long firstVisible = e.SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE);
    long visibleLine = firstVisible;
    if (bottom) visibleLine += std::max(0L, e.SendScintilla(QsciScintilla::SCI_LINESONSCREEN) - 1);
    long docLine = e.SendScintilla(QsciScintilla::SCI_DOCLINEFROMVISIBLE, visibleLine);
    // The window can reach past the end of the text: with 10 lines the highest line is 9.
    docLine = std::min<long>(docLine, e.lines() - 1);
    const long caret = e.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    const long column = e.SendScintilla(QsciScintilla::SCI_GETCOLUMN, caret);
    const long target = e.SendScintilla(QsciScintilla::SCI_FINDCOLUMN, docLine, column);
    // Setting the current position leaves the anchor in place, so the selection stretches to the
    // target; the empty selection moves both.
    if (extend) {
        e.SendScintilla(QsciScintilla::SCI_SETCURRENTPOS, target);
    } else {
        e.SendScintilla(QsciScintilla::SCI_SETEMPTYSELECTION, target);
    }
    // Makes the new horizontal position the one that later up and down moves aim for.
    e.SendScintilla(QsciScintilla::SCI_CHOOSECARETX);
}

// Shifts the lines the selection touches, or the caret's line when nothing is selected.
void KeyDispatch::IndentSelection(bool indent) {
    SourceEditor& e = editor_;
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    if (e.hasSelectedText()) {
        e.getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
        if (indexTo == 0 && lineTo > lineFrom) --lineTo;
    } else {
        e.getCursorPosition(&lineFrom, &indexFrom);
        lineTo = lineFrom;
    }
    // Groups the changes to all lines so that one undo takes them back together.
    e.beginUndoAction();
    for (int line = lineFrom; line <= lineTo; ++line) {
        if (indent) {
            e.indent(line);
        } else {
            e.unindent(line);
        }
    }
    e.endUndoAction();
}

}  // namespace velko
