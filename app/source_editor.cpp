#include "source_editor.h"

#include <QFontDatabase>
#include <QKeyEvent>

#include "editor_trimming.h"
#include "key_bindings.h"
#include "qt_text.h"
#include "scintilla_bytes.h"

namespace velko {
namespace {

constexpr int kCompletionListId = 1;
const QString kWordEndChars = QStringLiteral("()[].");

const QColor kSkyBlue(135, 206, 235);

// The code point of the UTF-8 sequence text[from, to), or -1 when the bytes are not exactly one
// valid character.
int DecodeUtf8(const char* text, qsizetype from, qsizetype to) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(from);
    const qsizetype length = lead < 0x80                    ? 1
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
    if (length == 0 || length != to - from) return -1;
    int code = length == 1 ? static_cast<int>(lead) : static_cast<int>(lead & (0x7F >> length));
    for (qsizetype i = from + 1; i < to; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return -1;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    static constexpr int kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return -1;
    return code;
}

}  // namespace

QFont SourceEditor::DefaultFont() {
    QFont font;
    if (QFontDatabase::families().contains(QStringLiteral("Courier New"))) {
        font = QFont(QStringLiteral("Courier New"));
    } else {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    }
    font.setFixedPitch(true);
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(12);  // 16 pixels at the usual 96 dpi
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

SourceEditor::SourceEditor(QWidget* parent)
    : QsciScintilla(parent),
      styling_(*this, DefaultFont()),
      gutter_(*this),
      bookmarks_(*this),
      macro_(*this),
      keys_(*this) {
    setUtf8(true);
    setEolMode(EolUnix);
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 1);

    // Editing behaviour.
    setAutoIndent(true);
    setBraceMatching(SloppyBraceMatch);
    setTabWidth(2);
    setTabIndents(true);
    setBackspaceUnindents(false);
    SendScintilla(SCI_SETVIRTUALSPACEOPTIONS, SCVS_RECTANGULARSELECTION | SCVS_USERACCESSIBLE);
    SendScintilla(SCI_SETMOUSESELECTIONRECTANGULARSWITCH, 1);
    SendScintilla(SCI_SETMULTIPLESELECTION, 0);
    setCaretLineVisible(false);
    setWrapMode(WrapNone);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    // Every visible line keeps its layout between paints, not only the caret's: a long line on
    // screen is measured once per change, not once per paint.
    SendScintilla(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);
    setAutoCompletionSource(AcsNone);
    SetOptions(true, true, true);

    SetUpColours();

    // Only Velko's binding table drives the keys: the component's own key map is cleared.
    SendScintilla(SCI_CLEARALLCMDKEYS);

    connect(this,
            QOverload<int, int, const char*, int, int, int, int, int, int, int>::of(
                &QsciScintillaBase::SCN_MODIFIED),
            this,
            [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
                OnModified(position, type, length);
            });
    connect(this, &QsciScintillaBase::SCN_STYLENEEDED, this,
            [this](int position) { styling_.StyleNeeded(position); });
    connect(this, &QsciScintillaBase::SCN_ZOOM, this, [this] { gutter_.FitLineNumbers(true); });
    connect(this, &QsciScintilla::linesChanged, this, [this] { gutter_.FitLineNumbers(); });
    connect(this, &QsciScintilla::userListActivated, this, &SourceEditor::OnUserListSelection);

    SetCompletionList(std::vector<std::string>{"p", "=<p>|</p>"});
    gutter_.FitLineNumbers();
}

void SourceEditor::SetUpColours() {
    // Highlight all occurrences: sky blue background.
    indicatorDefine(StraightBoxIndicator, kHighlightIndicator);
    setIndicatorForegroundColor(kSkyBlue, kHighlightIndicator);
    SendScintilla(SCI_INDICSETALPHA, kHighlightIndicator, 255);
    SendScintilla(SCI_INDICSETUNDER, kHighlightIndicator, 1);
    // Mouse links blue.
    SendScintilla(SCI_SETHOTSPOTACTIVEFORE, 1, QColor(Qt::blue));
    setWhitespaceForegroundColor(QColor(170, 170, 170));
}

void SourceEditor::SetFileText(const QByteArray& text) {
    const bool wasModified = IsModified();
    const bool readOnly = isReadOnly();
    loading_ = true;
    SendScintilla(SCI_SETREADONLY, 0L);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    SendScintilla(SCI_CLEARALL);
    // Chosen while the editor is empty, so the HTML lexer never styles a long line.
    styling_.ChooseFor(text);
    SendScintilla(SCI_SETSCROLLWIDTH, 1);  // the width of this text's lines, not of the last one's
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.constData());
    // Styled before the caret is placed: placing it lays out its line, and a long line laid out
    // in one style costs many times more than in the plain styles.
    styling_.StyleLoaded(static_cast<long>(text.size()));
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    SendScintilla(SCI_SETREADONLY, readOnly ? 1L : 0L);
    loading_ = false;
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    markerDeleteAll(-1);
    bookmarks_.Forget();
    setCursorPosition(0, 0);
    SendScintilla(SCI_SETSAVEPOINT);
    forcedModified_ = wasModified;
    gutter_.FitLineNumbers();
}

QByteArray SourceEditor::FileText() const {
    if (trimTrailingSpaces_) return TrimmedText(*this, EditorGutter::kChangeMarks);
    const long total = SendScintilla(SCI_GETLENGTH);
    return QByteArray(BytesAt(*this, 0, total), static_cast<qsizetype>(total));
}

bool SourceEditor::IsModified() const {
    return forcedModified_ || isModified();
}

void SourceEditor::SetModifiedFlag(bool modified) {
    if (modified) {
        forcedModified_ = true;
        return;
    }
    if (trimTrailingSpaces_) TrimMarkedLines(*this, EditorGutter::kChangeMarks);
    gutter_.MarkSaved();
    forcedModified_ = false;
    SendScintilla(SCI_SETSAVEPOINT);
}

void SourceEditor::OnModified(int position, int modificationType, int length) {
    if (loading_) return;
    if (!(modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT))) return;
    const bool inserted = modificationType & SC_MOD_INSERTTEXT;
    const int first = static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, position));
    const int last =
        inserted ? static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, position + length)) : first;
    gutter_.MarkChanged(first, last);
    styling_.TextChanged(position, inserted, length, first, last);
}

void SourceEditor::SetOptions(bool showSpecialChars, bool tabsToSpaces, bool trimTrailingSpaces) {
    showSpecialChars_ = showSpecialChars;
    tabsToSpaces_ = tabsToSpaces;
    trimTrailingSpaces_ = trimTrailingSpaces;
    setWhitespaceVisibility(showSpecialChars ? WsVisible : WsInvisible);
    setIndentationsUseTabs(!tabsToSpaces);
}

void SourceEditor::SetCompletionList(const QList<CompletionEntry>& entries) {
    completions_ = entries;
}

int SourceEditor::TokenStart() const {
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const long lineStart =
        SendScintilla(SCI_POSITIONFROMLINE, SendScintilla(SCI_LINEFROMPOSITION, caret));
    // Walks back over the line's bytes, one character at a time; a byte that is not part of a
    // valid UTF-8 character counts as a character of the token on its own.
    const char* before = BytesAt(*this, lineStart, caret - lineStart);
    qsizetype start = caret - lineStart;
    while (start > 0) {
        qsizetype lead = start - 1;
        while (lead > 0 && start - lead < 4 &&
               (static_cast<unsigned char>(before[lead]) & 0xC0) == 0x80)
            --lead;
        int code = DecodeUtf8(before, lead, start);
        if (code < 0) {
            lead = start - 1;
            code = 0xFFFD;
        }
        if (QChar::isSpace(static_cast<char32_t>(code)) ||
            (code < 0x80 && kWordEndChars.contains(QLatin1Char(static_cast<char>(code)))))
            break;
        start = lead;
    }
    return static_cast<int>(lineStart + start);
}

bool SourceEditor::ExpandCompletion() {
    if (isReadOnly()) return false;
    const int tokenStart = TokenStart();
    const int caret = static_cast<int>(SendScintilla(SCI_GETCURRENTPOS));
    const QByteArray tokenBytes(BytesAt(*this, tokenStart, caret - tokenStart), caret - tokenStart);
    const QString token = QString::fromUtf8(tokenBytes);
    // A token with bytes that are not UTF-8 matches no entry.
    if (token.isEmpty() || token.toUtf8() != tokenBytes) return false;
    for (Qt::CaseSensitivity sensitivity : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (const CompletionEntry& entry : completions_) {
            if (ToQString(entry.token).compare(token, sensitivity) == 0) {
                ExpandEntry(entry, tokenStart);
                return true;
            }
        }
    }
    QStringList offered;
    for (const CompletionEntry& entry : completions_) {
        const QString entryToken = ToQString(entry.token);
        if (entryToken.startsWith(token, Qt::CaseInsensitive) && !offered.contains(entryToken)) {
            offered.append(entryToken);
        }
    }
    if (offered.isEmpty()) return false;
    if (offered.size() == 1) {
        for (const CompletionEntry& entry : completions_) {
            if (ToQString(entry.token) == offered.first()) {
                ExpandEntry(entry, tokenStart);
                return true;
            }
        }
    }
    pendingTokenStart_ = tokenStart;
    showUserList(kCompletionListId, offered);
    return true;
}

void SourceEditor::OnUserListSelection(int id, const QString& choice) {
    if (id != kCompletionListId || pendingTokenStart_ < 0) return;
    const int tokenStart = pendingTokenStart_;
    pendingTokenStart_ = -1;
    for (const CompletionEntry& entry : completions_) {
        if (ToQString(entry.token) == choice) {
            ExpandEntry(entry, tokenStart);
            return;
        }
    }
}

void SourceEditor::ExpandEntry(const CompletionEntry& entry, int tokenStart) {
    const int caret = static_cast<int>(SendScintilla(SCI_GETCURRENTPOS));
    // The entry's bytes go in as they are, also where they are not UTF-8.
    const CompletionInsertion insertion = InsertionOf(entry);
    beginUndoAction();
    SendScintilla(SCI_SETTARGETSTART, tokenStart);
    SendScintilla(SCI_SETTARGETEND, caret);
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(insertion.bytes.size()),
                  insertion.bytes.data());
    endUndoAction();
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(tokenStart) + insertion.caret);
}

void SourceEditor::InsertTab() {
    if (isReadOnly()) return;
    beginUndoAction();
    SendScintilla(SCI_REPLACESEL, "\t");
    endUndoAction();
}

int SourceEditor::ZoomBy(int points) {
    const long before = SendScintilla(SCI_GETZOOM);
    if (points > 0) zoomIn(points);
    if (points < 0) zoomOut(-points);
    return static_cast<int>(SendScintilla(SCI_GETZOOM) - before);
}

void SourceEditor::SetSelectionMode(SelectionMode mode) {
    selectionMode_ = mode;
    // The component's "move extends" switch stays off: the mode only shapes selections made with
    // Shift and the mouse, plain caret moves still drop the selection.
    const int sciMode = mode == SelectionMode::Column ? SC_SEL_RECTANGLE
                        : mode == SelectionMode::Line ? SC_SEL_LINES
                                                      : SC_SEL_STREAM;
    SendScintilla(SCI_SETSELECTIONMODE, sciMode);
    if (SendScintilla(SCI_GETMOVEEXTENDSSELECTION)) SendScintilla(SCI_SETSELECTIONMODE, sciMode);
    SendScintilla(SCI_CHOOSECARETX);  // a rectangle starts at the caret's own column
}

bool SourceEditor::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        event->setAccepted(keys_.TakesKey(static_cast<QKeyEvent*>(event)));
        return true;
    }
    return QsciScintilla::event(event);
}

void SourceEditor::keyPressEvent(QKeyEvent* event) {
    if (!keys_.KeyPress(event)) QsciScintilla::keyPressEvent(event);
}

}  // namespace velko
