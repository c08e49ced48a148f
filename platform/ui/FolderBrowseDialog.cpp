#include "platform/ui/FolderBrowseDialog.h"

#include "platform/ui/Dialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace platform::ui {

FolderBrowseDialog::FolderBrowseDialog(QWidget* parent)
    : QDialog(parent), model_(new QFileSystemModel(this)), tree_(new QTreeView(this)),
      status_(new QLabel(this)), newFolder_(new QPushButton(QStringLiteral("Make New Folder"), this)),
      ok_(nullptr)
{
    model_->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    // Writable only so that a new folder can be named; the tree starts no other edit.
    model_->setReadOnly(false);
    model_->setRootPath(QDir::rootPath());

    tree_->setObjectName(QStringLiteral("folderTree"));
    tree_->setModel(model_);
    tree_->setHeaderHidden(true);
    for (int column = 1; column < model_->columnCount(); ++column) tree_->hideColumn(column);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setSortingEnabled(true);
    tree_->sortByColumn(0, Qt::AscendingOrder);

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
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { currentChanged(current); });
    connect(model_, &QFileSystemModel::fileRenamed, this,
            [this](const QString& dir, const QString&, const QString& newName) {
                QModelIndex renamed = model_->index(QDir(dir).filePath(newName));
                if (renamed.isValid() && renamed == tree_->currentIndex()) currentChanged(renamed);
            });
}

QString FolderBrowseDialog::pathOf(const QModelIndex& index) const
{
    if (!index.isValid() || !model_->isDir(index)) return QString();
    return QDir::toNativeSeparators(model_->filePath(index));
}

void FolderBrowseDialog::currentChanged(const QModelIndex& current)
{
    QString folder = pathOf(current);
    ok_->setEnabled(!folder.isEmpty());
    newFolder_->setEnabled(!folder.isEmpty());
    emit selectionChanged(folder);
}

void FolderBrowseDialog::setSelectedFolder(const QString& path)
{
    QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    QModelIndex index;
    if (!path.isEmpty() && QFileInfo(clean).isDir()) index = model_->index(QFileInfo(clean).absoluteFilePath());
    if (!index.isValid()) {
        tree_->clearSelection();
        tree_->selectionModel()->clearCurrentIndex(); // tells of the change, if it is one
        return;
    }
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) tree_->expand(up);
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index);
}

QString FolderBrowseDialog::selectedFolder() const { return pathOf(tree_->currentIndex()); }

void FolderBrowseDialog::setStatusText(const QString& text) { status_->setText(text); }

QString FolderBrowseDialog::statusText() const { return status_->text(); }

void FolderBrowseDialog::setNewFolderButton(bool shown) { newFolder_->setVisible(shown); }

bool FolderBrowseDialog::newFolderButton() const { return !newFolder_->isHidden(); }

void FolderBrowseDialog::makeNewFolder()
{
    QModelIndex parent = tree_->currentIndex();
    QString folder = pathOf(parent);
    if (folder.isEmpty()) return;
    QDir dir(QDir::fromNativeSeparators(folder));
    QString name = QStringLiteral("New Folder");
    for (int n = 2; dir.exists(name); ++n) name = QStringLiteral("New Folder (%1)").arg(n);
    QModelIndex made = model_->mkdir(parent, name);
    if (!made.isValid()) {
        ShowError("Unable to create the folder \"" + QDir::toNativeSeparators(dir.filePath(name)).toStdString() + "\".");
        return;
    }
    tree_->expand(parent);
    tree_->setCurrentIndex(made);
    tree_->scrollTo(made);
    tree_->edit(made);
}

void FolderBrowseDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The tree has its size only now: bring the selected folder into view again.
    if (tree_->currentIndex().isValid()) tree_->scrollTo(tree_->currentIndex(), QAbstractItemView::PositionAtCenter);
}

} // namespace platform::ui
