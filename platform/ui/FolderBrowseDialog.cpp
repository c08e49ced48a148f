/*
 * Shows the file system's folders in a tree and keeps the chosen folder as a native path in
 * chosen_, not as a row, because the model reads in the background and drops and adds rows as it
 * goes. The user's row moves reach choose, which sets the buttons and emits selectionChanged. Each
 * model change restarts a zero-interval timer whose timeout, showChosen, puts the row back on
 * chosen_. removing_ and moving_ keep those moves from counting as choices, and following_ keeps
 * the chosen folder centred until the user works the tree.
 */
#include "platform/ui/FolderBrowseDialog.h"

#include "platform/ui/Dialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace platform::ui {

FolderBrowseDialog::FolderBrowseDialog(QWidget* parent)
    : QDialog(parent), model_(new QFileSystemModel(this)), tree_(new QTreeView(this)),
      status_(new QLabel(this)), newFolder_(new QPushButton(QStringLiteral("Make New Folder"), this)),
      ok_(nullptr), reselect_(new QTimer(this))
{
    // Only folders and drives, without the "." and ".." entries, so every row is a place that can
    // be chosen.
    model_->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    // Rows the model drops move the tree's current row; that is no choice of the user. These
    // connections come before the tree's own, so the count is up when the tree moves.
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { ++removing_; });
    // The count drops back first; then the row is put back on chosen_ once control returns to the
    // event loop.
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] {
        --removing_;
        reselect_->start();
    });
    connect(model_, &QAbstractItemModel::rowsInserted, reselect_, qOverload<>(&QTimer::start));
    connect(model_, &QAbstractItemModel::layoutChanged, reselect_, qOverload<>(&QTimer::start));
    // Single shot at interval 0: a burst of model signals in one pass keeps restarting it, so
    // showChosen runs once, after all of them.
    reselect_->setSingleShot(true);
    reselect_->setInterval(0);
    connect(reselect_, &QTimer::timeout, this, &FolderBrowseDialog::showChosen);
    model_->setRootPath(QDir::rootPath());

    tree_->setObjectName(QStringLiteral("folderTree"));
    tree_->setModel(model_);
    tree_->setHeaderHidden(true);
    for (int column = 1; column < model_->columnCount(); ++column) tree_->hideColumn(column);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setSortingEnabled(true);
    tree_->sortByColumn(0, Qt::AscendingOrder);
    // Mouse presses and wheel turns arrive at the viewport, and key presses at the tree itself, so
    // both are filtered to end following.
    tree_->installEventFilter(this);
    tree_->viewport()->installEventFilter(this);
    connect(tree_->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { following_ = false; });

    status_->setObjectName(QStringLiteral("statusText"));
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);

    newFolder_->setObjectName(QStringLiteral("newFolderButton"));
    newFolder_->setAutoDefault(false);
    newFolder_->setVisible(false);
    newFolder_->setEnabled(false);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setEnabled(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(newFolder_);
    bottom->addStretch(1);
    bottom->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(tree_, 1);
    layout->addLayout(bottom);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(newFolder_, &QPushButton::clicked, this, &FolderBrowseDialog::makeNewFolder);
    // Only moves the user makes reach choose: while rows are being removed (removing_ above 0) or
    // showChosen sets the row (moving_), the change is ignored.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (removing_ == 0 && !moving_) choose(pathOf(current));
    });
}

QString FolderBrowseDialog::pathOf(const QModelIndex& index) const
{
    if (!index.isValid() || !model_->isDir(index)) return QString();
    return QDir::toNativeSeparators(model_->filePath(index));
}

// The buttons follow every call, even with a repeated folder. selectionChanged fires only on a
// change, so choosing the same path twice emits once, and going from a folder to empty emits
// empty.
void FolderBrowseDialog::choose(const QString& folder)
{
    ok_->setEnabled(!folder.isEmpty());
    newFolder_->setEnabled(!folder.isEmpty());
    if (folder == chosen_) return;
    chosen_ = folder;
    emit selectionChanged(folder);
}

// Puts the tree's current row back on the chosen folder.
void FolderBrowseDialog::showChosen()
{
    // moving_ holds for the whole call and is restored on every return, so the currentChanged
    // caused by setCurrentIndex or clearCurrentIndex does not reach choose.
    QScopedValueRollback<bool> moving(moving_, true);
    if (chosen_.isEmpty()) {
        tree_->clearSelection();
        tree_->selectionModel()->clearCurrentIndex();
        return;
    }
    QModelIndex index = model_->index(QDir::fromNativeSeparators(chosen_));
    // With no valid index yet nothing moves; each later rowsInserted or layoutChanged runs this
    // again.
    if (!index.isValid()) return;
    if (index != tree_->currentIndex()) {
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) tree_->expand(up);
        tree_->setCurrentIndex(index);
    }
    // Folders read later push rows in above it.
    if (following_) tree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

// Any press, wheel turn or key on the tree ends following, so the user's own scrolling is not
// undone by the next showChosen; the base filter's answer is returned unchanged.
bool FolderBrowseDialog::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress: following_ = false; break;
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

// The path is cleaned, made absolute and made native, so two spellings of one folder give one
// chosen_: "/a/b/../c/" gives "/a/c" on Unix when that folder exists. An empty path, or one naming
// no folder, clears the choice. following_ is set again so the new folder is scrolled into view
// even after the user scrolled away.
void FolderBrowseDialog::setSelectedFolder(const QString& path)
{
    QFileInfo folder(QDir::cleanPath(QDir::fromNativeSeparators(path)));
    choose(!path.isEmpty() && folder.isDir() ? QDir::toNativeSeparators(folder.absoluteFilePath()) : QString());
    following_ = true;
    showChosen();
}

QString FolderBrowseDialog::selectedFolder() const { return chosen_; }

void FolderBrowseDialog::setStatusText(const QString& text) { status_->setText(text); }

QString FolderBrowseDialog::statusText() const { return status_->text(); }

void FolderBrowseDialog::setNewFolderButton(bool shown) { newFolder_->setVisible(shown); }

bool FolderBrowseDialog::newFolderButton() const { return !newFolder_->isHidden(); }

// Does nothing with no folder chosen. The offered name counts up from 2 until it is free: with
// "New Folder" and "New Folder (2)" present, "New Folder (3)" is offered.
void FolderBrowseDialog::makeNewFolder()
{
    if (chosen_.isEmpty()) return;
    QDir parent(QDir::fromNativeSeparators(chosen_));
    QString offered = QStringLiteral("New Folder");
    for (int n = 2; parent.exists(offered); ++n) offered = QStringLiteral("New Folder (%1)").arg(n);
    bool confirmed = false;
    const QString name = QInputDialog::getText(this, QStringLiteral("Make New Folder"), QStringLiteral("Folder name:"),
                                               QLineEdit::Normal, offered, &confirmed)
                             .trimmed();
    if (!confirmed || name.isEmpty()) return;
    const QString path = parent.filePath(name);
    // One new folder inside the selected one: no separators, no "." or "..".
    if (name.contains(QLatin1Char('/')) || name.contains(QDir::separator()) || name == QLatin1String(".") ||
        name == QLatin1String("..") || !parent.mkdir(name)) {
        ShowError("Unable to create the folder \"" + QDir::toNativeSeparators(path).toStdString() + "\".");
        return;
    }
    // Goes through setSelectedFolder, so the new folder becomes chosen_, selectionChanged fires,
    // and the tree moves to it once the model reports its row.
    setSelectedFolder(QDir::toNativeSeparators(path));
}

void FolderBrowseDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The tree has its size only now: bring the selected folder into view again.
    showChosen();
}

} // namespace platform::ui
