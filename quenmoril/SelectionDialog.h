#pragma once
// The two check-box list dialogs of the viewer ("Show Column" and "Show Rule Set"): a list of
// captions with pictures and ticks, and a pop-up menu that ticks or clears them all. The ticks
// stay for the life of the dialog.

#include <QDialog>


class QAction;
class QIcon;
class QListWidget;
class QMenu;

class TSelectionDialog : public QDialog {
    Q_OBJECT

public:
    int Count() const;
    bool Empty() const { return Count() == 0; }
    // Appended ticked.
    void AddItem(const QString& caption, const QIcon& picture);
    QString Caption(int item) const;
    bool Checked(int item) const;
    void SetChecked(int item, bool checked);
    void SetAllChecked(bool checked);
    void Clear();

    QMenu* PopupMenu() const { return PopupMenu1; }

public slots:
    void FormCreate();
    void popmenuSelectAll1Click();
    void popmenuDeselectAll1Click();

protected:
    explicit TSelectionDialog(QWidget* parent);
    // After the form's own setup: its list and its two pop-up commands.
    void Attach(QListWidget* list, QAction* selectAll, QAction* deselectAll);
    void showEvent(QShowEvent* event) override;

private:
    QListWidget* list_ = nullptr;
    QMenu* PopupMenu1 = nullptr;
};
