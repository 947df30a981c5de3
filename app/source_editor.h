#pragma once

#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "completion_list.h"
#include "editor_bookmarks.h"
#include "editor_gutter.h"
#include "editor_key_dispatch.h"
#include "editor_macro.h"
#include "editor_styling.h"
#include "views.h"

namespace velko {

struct KeyBinding;

// The editor seEditor: QScintilla with the HTML lexer, Velko's key bindings, gutter, change
// marks, bookmarks, completion and macro recorder. The colouring, the gutter and its change
// marks, the bookmarks, the macro recorder and the key dispatch are helpers of their own
// (editor_*.h) that it composes; trimming is editor_trimming.h.
class SourceEditor : public QsciScintilla, public EditorView {
    Q_OBJECT

  public:
    enum class SelectionMode { Normal, Column, Line };

    // Marker numbers: bookmarks 0 to 9 use the markers of the same number.
    static constexpr int kChangedMarker = EditorGutter::kChangedMarker;
    static constexpr int kSavedMarker = EditorGutter::kSavedMarker;
    // Indicator for "highlight all occurrences" (sky blue background).
    static constexpr int kHighlightIndicator = 8;

    explicit SourceEditor(QWidget* parent = nullptr);

    // The file's text as bytes, lines joined by LF: every byte goes in and comes back as it is
    // (invalid UTF-8 shows as byte marks). Setting it clears the undo history, the change marks
    // and the bookmarks but keeps the modified flag as it was. The text read back has trailing
    // spaces removed from the changed lines while trimming is on.
    void SetFileText(const QByteArray& text);
    QByteArray FileText() const;
    bool IsModified() const;
    // Clearing the flag marks the text as saved: changed lines turn green and, while trimming is
    // on, their trailing spaces go from the buffer too.
    void SetModifiedFlag(bool modified);

    // The three per-project options.
    void SetOptions(bool showSpecialChars, bool tabsToSpaces, bool trimTrailingSpaces) override;
    bool ShowSpecialChars() const { return showSpecialChars_; }
    bool TabsToSpaces() const { return tabsToSpaces_; }
    bool TrimTrailingSpaces() const { return trimTrailingSpaces_; }

    // The completion list (Shift+Space).
    void SetCompletionList(const QList<CompletionEntry>& entries);
    const QList<CompletionEntry>& CompletionList() const { return completions_; }
    // Expands the token before the caret; when no token matches exactly, offers the entries that
    // start with it in a list. False when there is no token or nothing was expanded or offered.
    bool ExpandCompletion();

    // Replaces the selection, or inserts at the caret, by one tab character as one undo step;
    // tabs-to-spaces does not convert it.
    void InsertTab();

    // Zooms the text (and the gutter with it) by whole points, within the component's limits
    // (-10 to +20); returns the points actually applied, 0 at a limit.
    int ZoomBy(int points);

    // Runs one key binding's command.
    void Execute(const KeyBinding& binding) { keys_.Execute(binding); }
    void SetBookmark(int number) { bookmarks_.Set(number); }
    void GotoBookmark(int number) { bookmarks_.Goto(number); }
    bool HasBookmark(int number) const { return bookmarks_.Has(number); }
    void SetSelectionMode(SelectionMode mode);
    SelectionMode CurrentSelectionMode() const { return selectionMode_; }
    void ToggleMacroRecording() { macro_.Toggle(); }
    void PlayMacro() { macro_.Play(); }
    bool IsRecordingMacro() const { return macro_.Recording(); }

    // Lines (0-based) carrying a change mark: changed since loading, and of those the saved ones.
    QList<int> ChangedLines() const { return gutter_.LinesWith(kChangedMarker); }
    QList<int> SavedLines() const { return gutter_.LinesWith(kSavedMarker); }

    // The font the editor and the tree start with.
    static QFont DefaultFont();

    // EditorView (source_editor_view.cpp).
    std::string Text() const override;
    void SetText(const std::string& bytes) override;
    bool Modified() const override;
    void SetModified(bool modified) override;
    int CaretLine() const override;
    int CaretColumn() const override;
    void SetCaret(int line, int column) override;
    void SetCompletionList(const std::vector<std::string>& lines) override;
    void FocusEditor() override;
    std::string SelectedText() const override;
    void ReplaceSelection(const std::string& bytes) override;
    std::string WordAtCaret() const override;
    void Cut() override;
    void Copy() override;
    void Paste() override;
    bool Find(const std::string& text, const SearchOptions& options) override;
    int Replace(const std::string& find, const std::string& replacement,
                const SearchOptions& options, bool all) override;
    int HighlightAll(const std::string& text, const SearchOptions& options) override;
    void BeginUndoGroup() override;
    void EndUndoGroup() override;
    int PositionAt(int x, int y) const override;
    void SetCaretPosition(int position) override;
    int SelectionStart() const override;
    int SelectionEnd() const override;
    void SetSelection(int start, int end) override;
    int WordStartAt(int position) const override;
    int WordEndAt(int position) const override;
    std::string TextRange(int start, int end) const override;
    std::vector<KeyBindingText> KeyBindingTexts() const override;
    // A text holding a line of this many bytes or more is shown in plain colours: the HTML
    // highlighting would cost a full styling and measuring pass of that line on every key.
    static constexpr qsizetype kLongLineBytes = EditorStyling::kLongLineBytes;
    bool PlainStyling() const { return styling_.Plain(); }

    // Decides whether a drag from the page tree may be dropped (the workbench's rule); without
    // one nothing from outside the editor is accepted.
    std::function<bool(bool fromPageTree)> acceptDrag;

  signals:
    // A page-tree node was dropped at text position `position`; `text` is the node's text. The
    // editor itself inserts nothing: the workbench does, and logs it.
    void NodeDropped(int position, const QByteArray& text);

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // Where a drag comes from: the editor's own text being moved, the page tree, or elsewhere.
    enum class DragSource { Editor, PageTree, Other };
    DragSource SourceOf(const QDropEvent* event) const;
    // Searches `bytes` with the options' case and word flags from `from` towards `to` (before it
    // when searching backwards); the match's start, -1 when none, with the target on the match.
    long SearchTarget(const std::string& bytes, const SearchOptions& options, long from, long to);
    bool AcceptsDrag(const QDropEvent* event) const;
    void SetUpColours();
    void OnModified(int position, int modificationType, int length);
    void ExpandEntry(const CompletionEntry& entry, int tokenStart);
    void OnUserListSelection(int id, const QString& choice);
    int TokenStart() const;

    QList<CompletionEntry> completions_;
    EditorStyling styling_;
    EditorGutter gutter_;
    EditorBookmarks bookmarks_;
    MacroRecorder macro_;
    KeyDispatch keys_;
    bool loading_ = false;
    bool forcedModified_ = false;
    bool showSpecialChars_ = true;
    bool tabsToSpaces_ = true;
    bool trimTrailingSpaces_ = true;
    SelectionMode selectionMode_ = SelectionMode::Normal;
    int pendingTokenStart_ = -1;
};

}  // namespace velko
