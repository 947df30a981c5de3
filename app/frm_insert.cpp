/*
 * Offers ten exclusive radio buttons in a modal dialog and hands back the index of the confirmed
 * one. That index ties everything together: it is the position in kItems and items_, the button's
 * id in the group, and the result of Choose. lastChosen_ outlives each showing and is what a
 * cancelled dialog falls back to.
 */
#include "frm_insert.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialog_parts.h"

namespace velko {

namespace {

constexpr std::array<const char*, TfrmInsert::kItemCount> kItems = {
    ".&source",       ".&div", ".&html", "&variables.list", "&objects.list", "&template",
    "&autocompletes", ".&css", ".&js",   ".&repo(sitory)",
};

}  // namespace

TfrmInsert::TfrmInsert(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmInsert"));
    setWindowTitle(QStringLiteral("Insert"));

    radioGroup1_ = new QGroupBox(QStringLiteral("Insert"), this);
    radioGroup1_->setObjectName(QStringLiteral("RadioGroup1"));
    group_ = new QButtonGroup(this);
    auto* grid = new QGridLayout(radioGroup1_);
    grid->setSpacing(6);
    for (int i = 0; i < kItemCount; ++i) {
        items_[i] = new QRadioButton(QString::fromUtf8(kItems[i]), radioGroup1_);
        // The id is given explicitly so that checkedId() returns the index into items_; for i = 3,
        // "&variables.list" goes to row 1, column 1.
        group_->addButton(items_[i], i);
        grid->addWidget(items_[i], i / 2, i % 2);  // two columns, filled row by row
    }
    items_[0]->setChecked(true);

    auto* panelButtons = new QWidget(this);
    panelButtons->setObjectName(QStringLiteral("PanelButtons"));
    panelButtons->setMinimumHeight(40);
    bnHelpInsert_ = MakeDialogButton(panelButtons, "bnHelpInsert", QStringLiteral("&Help"));
    btAbort_ = MakeDialogButton(panelButtons, "btAbort", QStringLiteral("&Abort"));
    btOk_ = MakeDialogButton(panelButtons, "btOk", QStringLiteral("&Ok"));
    btOk_->setDefault(true);
    auto* row = new QHBoxLayout(panelButtons);
    row->setContentsMargins(0, 8, 1, 7);
    row->setSpacing(13);
    row->addStretch();
    row->addWidget(bnHelpInsert_);
    row->addWidget(btAbort_);
    row->addWidget(btOk_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 0);
    column->setSpacing(0);
    column->addWidget(radioGroup1_, 1);
    column->addWidget(panelButtons);

    connect(bnHelpInsert_, &QPushButton::clicked, this, [this] {
        if (onHelp) onHelp();
    });
    connect(btAbort_, &QPushButton::clicked, this, &QDialog::reject);  // Esc rejects as well
    connect(btOk_, &QPushButton::clicked, this, &QDialog::accept);

    // Not resizable; larger than 320 x 205 only where the fonts need it.
    setFixedSize(QSize(320, 205).expandedTo(sizeHint()));
}

// The group gives -1 when no button is checked.
int TfrmInsert::ItemIndex() const {
    return group_->checkedId();
}

// An index outside 0 to 9 is ignored. A valid one also becomes the confirmed item, so the next
// Choose starts from it.
void TfrmInsert::SetItemIndex(int index) {
    if (index < 0 || index >= kItemCount) return;
    // The group is exclusive, so checking this button unchecks the previous one.
    items_[index]->setChecked(true);
    lastChosen_ = index;
}

std::optional<int> TfrmInsert::Choose() {
    SetItemIndex(lastChosen_);
    items_[lastChosen_]->setFocus();
    // ItemIndex is read before lastChosen_ changes, so a cancelled choice can still be undone from
    // it.
    if (exec() != QDialog::Accepted || ItemIndex() < 0) {
        SetItemIndex(lastChosen_);
        return std::nullopt;
    }
    lastChosen_ = ItemIndex();
    return lastChosen_;
}

}  // namespace velko
