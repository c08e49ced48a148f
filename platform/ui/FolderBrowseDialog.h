#pragma once
// The folder browser: a tree of the file system's folders, a status text above it, OK and
// Cancel, and optionally a button that makes a new folder in the selected one. Paths in and
// out are native. The program answers selectionChanged by setting the status text; the
// title and size are the dialog's window title and size. The selection is kept by path: the
// tree reads folders in the background and may drop and add rows meanwhile.

#include <QDialog>
#include <QString>

class QFileSystemModel;
class QLabel;
class QModelIndex;
class QPushButton;
class QTimer;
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

    // What the button does: asks for a name (offering "New Folder", or "New Folder (2)" ...
    // when taken), makes that folder in the selected one and selects it.
    void makeNewFolder();

signals:
    // Another folder is selected; empty when none is.
    void selectionChanged(const QString& folder);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(const QString& folder);
    void showChosen();
    QString pathOf(const QModelIndex& index) const;

    QFileSystemModel* model_;
    QTreeView* tree_;
    QLabel* status_;
    QPushButton* newFolder_;
    QPushButton* ok_;
    QTimer* reselect_;
    QString chosen_;
    int removing_ = 0;
    bool moving_ = false;
    bool following_ = true; // keep the chosen folder in view until the user works the tree
};

} // namespace platform::ui
