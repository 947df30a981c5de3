#pragma once

#include <QList>

class QsciScintilla;

namespace velko {

// The editor's gutter, left to right: the bookmarks' margin, the line numbers, the change marks,
// a separator and the folding margin. The change marks show which lines changed since the text
// was loaded: yellow while not saved, green once saved.
class EditorGutter {
  public:
    static constexpr int kChangedMarker = 11;  // changed since loading, not saved
    static constexpr int kSavedMarker = 12;    // changed since loading and saved
    // Both change marks, as a marker mask.
    static constexpr unsigned kChangeMarks = (1u << kChangedMarker) | (1u << kSavedMarker);

    explicit EditorGutter(QsciScintilla& editor);

    // Lines `fromLine` to `toLine` changed: they carry the unsaved mark.
    void MarkChanged(int fromLine, int toLine);
    // The text was saved: every unsaved mark turns into a saved one.
    void MarkSaved();
    // Lines (0-based) carrying `marker`.
    QList<int> LinesWith(int marker) const;

    // The line-number margin as wide as the largest line number needs (at least two digits);
    // after a zoom `zoomed` measures the digits anew.
    void FitLineNumbers(bool zoomed = false);

  private:
    QsciScintilla& editor_;
    int lineNumberDigits_ = 0;
};

}  // namespace velko
