#include "editor_styling.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <vector>

namespace velko {
namespace {

// Plain colouring (long lines): two styles the HTML lexer does not use, both copies of its
// default text. Neighbouring characters alternate between them, so every character is a segment
// of its own for the layout, which measures it once and then finds it in its position cache;
// one style over a whole line would be measured again in long runs on every change.
constexpr int kPlainStyles[2] = {53, 54};

bool IsPlainStyle(int style) {
    return style == kPlainStyles[0] || style == kPlainStyles[1];
}

// Whether a line of `text` (lines joined by LF) is long enough for plain colouring.
bool HoldsLongLine(const QByteArray& text) {
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0) end = text.size();
        if (end - start >= EditorStyling::kLongLineBytes) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

EditorStyling::EditorStyling(QsciScintilla& editor, const QFont& font)
    : editor_(editor), font_(font), lexer_(new QsciLexerHTML(&editor)) {
    lexer_->setCaseSensitiveTags(true);  // XHTML: tags are lower case
    lexer_->setDefaultFont(font_);
    lexer_->setFont(font_, -1);
    ApplyLexer();
}

void EditorStyling::ApplyLexer() {
    // Attaching the lexer sets every style, those of the gutter and the brackets included.
    QsciScintilla& e = editor_;
    e.setLexer(lexer_);
    e.setFont(font_);
    e.setMarginsFont(font_);
    e.setMarginsBackgroundColor(QApplication::palette().color(QPalette::Button));
    // The matching bracket is shown in bold, without a colour change.
    e.SendScintilla(QsciScintilla::SCI_STYLESETBOLD, QsciScintilla::STYLE_BRACELIGHT, 1);
    e.SendScintilla(QsciScintilla::SCI_STYLESETFORE, QsciScintilla::STYLE_BRACELIGHT,
                    lexer_->defaultColor(QsciLexerHTML::Default));
    e.SendScintilla(QsciScintilla::SCI_STYLESETBACK, QsciScintilla::STYLE_BRACELIGHT,
                    lexer_->defaultPaper(QsciLexerHTML::Default));
    e.SendScintilla(QsciScintilla::SCI_STYLESETBOLD,
                    static_cast<unsigned long>(QsciScintilla::STYLE_BRACEBAD), 0L);
    // The plain styles look exactly like the HTML lexer's default text.
    const auto from = static_cast<unsigned long>(QsciLexerHTML::Default);
    char family[256] = {};
    e.SendScintilla(QsciScintilla::SCI_STYLEGETFONT, from, static_cast<void*>(family));
    for (int plain : kPlainStyles) {
        const auto style = static_cast<unsigned long>(plain);
        e.SendScintilla(QsciScintilla::SCI_STYLESETFONT, style, family);
        for (const auto& [get, set] :
             {std::pair{QsciScintilla::SCI_STYLEGETSIZEFRACTIONAL,
                        QsciScintilla::SCI_STYLESETSIZEFRACTIONAL},
              {QsciScintilla::SCI_STYLEGETWEIGHT, QsciScintilla::SCI_STYLESETWEIGHT},
              {QsciScintilla::SCI_STYLEGETITALIC, QsciScintilla::SCI_STYLESETITALIC},
              {QsciScintilla::SCI_STYLEGETUNDERLINE, QsciScintilla::SCI_STYLESETUNDERLINE},
              {QsciScintilla::SCI_STYLEGETCHARACTERSET, QsciScintilla::SCI_STYLESETCHARACTERSET},
              {QsciScintilla::SCI_STYLEGETCASE, QsciScintilla::SCI_STYLESETCASE},
              {QsciScintilla::SCI_STYLEGETFORE, QsciScintilla::SCI_STYLESETFORE},
              {QsciScintilla::SCI_STYLEGETBACK, QsciScintilla::SCI_STYLESETBACK}}) {
            e.SendScintilla(set, style, e.SendScintilla(get, from));
        }
    }
}

void EditorStyling::ChooseFor(const QByteArray& text) {
    SetPlain(HoldsLongLine(text));
}

void EditorStyling::StyleLoaded(long length) {
    if (plain_) StylePlain(0, length);
}

void EditorStyling::StyleNeeded(long position) {
    if (plain_) StylePlain(editor_.SendScintilla(QsciScintilla::SCI_GETENDSTYLED), position);
}

void EditorStyling::TextChanged(long position, bool inserted, long length, int firstLine,
                                int lastLine) {
    if (plain_) {
        // The new bytes and the one after them get their style now, before the component lays
        // out the line for the caret, so the paint that follows finds that layout still valid.
        if (editor_.SendScintilla(QsciScintilla::SCI_GETENDSTYLED) >= position)
            StylePlain(position, position + (inserted ? length : 0) + 1);
        return;
    }
    if (inserted && HasLongLine(firstLine, lastLine)) {
        // Not while the component reports a change: at the next turn of the event loop, if the
        // text still holds the line then.
        QMetaObject::invokeMethod(
            &editor_, [this] { SetPlain(HasLongLine(0, editor_.lines() - 1)); },
            Qt::QueuedConnection);
    }
}

void EditorStyling::SetPlain(bool plain) {
    if (plain == plain_) return;
    plain_ = plain;
    if (plain) {
        // Folded lines are shown first: without the lexer nothing could unfold them.
        editor_.SendScintilla(QsciScintilla::SCI_FOLDALL, QsciScintilla::SC_FOLDACTION_EXPAND);
        editor_.SendScintilla(QsciScintilla::SCI_SETLEXER, QsciScintilla::SCLEX_CONTAINER);
    } else {
        ApplyLexer();
    }
    editor_.SendScintilla(QsciScintilla::SCI_STARTSTYLING, 0UL, 0xFFL);  // all styled again
}

void EditorStyling::StylePlain(long start, long end) {
    end = std::min(end, editor_.SendScintilla(QsciScintilla::SCI_GETLENGTH));
    if (end <= start) return;
    // The styles from two bytes before `start` on; the component returns text and style bytes
    // interleaved.
    const long from = std::max(0L, start - 2);
    std::vector<char> cells(static_cast<std::size_t>(2 * (end - from) + 2));
    editor_.SendScintilla(QsciScintilla::SCI_GETSTYLEDTEXT, from, end, cells.data());
    const auto styleAt = [&](long position) {
        return static_cast<int>(static_cast<unsigned char>(cells[2 * (position - from) + 1]));
    };
    int before2 = start - 2 >= 0 ? styleAt(start - 2) : -1;
    int before1 = start - 1 >= 0 ? styleAt(start - 1) : -1;
    std::vector<char> styles(static_cast<std::size_t>(end - start));
    for (long position = start; position < end; ++position) {
        int style = styleAt(position);
        if (!IsPlainStyle(style)) {
            // A new byte: the other style than the byte before it.
            style = before1 == kPlainStyles[0] ? kPlainStyles[1] : kPlainStyles[0];
        } else if (style == before1 && style == before2) {
            // Bytes already styled keep their style (so the line's layout stays valid), unless
            // an edit made a run of three: two alike are still measured quickly.
            style = style == kPlainStyles[0] ? kPlainStyles[1] : kPlainStyles[0];
        }
        styles[static_cast<std::size_t>(position - start)] = static_cast<char>(style);
        before2 = before1;
        before1 = style;
    }
    // The component reports a change of style, and lays the line out again, only where a byte
    // got another style.
    editor_.SendScintilla(QsciScintilla::SCI_STARTSTYLING, static_cast<unsigned long>(start),
                          0xFFL);
    editor_.SendScintilla(QsciScintilla::SCI_SETSTYLINGEX, styles.size(), styles.data());
}

bool EditorStyling::HasLongLine(int fromLine, int toLine) const {
    for (int line = fromLine; line <= toLine; ++line) {
        if (editor_.SendScintilla(QsciScintilla::SCI_LINELENGTH, line) >= kLongLineBytes)
            return true;
    }
    return false;
}

}  // namespace velko
