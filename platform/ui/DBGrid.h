#pragma once
// The data-aware grid: a table view over the records of any TDataSet, bound through a
// TDataSource. Its current row follows the data set's cursor and moves it; text typed into a
// cell is written to the field (the data set enters edit mode at the first keystroke) and
// posted when the cursor leaves the record; Insert inserts a record, Ctrl+Delete deletes the
// current one after asking; a new record left untouched is cancelled when the cursor or the
// focus leaves it; Tab, Shift+Tab and Enter move from cell to cell, and past the last cell of
// the last record a new record is appended, as Down does on the last record. Escape closes
// an open editor, then cancels the edit or insert (with nothing to cancel it goes on to the
// window). Posting from code (Post, CheckBrowseMode, a navigator move) takes what the open
// editor holds first; a value the field refuses stops the post and is shown once, and the
// editor stays open with the typed text (a message box taking the focus does not close it).
//
// The look: column titles on silver (horizontalHeader), an indicator column marking the
// current record and whether it is being edited or inserted (verticalHeader), column and row
// lines (showGrid). Each column may list items: its editor is then a DBComboBox and the
// column refuses any other text.
//
// All records are kept in the link's record buffers, so the grid suits data sets of a few
// thousand records, such as rule sets.

#include "platform/db/DataSet.h"

#include <QString>
#include <QStringList>
#include <QTableView>

#include <memory>
#include <vector>

namespace platform::ui {

struct DBGridColumn {
    QString fieldName;
    QString title;    // empty: the field's display name
    int width = 0;    // in characters; 0: the field's DisplayWidth, else its size, else 10
    QStringList items; // not empty: a drop-down list that accepts only these
};

class DBGridModel;
class DBGridDelegate;

class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);
    ~DBGrid() override;

    void setDataSource(db::TDataSource* source);
    db::TDataSource* dataSource() const;
    // The data set of the source while the source is active, else null.
    db::TDataSet* dataSet() const;

    // The columns in order; none: one per visible field of the data set.
    void setColumns(const std::vector<DBGridColumn>& columns);
    const std::vector<DBGridColumn>& columns() const { return columns_; }

    // The field shown in a column (null when the data set is closed or lacks it).
    db::TField* columnField(int column) const;

    // The keyboard's commands, for programs and tests.
    void insertRecord();
    // Asks DeleteRecordQuestion first.
    void deleteRecord();
    // Tab (forward) and Shift+Tab; Enter moves as Tab does.
    void moveToNextCell(bool forward);
    // Closes the open editor without writing what it holds: the cell shows its stored value.
    void discardEditor();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void changeEvent(QEvent* event) override;

private:
    friend class DBGridModel;
    friend class DBGridDelegate;
    class Link;

    // Data set events, through the link.
    void linkActiveChanged();
    void linkDataSetChanged();
    void linkRecordChanged(db::TField* field);
    void linkEditingChanged();
    void linkUpdateData();

    void fitBuffers();
    void resetColumns();
    void fitSizes();
    void followCursor();
    void setCurrentCell(int row, int column);
    bool navigationKey(const QKeyEvent* event);
    QWidget* openEditor() const;
    void dropEditor();
    bool finishEditor(bool* wasOpen);
    void editorEdited(QWidget* editor);
    int leaveRecordFor(int row);
    bool nextRecord();
    bool priorRecord();
    void moveRecord(bool down);
    bool untouchedInsert() const;
    bool canModify() const;
    void focusLeft(QWidget* old, QWidget* now);

    std::unique_ptr<Link> link_;
    DBGridModel* model_;
    DBGridDelegate* delegate_;
    std::vector<DBGridColumn> columns_;
    bool syncing_ = false;
    bool fitting_ = false;
};

} // namespace platform::ui
