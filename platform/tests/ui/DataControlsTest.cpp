// The data-aware grid and the navigator against a small table of rules.

#include "platform/tests/db/ArrayDataSet.h"
#include "platform/tests/support/ModalAnswer.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataAware.h"
#include "platform/ui/Dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace platform::ui;
using namespace platform::db;
using dbtest::ArrayDataSet;

namespace {

using Shown = std::vector<std::pair<MessageKind, std::string>>;

// The rule record's fields, three rules, and a window with a grid above a navigator.
class DataControlsTest : public ::testing::Test {
protected:
    // The data set is filled and put on its first record before the source and grid are attached,
    // so the grid starts at row 0, column 0.
    void SetUp() override
    {
        // Every message box goes through the hook: it is recorded in `shown` with its kind and
        // text, and `answer` is returned as the user's choice, which the delete tests switch
        // between Yes and No.
        SetMessageBoxHook([this](MessageKind kind, const std::string& text) {
            shown.emplace_back(kind, text);
            if (realBoxes) platform::test::ShowAndCloseModalDialog();
            return answer;
        });
        // These sizes set the byte layout that stored() reads: three- and one-character strings, a
        // 32-character string and a four-byte integer.
        ds.FieldDefs().Add("RuleOperator", ftString, 3);
        ds.FieldDefs().Add("Variable", ftString, 32);
        ds.FieldDefs().Add("Operator", ftString, 1);
        ds.FieldDefs().Add("Value", ftInteger);
        ds.Open();
        ds.AppendRecord({"And", "coast", ">", 3});
        ds.AppendRecord({"Or", "hill", "<", 2});
        ds.AppendRecord({"And", "river", "=", 1});
        ds.First();
        source.SetDataSet(&ds);

        auto* layout = new QVBoxLayout(&window);
        grid = new DBGrid(&window);
        grid->setColumns({{"RuleOperator", "Rule Type", 8, {"And", "Or"}},
                          {"Variable", "Variable", 32, {}},
                          {"Operator", "Operator", 8, {">", "<", "="}},
                          {"Value", "Value", 8, {}}});
        grid->setDataSource(&source);
        navigator = new DBNavigator(&window);
        navigator->setDataSource(&source);
        other = new QLineEdit(&window);
        layout->addWidget(grid);
        layout->addWidget(navigator);
        layout->addWidget(other);
        window.resize(600, 300);
        window.show();
        window.activateWindow();
        // Key clicks and focus changes reach the grid as they would for a user only once the
        // window is active; a failure here stops SetUp and the test body is skipped.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 5000));
        grid->setFocus();
    }
    // The hook is removed so boxes raised later are not sent to a fixture that no longer exists.
    void TearDown() override { SetMessageBoxHook(nullptr); }

    QAbstractItemModel* model() { return grid->model(); }
    QString cell(int row, int column) { return model()->index(row, column).data().toString(); }
    int rows() { return model()->rowCount(); }
    // Row and column of the grid's current cell, compared against pairs such as (1, 1).
    std::pair<int, int> at() { return {grid->currentIndex().row(), grid->currentIndex().column()}; }
    std::string field(const char* name) { return ds.FieldByName(name)->AsString(); }
    // The widget editing the current cell, or null when no editor is open.
    QWidget* editor() { return grid->indexWidget(grid->currentIndex()); }
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Goes to the open editor when there is one and to the grid otherwise, as the focused
        // widget would receive it.
        QTest::keyClick(editor() ? editor() : static_cast<QWidget*>(grid), static_cast<Qt::Key>(k), modifiers);
    }
    void go(int row, int column) { grid->setCurrentIndex(model()->index(row, column)); }
    // Types as a user does: the first key opens the editor and the rest go to it.
    void typeKeys(const char* text)
    {
        // The editor is looked up before every key, so the first character reaches the grid, which
        // opens the editor, and the rest reach that editor.
        for (const char* c = text; *c; ++c) QTest::keyClick(editor() ? editor() : static_cast<QWidget*>(grid), *c);
    }
    // Opens the editor of the current cell and types into it.
    void type(const QString& text)
    {
        // Unlike typeKeys, this opens the editor itself; ASSERT_NE returns only from this helper,
        // so the caller carries on after a failure.
        grid->edit(grid->currentIndex());
        ASSERT_NE(editor(), nullptr);
        QTest::keyClicks(editor(), text);
    }

    // The records as the table holds them, whatever the grid shows.
    std::vector<std::string> stored()
    {
        std::vector<std::string> out;
        // Reads ds.rows directly, past the grid and the data set's fields, so edits not yet posted
        // do not show.
        for (const auto& row : ds.rows) {
            auto text = [&](std::size_t at, std::size_t size) {
                return std::string(reinterpret_cast<const char*>(row.data() + at), strnlen(reinterpret_cast<const char*>(row.data() + at), size));
            };
            // Each field's bytes are followed by a not-null byte.
            std::int32_t value;
            // String fields take one byte more than their size, then each field has its not-null
            // byte: RuleOperator at 0, Variable at 3+1+1 = 5, Operator at 5+33+1 = 39, Value at
            // 39+2+1 = 42. Strings stop at their first zero, so a blank field reads as "" and a
            // new record shows as " lake  0".
            std::memcpy(&value, row.data() + 42, 4);
            out.push_back(text(0, 4) + " " + text(5, 33) + " " + text(39, 2) + " " + std::to_string(value));
        }
        return out;
    }
    std::vector<std::string> gridRows()
    {
        std::vector<std::string> out;
        for (int r = 0; r < rows(); ++r)
            out.push_back((cell(r, 0) + " " + cell(r, 1) + " " + cell(r, 2) + " " + cell(r, 3)).toStdString());
        return out;
    }

    ArrayDataSet ds;
    TDataSource source;
    QWidget window;
    DBGrid* grid = nullptr;
    DBNavigator* navigator = nullptr;
    QLineEdit* other = nullptr;
    Shown shown;
    MessageResult answer = MessageResult::No;
    bool realBoxes = false; // each message also opens a real modal dialog, which takes the focus
};

// The three rules as both stored() and gridRows() render them.
const std::vector<std::string> ThreeRules{"And coast > 3", "Or hill < 2", "And river = 1"};

qint64 Indicator(QAbstractItemModel* model, int row)
{
    // The current-row indicator is an icon in the vertical header; cacheKey tells different icons
    // apart, and a row without one gives 0, as the test below expects.
    return model->headerData(row, Qt::Vertical, Qt::DecorationRole).value<QIcon>().cacheKey();
}

TEST_F(DataControlsTest, TheGridShowsTheRecordsUnderTitles)
{
    EXPECT_EQ(stored(), ThreeRules);
    EXPECT_EQ(gridRows(), ThreeRules);
    ASSERT_EQ(model()->columnCount(), 4);
    const char* titles[] = {"Rule Type", "Variable", "Operator", "Value"};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(model()->headerData(c, Qt::Horizontal).toString(), QString::fromLatin1(titles[c]));
        EXPECT_EQ(model()->headerData(c, Qt::Horizontal, Qt::BackgroundRole).value<QBrush>().color(), QColor(192, 192, 192));
    }
    // Widths in characters: 32 of them are four times as wide as 8.
    const int digit = grid->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // The digit width comes from the grid's own font. At 32 characters, Variable is at least 32
    // digits wide; at 8, Value stays under 12. That leaves room for padding and still holds the
    // roughly four-to-one ratio.
    EXPECT_GE(grid->columnWidth(1), 32 * digit);
    EXPECT_LT(grid->columnWidth(3), 12 * digit);
    EXPECT_GT(grid->columnWidth(1), 3 * grid->columnWidth(3));
    EXPECT_TRUE(grid->showGrid());
    EXPECT_TRUE(grid->horizontalHeader()->isVisible());
    EXPECT_TRUE(grid->verticalHeader()->isVisible());

    // The indicator marks the current record only, and shows whether it is edited or new.
    EXPECT_NE(Indicator(model(), 0), 0);
    EXPECT_EQ(Indicator(model(), 1), 0);
    const qint64 browsing = Indicator(model(), 0);
    // Each state is read right after the change and undone before the next, so all three keys come
    // from row 0.
    ds.Edit();
    const qint64 editing = Indicator(model(), 0);
    ds.Cancel();
    ds.Insert();
    const qint64 inserting = Indicator(model(), 0);
    ds.Cancel();
    EXPECT_NE(browsing, editing);
    EXPECT_NE(browsing, inserting);
    EXPECT_NE(editing, inserting);

    // Closing empties the grid; opening fills it again; records added from code appear.
    ds.Close();
    // Closing removes the rows but keeps the column titles.
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(model()->headerData(1, Qt::Horizontal).toString(), "Variable");
    ds.Open();
    EXPECT_EQ(gridRows(), ThreeRules);
    // 3 + 40 = 43 rows; the last appended value, i = 39, sits at row 42, and each AppendRecord
    // moves the current row to the new record.
    for (int i = 0; i < 40; ++i) ds.AppendRecord({"Or", "hut", "=", i});
    EXPECT_EQ(rows(), 43);
    EXPECT_EQ(cell(42, 3), "39");
    EXPECT_EQ(at().first, 42);
}

TEST_F(DataControlsTest, TheCurrentRowAndTheCursorFollowEachOther)
{
    EXPECT_EQ(at(), std::make_pair(0, 0));
    // Moving the data set's cursor moves the grid's current row.
    ds.Next();
    EXPECT_EQ(at().first, 1);
    ds.Last();
    EXPECT_EQ(at().first, 2);
    ds.First();
    EXPECT_EQ(at().first, 0);

    go(2, 1);
    // RecNo counts from 1, so grid row 2 is record 3.
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(field("Variable"), "river");
    // Up moves the record while the column stays at 1.
    key(Qt::Key_Up);
    EXPECT_EQ(field("Variable"), "hill");
    EXPECT_EQ(at(), std::make_pair(1, 1));
    // A click on row 0, column 3 moves both row and column; none of these moves raises a box.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model()->index(0, 3)).center());
    EXPECT_EQ(field("Variable"), "coast");
    EXPECT_EQ(at(), std::make_pair(0, 3));
    EXPECT_TRUE(shown.empty());
}

TEST_F(DataControlsTest, TypingEditsTheRecordAndLeavingItPosts)
{
    go(0, 1);
    // Typing starts the edit but leaves ds.rows as it was until Down posts.
    type("hut");
    EXPECT_EQ(ds.State(), dsEdit) << "the first keystroke starts the edit";
    EXPECT_EQ(stored(), ThreeRules);
    key(Qt::Key_Down);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(stored(), (std::vector<std::string>{"And hut > 3", "Or hill < 2", "And river = 1"}));
    EXPECT_EQ(at(), std::make_pair(1, 1));

    // A value the field refuses is shown once, while the box has the focus, and keeps the
    // editor open with the typed text; a good one then goes through.
    realBoxes = true;
    go(1, 3);
    // "abc" goes into the integer Value column, and Tab tries to post it.
    type("abc");
    key(Qt::Key_Tab);
    // The assertion stops the test if the box came up zero times or twice.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], std::make_pair(MessageKind::Error, std::string("'abc' is not a valid integer value.")));
    EXPECT_EQ(at(), std::make_pair(1, 3));
    ASSERT_NE(editor(), nullptr);
    auto* edit = qobject_cast<QLineEdit*>(editor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "abc");
    realBoxes = false;
    edit->selectAll();
    // "12" replaces the selected text, and Return posts it and moves from the last column to the
    // first cell of the next row, from (1,3) to (2,0).
    QTest::keyClicks(edit, "12");
    key(Qt::Key_Return);
    EXPECT_EQ(at(), std::make_pair(2, 0));
    EXPECT_EQ(stored()[1], "Or hill < 12");

    // Posting from code takes what the open editor holds.
    go(2, 1);
    type("lake");
    // Posting from code while the editor is still open writes "lake", not the old "river".
    ds.Post();
    EXPECT_EQ(stored()[2], "And lake = 1");
    EXPECT_EQ(cell(2, 1), "lake");

    // Escape closes the editor, then cancels the edit.
    go(0, 1);
    type("wines");
    // The first Escape drops the editor and its text, and the second cancels the record's edit;
    // "hut", posted earlier, stays, and no new box comes up.
    key(Qt::Key_Escape);
    EXPECT_EQ(editor(), nullptr);
    key(Qt::Key_Escape);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(stored()[0], "And hut > 3");
    EXPECT_EQ(cell(0, 1), "hut");
    EXPECT_EQ(shown.size(), 1u);
    // With nothing to cancel, Escape is left to the window (a dialog closes on it).
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The event goes straight to the grid, and isAccepted tells whether the grid took it.
    QApplication::sendEvent(grid, &escape);
    EXPECT_FALSE(escape.isAccepted());
}

TEST_F(DataControlsTest, InsertingAndDeletingAskBeforeDeleting)
{
    go(1, 1);
    // Insert puts the new record before the current one: a blank row 1, with "hill" pushed down to
    // row 2, and the column stays at 1.
    key(Qt::Key_Insert);
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_EQ(rows(), 4);
    EXPECT_EQ(at(), std::make_pair(1, 1));
    EXPECT_EQ(cell(1, 1), "");
    EXPECT_EQ(cell(2, 1), "hill");
    type("lake");
    key(Qt::Key_Up);
    // The inserted record keeps its place in ds.rows; its blank strings and zero integer render as
    // " lake  0".
    EXPECT_EQ(stored(), (std::vector<std::string>{"And coast > 3", " lake  0", "Or hill < 2", "And river = 1"}));
    EXPECT_EQ(at().first, 0);

    go(1, 0);
    answer = MessageResult::No;
    // Ctrl+Delete asks first; with No the record stays.
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(shown, (Shown{{MessageKind::Confirmation, "Delete record?"}}));
    EXPECT_EQ(rows(), 4);
    answer = MessageResult::Yes;
    // With Yes the record on row 1, "lake", goes, and the one after it, "hill", becomes current.
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(stored(), ThreeRules);
    EXPECT_EQ(gridRows(), ThreeRules);
    EXPECT_EQ(field("Variable"), "hill");

    // Deleting a new record cancels it.
    key(Qt::Key_Insert);
    // A new record deleted this way is cancelled, after the same question.
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(gridRows(), ThreeRules);
}

TEST_F(DataControlsTest, AnUntouchedNewRecordIsCancelledOnLeavingIt)
{
    struct Case {
        const char* how;
        std::function<void()> leave;
        std::string current; // the record current after
    };
    const std::vector<Case> cases{
        {"Down", [&] { key(Qt::Key_Down); }, "hill"},
        {"Up", [&] { key(Qt::Key_Up); }, "coast"},
        {"a click below", [&] {
             // Row 2 holds "hill" while the blank row exists; after the cancel "hill" is back on
             // row 1.
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model()->index(2, 1)).center());
         }, "hill"},
        {"a click above", [&] {
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model()->index(0, 1)).center());
         }, "coast"},
        {"the focus leaving the grid", [&] { other->setFocus(); }, "hill"},
        {"an editor opened and left empty", [&] {
             grid->edit(grid->currentIndex());
             other->setFocus();
         }, "hill"},
        {"the navigator", [&] { navigator->click(DBNavigator::Last); }, "river"},
        {"a text typed and rubbed out", [&] {
             // A character typed and then rubbed out leaves the record as untouched as one never
             // typed into.
             type("x");
             key(Qt::Key_Backspace);
             key(Qt::Key_Down);
         }, "hill"},
    };
    // Every case starts from the same spot: the focus on the grid, row 1, then Insert. `current`
    // is the record expected after leaving, checked both in the data set and in the grid's current
    // row.
    for (const Case& c : cases) {
        grid->setFocus();
        go(1, 1);
        key(Qt::Key_Insert);
        ASSERT_EQ(rows(), 4) << c.how;
        c.leave();
        EXPECT_EQ(ds.State(), dsBrowse) << c.how;
        EXPECT_EQ(gridRows(), ThreeRules) << c.how;
        EXPECT_EQ(field("Variable"), c.current) << c.how;
        EXPECT_EQ(cell(at().first, 1).toStdString(), c.current) << c.how;
    }
    EXPECT_EQ(stored(), ThreeRules);

    // Down past the last record appends one; Down again keeps it; Up cancels it.
    grid->setFocus();
    go(2, 0);
    // Down on the last record appends a new record at row 3.
    key(Qt::Key_Down);
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_EQ(at(), std::make_pair(3, 0));
    key(Qt::Key_Down);
    EXPECT_EQ(rows(), 4);
    EXPECT_EQ(at(), std::make_pair(3, 0));
    key(Qt::Key_Up);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(gridRows(), ThreeRules);
    EXPECT_EQ(at(), std::make_pair(2, 0));
    EXPECT_TRUE(shown.empty());
}

TEST_F(DataControlsTest, TabAndEnterMoveFromCellToCell)
{
    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::pair<int, int> cell;
        int record; // RecNo after; 0: a new record
    };
    // The cursor starts at (0,0) on record 1. Return and keypad Enter move like Tab, Shift+Tab
    // moves like Backtab, and moving off column 3 goes to column 0 of the next row; no step starts
    // an edit.
    const std::vector<Step> steps{
        {Qt::Key_Tab, Qt::NoModifier, {0, 1}, 1},     {Qt::Key_Tab, Qt::NoModifier, {0, 2}, 1},
        {Qt::Key_Tab, Qt::NoModifier, {0, 3}, 1},     {Qt::Key_Tab, Qt::NoModifier, {1, 0}, 2},
        {Qt::Key_Backtab, Qt::ShiftModifier, {0, 3}, 1}, {Qt::Key_Return, Qt::NoModifier, {1, 0}, 2},
        {Qt::Key_Enter, Qt::KeypadModifier, {1, 1}, 2}, {Qt::Key_Tab, Qt::ShiftModifier, {1, 0}, 2},
        {Qt::Key_Backtab, Qt::ShiftModifier, {0, 3}, 1},
    };
    for (const Step& s : steps) {
        key(s.key, s.modifiers);
        EXPECT_EQ(at(), s.cell) << s.key;
        EXPECT_EQ(ds.RecNo(), s.record) << s.key;
    }
    EXPECT_EQ(ds.State(), dsBrowse);

    // Past the last cell of the last record a new record comes; past its last cell, while it
    // is untouched, the cursor stays.
    go(2, 3);
    // Tab past (2,3) appends and moves to (3,0); four more Tabs go to (3,1), (3,2) and (3,3), then
    // stay at (3,3).
    key(Qt::Key_Tab);
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_EQ(at(), std::make_pair(3, 0));
    for (int i = 0; i < 4; ++i) key(Qt::Key_Tab);
    EXPECT_EQ(at(), std::make_pair(3, 3));
    EXPECT_EQ(rows(), 4);
    // No editor is open, so one Escape cancels the untouched new record.
    key(Qt::Key_Escape);
    EXPECT_EQ(gridRows(), ThreeRules);

    // With an editor open, the editor moves along.
    go(0, 1);
    grid->edit(grid->currentIndex());
    key(Qt::Key_Tab);
    EXPECT_EQ(at(), std::make_pair(0, 2));
    // The Operator column has items, so its editor is a combo box; Value has none and gets a line
    // edit.
    EXPECT_NE(qobject_cast<DBComboBox*>(editor()), nullptr);
    key(Qt::Key_Return);
    EXPECT_EQ(at(), std::make_pair(0, 3));
    EXPECT_NE(qobject_cast<QLineEdit*>(editor()), nullptr);
    EXPECT_EQ(ds.State(), dsBrowse) << "nothing typed, nothing started";
}

TEST_F(DataControlsTest, ARuleTypedIntoAnEmptyTable)
{
    // Here Variable has items too, so text typed into it picks from that list.
    grid->setColumns({{"RuleOperator", "Rule Type", 8, {"And", "Or"}},
                      {"Variable", "Variable", 32, {"GetFood", "GetGold", "GetGold-Base", "hill"}},
                      {"Operator", "Operator", 8, {">", "<", "="}},
                      {"Value", "Value", 8, {}}});
    ds.Close();
    ds.rows.clear();
    ds.Open();
    EXPECT_EQ(rows(), 0);
    // Down on an empty table appends the first record.
    key(Qt::Key_Down);
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(at(), std::make_pair(0, 0));
    // The first key opens the editor and goes to it: "O" picks "Or".
    key(Qt::Key_O);
    EXPECT_NE(qobject_cast<DBComboBox*>(editor()), nullptr);
    key(Qt::Key_Tab);
    // Typed letters pick the item they begin: "GetGold-" matches only "GetGold-Base", not
    // "GetGold".
    typeKeys("GetGold-");
    key(Qt::Key_Tab);
    typeKeys(">");
    key(Qt::Key_Tab);
    typeKeys("0");
    // Return on the last cell posts the record and starts a second new one; ds.rows holds only the
    // posted record.
    key(Qt::Key_Return);
    EXPECT_EQ(ds.State(), dsInsert) << "Enter on the last cell went on to a new record";
    EXPECT_EQ(at(), std::make_pair(1, 0));
    EXPECT_EQ(ds.rows.size(), 1u);
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);
    EXPECT_EQ(stored(), (std::vector<std::string>{"Or GetGold-Base > 0"}));
    EXPECT_EQ(gridRows(), (std::vector<std::string>{"Or GetGold-Base > 0"}));
    EXPECT_TRUE(shown.empty());
}

TEST_F(DataControlsTest, DropDownsAcceptOnlyTheirItems)
{
    struct Case {
        int column;
        const char* text;
        bool taken;
    } cases[] = {
        {0, "Xor", false}, {0, "and", false}, {0, "", false}, {2, ">=", false},
        {2, "<", true},    {0, "Or", true},   {1, "anything", true},
    };
    for (const Case& c : cases) {
        // A column with items takes only an exact, case-sensitive item, so "and" and "" are
        // refused and start no edit; Variable has no items and takes anything. Each accepted value
        // is posted at once, so row 0 ends as "Or anything < 3".
        EXPECT_EQ(model()->setData(model()->index(0, c.column), QString::fromLatin1(c.text)), c.taken) << c.text;
        EXPECT_EQ(ds.State(), c.taken ? dsEdit : dsBrowse) << c.text;
        if (c.taken) ds.Post();
    }
    EXPECT_EQ(stored()[0], "Or anything < 3");

    // The editor is a list: typed letters that start no item change nothing.
    go(1, 0);
    grid->edit(grid->currentIndex());
    auto* combo = qobject_cast<DBComboBox*>(editor());
    ASSERT_NE(combo, nullptr);
    // The combo is not editable, so keys can only select among its items.
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->items(), (QStringList{"And", "Or"}));
    EXPECT_EQ(combo->value(), "Or");
    QTest::keyClicks(combo, "xyz");
    EXPECT_EQ(combo->value(), "Or");
    // Tab with the value unchanged posts nothing and leaves the data set browsing.
    key(Qt::Key_Tab);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(stored()[1], "Or hill < 2");

    DBComboBox box;
    box.setItems({">", "<", "="});
    // A combo outside the grid starts with no value; a refused setValue keeps the old one.
    EXPECT_EQ(box.value(), "");
    EXPECT_TRUE(box.setValue("<"));
    EXPECT_FALSE(box.setValue("=>"));
    EXPECT_EQ(box.value(), "<");
    EXPECT_TRUE(box.accepts("="));
    EXPECT_FALSE(box.accepts(" ="));
    // Unlike setData in the grid, setValue takes the empty string and clears the value.
    EXPECT_TRUE(box.setValue(""));
    EXPECT_EQ(box.value(), "");
}

TEST_F(DataControlsTest, NavigatorButtonsFollowTheState)
{
    // One character per button, in Button order: '1' for enabled, '0' for disabled.
    auto enabled = [&] {
        std::string flags;
        for (int b = 0; b < DBNavigator::ButtonCount; ++b)
            flags += navigator->button(static_cast<DBNavigator::Button>(b))->isEnabled() ? '1' : '0';
        return flags;
    };
    // First, Prior, Next, Last, Insert, Delete.
    struct Case {
        const char* state;
        std::function<void()> make;
        const char* flags;
    };
    // The cases run in order, each on the state the one before left: "inserting" steps back from
    // the last record and inserts there, "editing" first cancels that insert, "empty" leaves only
    // Insert on, and a disabled source turns every button off even with a record to show.
    const std::vector<Case> cases{
        {"at the first record", [&] { ds.First(); }, "001111"},
        {"in the middle", [&] { ds.Next(); }, "111111"},
        {"at the last record", [&] { ds.Last(); }, "110011"},
        {"inserting", [&] { ds.Prior(); ds.Insert(); }, "111111"},
        {"editing", [&] { ds.Cancel(); ds.First(); ds.Edit(); }, "001111"},
        {"closed", [&] { ds.Cancel(); ds.Close(); }, "000000"},
        {"empty", [&] { ds.rows.clear(); ds.Open(); }, "000010"},
        {"source disabled", [&] { ds.AppendRecord({"Or", "hut", "=", 1}); ds.Last(); source.SetEnabled(false); }, "000000"},
        {"source enabled", [&] { source.SetEnabled(true); }, "110011"},
    };
    for (const Case& c : cases) {
        c.make();
        EXPECT_EQ(enabled(), c.flags) << c.state;
    }
}

TEST_F(DataControlsTest, NavigatorButtonsActOnTheDataSet)
{
    navigator->button(DBNavigator::Next)->click();
    // Next moves the data set from record 1 to 2, and the grid from row 0 to row 1.
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(at().first, 1);
    navigator->button(DBNavigator::Last)->click();
    EXPECT_EQ(ds.RecNo(), 3);
    navigator->button(DBNavigator::Prior)->click();
    EXPECT_EQ(ds.RecNo(), 2);
    navigator->button(DBNavigator::First)->click();
    EXPECT_EQ(ds.RecNo(), 1);

    navigator->button(DBNavigator::Next)->click();
    // Insert at record 2 puts a blank row at index 1.
    navigator->button(DBNavigator::Insert)->click();
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_EQ(at().first, 1);
    EXPECT_EQ(rows(), 4);
    answer = MessageResult::No;
    // Delete on a new record still asks: with No the insert stays, and with Yes it is cancelled.
    navigator->button(DBNavigator::Delete)->click();
    EXPECT_EQ(ds.State(), dsInsert);
    answer = MessageResult::Yes;
    navigator->button(DBNavigator::Delete)->click();
    EXPECT_EQ(gridRows(), ThreeRules);

    answer = MessageResult::No;
    // Back on "hill", No keeps it and Yes deletes it; all four clicks raised the same question.
    navigator->button(DBNavigator::Delete)->click();
    EXPECT_EQ(stored(), ThreeRules);
    answer = MessageResult::Yes;
    navigator->button(DBNavigator::Delete)->click();
    EXPECT_EQ(stored(), (std::vector<std::string>{"And coast > 3", "And river = 1"}));
    EXPECT_EQ(shown, (Shown(4, {MessageKind::Confirmation, "Delete record?"})));

    // A move from the navigator posts what the grid's editor holds.
    go(0, 1);
    // The navigator's Next posts the open editor's "fish" before it moves.
    type("fish");
    navigator->button(DBNavigator::Next)->click();
    EXPECT_EQ(stored(), (std::vector<std::string>{"And fish > 3", "And river = 1"}));
    EXPECT_EQ(at(), std::make_pair(1, 1));
}

TEST_F(DataControlsTest, NavigatorHintsAndTheProgramsOwnButtons)
{
    // A hint becomes the button's tool tip; a button without one reads "".
    navigator->setHint(DBNavigator::First, "Move to first row");
    navigator->setHint(DBNavigator::Delete, "Delete current row");
    EXPECT_EQ(navigator->button(DBNavigator::First)->toolTip(), "Move to first row");
    EXPECT_EQ(navigator->hint(DBNavigator::Delete), "Delete current row");
    EXPECT_EQ(navigator->hint(DBNavigator::Last), "");

    int opened = 0;
    QToolButton* open = navigator->addButton("Open...", "Open/Import from File");
    QToolButton* save = navigator->addButton("Save...", "Save/Export to File");
    QObject::connect(open, &QToolButton::clicked, [&] { ++opened; });
    EXPECT_EQ(open->text(), "Open...");
    EXPECT_EQ(save->toolTip(), "Save/Export to File");
    ds.Close();
    // The program's buttons stay enabled with the data set closed, while all six of the
    // navigator's own go off when it is closed.
    EXPECT_TRUE(open->isEnabled());
    open->click();
    EXPECT_EQ(opened, 1);
    // Left to right: the six buttons, then the program's in the order added.
    QApplication::processEvents();
    const int deleteRight = navigator->button(DBNavigator::Delete)->geometry().right();
    // Greater than the right edge minus one means at or past that edge.
    EXPECT_GT(open->geometry().left(), deleteRight - 1);
    EXPECT_GT(save->geometry().left(), open->geometry().right() - 1);
    for (int b = 1; b < DBNavigator::ButtonCount; ++b)
        EXPECT_GT(navigator->button(static_cast<DBNavigator::Button>(b))->geometry().left(),
                  navigator->button(static_cast<DBNavigator::Button>(b - 1))->geometry().left());
}

} // namespace
