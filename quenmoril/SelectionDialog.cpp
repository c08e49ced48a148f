#include "quenmoril/SelectionDialog.h"

#include <QAction>
#include <QGuiApplication>
#include <QIcon>
#include <QListWidget>
#include <QMenu>
#include <QScreen>

namespace {
constexpr int kDialogWidth = 295;
constexpr int kDialogHeight = 453;
} // namespace

TSelectionDialog::TSelectionDialog(QWidget* parent) : QDialog(parent) {
    // A single border with only the close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(kDialogWidth, kDialogHeight);
}

void TSelectionDialog::Attach(QListWidget* list, QAction* selectAll, QAction* deselectAll) {
    list_ = list;
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setIconSize(QSize(16, 16));
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(selectAll);
    PopupMenu1->addAction(deselectAll);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(list_->viewport()->mapToGlobal(at)); });
    connect(selectAll, &QAction::triggered, this, &TSelectionDialog::popmenuSelectAll1Click);
    connect(deselectAll, &QAction::triggered, this, &TSelectionDialog::popmenuDeselectAll1Click);
}

void TSelectionDialog::showEvent(QShowEvent* event) {
    // Centred on the desktop, wherever the main window is.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        move(desk.x() + (desk.width() - frameGeometry().width()) / 2,
             desk.y() + (desk.height() - frameGeometry().height()) / 2);
    }
    QDialog::showEvent(event);
}

void TSelectionDialog::FormCreate() { Clear(); }

void TSelectionDialog::popmenuSelectAll1Click() { SetAllChecked(true); }

void TSelectionDialog::popmenuDeselectAll1Click() { SetAllChecked(false); }

int TSelectionDialog::Count() const { return list_->count(); }

void TSelectionDialog::AddItem(const QString& caption, const QIcon& picture) {
    // Made whole before it joins the list: an item of the list looks itself up in all of the
    // list's items at each change, hundreds of thousands of them for the rule sets.
    auto* item = new QListWidgetItem(picture, caption);
    // Read-only: only the tick changes.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    list_->addItem(item);
}

QString TSelectionDialog::Caption(int item) const { return list_->item(item)->text(); }

bool TSelectionDialog::Checked(int item) const { return list_->item(item)->checkState() == Qt::Checked; }

void TSelectionDialog::SetChecked(int item, bool checked) {
    list_->item(item)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TSelectionDialog::SetAllChecked(bool checked) {
    for (int i = 0; i < Count(); ++i) SetChecked(i, checked);
}

void TSelectionDialog::Clear() { list_->clear(); }
