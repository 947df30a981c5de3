#pragma once

#include <QByteArray>
#include <QFont>

class QsciLexerHTML;
class QsciScintilla;

namespace velko {

// The editor's colouring: the HTML lexer, or for a text with a very long line the plain
// colouring, which the editor styles itself. Plain colouring holds as long as the text holds
// such a line; it is chosen when a text is loaded and when typing or pasting makes one.
class EditorStyling {
  public:
    // A line of this many bytes or more is shown in plain colours: the HTML highlighting would
    // cost a full styling and measuring pass of that line on every key.
    static constexpr qsizetype kLongLineBytes = 16 * 1024;

    // Attaches the HTML lexer in `font` to the editor.
    EditorStyling(QsciScintilla& editor, const QFont& font);

    bool Plain() const { return plain_; }
    // Before a text is put into the empty editor: chooses the colouring for it, so the lexer
    // never styles a long line.
    void ChooseFor(const QByteArray& text);
    // After the text of ChooseFor went in: styles it at once in plain colouring.
    void StyleLoaded(long length);
    // The component asks for styles up to `position` (only when the lexer is detached).
    void StyleNeeded(long position);
    // The text changed at `position` (`length` bytes inserted, or bytes deleted), on the lines
    // `firstLine` to `lastLine`.
    void TextChanged(long position, bool inserted, long length, int firstLine, int lastLine);

  private:
    void ApplyLexer();
    void SetPlain(bool plain);
    void StylePlain(long start, long end);
    bool HasLongLine(int fromLine, int toLine) const;

    QsciScintilla& editor_;
    QFont font_;
    QsciLexerHTML* lexer_;
    bool plain_ = false;
};

}  // namespace velko
