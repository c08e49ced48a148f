#pragma once
// The viewer's main window: the grid of kept maps read from the output folder, the screenshot
// page with Prev/Next, the column and rule-set filters, copying saves out and deleting maps.
// Rows are numbered as the user counts them: row 1 is the first map, 0 means none.

#include <QIcon>
#include <QMainWindow>
#include <QSet>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QMenu;
class QTableWidget;
class TfrmColumnSelection;
class TfrmRuleSelection;
struct TMapStatistics;
namespace Ui {
class TfrmQuenmoril;
}

class TfrmQuenmoril : public QMainWindow {
    Q_OBJECT

public:
    explicit TfrmQuenmoril(QWidget* parent = nullptr);
    ~TfrmQuenmoril() override;

    // The two dialogs are created after the main window and live as long.
    void UseSelectionDialogs(TfrmColumnSelection& columns, TfrmRuleSelection& ruleSets);

    void LoadViewerSettings();
    // Lists every map statistics file of the folder, one row each.
    void LoadMapList(const std::string& folder);
    void ShowRowStatus(int row);
    // The current row's picture on the "Screen Shots" page.
    void ShowScreenShot();

    // -1 when cell a comes first in the grid's order after a click on its column's header,
    // 1 when b does, 0 when they are equal.
    static int AdvStringGridRptCustomCompare(int column, const QString& a, const QString& b);

    int CurrentRow() const { return currentRow_; }
    const std::string& OutputDir() const { return outputDir_; }
    // The folder Save Map As starts in: the autosave folder's parent; the output folder's parent
    // when the setting is missing or names no folder here (a network or drive-relative path), and
    // empty (where the dialog starts by itself) when neither names one.
    std::string CopyDir() const;
    // The rule-set names of the listed maps, sorted and without duplicates, ignoring case.
    const QStringList& RuleSetNames() const { return ruleSetNames_; }
    int DataRowCount() const;
    QString Cell(int column, int row) const;
    // The names of a cell's rule sets when several accepted the map, separated by CR.
    QString Comment(int row) const;
    QString StatusText() const;
    // The data rows the user has marked and can see, in grid order.
    std::vector<int> SelectedRows() const;
    QTableWidget* Grid() const;
    QMenu* PopupMenu() const { return AdvPopupMenu1; }

public slots:
    void ViewReport1Click();
    void menuExit1Click();
    void AdvStringGridRptClickCell(int row, int column);
    void AdvStringGridRptDblClickCell(int row, int column);
    void AdvStringGridRptRowChanging(int oldRow, int newRow);
    void AdvPageControl1Change();
    void ImageStartLocDblClick();
    void sbPrevEntryClick();
    void sbNextEntryClick();
    void popmenuShowHideColumn1Click();
    void popmenuRuleFilter1Click();
    void popmenuSaveMapAs1Click();
    void popmneuDeleteMap1Click();

public:
    // Keys reach the window before its controls; true when the key was used.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormResize();
    void SetHeaders();
    void AddMapRow(const TMapStatistics& statistics, const std::string& setFile);
    void AddRuleSetName(const QString& name);
    // Once all names are added: sorted, and without duplicates ignoring case.
    void SortRuleSetNames();
    void SortByColumn(int column);
    void ApplyRuleFilter();
    bool RowVisible(int row) const;
    // The nearest visible row from `row` on, else before it; 0 when none.
    int VisibleRowNear(int row) const;
    // Makes `row` current and the only marked row (none for 0).
    void SelectRow(int row);
    void ShowPage(QWidget* page);
    // Prev and Next: the next row the user can see in that direction, else the message.
    void StepToVisibleRow(int step, const char* atTheEnd);
    // True when the map is gone (its record deleted); failures are added to `failed`.
    bool DeleteMapFiles(int row, std::vector<std::string>& failed) const;
    // A file of the row's map: its statistics file (".set") or the save or picture beside it.
    std::string MapFile(int row, const char* extension) const;

    std::unique_ptr<Ui::TfrmQuenmoril> ui;
    QLabel* statusText_ = nullptr;
    QMenu* AdvPopupMenu1 = nullptr;
    std::vector<QIcon> ImageList1;
    TfrmColumnSelection* frmColumnSelection = nullptr;
    TfrmRuleSelection* frmRuleSelection = nullptr;

    int currentRow_ = 0;
    std::string outputDir_;
    std::string autoSaveDir_;   // the setting as written
    QStringList ruleSetNames_;
    // The rule sets whose maps are hidden (the rule filter's unticked names), case-folded.
    QSet<QString> hiddenRuleSets_;
};
