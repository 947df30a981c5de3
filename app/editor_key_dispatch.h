#pragma once

class QKeyEvent;

namespace velko {

class SourceEditor;
struct KeyBinding;

// The editor's keys: which key press is the editor's (its binding table, the completion key,
// Esc on an open list), and what each binding does.
class KeyDispatch {
  public:
    explicit KeyDispatch(SourceEditor& editor) : editor_(editor) {}

    // The binding `event` runs, nullptr when none. Shift+Tab and Ctrl+Shift+digit are found
    // whatever the keyboard layout makes of them.
    static const KeyBinding* BindingFor(const QKeyEvent* event);
    // Whether the editor takes the key itself, ahead of the window's shortcuts: its bindings,
    // the completion key, Esc while a list is open, and plain typing.
    bool TakesKey(const QKeyEvent* event) const;
    // Handles a key press of the editor's; false when it is left to the component.
    bool KeyPress(QKeyEvent* event);
    // Runs one binding's command.
    void Execute(const KeyBinding& binding);

  private:
    void MoveToVisibleLine(bool bottom, bool extend);
    void IndentSelection(bool indent);

    SourceEditor& editor_;
};

}  // namespace velko
