/*
 * Builds one fixed table that maps keys to editor commands and answers lookups from a pressed key
 * to its row. Rows come from two helpers, one for Scintilla messages and one for the editor's own
 * actions, and a static table is filled from them on first use. A second static, a hash from key
 * to row, is built from that table on the first lookup and points into it, so the table must not
 * change or move afterwards. Nothing here runs a command: the caller gets the row and acts on its
 * fields.
 */
#include "key_bindings.h"

#include <Qsci/qsciscintillabase.h>

#include <QHash>

namespace velko {
namespace {

using Sci = QsciScintillaBase;

// Leaves `action` at its default, EditorAction::Scintilla, which is what marks `sciMessage` as the
// field to use.
KeyBinding Command(const char* name, const char* keys, int message, bool extendsSelection = false) {
    KeyBinding binding;
    binding.name = QString::fromLatin1(name);
    // PortableText parses the fixed English key names, so the table reads the same under any
    // interface language.
    binding.keys = QKeySequence(QString::fromLatin1(keys), QKeySequence::PortableText);
    binding.sciMessage = message;
    binding.extendsSelection = extendsSelection;
    return binding;
}

// Leaves `sciMessage` at 0, so a reader of the row must check `action` first. Here
// `extendsSelection` carries meaning of its own: ecPageTop and ecSelPageTop share
// EditorAction::PageTop and differ only in that flag, while the Scintilla rows have a separate
// EXTEND message for each Shift variant.
KeyBinding Action(const char* name, const char* keys, EditorAction action, int argument = 0,
                  bool extendsSelection = false) {
    KeyBinding binding;
    binding.name = QString::fromLatin1(name);
    binding.keys = QKeySequence(QString::fromLatin1(keys), QKeySequence::PortableText);
    binding.action = action;
    binding.argument = argument;
    binding.extendsSelection = extendsSelection;
    return binding;
}

// The order of the rows is the order that callers of EditorKeyBindings see.
std::vector<KeyBinding> MakeBindings() {
    // A name may recur with different keys: ecLineBreak stands for Return, Enter (a separate key
    // in Qt) and Ctrl+M. The key identifies a row, not the name.
    std::vector<KeyBinding> table = {
        // Caret movement; the Shift variants extend the selection.
        Command("ecUp", "Up", Sci::SCI_LINEUP),
        Command("ecSelUp", "Shift+Up", Sci::SCI_LINEUPEXTEND, true),
        Command("ecScrollUp", "Ctrl+Up", Sci::SCI_LINESCROLLUP),
        Command("ecDown", "Down", Sci::SCI_LINEDOWN),
        Command("ecSelDown", "Shift+Down", Sci::SCI_LINEDOWNEXTEND, true),
        Command("ecScrollDown", "Ctrl+Down", Sci::SCI_LINESCROLLDOWN),
        Command("ecLeft", "Left", Sci::SCI_CHARLEFT),
        Command("ecSelLeft", "Shift+Left", Sci::SCI_CHARLEFTEXTEND, true),
        Command("ecWordLeft", "Ctrl+Left", Sci::SCI_WORDLEFT),
        Command("ecSelWordLeft", "Ctrl+Shift+Left", Sci::SCI_WORDLEFTEXTEND, true),
        Command("ecRight", "Right", Sci::SCI_CHARRIGHT),
        Command("ecSelRight", "Shift+Right", Sci::SCI_CHARRIGHTEXTEND, true),
        Command("ecWordRight", "Ctrl+Right", Sci::SCI_WORDRIGHT),
        Command("ecSelWordRight", "Ctrl+Shift+Right", Sci::SCI_WORDRIGHTEXTEND, true),
        Command("ecWordEndRight", "Ctrl+W", Sci::SCI_WORDRIGHTEND),
        Command("ecPageDown", "PgDown", Sci::SCI_PAGEDOWN),
        Command("ecSelPageDown", "Shift+PgDown", Sci::SCI_PAGEDOWNEXTEND, true),
        Action("ecPageBottom", "Ctrl+PgDown", EditorAction::PageBottom),
        Action("ecSelPageBottom", "Ctrl+Shift+PgDown", EditorAction::PageBottom, 0, true),
        Command("ecPageUp", "PgUp", Sci::SCI_PAGEUP),
        Command("ecSelPageUp", "Shift+PgUp", Sci::SCI_PAGEUPEXTEND, true),
        Action("ecPageTop", "Ctrl+PgUp", EditorAction::PageTop),
        Action("ecSelPageTop", "Ctrl+Shift+PgUp", EditorAction::PageTop, 0, true),
        Command("ecLineStart", "Home", Sci::SCI_VCHOME),
        Command("ecSelLineStart", "Shift+Home", Sci::SCI_VCHOMEEXTEND, true),
        Command("ecEditorTop", "Ctrl+Home", Sci::SCI_DOCUMENTSTART),
        Command("ecSelEditorTop", "Ctrl+Shift+Home", Sci::SCI_DOCUMENTSTARTEXTEND, true),
        Command("ecLineEnd", "End", Sci::SCI_LINEEND),
        Command("ecSelLineEnd", "Shift+End", Sci::SCI_LINEENDEXTEND, true),
        Command("ecEditorBottom", "Ctrl+End", Sci::SCI_DOCUMENTEND),
        Command("ecSelEditorBottom", "Ctrl+Shift+End", Sci::SCI_DOCUMENTENDEXTEND, true),
        // Editing.
        Command("ecToggleMode", "Ins", Sci::SCI_EDITTOGGLEOVERTYPE),
        Command("ecCopy", "Ctrl+Ins", Sci::SCI_COPY),
        Command("ecCut", "Shift+Del", Sci::SCI_CUT),
        Command("ecPaste", "Shift+Ins", Sci::SCI_PASTE),
        Command("ecDeleteChar", "Del", Sci::SCI_CLEAR),
        Command("ecDeleteLastChar", "Backspace", Sci::SCI_DELETEBACK),
        Command("ecDeleteLastChar", "Shift+Backspace", Sci::SCI_DELETEBACK),
        Command("ecDeleteLastWord", "Ctrl+Backspace", Sci::SCI_DELWORDLEFT),
        Command("ecUndo", "Alt+Backspace", Sci::SCI_UNDO),
        Command("ecRedo", "Shift+Alt+Backspace", Sci::SCI_REDO),
        Command("ecLineBreak", "Return", Sci::SCI_NEWLINE),
        Command("ecLineBreak", "Enter", Sci::SCI_NEWLINE),
        Command("ecLineBreak", "Ctrl+M", Sci::SCI_NEWLINE),
        Command("ecSelectAll", "Ctrl+A", Sci::SCI_SELECTALL),
        Command("ecCopy", "Ctrl+C", Sci::SCI_COPY),
        Action("ecBlockIndent", "Ctrl+Shift+I", EditorAction::BlockIndent),
        Action("ecInsertLine", "Ctrl+N", EditorAction::InsertLine),
        Command("ecDeleteWord", "Ctrl+T", Sci::SCI_DELWORDRIGHTEND),
        Action("ecBlockUnindent", "Ctrl+Shift+U", EditorAction::BlockUnindent),
        Command("ecPaste", "Ctrl+V", Sci::SCI_PASTE),
        Command("ecCut", "Ctrl+X", Sci::SCI_CUT),
        Command("ecDeleteLine", "Ctrl+Y", Sci::SCI_LINEDELETE),
        Command("ecDeleteEOL", "Ctrl+Shift+Y", Sci::SCI_DELLINERIGHT),
        Command("ecUndo", "Ctrl+Z", Sci::SCI_UNDO),
        Command("ecRedo", "Ctrl+Shift+Z", Sci::SCI_REDO),
        Command("ecTab", "Tab", Sci::SCI_TAB),
        Command("ecShiftTab", "Shift+Tab", Sci::SCI_BACKTAB),
        // Selection modes and brackets.
        Action("ecNormalSelect", "Ctrl+Shift+N", EditorAction::NormalSelect),
        Action("ecColumnSelect", "Ctrl+Shift+C", EditorAction::ColumnSelect),
        Action("ecLineSelect", "Ctrl+Shift+L", EditorAction::LineSelect),
        Action("ecMatchBracket", "Ctrl+Shift+B", EditorAction::MatchBracket),
    };
    // Bookmarks: Ctrl+0 .. Ctrl+9 go to a bookmark, Ctrl+Shift+0 .. Ctrl+Shift+9 set it.
    for (int n = 0; n <= 9; ++n) {
        // For n = 3 this makes the row ecGotoMarker3 with Ctrl+3 and argument 3. The row holds
        // QString copies, so these byte arrays may end with the iteration.
        const QByteArray go = "ecGotoMarker" + QByteArray::number(n);
        const QByteArray goKeys = "Ctrl+" + QByteArray::number(n);
        table.push_back(Action(go.constData(), goKeys.constData(), EditorAction::GotoBookmark, n));
    }
    // A loop of its own keeps the ten go rows together, ahead of the ten set rows.
    for (int n = 0; n <= 9; ++n) {
        const QByteArray set = "ecSetMarker" + QByteArray::number(n);
        const QByteArray setKeys = "Ctrl+Shift+" + QByteArray::number(n);
        table.push_back(Action(set.constData(), setKeys.constData(), EditorAction::SetBookmark, n));
    }
    // The macro recorder's bindings have no command name; they show their command numbers.
    table.push_back(Action("20000", "Ctrl+Shift+R", EditorAction::MacroRecord));
    table.push_back(Action("20001", "Ctrl+Shift+P", EditorAction::MacroPlay));
    return table;
}

// Reduces a key press to the integer used as hash key. Qt adds KeypadModifier to keys of the
// numeric pad; dropping it lets Ctrl with keypad 5 find the Ctrl+5 row. Filling and searching the
// index must both go through here, or their keys would not match.
int LookupKey(QKeyCombination combination) {
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers() & ~Qt::KeypadModifier;
    return QKeyCombination(modifiers, combination.key()).toCombined();
}

}  // namespace

const std::vector<KeyBinding>& EditorKeyBindings() {
    // Built once, on the first call, and const from then on, so addresses of its elements stay
    // valid for the index in FindKeyBinding.
    static const std::vector<KeyBinding> table = MakeBindings();
    return table;
}

const KeyBinding* FindKeyBinding(QKeyCombination combination) {
    static const QHash<int, const KeyBinding*> index = [] {
        QHash<int, const KeyBinding*> byKey;
        // Must iterate by reference: the address of a copy would dangle once the loop moves on.
        for (const KeyBinding& binding : EditorKeyBindings()) {
            // Rows without a key are left out, and if two rows had the same key the earlier one
            // would win. Only the first stroke of `keys` is indexed; `secondKeys` plays no part in
            // the lookup.
            if (!binding.keys.isEmpty() && !byKey.contains(LookupKey(binding.keys[0]))) {
                byKey.insert(LookupKey(binding.keys[0]), &binding);
            }
        }
        return byKey;
    }();
    return index.value(LookupKey(combination), nullptr);
}

QString KeyText(const KeyBinding& binding) {
    return binding.keys.toString(QKeySequence::PortableText);
}

// Empty for each row of the table, as neither helper sets `secondKeys`.
QString SecondKeyText(const KeyBinding& binding) {
    return binding.secondKeys.toString(QKeySequence::PortableText);
}

// FindKeyBinding returns nullptr for this key, so the caller has to test for it separately.
QKeySequence CompletionKeys() {
    return QKeySequence(Qt::SHIFT | Qt::Key_Space);
}

}  // namespace velko
