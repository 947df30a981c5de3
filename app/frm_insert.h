#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <optional>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace velko {

// The insert-type chooser frmInsert: which kind of node Insert adds to the page tree. It is made
// once and kept, so the item last confirmed with "&Ok" is selected the next time it opens.
class TfrmInsert : public QDialog {
    Q_OBJECT

  public:
    // The items of RadioGroup1, in index order.
    static constexpr int kItemCount = 10;

    explicit TfrmInsert(QWidget* parent = nullptr);

    // Shows the chooser modally; the index of the chosen item after "&Ok", nothing after
    // "&Abort" or Esc (the selection then goes back to the last confirmed item).
    std::optional<int> Choose();

    // The selected item; 0 when the program starts.
    int ItemIndex() const;
    void SetItemIndex(int index);

    // Called by "&Help" (bnHelpInsert); the owner opens the help page.
    std::function<void()> onHelp;

    // Components, for the owner and for tests.
    QGroupBox* RadioGroup1() const { return radioGroup1_; }
    QRadioButton* Item(int index) const { return items_[index]; }
    QPushButton* bnHelpInsert() const { return bnHelpInsert_; }
    QPushButton* btAbort() const { return btAbort_; }
    QPushButton* btOk() const { return btOk_; }

  private:
    QGroupBox* radioGroup1_ = nullptr;
    QButtonGroup* group_ = nullptr;
    std::array<QRadioButton*, kItemCount> items_{};
    QPushButton* bnHelpInsert_ = nullptr;
    QPushButton* btAbort_ = nullptr;
    QPushButton* btOk_ = nullptr;
    int lastChosen_ = 0;
};

}  // namespace velko
