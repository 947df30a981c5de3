// The editor as the workbench logic sees it: text as bytes, caret, selection and search.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStringList>

#include "key_bindings.h"
#include "project_tree_view.h"
#include "qt_text.h"
#include "source_editor.h"

namespace velko {

// Maps the workbench's calls, which carry std::string bytes and int positions, onto QScintilla
// methods and raw Scintilla messages. Apart from the line and column calls, positions are byte
// offsets into the document. SearchTarget serves Find, Replace and HighlightAll through
// Scintilla's single target, so a caller must read or replace the match before the next search
// moves it. Drag events pass through AcceptsDrag, and an accepted drop from outside the editor
// leaves as a signal.
std::string SourceEditor::Text() const {
    return ToStdString(FileText());
}

void SourceEditor::SetText(const std::string& bytes) {
    // The explicit size keeps NUL bytes inside the text; building the array from data() alone
    // would end at the first one.
    SetFileText(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

bool SourceEditor::Modified() const {
    return IsModified();
}

void SourceEditor::SetModified(bool modified) {
    SetModifiedFlag(modified);
}

// Lines count from 0.
int SourceEditor::CaretLine() const {
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    return line;
}

int SourceEditor::CaretColumn() const {
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    return index;
}

void SourceEditor::SetCaret(int line, int column) {
    const int lastLine = std::max(0, lines() - 1);
    line = std::clamp(line, 0, lastLine);
    auto* self = const_cast<SourceEditor*>(this);
    // The line must be clamped before it is measured here. The line end position lies before the
    // end-of-line characters, so the caret cannot land behind them.
    const int lineLength = static_cast<int>(self->SendScintilla(SCI_GETLINEENDPOSITION, line) -
                                            self->SendScintilla(SCI_POSITIONFROMLINE, line));
    column = std::clamp(column, 0, lineLength);
    setCursorPosition(line, column);
    ensureCursorVisible();
}

void SourceEditor::SetCompletionList(const std::vector<std::string>& lines) {
    const std::vector<CompletionEntry> entries = ParseCompletionList(lines);
    // The QList argument selects the other overload, so this is no recursion.
    SetCompletionList(QList<CompletionEntry>(entries.begin(), entries.end()));
}

void SourceEditor::FocusEditor() {
    setFocus(Qt::OtherFocusReason);
}

std::string SourceEditor::SelectedText() const {
    return TextRange(SelectionStart(), SelectionEnd());
}

void SourceEditor::ReplaceSelection(const std::string& bytes) {
    // SCI_REPLACESEL stops at a NUL: replace the selection as a target with an explicit length.
    SendScintilla(SCI_TARGETFROMSELECTION);
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()), bytes.data());
    // After the replacement the target spans the inserted bytes, so its end is the place just
    // behind them. With empty bytes the selection is simply deleted.
    SendScintilla(SCI_GOTOPOS, SendScintilla(SCI_GETTARGETEND));
}

// A caret touching a word at either edge yields that word: in "foo bar" position 3 gives the range
// 0 to 3, "foo". With no word character on either side both ends equal the caret and the result is
// empty.
std::string SourceEditor::WordAtCaret() const {
    const int caret =
        static_cast<int>(const_cast<SourceEditor*>(this)->SendScintilla(SCI_GETCURRENTPOS));
    return TextRange(WordStartAt(caret), WordEndAt(caret));
}

void SourceEditor::Cut() {
    cut();
}

void SourceEditor::Copy() {
    copy();
}

void SourceEditor::Paste() {
    paste();
}

// The searches go through Scintilla's target with the bytes and their length, so every byte of
// the text to find counts (a QString round trip would change invalid UTF-8 and cut at NUL).
long SourceEditor::SearchTarget(const std::string& bytes, const SearchOptions& options, long from,
                                long to) {
    // Scintilla keeps the flags between searches, so they are set anew each time. Zero ignores
    // case and matches inside words.
    int flags = 0;
    if (options.matchCase) flags |= SCFIND_MATCHCASE;
    if (options.wholeWords) flags |= SCFIND_WHOLEWORD;
    SendScintilla(SCI_SETSEARCHFLAGS, flags);
    // A start greater than the end makes Scintilla search backwards. On success the target shrinks
    // to the match and its start is returned; a negative result means no match.
    SendScintilla(SCI_SETTARGETRANGE, from, to);
    return SendScintilla(SCI_SEARCHINTARGET, static_cast<unsigned long>(bytes.size()),
                         bytes.data());
}

// There is no wrap-around: when nothing lies between the start and the document's edge, the
// selection stays as it was.
bool SourceEditor::Find(const std::string& text, const SearchOptions& options) {
    if (text.empty()) return false;
    const long length = SendScintilla(SCI_GETLENGTH);
    long from = 0, to = length;
    if (options.forward) {
        // Starting behind the selection steps over the match selected by the previous call, which
        // would otherwise be found again.
        from = options.fromStart ? 0 : SelectionEnd();
    } else {
        from = options.fromStart ? length : SelectionStart();
        to = 0;
    }
    const long found = SearchTarget(text, options, from, to);
    if (found < 0) return false;
    const long end = SendScintilla(SCI_GETTARGETEND);
    // Unfolds the match's line if it is hidden in a fold.
    ensureLineVisible(static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, found)));
    // Backwards the caret goes to the match's start, so the next search continues before it.
    if (options.forward) {
        SendScintilla(SCI_SETSEL, found, end);
    } else {
        SendScintilla(SCI_SETSEL, end, found);
    }
    return true;
}

int SourceEditor::Replace(const std::string& find, const std::string& replacement,
                          const SearchOptions& options, bool all) {
    if (find.empty()) return 0;
    // From the selection's start forwards (its end backwards), so that a match just found and
    // still selected is the first one replaced.
    long from = 0;
    if (options.forward) {
        from = options.fromStart ? 0 : SelectionStart();
    } else {
        from = options.fromStart ? SendScintilla(SCI_GETLENGTH) : SelectionEnd();
    }
    int count = 0;
    long caret = -1;
    // All replacements form one undo step.
    beginUndoAction();
    while (true) {
        // Read again on each pass, because every replacement may change the document's length.
        const long to = options.forward ? SendScintilla(SCI_GETLENGTH) : 0;
        const long found = SearchTarget(find, options, from, to);
        if (found < 0) break;
        SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(replacement.size()),
                      replacement.data());
        ++count;
        caret = SendScintilla(SCI_GETTARGETEND);
        // Continuing beyond the inserted text keeps it from being searched: "a" to "aa" in "aba"
        // replaces at 0, goes on from 2, finds 3 and ends with "aabaa" and a count of 2.
        // Backwards, the text before the match has not moved, so its start still holds.
        from = options.forward ? caret : found;
        if (!all) break;
    }
    endUndoAction();
    // Without a replacement caret is still -1, and the selection stays untouched.
    if (caret >= 0) SendScintilla(SCI_GOTOPOS, caret);
    return count;
}

// Only matchCase and wholeWords count here; the whole document is searched forwards and the
// selection does not move.
int SourceEditor::HighlightAll(const std::string& text, const SearchOptions& options) {
    // Clearing and filling act on the current indicator, so it must be chosen first. An empty text
    // therefore just removes the old marks.
    SendScintilla(SCI_SETINDICATORCURRENT, kHighlightIndicator);
    SendScintilla(SCI_INDICATORCLEARRANGE, 0L, SendScintilla(SCI_GETLENGTH));
    if (text.empty()) return 0;
    const long length = SendScintilla(SCI_GETLENGTH);
    int count = 0;
    long from = 0;
    while (from <= length) {
        const long found = SearchTarget(text, options, from, length);
        if (found < 0) break;
        const long end = SendScintilla(SCI_GETTARGETEND);
        SendScintilla(SCI_INDICATORFILLRANGE, found, end - found);
        ++count;
        // Matches do not overlap: "aa" in "aaaa" is marked at 0 and 2. The step of one keeps the
        // loop moving if a match were empty.
        from = end > found ? end : found + 1;
    }
    return count;
}

// Scintilla counts nested groups, so a Replace inside this one joins it. Each call needs its
// EndUndoGroup.
void SourceEditor::BeginUndoGroup() {
    beginUndoAction();
}

void SourceEditor::EndUndoGroup() {
    endUndoAction();
}

int SourceEditor::PositionAt(int x, int y) const {
    auto* self = const_cast<SourceEditor*>(this);
    return static_cast<int>(self->SendScintilla(SCI_POSITIONFROMPOINT, x, y));
}

void SourceEditor::SetCaretPosition(int position) {
    // Also drops the selection and scrolls the caret into view.
    SendScintilla(SCI_GOTOPOS, static_cast<long>(position));
}

int SourceEditor::SelectionStart() const {
    return static_cast<int>(const_cast<SourceEditor*>(this)->SendScintilla(SCI_GETSELECTIONSTART));
}

int SourceEditor::SelectionEnd() const {
    return static_cast<int>(const_cast<SourceEditor*>(this)->SendScintilla(SCI_GETSELECTIONEND));
}

// The caret goes to end and the anchor to start, so a start behind the end leaves the caret in
// front.
void SourceEditor::SetSelection(int start, int end) {
    SendScintilla(SCI_SETSEL, static_cast<long>(start), static_cast<long>(end));
}

int SourceEditor::WordStartAt(int position) const {
    auto* self = const_cast<SourceEditor*>(this);
    return static_cast<int>(
        self->SendScintilla(SCI_WORDSTARTPOSITION, static_cast<unsigned long>(position), 1L));
}

int SourceEditor::WordEndAt(int position) const {
    auto* self = const_cast<SourceEditor*>(this);
    return static_cast<int>(
        self->SendScintilla(SCI_WORDENDPOSITION, static_cast<unsigned long>(position), 1L));
}

// With 10 bytes, 8 to 20 gives the last two; a reversed range such as 7 to 3 collapses to 7 and
// gives nothing.
std::string SourceEditor::TextRange(int start, int end) const {
    auto* self = const_cast<SourceEditor*>(this);
    const int length = static_cast<int>(self->SendScintilla(SCI_GETLENGTH));
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    if (end == start) return "";
    QByteArray bytes = self->bytes(start, end);
    // bytes() ends its array with a terminator. Just one byte is removed, so a NUL belonging to
    // the text before it survives.
    if (bytes.endsWith('\0')) bytes.chop(1);
    return ToStdString(bytes);
}

SourceEditor::DragSource SourceEditor::SourceOf(const QDropEvent* event) const {
    QObject* source = event->source();
    // The source is null for a drag from another application.
    if (source && (source == this || source == viewport())) return DragSource::Editor;
    // Only the page tree puts a node into a drag.
    if (event->mimeData()->hasFormat(QString::fromLatin1(ProjectTreeView::kNodeMimeType)))
        return DragSource::PageTree;
    return DragSource::Other;
}

bool SourceEditor::AcceptsDrag(const QDropEvent* event) const {
    // The editor's own text moved by dragging stays the component's business.
    const DragSource source = SourceOf(event);
    if (source == DragSource::Editor) return true;
    // Without a callback every drag from outside the editor is refused.
    return acceptDrag && acceptDrag(source == DragSource::PageTree);
}

void SourceEditor::dragEnterEvent(QDragEnterEvent* event) {
    if (!AcceptsDrag(event)) {
        event->ignore();
        return;
    }
    // The component shows the drop point for any drag that carries text; a tree node carries
    // its text too.
    QsciScintilla::dragEnterEvent(event);
}

void SourceEditor::dragMoveEvent(QDragMoveEvent* event) {
    if (!AcceptsDrag(event)) {
        event->ignore();
        return;
    }
    QsciScintilla::dragMoveEvent(event);
}

void SourceEditor::dropEvent(QDropEvent* event) {
    if (!AcceptsDrag(event)) {
        event->ignore();
        return;
    }
    if (SourceOf(event) == DragSource::Editor) {
        QsciScintilla::dropEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const int position = PositionAt(point.x(), point.y());
    // Ends the component's drop point, which only a drop or a leave takes away.
    QDragLeaveEvent leave;
    QsciScintilla::dragLeaveEvent(&leave);
    event->acceptProposedAction();
    // Nothing is inserted here; the receiver gets the byte position under the pointer and the
    // dragged plain text.
    emit NodeDropped(position, event->mimeData()->data(QStringLiteral("text/plain")));
}

std::vector<KeyBindingText> SourceEditor::KeyBindingTexts() const {
    std::vector<KeyBindingText> texts;
    for (const KeyBinding& binding : EditorKeyBindings()) {
        texts.push_back({Utf8Bytes(binding.name), Utf8Bytes(KeyText(binding)),
                         Utf8Bytes(SecondKeyText(binding))});
    }
    return texts;
}

}  // namespace velko
