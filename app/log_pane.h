#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>
#include <string>
#include <vector>

namespace velko {

// The lines of the log pane as a list model: appending is one row insertion per batch, however
// many lines a batch holds.
class LogLinesModel : public QAbstractListModel {
    Q_OBJECT

  public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void Append(const std::vector<std::string>& lines);
    void Clear();
    const QStringList& Lines() const { return lines_; }
    // Every row is one line high and as wide as the widest line so far.
    void SetRowSize(QSize size);

  private:
    QStringList lines_;
    QSize rowSize_;
};

// The log pane meLog: a read-only list of lines, not wrapped, with scroll bars as needed. It
// draws only the lines in view, so a Generate that logs a hundred thousand lines costs the
// window next to nothing. Lines are selected whole; Ctrl+C copies the selected lines.
class LogPane : public QListView {
    Q_OBJECT

  public:
    explicit LogPane(QWidget* parent = nullptr);
    void AppendLines(const std::vector<std::string>& lines);
    void Clear();
    // The pane's text: every line followed by LF ("" when empty).
    QString Text() const;
    int LineCount() const { return model_->rowCount(); }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void UpdateRowSize();

    LogLinesModel* model_;
    int widest_ = 0;  // the widest line so far, in pixels
    bool scrollPending_ = false;
};

}  // namespace velko
