#include "source_editor.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscimacro.h>

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <string_view>
#include <vector>

#include "key_bindings.h"
#include "qt_text.h"

namespace velko {
namespace {

constexpr int kBookmarkMargin = 0;
constexpr int kLineNumberMargin = 1;
constexpr int kChangeMargin = 2;
constexpr int kSeparatorMargin = 3;
constexpr int kFoldMargin = 4;
constexpr int kCompletionListId = 1;
const QString kWordEndChars = QStringLiteral("()[].");

// Plain colouring (long lines): two styles the HTML lexer does not use, both copies of its
// default text. Neighbouring characters alternate between them, so every character is a segment
// of its own for the layout, which measures it once and then finds it in its position cache;
// one style over a whole line would be measured again in long runs on every change.
constexpr int kPlainStyles[2] = {53, 54};

const QColor kChangedColour(252, 233, 0);
const QColor kSavedColour(0, 160, 0);
const QColor kSkyBlue(135, 206, 235);

bool IsSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}

bool IsPlainStyle(int style) {
    return style == kPlainStyles[0] || style == kPlainStyles[1];
}

// The document's bytes from `start` on, read in place: no conversion, NUL bytes included. The
// pointer is valid until the next change of the text.
const char* BytesAt(const QsciScintillaBase& editor, long start, long length) {
    if (length <= 0) return "";
    return reinterpret_cast<const char*>(editor.SendScintilla(
        QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), length));
}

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

// Whether a line of `text` (lines joined by LF) is long enough for plain colouring.
bool HoldsLongLine(const QByteArray& text) {
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0) end = text.size();
        if (end - start >= SourceEditor::kLongLineBytes) return true;
        start = end + 1;
    }
    return false;
}

// The gutter mark of bookmark `number`: its digit, white on a blue tag.
QImage BookmarkImage(int number) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 80, 160));
    painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    QFont font;
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::number(number));
    return image;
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

SourceEditor::SourceEditor(QWidget* parent) : QsciScintilla(parent), macro_(new QsciMacro(this)) {
    setUtf8(true);
    setEolMode(EolUnix);
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 1);
    SetUpLexer();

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

    SetUpGutter();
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
    connect(this, &QsciScintillaBase::SCN_STYLENEEDED, this, [this](int position) {
        if (plainStyling_) StylePlain(SendScintilla(SCI_GETENDSTYLED), position);
    });
    connect(this, &QsciScintillaBase::SCN_ZOOM, this, [this] {
        lineNumberDigits_ = 0;
        UpdateLineNumberWidth();
    });
    connect(this, &QsciScintilla::linesChanged, this, &SourceEditor::UpdateLineNumberWidth);
    connect(this, &QsciScintilla::userListActivated, this, &SourceEditor::OnUserListSelection);

    SetCompletionList(std::vector<std::string>{"p", "=<p>|</p>"});
    UpdateLineNumberWidth();
}

void SourceEditor::SetUpLexer() {
    const QFont font = DefaultFont();
    lexer_ = new QsciLexerHTML(this);
    lexer_->setCaseSensitiveTags(true);  // XHTML: tags are lower case
    lexer_->setDefaultFont(font);
    lexer_->setFont(font, -1);
    ApplyLexer();
}

void SourceEditor::ApplyLexer() {
    // Attaching the lexer sets every style, those of the gutter and the brackets included.
    const QFont font = DefaultFont();
    setLexer(lexer_);
    setFont(font);
    setMarginsFont(font);
    setMarginsBackgroundColor(QApplication::palette().color(QPalette::Button));
    // The matching bracket is shown in bold, without a colour change.
    SendScintilla(SCI_STYLESETBOLD, STYLE_BRACELIGHT, 1);
    SendScintilla(SCI_STYLESETFORE, STYLE_BRACELIGHT, lexer_->defaultColor(QsciLexerHTML::Default));
    SendScintilla(SCI_STYLESETBACK, STYLE_BRACELIGHT, lexer_->defaultPaper(QsciLexerHTML::Default));
    SendScintilla(SCI_STYLESETBOLD, static_cast<unsigned long>(STYLE_BRACEBAD), 0L);
    // The plain styles look exactly like the HTML lexer's default text.
    const auto from = static_cast<unsigned long>(QsciLexerHTML::Default);
    char family[256] = {};
    SendScintilla(SCI_STYLEGETFONT, from, static_cast<void*>(family));
    for (int plain : kPlainStyles) {
        const auto style = static_cast<unsigned long>(plain);
        SendScintilla(SCI_STYLESETFONT, style, family);
        for (const auto& [get, set] :
             {std::pair{SCI_STYLEGETSIZEFRACTIONAL, SCI_STYLESETSIZEFRACTIONAL},
              {SCI_STYLEGETWEIGHT, SCI_STYLESETWEIGHT},
              {SCI_STYLEGETITALIC, SCI_STYLESETITALIC},
              {SCI_STYLEGETUNDERLINE, SCI_STYLESETUNDERLINE},
              {SCI_STYLEGETCHARACTERSET, SCI_STYLESETCHARACTERSET},
              {SCI_STYLEGETCASE, SCI_STYLESETCASE},
              {SCI_STYLEGETFORE, SCI_STYLESETFORE},
              {SCI_STYLEGETBACK, SCI_STYLESETBACK}}) {
            SendScintilla(set, style, SendScintilla(get, from));
        }
    }
}

void SourceEditor::SetPlainStyling(bool plain) {
    if (plain == plainStyling_) return;
    plainStyling_ = plain;
    if (plain) {
        // Folded lines are shown first: without the lexer nothing could unfold them.
        SendScintilla(SCI_FOLDALL, SC_FOLDACTION_EXPAND);
        SendScintilla(SCI_SETLEXER, SCLEX_CONTAINER);
    } else {
        ApplyLexer();
    }
    SendScintilla(SCI_STARTSTYLING, 0UL, 0xFFL);  // everything is styled again
}

void SourceEditor::StylePlain(long start, long end) {
    end = std::min(end, SendScintilla(SCI_GETLENGTH));
    if (end <= start) return;
    // The styles from two bytes before `start` on; the component returns text and style bytes
    // interleaved.
    const long from = std::max(0L, start - 2);
    std::vector<char> cells(static_cast<std::size_t>(2 * (end - from) + 2));
    SendScintilla(SCI_GETSTYLEDTEXT, from, end, cells.data());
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
    SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(start), 0xFFL);
    SendScintilla(SCI_SETSTYLINGEX, styles.size(), styles.data());
}

void SourceEditor::SetUpGutter() {
    setMarginType(kBookmarkMargin, SymbolMargin);
    setMarginWidth(kBookmarkMargin, 24);
    setMarginMarkerMask(kBookmarkMargin, (1 << 10) - 1);
    setMarginSensitivity(kBookmarkMargin, true);
    for (int n = 0; n <= 9; ++n) markerDefine(BookmarkImage(n), n);

    setMarginType(kLineNumberMargin, NumberMargin);
    setMarginLineNumbers(kLineNumberMargin, true);
    setMarginMarkerMask(kLineNumberMargin, 0);

    setMarginType(kChangeMargin, SymbolMarginColor);
    setMarginWidth(kChangeMargin, 4);
    setMarginBackgroundColor(kChangeMargin, QColor(Qt::white));
    setMarginMarkerMask(kChangeMargin, (1 << kChangedMarker) | (1 << kSavedMarker));
    markerDefine(FullRectangle, kChangedMarker);
    setMarkerBackgroundColor(kChangedColour, kChangedMarker);
    setMarkerForegroundColor(kChangedColour, kChangedMarker);
    markerDefine(FullRectangle, kSavedMarker);
    setMarkerBackgroundColor(kSavedColour, kSavedMarker);
    setMarkerForegroundColor(kSavedColour, kSavedMarker);

    setMarginType(kSeparatorMargin, SymbolMarginColor);
    setMarginWidth(kSeparatorMargin, 2);
    setMarginBackgroundColor(kSeparatorMargin, QColor(Qt::gray));
    setMarginMarkerMask(kSeparatorMargin, 0);

    setFolding(BoxedTreeFoldStyle, kFoldMargin);
    setFoldMarginColors(QColor(Qt::white), QColor(Qt::white));
    SendScintilla(SCI_SETFOLDFLAGS, 16);             // a grey line below a folded block
    for (int marker = 25; marker <= 31; ++marker) {  // the fold markers
        setMarkerForegroundColor(QColor(Qt::white), marker);
        setMarkerBackgroundColor(QColor(Qt::gray), marker);
    }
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

void SourceEditor::UpdateLineNumberWidth() {
    const int digits = std::max(2, static_cast<int>(QString::number(std::max(1, lines())).size()));
    if (digits == lineNumberDigits_) return;
    lineNumberDigits_ = digits;
    const QByteArray sample(digits, '0');
    const int width =
        static_cast<int>(SendScintilla(SCI_TEXTWIDTH, STYLE_LINENUMBER, sample.constData()));
    setMarginWidth(kLineNumberMargin, width + 4);
}

void SourceEditor::SetFileText(const QByteArray& text) {
    const bool wasModified = IsModified();
    const bool readOnly = isReadOnly();
    loading_ = true;
    SendScintilla(SCI_SETREADONLY, 0L);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    SendScintilla(SCI_CLEARALL);
    // Chosen while the editor is empty, so the HTML lexer never styles a long line.
    SetPlainStyling(HoldsLongLine(text));
    SendScintilla(SCI_SETSCROLLWIDTH, 1);  // the width of this text's lines, not of the last one's
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.constData());
    // Styled before the caret is placed: placing it lays out its line, and a long line laid out
    // in one style costs many times more than in the plain styles.
    if (plainStyling_) StylePlain(0, static_cast<long>(text.size()));
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    SendScintilla(SCI_SETREADONLY, readOnly ? 1L : 0L);
    loading_ = false;
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    markerDeleteAll(-1);
    bookmarkColumns_.fill(0);
    setCursorPosition(0, 0);
    SendScintilla(SCI_SETSAVEPOINT);
    forcedModified_ = wasModified;
    UpdateLineNumberWidth();
}

QByteArray SourceEditor::FileText() const {
    const long total = SendScintilla(SCI_GETLENGTH);
    const std::string_view bytes(BytesAt(*this, 0, total), static_cast<std::size_t>(total));
    if (!trimTrailingSpaces_) return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const unsigned mask = (1u << kChangedMarker) | (1u << kSavedMarker);
    QByteArray result;
    result.reserve(static_cast<qsizetype>(bytes.size()));
    int line = 0;
    std::size_t start = 0;
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = bytes.size();
        std::size_t contentEnd = end;
        if (contentEnd > start && bytes[contentEnd - 1] == '\r') --contentEnd;
        std::size_t keepEnd = contentEnd;
        if (static_cast<unsigned>(markersAtLine(line)) & mask) {
            while (keepEnd > start && IsSpaceOrTab(bytes[keepEnd - 1])) --keepEnd;
        }
        result.append(bytes.data() + start, static_cast<qsizetype>(keepEnd - start));
        result.append(bytes.data() + contentEnd, static_cast<qsizetype>(end - contentEnd));
        if (last) break;
        result.append('\n');
        start = end + 1;
        ++line;
    }
    return result;
}

bool SourceEditor::IsModified() const {
    return forcedModified_ || isModified();
}

void SourceEditor::SetModifiedFlag(bool modified) {
    if (modified) {
        forcedModified_ = true;
        return;
    }
    if (trimTrailingSpaces_) TrimChangedLines();
    for (int line = markerFindNext(0, 1 << kChangedMarker); line >= 0;
         line = markerFindNext(line + 1, 1 << kChangedMarker)) {
        markerDelete(line, kChangedMarker);
        markerAdd(line, kSavedMarker);
    }
    forcedModified_ = false;
    SendScintilla(SCI_SETSAVEPOINT);
}

void SourceEditor::TrimChangedLines() {
    const unsigned mask = (1u << kChangedMarker) | (1u << kSavedMarker);
    bool grouped = false;
    for (int line = markerFindNext(0, mask); line >= 0; line = markerFindNext(line + 1, mask)) {
        const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
        const long end = SendScintilla(SCI_GETLINEENDPOSITION, line);
        long keep = end;
        while (keep > start &&
               IsSpaceOrTab(static_cast<char>(SendScintilla(SCI_GETCHARAT, keep - 1))))
            --keep;
        if (keep == end) continue;
        if (!grouped) {
            beginUndoAction();
            grouped = true;
        }
        SendScintilla(SCI_SETTARGETSTART, keep);
        SendScintilla(SCI_SETTARGETEND, end);
        SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(0), "");
    }
    if (grouped) endUndoAction();
}

void SourceEditor::OnModified(int position, int modificationType, int length) {
    if (loading_) return;
    if (!(modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT))) return;
    const bool inserted = modificationType & SC_MOD_INSERTTEXT;
    const int first = static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, position));
    const int last =
        inserted ? static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, position + length)) : first;
    MarkChanged(first, last);
    if (plainStyling_) {
        // The new bytes and the one after them get their style now, before the component lays
        // out the line for the caret, so the paint that follows finds that layout still valid.
        if (SendScintilla(SCI_GETENDSTYLED) >= position)
            StylePlain(position, position + (inserted ? length : 0) + 1);
        return;
    }
    if (inserted && HasLongLine(first, last)) {
        // Not while the component reports a change: at the next turn of the event loop, if the
        // text still holds the line then.
        QMetaObject::invokeMethod(
            this, [this] { SetPlainStyling(HasLongLine(0, lines() - 1)); }, Qt::QueuedConnection);
    }
}

bool SourceEditor::HasLongLine(int fromLine, int toLine) const {
    for (int line = fromLine; line <= toLine; ++line) {
        if (SendScintilla(SCI_LINELENGTH, line) >= kLongLineBytes) return true;
    }
    return false;
}

void SourceEditor::MarkChanged(int fromLine, int toLine) {
    for (int line = fromLine; line <= toLine; ++line) {
        const unsigned markers = static_cast<unsigned>(markersAtLine(line));
        if (markers & (1u << kSavedMarker)) markerDelete(line, kSavedMarker);
        if (!(markers & (1u << kChangedMarker))) markerAdd(line, kChangedMarker);
    }
}

QList<int> SourceEditor::ChangedLines() const {
    QList<int> result;
    auto* self = const_cast<SourceEditor*>(this);
    for (int line = self->markerFindNext(0, 1 << kChangedMarker); line >= 0;
         line = self->markerFindNext(line + 1, 1 << kChangedMarker)) {
        result.append(line);
    }
    return result;
}

QList<int> SourceEditor::SavedLines() const {
    QList<int> result;
    auto* self = const_cast<SourceEditor*>(this);
    for (int line = self->markerFindNext(0, 1 << kSavedMarker); line >= 0;
         line = self->markerFindNext(line + 1, 1 << kSavedMarker)) {
        result.append(line);
    }
    return result;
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

void SourceEditor::SetBookmark(int number) {
    if (number < 0 || number > 9) return;
    int line = 0;
    int column = 0;
    getCursorPosition(&line, &column);
    const bool here = static_cast<unsigned>(markersAtLine(line)) & (1u << number);
    markerDeleteAll(number);
    if (here) return;  // setting it again on its own line clears it
    markerAdd(line, number);
    bookmarkColumns_[static_cast<size_t>(number)] = column;
}

bool SourceEditor::HasBookmark(int number) const {
    return const_cast<SourceEditor*>(this)->markerFindNext(0, 1 << number) >= 0;
}

void SourceEditor::GotoBookmark(int number) {
    if (number < 0 || number > 9) return;
    const int line = markerFindNext(0, 1 << number);
    if (line < 0) return;
    const int lineLength = static_cast<int>(SendScintilla(SCI_GETLINEENDPOSITION, line) -
                                            SendScintilla(SCI_POSITIONFROMLINE, line));
    setCursorPosition(line, std::min(bookmarkColumns_[static_cast<size_t>(number)], lineLength));
    ensureLineVisible(line);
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

void SourceEditor::ToggleMacroRecording() {
    if (recording_) {
        macro_->endRecording();
        recording_ = false;
    } else {
        macro_->startRecording();
        recording_ = true;
    }
}

void SourceEditor::PlayMacro() {
    if (recording_) ToggleMacroRecording();
    macro_->play();
}

void SourceEditor::MoveToVisibleLine(bool bottom, bool extend) {
    const long firstVisible = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    long visibleLine = firstVisible;
    if (bottom) visibleLine += std::max(0L, SendScintilla(SCI_LINESONSCREEN) - 1);
    long docLine = SendScintilla(SCI_DOCLINEFROMVISIBLE, visibleLine);
    docLine = std::min<long>(docLine, lines() - 1);
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const long column = SendScintilla(SCI_GETCOLUMN, caret);
    const long target = SendScintilla(SCI_FINDCOLUMN, docLine, column);
    if (extend) {
        SendScintilla(SCI_SETCURRENTPOS, target);
    } else {
        SendScintilla(SCI_SETEMPTYSELECTION, target);
    }
    SendScintilla(SCI_CHOOSECARETX);
}

void SourceEditor::IndentSelection(bool indent) {
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    if (hasSelectedText()) {
        getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
        if (indexTo == 0 && lineTo > lineFrom) --lineTo;
    } else {
        getCursorPosition(&lineFrom, &indexFrom);
        lineTo = lineFrom;
    }
    beginUndoAction();
    for (int line = lineFrom; line <= lineTo; ++line) {
        if (indent) {
            this->indent(line);
        } else {
            unindent(line);
        }
    }
    endUndoAction();
}

void SourceEditor::Execute(const KeyBinding& binding) {
    switch (binding.action) {
        case EditorAction::Scintilla: {
            int message = binding.sciMessage;
            if (selectionMode_ == SelectionMode::Column && binding.extendsSelection) {
                switch (message) {
                    case SCI_LINEUPEXTEND:
                        message = SCI_LINEUPRECTEXTEND;
                        break;
                    case SCI_LINEDOWNEXTEND:
                        message = SCI_LINEDOWNRECTEXTEND;
                        break;
                    case SCI_CHARLEFTEXTEND:
                        message = SCI_CHARLEFTRECTEXTEND;
                        break;
                    case SCI_CHARRIGHTEXTEND:
                        message = SCI_CHARRIGHTRECTEXTEND;
                        break;
                    case SCI_VCHOMEEXTEND:
                        message = SCI_VCHOMERECTEXTEND;
                        break;
                    case SCI_LINEENDEXTEND:
                        message = SCI_LINEENDRECTEXTEND;
                        break;
                    case SCI_PAGEUPEXTEND:
                        message = SCI_PAGEUPRECTEXTEND;
                        break;
                    case SCI_PAGEDOWNEXTEND:
                        message = SCI_PAGEDOWNRECTEXTEND;
                        break;
                    default:
                        break;
                }
            }
            SendScintilla(static_cast<unsigned int>(message));
            if (selectionMode_ == SelectionMode::Line && binding.extendsSelection) {
                SetSelectionMode(SelectionMode::Line);  // show the selection as whole lines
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
            const long caret = SendScintilla(SCI_GETCURRENTPOS);
            SendScintilla(SCI_INSERTTEXT, caret, "\n");
            SendScintilla(SCI_SETEMPTYSELECTION, caret);
            break;
        }
        case EditorAction::BlockIndent:
            IndentSelection(true);
            break;
        case EditorAction::BlockUnindent:
            IndentSelection(false);
            break;
        case EditorAction::SetBookmark:
            SetBookmark(binding.argument);
            break;
        case EditorAction::GotoBookmark:
            GotoBookmark(binding.argument);
            break;
        case EditorAction::NormalSelect:
            SetSelectionMode(SelectionMode::Normal);
            break;
        case EditorAction::ColumnSelect:
            SetSelectionMode(SelectionMode::Column);
            break;
        case EditorAction::LineSelect:
            SetSelectionMode(SelectionMode::Line);
            break;
        case EditorAction::MatchBracket:
            moveToMatchingBrace();
            break;
        case EditorAction::MacroRecord:
            ToggleMacroRecording();
            break;
        case EditorAction::MacroPlay:
            PlayMacro();
            break;
    }
}

const KeyBinding* SourceEditor::BindingFor(const QKeyEvent* event) const {
    // Shift+Tab arrives as its own key, Backtab.
    QKeyCombination combination = event->keyCombination();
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
            const int digit = code == 19 ? 0 : static_cast<int>(code) - 9;
            return FindKeyBinding(QKeyCombination(mods, static_cast<Qt::Key>(Qt::Key_0 + digit)));
        }
    }
    return nullptr;
}

bool SourceEditor::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods =
            key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        const bool typing = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                            !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        const bool ours = BindingFor(key) != nullptr ||
                          key->keyCombination() == CompletionKeys()[0] ||
                          (key->key() == Qt::Key_Escape && isListActive());
        key->setAccepted(ours || typing);
        return true;
    }
    return QsciScintilla::event(event);
}

void SourceEditor::keyPressEvent(QKeyEvent* event) {
    if (event->keyCombination() == CompletionKeys()[0]) {
        if (isListActive()) cancelList();
        // With nothing to complete the key types its space, so a held Shift loses no blank.
        if (!ExpandCompletion() && !isReadOnly()) SendScintilla(SCI_REPLACESEL, " ");
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && isListActive()) {
        cancelList();
        event->accept();
        return;
    }
    if (const KeyBinding* binding = BindingFor(event)) {
        Execute(*binding);
        event->accept();
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

}  // namespace velko
