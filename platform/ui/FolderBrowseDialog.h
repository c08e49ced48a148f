#pragma once
// The folder browser: a tree of the file system's folders, a status text above it, OK and
// Cancel, and optionally a button that makes a new folder in the selected one. Paths in and
// out are native. The program answers selectionChanged by setting the status text; the
// title and size are the dialog's window title and size.

#include <QDialog>
#include <QString>

class QFileSystemModel;
class QLabel;
class QModelIndex;
class QPushButton;
class QTreeView;

namespace platform::ui {

class FolderBrowseDialog : public QDialog {
    Q_OBJECT
public:
    explicit FolderBrowseDialog(QWidget* parent = nullptr);

    // Selects the folder and opens the tree down to it; a path that names no folder leaves
    // nothing selected.
    void setSelectedFolder(const QString& path);
    // The selected folder; empty when none is.
    QString selectedFolder() const;

    void setStatusText(const QString& text);
    QString statusText() const;

    // Shows or hides the "Make New Folder" button (hidden at first).
    void setNewFolderButton(bool shown);
    bool newFolderButton() const;

    // Makes a folder named "New Folder" ("New Folder (2)" ... when taken) in the selected one,
    // selects it and opens its name for editing; what the button does.
    void makeNewFolder();

signals:
    // A new folder is selected (or the selected one renamed); empty when none is.
    void selectionChanged(const QString& folder);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void currentChanged(const QModelIndex& current);
    QString pathOf(const QModelIndex& index) const;

    QFileSystemModel* model_;
    QTreeView* tree_;
    QLabel* status_;
    QPushButton* newFolder_;
    QPushButton* ok_;
};

} // namespace platform::ui
