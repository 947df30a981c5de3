#pragma once

#include <QKeySequence>
#include <QString>
#include <vector>

namespace velko {

// What a key binding of the editor does: most bindings run one of the editor component's own
// commands (a Scintilla message); the rest are Velko's own editor actions.
enum class EditorAction {
    Scintilla,      // send `sciMessage` to the editor
    PageTop,        // caret to the first visible line
    PageBottom,     // caret to the last visible line
    InsertLine,     // line break after the caret, the caret stays
    BlockIndent,    // indent the lines of the selection
    BlockUnindent,  // unindent the lines of the selection
    SetBookmark,    // set (or clear, when already on the caret line) bookmark `argument`
    GotoBookmark,   // caret to bookmark `argument`
    NormalSelect,   // selection mode: stream
    ColumnSelect,   // selection mode: column (rectangle)
    LineSelect,     // selection mode: whole lines
    MatchBracket,   // caret to the matching bracket
    MacroRecord,    // start or stop recording
    MacroPlay,      // play back the recording
};

// One key binding of the editor: its command name, its key and (rarely) a second key of a
// two-stroke binding. The macro recorder's two bindings carry no command name; they show their
// command numbers 20000 and 20001 instead.
struct KeyBinding {
    QString name;
    QKeySequence keys;
    QKeySequence secondKeys;
    EditorAction action = EditorAction::Scintilla;
    int sciMessage = 0;             // for EditorAction::Scintilla
    int argument = 0;               // bookmark number
    bool extendsSelection = false;  // a Shift variant of a caret movement
};

// The editor's key bindings in their fixed order. This one table binds the keys of seEditor and
// is what the editor-keys help lists.
const std::vector<KeyBinding>& EditorKeyBindings();

// The binding whose key is `combination` (modifiers included, keypad flag ignored); nullptr
// when the key is not bound.
const KeyBinding* FindKeyBinding(QKeyCombination combination);

// The display text of a binding's key ("Ctrl+C") and, when it has one, of its second key.
QString KeyText(const KeyBinding& binding);
QString SecondKeyText(const KeyBinding& binding);

// Shift+Space: expands the token before the caret (the completion component, not a key binding
// of the editor itself, so it is not listed in the table above).
QKeySequence CompletionKeys();

}  // namespace velko
