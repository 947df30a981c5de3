#pragma once

#include <array>

class QsciScintilla;

namespace velko {

// The bookmarks 0 to 9: each marks one line (with its digit in the gutter, marker of the same
// number) and keeps the caret's column, where going to it puts the caret back.
class EditorBookmarks {
  public:
    explicit EditorBookmarks(QsciScintilla& editor);

    // Sets bookmark `number` on the caret's line, or clears it when it is on that line already.
    void Set(int number);
    // The caret to bookmark `number`'s line and column (the column cut to the line's length).
    void Goto(int number);
    bool Has(int number) const;
    // A new text was loaded: its markers are gone, and the columns go with them.
    void Forget() { columns_.fill(0); }

  private:
    QsciScintilla& editor_;
    std::array<int, 10> columns_{};
};

}  // namespace velko
