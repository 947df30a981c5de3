#pragma once

class QsciMacro;
class QsciScintilla;

namespace velko {

// The macro recorder: one macro, recorded from the editor's commands and typing, played back
// on demand.
class MacroRecorder {
  public:
    explicit MacroRecorder(QsciScintilla& editor);

    // Starts recording, or ends the recording going on.
    void Toggle();
    // Plays the macro; a recording going on ends first.
    void Play();
    bool Recording() const { return recording_; }

  private:
    QsciMacro* macro_;  // owned by the editor
    bool recording_ = false;
};

}  // namespace velko
