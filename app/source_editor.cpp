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

#include "key_bindings.h"

namespace velko {
namespace {

constexpr int kBookmarkMargin = 0;
constexpr int kLineNumberMargin = 1;
constexpr int kChangeMargin = 2;
constexpr int kSeparatorMargin = 3;
constexpr int kFoldMargin = 4;
constexpr int kCompletionListId = 1;
const QString kWordEndChars = QStringLiteral("()[].");

const QColor kChangedColour(252, 233, 0);
const QColor kSavedColour(0, 160, 0);
const QColor kSkyBlue(135, 206, 235);

bool IsSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}

// The text between two positions as bytes; the component's range read adds a terminating zero.
QByteArray Range(const QsciScintilla& editor, long start, long end) {
    QByteArray bytes = editor.bytes(static_cast<int>(start), static_cast<int>(end));
    if (!bytes.isEmpty() && bytes.endsWith('\0')) bytes.chop(1);
    return bytes;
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

QList<CompletionEntry> ParseCompletionList(const QStringList& lines) {
    QList<CompletionEntry> entries;
    bool haveText = false;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('='))) {
            if (entries.isEmpty()) continue;
            if (haveText) entries.last().text += QLatin1Char('\n');
            entries.last().text += line.mid(1);
            haveText = true;
        } else {
            if (!entries.isEmpty() && !haveText) entries.removeLast();
            if (line.isEmpty()) {
                haveText = true;  // nothing pending
                continue;
            }
            entries.append({line, QString()});
            haveText = false;
        }
    }
    if (!entries.isEmpty() && !haveText) entries.removeLast();
    return entries;
}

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
    SetUpLexerAndFont();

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
    connect(this, &QsciScintillaBase::SCN_ZOOM, this, [this] {
        lineNumberDigits_ = 0;
        UpdateLineNumberWidth();
    });
    connect(this, &QsciScintilla::linesChanged, this, &SourceEditor::UpdateLineNumberWidth);
    connect(this, &QsciScintilla::userListActivated, this, &SourceEditor::OnUserListSelection);

    SetCompletionList({{QStringLiteral("p"), QStringLiteral("<p>|</p>")}});
    UpdateLineNumberWidth();
}

void SourceEditor::SetUpLexerAndFont() {
    const QFont font = DefaultFont();
    auto* lexer = new QsciLexerHTML(this);
    lexer->setCaseSensitiveTags(true);  // XHTML: tags are lower case
    lexer->setDefaultFont(font);
    lexer->setFont(font, -1);
    setLexer(lexer);
    setFont(font);
    setMarginsFont(font);
    // The matching bracket is shown in bold, without a colour change.
    SendScintilla(SCI_STYLESETBOLD, STYLE_BRACELIGHT, 1);
    SendScintilla(SCI_STYLESETFORE, STYLE_BRACELIGHT, lexer->defaultColor(QsciLexerHTML::Default));
    SendScintilla(SCI_STYLESETBACK, STYLE_BRACELIGHT, lexer->defaultPaper(QsciLexerHTML::Default));
    SendScintilla(SCI_STYLESETBOLD, static_cast<unsigned long>(STYLE_BRACEBAD), 0L);
}

void SourceEditor::SetUpGutter() {
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    setMarginType(kBookmarkMargin, SymbolMargin);
    setMarginWidth(kBookmarkMargin, 24);
    setMarginMarkerMask(kBookmarkMargin, (1 << 10) - 1);
    setMarginSensitivity(kBookmarkMargin, true);
    for (int n = 0; n <= 9; ++n) markerDefine(BookmarkImage(n), n);

    setMarginType(kLineNumberMargin, NumberMargin);
    setMarginLineNumbers(kLineNumberMargin, true);
    setMarginMarkerMask(kLineNumberMargin, 0);
    setMarginsBackgroundColor(buttonFace);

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

void SourceEditor::SetFileText(const QString& text) {
    const bool wasModified = IsModified();
    loading_ = true;
    setText(text);
    loading_ = false;
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    markerDeleteAll(-1);
    bookmarkColumns_.fill(0);
    setCursorPosition(0, 0);
    SendScintilla(SCI_SETSAVEPOINT);
    forcedModified_ = wasModified;
    UpdateLineNumberWidth();
}

QString SourceEditor::FileText() const {
    if (!trimTrailingSpaces_) return text();
    const unsigned mask = (1u << kChangedMarker) | (1u << kSavedMarker);
    const QByteArray bytes = Range(*this, 0, length());
    QByteArray result;
    result.reserve(bytes.size());
    int line = 0;
    qsizetype start = 0;
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const bool last = end < 0;
        if (last) end = bytes.size();
        qsizetype contentEnd = end;
        if (contentEnd > start && bytes[contentEnd - 1] == '\r') --contentEnd;
        qsizetype keepEnd = contentEnd;
        if (static_cast<unsigned>(markersAtLine(line)) & mask) {
            while (keepEnd > start && IsSpaceOrTab(bytes[keepEnd - 1])) --keepEnd;
        }
        result.append(bytes.constData() + start, keepEnd - start);
        result.append(bytes.constData() + contentEnd, end - contentEnd);
        if (last) break;
        result.append('\n');
        start = end + 1;
        ++line;
    }
    return QString::fromUtf8(result);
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
    const int first = static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, position));
    const int last = (modificationType & SC_MOD_INSERTTEXT)
                         ? static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, position + length))
                         : first;
    MarkChanged(first, last);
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
    auto* self = const_cast<SourceEditor*>(this);
    const long caret = self->SendScintilla(SCI_GETCURRENTPOS);
    const long lineStart =
        self->SendScintilla(SCI_POSITIONFROMLINE, self->SendScintilla(SCI_LINEFROMPOSITION, caret));
    const QString before = QString::fromUtf8(Range(*this, lineStart, caret));
    qsizetype start = before.size();
    while (start > 0 && !before[start - 1].isSpace() && !kWordEndChars.contains(before[start - 1]))
        --start;
    return static_cast<int>(lineStart + before.left(start).toUtf8().size());
}

bool SourceEditor::ExpandCompletion() {
    if (isReadOnly()) return false;
    const int tokenStart = TokenStart();
    const int caret = static_cast<int>(SendScintilla(SCI_GETCURRENTPOS));
    const QString token = QString::fromUtf8(Range(*this, tokenStart, caret));
    if (token.isEmpty()) return false;
    for (Qt::CaseSensitivity sensitivity : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (const CompletionEntry& entry : completions_) {
            if (entry.token.compare(token, sensitivity) == 0) {
                ExpandEntry(entry, tokenStart);
                return true;
            }
        }
    }
    QStringList offered;
    for (const CompletionEntry& entry : completions_) {
        if (entry.token.startsWith(token, Qt::CaseInsensitive) && !offered.contains(entry.token)) {
            offered.append(entry.token);
        }
    }
    if (offered.isEmpty()) return false;
    if (offered.size() == 1) {
        for (const CompletionEntry& entry : completions_) {
            if (entry.token == offered.first()) {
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
        if (entry.token == choice) {
            ExpandEntry(entry, tokenStart);
            return;
        }
    }
}

void SourceEditor::ExpandEntry(const CompletionEntry& entry, int tokenStart) {
    const int caret = static_cast<int>(SendScintilla(SCI_GETCURRENTPOS));
    QString text = entry.text;
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    qsizetype caretOffset = text.size();
    if (bar >= 0) {
        text.remove(bar, 1);
        caretOffset = bar;
    }
    const QByteArray utf8 = text.toUtf8();
    beginUndoAction();
    SendScintilla(SCI_SETTARGETSTART, tokenStart);
    SendScintilla(SCI_SETTARGETEND, caret);
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()), utf8.constData());
    endUndoAction();
    const long newCaret = tokenStart + text.left(caretOffset).toUtf8().size();
    SendScintilla(SCI_GOTOPOS, newCaret);
}

void SourceEditor::InsertTab() {
    if (isReadOnly()) return;
    beginUndoAction();
    SendScintilla(SCI_REPLACESEL, "\t");
    endUndoAction();
}

void SourceEditor::ZoomBy(int points) {
    if (points > 0) zoomIn(points);
    if (points < 0) zoomOut(-points);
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
