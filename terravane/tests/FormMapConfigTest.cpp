// The setup dialog offscreen: the settings in and out, the rule-set editor and its files, the
// folder buttons and the warning of the "Rule Set" tab.

#include "terravane/AppLib.h"
#include "terravane/RuleRecord.h"
#include "terravane/formMapConfig.h"
#include "terravane/tests/support/DamagedRuleSets.h"
#include "terravane/tests/support/Messages.h"
#include "terravane/tests/support/Rules.h"
#include "terravane/tests/support/SetupDialog.h"

#include "platform/tests/support/FileSizeLimit.h"
#include "platform/tests/support/SpecialFiles.h"
#include "platform/tests/support/TempDir.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/FolderBrowseDialog.h"
#include "platform/ui/SpinEdit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>


#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using platform::test::ReadFile;
using platform::test::TempDir;
using platform::test::WriteFile;
using platform::ui::DBComboBox;
using platform::ui::DBGrid;
using platform::ui::DBNavigator;
using platform::ui::FileDialogRequest;
using platform::ui::SpinEdit;
using tvtest::Messages;
using tvtest::RunSetupDialog;

namespace {

// The exact text of the warning the "Rule Set" tab raises. Tests compare whole message lists
// against it, so any change in wording breaks those comparisons.
const char* kWarning =
    "For map to be accepted, All \"AND\" rules must be true and at least one \"OR\" rule must be true!";

using tvtest::Rule;

// A program folder of its own with its folder "Rules", and the settings as read at start-up.
struct Program {
    // The program folder. SetAppDirForTesting points the application at it, so "default.dat" is
    // read from and written to this folder and to no shared one.
    TempDir dir;
    TConfigInfo config;
    // Every numeric setting starts inside its spin edit's range; for example, 9000 lies within
    // 1000..120000 for efSaveGame. A test that wants clamping sets an out-of-range value itself.
    Program() {
        SetAppDirForTesting(dir.Path().string());
        config.Delay4SaveGame = 9000;
        config.Delay4NewGame = 9000;
        config.Delay4RestartC3C = 15000;
        config.Delay4Keystrokes = 400;
        config.Delay4CivDialogs = 4000;
        // Uses TempDir's operator/ to build the path, which is stored as a std::string setting.
        config.OutputDir = dir / "maps";
        config.RulesDir = dir / "Rules";
        config.AutoSaveDir = dir / "auto";
        config.JPGCompressionQuality = 70;
        config.MaxAcceptGame = 250;
        config.NoRun2RestartC3C = 50;
        config.QuickStartGame = true;
        config.DisableRuleSetWarning = true;
        // Creates the three folders up front, so FolderListing of the program folder always starts
        // with "Rules", "auto" and "maps", and dialogs aimed at them have a real folder.
        for (const char* folder : {"Rules", "maps", "auto"}) std::filesystem::create_directories(dir / folder);
    }
    // Clears the test application folder when this Program goes out of scope, so the next test
    // slot must set its own.
    ~Program() { SetAppDirForTesting(""); }
    // Returns the path of the "default.dat" that the tests expect the dialog to read when it opens
    // and to write when it closes.
    std::string DefaultDat() const { return dir / "default.dat"; }
};

// A rule set as the table writes it.
std::string RuleSetFile(const std::vector<Rule>& rules) {
    // Writes the rules with tvtest::WriteRuleSetFile into a scratch folder and returns the bytes.
    // Every expected file in these tests is built this way, so comparisons are byte for byte. An
    // empty vector gives the file of a rule set with no rules.
    TempDir scratch;
    tvtest::WriteRuleSetFile(scratch / "rules.dat", rules);
    return ReadFile(scratch / "rules.dat");
}

// Shown by GridRows as "And coast > 3", "Or hill < 2" and "And river = 1", in this order.
const std::vector<Rule> kThreeRules{{"And", "coast", ">", 3}, {"Or", "hill", "<", 2}, {"And", "river", "=", 1}};

// Looks up a descendant of the given type by objectName; findChild searches recursively. It
// returns nullptr when no child matches, and most callers use the result without checking, so a
// misspelt name crashes the test instead of failing it.
template <class T>
T* Control(QWidget& dialog, const char* name) {
    return dialog.findChild<T*>(QString::fromLatin1(name));
}

// The grid's rows as "RuleOperator Variable Operator Value".
QStringList GridRows(DBGrid* grid) {
    // Joins the display text of every cell of a row with single spaces, so an integer Value of 3
    // shows as "3". An empty table gives an empty list, which tests compare with QStringList().
    QStringList rows;
    QAbstractItemModel* model = grid->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c) cells << model->index(r, c).data().toString();
        rows << cells.join(' ');
    }
    return rows;
}

// Clicks the centre of the tab's rectangle with the left button, the way a user changes tabs. The
// dialog's tab-change handling, including the warning, runs as it would for a real click.
void ShowTab(QWidget& dialog, int index) {
    QTabBar* bar = Control<QTabWidget>(dialog, "AdvPageControl1")->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// A click on the box itself, as a user ticks it.
void Tick(QCheckBox* box) {
    // Clicks half the box's height in from its left and top edges. That point lies on the check
    // indicator rather than on the caption, and a click there toggles the box.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
}

// Waits up to 5000 ms for the window to become active and returns whether it did. Tests that send
// keys or compare QApplication::focusWidget need an active window, so they QVERIFY this first.
bool Activate(QWidget& dialog) {
    dialog.activateWindow();
    return QTest::qWaitForWindowActive(&dialog, 5000);
}

// Answers the file and folder dialogs: each request recorded, the next answer given.
struct FileDialogs {
    // Every request the dialog made, in the order it made them.
    std::vector<FileDialogRequest> asked;
    // Answers are taken from the front, one per request. std::nullopt answers as a cancel, and an
    // exhausted queue also gives std::nullopt, so extra requests are cancelled.
    std::vector<std::optional<std::string>> answers;
    FileDialogs() {
        // The hook captures this, so a FileDialogs must outlive every dialog call made while it is
        // installed. The destructor removes the hook.
        platform::ui::SetFileDialogHook([this](const FileDialogRequest& request) {
            asked.push_back(request);
            std::optional<std::string> answer;
            if (!answers.empty()) {
                answer = answers.front();
                answers.erase(answers.begin());
            }
            return answer;
        });
    }
    ~FileDialogs() { platform::ui::SetFileDialogHook(nullptr); }
};

// Returns only the entry names, sorted bytewise, so the result does not depend on iteration order.
// Uppercase sorts first, which gives {"Rules", "auto", "default.dat", "maps"}. Tests use it to
// prove no temporary or backup file was left behind.
std::vector<std::string> FolderListing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Each private slot is one test, run by QTest::qExec in declaration order. Each slot builds its
// own Program, so no files carry over between slots.
class FormMapConfigTest : public QObject {
    Q_OBJECT

private slots:
    void theDialogHasItsControls() {
        Program p;
        Messages messages;
        // Built directly from the rules folder instead of through RunSetupDialog. No settings are
        // copied in, including DisableRuleSetWarning.
        TfrmMapConfig dialog(p.config.RulesDir);
        QCOMPARE(dialog.objectName(), QStringLiteral("frmMapConfig"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Terravane - Setup"));
        QCOMPARE(dialog.size(), QSize(546, 515));
        QCOMPARE(dialog.font().family(), QStringLiteral("Times New Roman"));
        const QRect screen = platform::ui::ScreenRect();
        // The dialog is centred using integer division. On a 1920x1080 screen, (1920-546)/2 = 687
        // and (1080-515)/2 = 282.
        QCOMPARE(dialog.pos(), QPoint((screen.width() - 546) / 2, (screen.height() - 515) / 2));

        auto* pages = Control<QTabWidget>(dialog, "AdvPageControl1");
        QVERIFY(pages);
        QCOMPARE(pages->count(), 3);
        const char* tabs[] = {"General", "Rule Set", "Extra"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(pages->tabText(i), QString::fromLatin1(tabs[i]));
            // Every tab is at least 100 px wide and 30 px high.
            QVERIFY(pages->tabBar()->tabRect(i).width() >= 100);
            QVERIFY(pages->tabBar()->tabRect(i).height() >= 30);
        }
        QCOMPARE(pages->currentIndex(), 0);

        // Each entry gives a spin edit, the text of the label whose buddy it is, and its minimum,
        // maximum and single step.
        struct Spin {
            const char* name;
            const char* label;
            int minimum, maximum, step;
        } spins[] = {
            {"efNewGame", "Time (ms) delay for Loading Game:", 2000, 120000, 1000},
            {"efSaveGame", "Time (ms) delay for Saving Game:", 1000, 120000, 1000},
            {"efKeystrokeDelay", "Time (ms) delay/sleep between keystrokes:", 0, 10000, 50},
            {"efCivDialogDelay", "Time (ms) delay/sleep between Civ Dialogs:", 500, 20000, 1000},
            {"efStop", "Stop after finding", 10, 10000, 50},
            {"efRestartC3C", "Restart C3C after every", 2, 256, 25},
            {"efDelay4RestartC3C", "Time (ms) delay before restarting C3C:", 5000, 90000, 1000},
            {"efJPGCompressionQuality", "JPEG Compression Quality:", 25, 100, 1},
        };
        const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
        // Finds the label whose buddy is the given control and returns an empty QString when none
        // is. A missing buddy therefore fails the comparison instead of crashing.
        auto labelOf = [&](QWidget* control) {
            for (QLabel* label : labels)
                if (label->buddy() == control) return label->text();
            return QString();
        };
        for (const Spin& s : spins) {
            auto* spin = Control<SpinEdit>(dialog, s.name);
            QVERIFY2(spin, s.name);
            QCOMPARE(labelOf(spin), QString::fromLatin1(s.label));
            QCOMPARE(spin->minimum(), s.minimum);
            QCOMPARE(spin->maximum(), s.maximum);
            QCOMPARE(spin->singleStep(), s.step);
        }
        QCOMPARE(Control<SpinEdit>(dialog, "efRestartC3C")->toolTip(), QStringLiteral("Valid range from 2 to 256"));
        QStringList texts;
        for (QLabel* label : labels) texts << label->text();
        // These labels trail a spin edit and are no label's buddy, so they are only looked for
        // among all label texts.
        QVERIFY(texts.contains("acceptable maps!"));
        QVERIFY(texts.contains("iterations!"));
        QCOMPARE(labelOf(Control<QLineEdit>(dialog, "efAutoSave")), QStringLiteral("Autosave Directory:"));
        QVERIFY(Control<QLineEdit>(dialog, "efOutputDir"));
        for (const char* button : {"sbAutoSaveDir", "sbOutputDir"})
            QCOMPARE(Control<QToolButton>(dialog, button)->text(), QStringLiteral("..."));
        QCOMPARE(Control<QCheckBox>(dialog, "cbQuickStart")->text(), QStringLiteral("Quick Start Game?"));
        QCOMPARE(Control<QCheckBox>(dialog, "cbRuleSetWarningDisable")->text(),
                 QStringLiteral("Disable \"Rule Set\" warning message!"));
        QStringList groups;
        for (QGroupBox* group : dialog.findChildren<QGroupBox*>()) groups << group->title();
        // Titles come in findChildren order: one group box has no title, and the other's title
        // ends with a blank.
        QCOMPARE(groups, (QStringList{"", "Output/Save Directory for Acceptable Map "}));

        // The grid's columns and their lists; the variables are the evaluator's, in its order.
        auto* grid = Control<DBGrid>(dialog, "wwDBGrid1");
        QVERIFY(grid);
        QStringList variables;
        // The variable list is the evaluator's RuleVariables table, in its order. The combo box
        // and the grid column must match it item for item.
        for (const TRuleVariable& v : RuleVariables) variables << v.Name;
        QCOMPARE(variables.size(), 43);
        QCOMPARE(Control<DBComboBox>(dialog, "wwDBComboBoxRuleType")->items(), (QStringList{"And", "Or"}));
        QCOMPARE(Control<DBComboBox>(dialog, "wwDBComboBoxOperator")->items(), (QStringList{">", "<", "="}));
        QCOMPARE(Control<DBComboBox>(dialog, "wwDBComboBox4Variable")->items(), variables);
        // Each entry gives a column's field name, header text, the width stored in the column, and
        // the picklist items. The Value column has no list.
        struct Column {
            const char* field;
            const char* title;
            int width;
            QStringList items;
        } columns[] = {{"RuleOperator", "Rule Type", 8, {"And", "Or"}},
                       {"Variable", "Variable", 32, variables},
                       {"Operator", "Operator", 8, {">", "<", "="}},
                       {"Value", "Value", 8, {}}};
        // size_t(4) matches the type of columns().size(), since QCOMPARE needs both sides to have
        // the same type.
        QCOMPARE(grid->columns().size(), size_t(4));
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(grid->columns()[c].fieldName, QString::fromLatin1(columns[c].field));
            QCOMPARE(grid->model()->headerData(c, Qt::Horizontal).toString(), QString::fromLatin1(columns[c].title));
            QCOMPARE(grid->columns()[c].width, columns[c].width);
            QCOMPARE(grid->columns()[c].items, columns[c].items);
        }
        QCOMPARE(grid->dataSet(), static_cast<platform::db::TDataSet*>(&dialog.RuleTable()));
        // The fresh program folder has no "default.dat", so the table is open but holds no
        // records.
        QVERIFY(dialog.RuleTable().Active());
        QCOMPARE(dialog.RuleTable().RecordCount(), 0);

        auto* navigator = Control<DBNavigator>(dialog, "wwDBNavigator1");
        QVERIFY(navigator);
        QCOMPARE(navigator->dataSource(), grid->dataSource());
        const char* hints[] = {"Move to first row", "Move to prior row", "Move to next row",
                               "Move to last row",  "Insert new row",    "Delete current row"};
        // The hints are compared in the order of the DBNavigator::Button values, from 0 up to
        // ButtonCount.
        for (int b = 0; b < DBNavigator::ButtonCount; ++b)
            QCOMPARE(navigator->hint(static_cast<DBNavigator::Button>(b)), QString::fromLatin1(hints[b]));
        // Import and Export are children of the navigator, so they are looked up from it rather
        // than from the dialog.
        auto* import = Control<QToolButton>(*navigator, "Import");
        auto* exportButton = Control<QToolButton>(*navigator, "Export");
        QVERIFY(import && exportButton);
        QCOMPARE(import->text(), QStringLiteral("Open..."));
        QCOMPARE(import->toolTip(), QStringLiteral("Open/Import from File"));
        QCOMPARE(exportButton->text(), QStringLiteral("Save..."));
        QCOMPARE(exportButton->toolTip(), QStringLiteral("Save/Export to File"));

        // Shown, every caption on every tab has the room it asks for.
        dialog.show();
        // processEvents lets each tab lay out before its visible labels and buttons are measured.
        // A caption fails when its width is below its sizeHint width or its height is below its
        // minimumSizeHint height.
        for (int i = 0; i < 3; ++i) {
            pages->setCurrentIndex(i);
            QApplication::processEvents();
            for (QWidget* w : pages->currentWidget()->findChildren<QWidget*>()) {
                if (!w->isVisible() || !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w))) continue;
                QVERIFY2(w->width() >= w->sizeHint().width() && w->height() >= w->minimumSizeHint().height(),
                         qPrintable(w->objectName()));
            }
        }
        // Showing tab 1 in the loop above raises the warning once, because this dialog was not
        // given the setting that disables it.
        QCOMPARE(messages.Texts(), std::vector<std::string>{kWarning});
    }

    void valuesAreCopiedInAndBackInRange() {
        Program p;
        Messages messages;
        // On the way in, 300 is clamped to efRestartC3C's maximum of 256, and 5 to
        // efJPGCompressionQuality's minimum of 25. The clamped values are what the config holds
        // afterwards, even though those fields are never touched.
        p.config.NoRun2RestartC3C = 300;   // above the range
        p.config.JPGCompressionQuality = 5; // below it
        p.config.OutputDir = "c:\\Civ3Maps";
        p.config.AutoSaveDir = "C:\\Games\\Saves\\Auto";
        p.config.QuickStartGame = false;
        p.config.DisableRuleSetWarning = false;
        // The returned flag is false here, yet every setting below was still written back, so the
        // copying out does not depend on it.
        const bool ok = RunSetupDialog(p.config, [&](TfrmMapConfig& d) {
            const std::pair<const char*, int> shown[] = {
                {"efSaveGame", 9000},        {"efNewGame", 9000},          {"efStop", 250},
                {"efRestartC3C", 256},       {"efDelay4RestartC3C", 15000}, {"efKeystrokeDelay", 400},
                {"efCivDialogDelay", 4000},  {"efJPGCompressionQuality", 25},
            };
            for (const auto& [name, value] : shown) {
                QCOMPARE(Control<SpinEdit>(d, name)->value(), value);
                QCOMPARE(Control<SpinEdit>(d, name)->text(), QString::number(value));
            }
            QCOMPARE(Control<QLineEdit>(d, "efOutputDir")->text(), QStringLiteral("c:\\Civ3Maps"));
            QCOMPARE(Control<QLineEdit>(d, "efAutoSave")->text(), QStringLiteral("C:\\Games\\Saves\\Auto"));
            QVERIFY(!Control<QCheckBox>(d, "cbQuickStart")->isChecked());
            QVERIFY(!Control<QCheckBox>(d, "cbRuleSetWarningDisable")->isChecked());

            // The user's changes, typed.
            auto retype = [&](const char* name, const char* text) {
                QWidget* edit = Control<QWidget>(d, name);
                edit->setFocus();
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(edit, Qt::Key_Backspace);
                QTest::keyClicks(edit, QString::fromLatin1(text));
            };
            retype("efStop", "1234");
            retype("efCivDialogDelay", ""); // no number: the lower bound
            retype("efSaveGame", "9");      // below the range, still being typed
            retype("efOutputDir", "  /maps/night  ");
            retype("efAutoSave", " /games/auto   ");
            Tick(Control<QCheckBox>(d, "cbQuickStart"));
            // The box sits on the "Extra" tab, index 2, so that tab is brought up before the
            // click. Tab 1 is never shown in this run, so no warning appears even though the
            // warning is enabled.
            ShowTab(d, 2);
            Tick(Control<QCheckBox>(d, "cbRuleSetWarningDisable"));
        });
        QVERIFY(!ok);
        QCOMPARE(p.config.NoRun2RestartC3C, 256);
        QCOMPARE(p.config.JPGCompressionQuality, 25);
        // 1234 typed into efStop arrives as MaxAcceptGame; the field names differ from the setting
        // names, so the pairs below are the only guide.
        QCOMPARE(p.config.MaxAcceptGame, 1234);
        // The emptied efCivDialogDelay became its minimum, 500.
        QCOMPARE(p.config.Delay4CivDialogs, 500);
        // "9" left in efSaveGame became its minimum, 1000.
        QCOMPARE(p.config.Delay4SaveGame, 1000);
        QCOMPARE(p.config.Delay4NewGame, 9000);
        QCOMPARE(p.config.Delay4RestartC3C, 15000);
        QCOMPARE(p.config.Delay4Keystrokes, 400);
        // The blanks around the typed folders are trimmed.
        QCOMPARE(p.config.OutputDir, std::string("/maps/night"));
        QCOMPARE(p.config.AutoSaveDir, std::string("/games/auto"));
        QVERIFY(p.config.QuickStartGame);
        QVERIFY(p.config.DisableRuleSetWarning);
        QVERIFY(messages.shown.empty());
        // What the dialog does not show stays.
        QCOMPARE(p.config.RulesDir, p.dir / "Rules");
    }

    void enterMovesToTheNextControl() {
        Program p;
        RunSetupDialog(p.config, [&](TfrmMapConfig& d) {
            QVERIFY(Activate(d));
            auto* newGame = Control<SpinEdit>(d, "efNewGame");
            newGame->setFocus();
            // Return does not close the dialog; it moves focus to the next control in tab order.
            QTest::keyClick(newGame, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), Control<QWidget>(d, "efSaveGame"));
            // Leaving by Enter puts a number below the range right.
            auto* restart = Control<SpinEdit>(d, "efRestartC3C");
            restart->setFocus();
            // Ctrl+A selects "256" so the single "1" replaces it. On leaving, 1 is below the
            // minimum of 2 and becomes "2".
            QTest::keyClick(restart, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(restart, "1");
            // The keypad Enter key behaves like Return.
            QTest::keyClick(restart, Qt::Key_Enter, Qt::KeypadModifier);
            QCOMPARE(QApplication::focusWidget(), Control<QWidget>(d, "efDelay4RestartC3C"));
            QCOMPARE(restart->text(), QStringLiteral("2"));
            auto* output = Control<QLineEdit>(d, "efOutputDir");
            output->setFocus();
            // In a line edit, Return moves to its browse button; the dialog stays open.
            QTest::keyClick(output, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), Control<QWidget>(d, "sbOutputDir"));
            QVERIFY(d.isVisible());
        });
        QCOMPARE(p.config.NoRun2RestartC3C, 2);
    }

    void closingSavesDefaultDatEveryTime() {
        Program p;
        Messages messages;
        // No "default.dat" exists before the first opening, so the file written below comes only
        // from closing.
        QVERIFY(!std::filesystem::exists(p.DefaultDat()));
        // Closed by its close box without a rule: an empty rule set.
        RunSetupDialog(p.config, [&](TfrmMapConfig& d) { QCOMPARE(d.RuleTable().RecordCount(), 0); });
        // Closing without any change still writes a file, and it holds the rule set with no rules.
        QCOMPARE(ReadFile(p.DefaultDat()), RuleSetFile({}));

        // The next opening shows it; rules added and a value left in the grid's open editor.
        WriteFile(p.DefaultDat(), RuleSetFile(kThreeRules));
        RunSetupDialog(p.config, [&](TfrmMapConfig& d) {
            auto* grid = Control<DBGrid>(d, "wwDBGrid1");
            QCOMPARE(GridRows(grid), (QStringList{"And coast > 3", "Or hill < 2", "And river = 1"}));
            ShowTab(d, 1);
            // Row 1, column 3 is the Value of "Or hill < 2". The 7 is still in the open editor
            // when the lambda returns and the dialog closes, and the close posts it.
            grid->setCurrentIndex(grid->model()->index(1, 3));
            grid->edit(grid->currentIndex());
            QTest::keyClick(grid->indexWidget(grid->currentIndex()), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(grid->indexWidget(grid->currentIndex()), "7");
        });
        QCOMPARE(ReadFile(p.DefaultDat()),
                 RuleSetFile({{"And", "coast", ">", 3}, {"Or", "hill", "<", 7}, {"And", "river", "=", 1}}));

        // Escape closes it as well, and an untouched new row is not saved.
        RunSetupDialog(p.config, [&](TfrmMapConfig& d) {
            // Insert leaves the table in dsInsert with a blank row. Escape closes the dialog, the
            // unposted row is dropped, and the file keeps the three rules from the previous
            // opening.
            Control<DBNavigator>(d, "wwDBNavigator1")->click(DBNavigator::Insert);
            QCOMPARE(d.RuleTable().State(), platform::db::dsInsert);
            QTest::keyClick(Control<QWidget>(d, "efNewGame"), Qt::Key_Escape);
            QVERIFY(!d.isVisible());
        });
        QCOMPARE(ReadFile(p.DefaultDat()),
                 RuleSetFile({{"And", "coast", ">", 3}, {"Or", "hill", "<", 7}, {"And", "river", "=", 1}}));
        QVERIFY(messages.shown.empty());
        // Writing "default.dat" leaves no other file in the program folder.
        QCOMPARE(FolderListing(p.dir.Path().string()), (std::vector<std::string>{"Rules", "auto", "default.dat", "maps"}));
    }

    // Closing with a value the field refuses in the grid's editor: one error, while a real box
    // has the focus; that cell keeps its stored value, and the rest of its record and every rule
    // posted in this opening are saved.
    void closingWithARefusedValueSavesTheRest() {
        Program p;
        Messages messages;
        // Messages are shown as real boxes, so the error appears while a real box holds the focus
        // during the close.
        messages.realBoxes = true;
        WriteFile(p.DefaultDat(), RuleSetFile(kThreeRules));
        RunSetupDialog(p.config, [&](TfrmMapConfig& d) {
            QVERIFY(Activate(d));
            ShowTab(d, 1);
            TMemDataSet& table = d.RuleTable();
            // The appended "Or hut > 0" is posted before the edit below. It ends up last in the
            // saved file.
            table.Append();
            table.FieldByName(kRuleOperatorField)->SetAsString("Or");
            table.FieldByName(kVariableField)->SetAsString("hut");
            table.FieldByName(kOperatorField)->SetAsString(">");
            table.FieldByName(kValueField)->SetAsInteger(0);
            table.Post();
            auto* grid = Control<DBGrid>(d, "wwDBGrid1");
            grid->setFocus();
            grid->setCurrentIndex(grid->model()->index(1, 3));
            // Variable is changed to "lake" in an unposted edit of row 1. The editor then gets
            // "abc" for Value, which an integer field refuses.
            table.Edit();
            table.FieldByName(kVariableField)->SetAsString("lake");
            grid->edit(grid->currentIndex());
            QWidget* editor = grid->indexWidget(grid->currentIndex());
            QVERIFY(editor);
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, "abc");
            d.close();
            QVERIFY(!d.isVisible());
        });
        // Only one error is reported. Row 1 keeps its stored Value 2 but takes "lake", and the
        // other rules are saved.
        QCOMPARE(messages.Texts(), std::vector<std::string>{"'abc' is not a valid integer value."});
        QCOMPARE(ReadFile(p.DefaultDat()), RuleSetFile({{"And", "coast", ">", 3},
                                                        {"Or", "lake", "<", 2},
                                                        {"And", "river", "=", 1},
                                                        {"Or", "hut", ">", 0}}));
    }

    void theWarningComesOnTheFirstVisitOnly() {
        Program p;
        Messages messages;
        p.config.DisableRuleSetWarning = false;
        auto visits = [&](TfrmMapConfig& d) {
            // Tab 1 is visited three times in one opening, yet only one warning is expected.
            for (int tab : {1, 0, 1, 2, 1}) ShowTab(d, tab);
        };
        RunSetupDialog(p.config, visits);
        QCOMPARE(messages.Texts(), std::vector<std::string>{kWarning});
        QCOMPARE(messages.shown[0].first, Messages::Kind::Warning);
        // A new opening warns again, so the count rises to 2.
        RunSetupDialog(p.config, visits); // once again in the next opening
        QCOMPARE(messages.shown.size(), size_t(2));

        // Ticked in the settings, or ticked on "Extra" before the first visit: never.
        p.config.DisableRuleSetWarning = true;
        RunSetupDialog(p.config, visits);
        p.config.DisableRuleSetWarning = false;
        // The box is ticked on "Extra" before tab 1 is first shown. No warning follows, and the
        // ticked state is saved in the config.
        RunSetupDialog(p.config, [&](TfrmMapConfig& d) {
            ShowTab(d, 2);
            Tick(Control<QCheckBox>(d, "cbRuleSetWarningDisable"));
            visits(d);
        });
        QCOMPARE(messages.shown.size(), size_t(2));
        QVERIFY(p.config.DisableRuleSetWarning);
        // Unticked there, the next visit warns.
        RunSetupDialog(p.config, [&](TfrmMapConfig& d) {
            ShowTab(d, 1);
            ShowTab(d, 2);
            Tick(Control<QCheckBox>(d, "cbRuleSetWarningDisable"));
            ShowTab(d, 1);
        });
        QCOMPARE(messages.shown.size(), size_t(3));
        QVERIFY(!p.config.DisableRuleSetWarning);
    }

    void aRuleTypedIntoTheGridIsSavedIntoRules() {
        Program p;
        Messages messages;
        FileDialogs dialogs;
        // A single answer: the Save request gets this path.
        const std::string saved = p.config.RulesDir + "/gold.dat";
        dialogs.answers = {saved};
        RunSetupDialog(p.config, [&](TfrmMapConfig& d) {
            QVERIFY(Activate(d));
            ShowTab(d, 1);
            auto* grid = Control<DBGrid>(d, "wwDBGrid1");
            grid->setFocus();
            // Sends the key to the cell's open editor when there is one, otherwise to the grid.
            // The editor only exists after the first key opens it.
            auto key = [&](int k) {
                QWidget* editor = grid->indexWidget(grid->currentIndex());
                QTest::keyClick(editor ? editor : static_cast<QWidget*>(grid), static_cast<Qt::Key>(k));
            };
            // Types one character at a time, looking up the editor before each one, since the
            // first character can open an editor that did not exist before.
            auto type = [&](const char* text) {
                for (const char* c = text; *c; ++c) {
                    QWidget* editor = grid->indexWidget(grid->currentIndex());
                    QTest::keyClick(editor ? editor : static_cast<QWidget*>(grid), *c);
                }
            };
            // Down on an empty grid appends its first row.
            key(Qt::Key_Down); // the empty table gets its first row
            // A single letter selects "And" from the "Rule Type" list, and the prefix typed next
            // selects "GetGold-Base" from the variables.
            type("A");
            key(Qt::Key_Tab);
            type("GetGold-");
            key(Qt::Key_Tab);
            type(">");
            key(Qt::Key_Tab);
            type("0");
            // Saved with the value still in the editor.
            QTest::mouseClick(Control<QToolButton>(d, "Export"), Qt::LeftButton);
            QCOMPARE(GridRows(grid), QStringList{"And GetGold-Base > 0"});
        });
        const std::string expected = RuleSetFile({{"And", "GetGold-Base", ">", 0}});
        // One rule gives a file of 114 + 63 = 177 bytes.
        QCOMPARE(expected.size(), size_t(114 + 63));
        QCOMPARE(ReadFile(saved), expected);
        QCOMPARE(ReadFile(p.DefaultDat()), expected);
        QCOMPARE(dialogs.asked.size(), size_t(1));
        const FileDialogRequest& request = dialogs.asked[0];
        QCOMPARE(request.kind, FileDialogRequest::Kind::Save);
        // The filter is in "description|pattern" form.
        QCOMPARE(request.filter, std::string("Terravane Data (*.dat)|*.dat"));
        QCOMPARE(request.defaultExt, std::string("dat"));
        QCOMPARE(request.initialDir, p.config.RulesDir);
        QVERIFY(messages.shown.empty());

        // Saving over a file replaces it; cancelling writes nothing.
        WriteFile(p.DefaultDat(), RuleSetFile(kThreeRules));
        dialogs.asked.clear();
        // The first Export overwrites gold.dat; the second is cancelled after a row was deleted,
        // so gold.dat keeps the three rules.
        dialogs.answers = {saved, std::nullopt};
        RunSetupDialog(p.config, [&](TfrmMapConfig& d) {
            QTest::mouseClick(Control<QToolButton>(d, "Export"), Qt::LeftButton);
            d.RuleTable().First();
            d.RuleTable().Delete();
            QTest::mouseClick(Control<QToolButton>(d, "Export"), Qt::LeftButton);
        });
        QCOMPARE(dialogs.asked.size(), size_t(2));
        QCOMPARE(ReadFile(saved), RuleSetFile(kThreeRules));
        // Three rules give 114 + 3 * 63 = 303 bytes.
        QCOMPARE(ReadFile(saved).size(), size_t(114 + 3 * 63));
    }

    void theDropDownsOfferOnlyTheirItems() {
        Program p;
        Messages messages;
        WriteFile(p.DefaultDat(), RuleSetFile(kThreeRules));
        // Built directly, with "default.dat" holding kThreeRules, so row 0 starts as "And coast >
        // 3".
        TfrmMapConfig d(p.config.RulesDir);
        d.show();
        ShowTab(d, 1);
        auto* grid = Control<DBGrid>(d, "wwDBGrid1");
        QAbstractItemModel* model = grid->model();
        // setData must return whether the value was taken. Matching is exact and case-sensitive:
        // "and" and "GetGold-base" are refused even though "And" and "GetGold-Base" exist.
        struct Case {
            int column;
            const char* text;
            bool taken;
        } cases[] = {{0, "Xor", false}, {0, "and", false},          {1, "hills", false}, {1, "GetGold-base", false},
                     {2, ">=", false},  {1, "wines on hill", true}, {0, "Or", true},     {2, "=", true}};
        for (const Case& c : cases) {
            QCOMPARE(model->setData(model->index(0, c.column), QString::fromLatin1(c.text)), c.taken);
            // Each accepted change is posted before the next case is tried.
            if (c.taken) d.RuleTable().Post();
        }
        // Only the taken values changed row 0; its Value stays 3.
        QCOMPARE(GridRows(grid).front(), QStringLiteral("Or wines on hill = 3"));

        // The editor is a list of the variables; letters that start none change nothing.
        grid->setCurrentIndex(model->index(1, 1));
        grid->edit(grid->currentIndex());
        auto* combo = qobject_cast<DBComboBox*>(grid->indexWidget(grid->currentIndex()));
        QVERIFY(combo);
        // The editor is a non-editable list of all 43 variables. Typed letters that begin no item
        // leave the selection at "hill".
        QVERIFY(!combo->isEditable());
        QCOMPARE(combo->count(), 43);
        QCOMPARE(combo->value(), QStringLiteral("hill"));
        QTest::keyClicks(combo, "zz");
        QCOMPARE(combo->value(), QStringLiteral("hill"));
    }

    void deletingAsksAndANewRowLeftUntouchedGoes() {
        Program p;
        Messages messages;
        WriteFile(p.DefaultDat(), RuleSetFile(kThreeRules));
        RunSetupDialog(p.config, [&](TfrmMapConfig& d) {
            ShowTab(d, 1);
            auto* grid = Control<DBGrid>(d, "wwDBGrid1");
            auto* navigator = Control<DBNavigator>(d, "wwDBNavigator1");
            // Next moves from row 0 to "Or hill < 2".
            navigator->button(DBNavigator::Next)->click();
            // The first confirmation is answered No and the second Yes. Each Delete asks once.
            messages.answers = {platform::ui::MessageResult::No, platform::ui::MessageResult::Yes};
            navigator->button(DBNavigator::Delete)->click();
            QCOMPARE(GridRows(grid).size(), 3);
            navigator->button(DBNavigator::Delete)->click();
            QCOMPARE(GridRows(grid), (QStringList{"And coast > 3", "And river = 1"}));

            // Insert shows a third, blank row. Pressing Down without touching it cancels the
            // insert and returns the table to dsBrowse.
            navigator->button(DBNavigator::Insert)->click();
            QCOMPARE(GridRows(grid).size(), 3);
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Down);
            QCOMPARE(GridRows(grid), (QStringList{"And coast > 3", "And river = 1"}));
            QCOMPARE(d.RuleTable().State(), platform::db::dsBrowse);
        });
        QCOMPARE(messages.Texts(), (std::vector<std::string>{"Delete record?", "Delete record?"}));
        QCOMPARE(messages.shown[0].first, Messages::Kind::Confirmation);
        QCOMPARE(ReadFile(p.DefaultDat()), RuleSetFile({{"And", "coast", ">", 3}, {"And", "river", "=", 1}}));
    }

    void aRuleSetFileIsOpenedIntoTheEditor() {
        Program p;
        Messages messages;
        FileDialogs dialogs;
        const std::string other = p.config.RulesDir + "/other.dat";
        WriteFile(other, RuleSetFile({{"Or", "hut", ">", 0}}));
        // The first Open is cancelled and the second picks other.dat.
        dialogs.answers = {std::nullopt, other};
        RunSetupDialog(p.config, [&](TfrmMapConfig& d) {
            auto* grid = Control<DBGrid>(d, "wwDBGrid1");
            auto* import = Control<QToolButton>(d, "Import");
            QTest::mouseClick(import, Qt::LeftButton); // cancelled
            // A cancelled Open leaves the grid as it was, and the table stays active.
            QCOMPARE(GridRows(grid), QStringList());
            QVERIFY(d.RuleTable().Active());
            QTest::mouseClick(import, Qt::LeftButton);
            QCOMPARE(GridRows(grid), QStringList{"Or hut > 0"});
        });
        QCOMPARE(dialogs.asked.size(), size_t(2));
        QCOMPARE(dialogs.asked[0].kind, FileDialogRequest::Kind::Open);
        QCOMPARE(dialogs.asked[0].filter, std::string("Terravane Data (*.dat)|*.dat"));
        QCOMPARE(dialogs.asked[0].defaultExt, std::string("dat"));
        QCOMPARE(dialogs.asked[0].initialDir, p.config.RulesDir);
        // On closing, "default.dat" is rewritten with exactly the bytes of the file that was
        // opened.
        QCOMPARE(ReadFile(p.DefaultDat()), ReadFile(other));
        QVERIFY(messages.shown.empty());
    }

    // A plain rule set is known by its content: a "default.dat" of 1,100 rules with CR LF line
    // ends or of the first version opens with its rules, and the close writes them back as Setup
    // writes a rule set.
    void copiesOfAPlainRuleSetAreOpened() {
        Program p;
        Messages messages;
        // 1100 identical rules. Both altered copies are built from the bytes of this plain file.
        const std::vector<Rule> rules(1100, Rule{"Or", "hut", ">", 0});
        const std::string plain = RuleSetFile(rules);
        for (const std::string& copy : {tvtest::CrLfCopy(plain), tvtest::VersionOneCopy(plain)}) {
            WriteFile(p.DefaultDat(), copy);
            RunSetupDialog(p.config, [&](TfrmMapConfig& d) {
                QVERIFY(d.RuleTable().Active());
                QCOMPARE(d.RuleTable().RecordCount(), 1100);
            });
            QVERIFY(messages.shown.empty());
            // After closing, "default.dat" holds the plain form, whichever copy was opened.
            QVERIFY(ReadFile(p.DefaultDat()) == plain);
        }
    }

    void filesThatAreNoRuleSetsAreShownAndChangeNothing() {
        Program p;
        Messages messages;
        FileDialogs dialogs;
        // A "default.dat" the table cannot read, one that lacks part of its rules or holds more
        // than its count gives, or one without the rule fields: an error naming the file and what
        // is wrong, an empty grid, a dialog that still works, and at the close "default.dat"
        // untouched, with nothing more said.
        const std::string whole = RuleSetFile(kThreeRules);
        const std::string text = "These are no rules.\nNone at all.\n";
        // The refusal message is this prefix, then the damaged file's own description, then kept.
        const std::string name = "The rule set \"" + p.DefaultDat() + "\" ";
        const std::string kept = " Setup did not open it and leaves it as it is: open a rule set with Open..., or remove "
                                 "the file to start with no rules.";
        const std::vector<tvtest::DamagedRuleSet> damaged = tvtest::DamagedRuleSets();
        for (const tvtest::DamagedRuleSet& file : damaged) {
            WriteFile(p.DefaultDat(), file.bytes);
            messages.shown.clear();
            // Reset each round so that 300 afterwards shows the other settings were still saved
            // despite the refused rule set.
            p.config.MaxAcceptGame = 250;
            RunSetupDialog(p.config, [&](TfrmMapConfig& d) {
                // With the file refused, the table stays closed, the grid is empty and Insert is
                // disabled.
                QVERIFY(!d.RuleTable().Active());
                QCOMPARE(GridRows(Control<DBGrid>(d, "wwDBGrid1")), QStringList());
                QVERIFY(!Control<DBNavigator>(d, "wwDBNavigator1")->button(DBNavigator::Insert)->isEnabled());
                // Export with no open table gives the second error and asks for no file name.
                QTest::mouseClick(Control<QToolButton>(d, "Export"), Qt::LeftButton);
                Control<SpinEdit>(d, "efStop")->setValue(300);
            });
            QCOMPARE(messages.Texts(), (std::vector<std::string>{name + file.what + kept,
                                                                 "No rule set is open to save: open one with Open... first."}));
            QVERIFY(dialogs.asked.empty());
            QCOMPARE(messages.shown.back().first, Messages::Kind::Error);
            QCOMPARE(p.config.MaxAcceptGame, 300);
            // QVERIFY2 names the damaged file that failed.
            QVERIFY2(ReadFile(p.DefaultDat()) == file.bytes, file.name.c_str());
        }
        // A FIFO named "default.dat" (which exists as a file does): its error at once instead of
        // a dialog that waits for a writer, and the FIFO left as it is.
        {
            // Held across the FIFO case.
            platform::test::HangGuard guard;
            std::filesystem::remove(p.DefaultDat());
            // Opening a FIFO for reading would wait for a writer; the expected result is an
            // immediate "Not a regular file." error.
            platform::test::MakeSpecial(platform::test::Special::fifo, p.DefaultDat());
            messages.shown.clear();
            RunSetupDialog(p.config, [&](TfrmMapConfig& d) { QVERIFY(!d.RuleTable().Active()); });
            QCOMPARE(messages.Texts(),
                     std::vector<std::string>{"Cannot open file \"" + p.DefaultDat() + "\". Not a regular file." + kept});
            QVERIFY(std::filesystem::is_fifo(p.DefaultDat()));
            std::filesystem::remove(p.DefaultDat());
        }
        // Refused, "default.dat" is replaced only by a rule set opened with Open....
        WriteFile(p.DefaultDat(), text);
        const std::string good = p.config.RulesDir + "/good.dat";
        WriteFile(good, RuleSetFile({{"Or", "lake", "=", 1}}));
        dialogs.answers = {good};
        messages.shown.clear();
        RunSetupDialog(p.config, [&](TfrmMapConfig& d) {
            QTest::mouseClick(Control<QToolButton>(d, "Import"), Qt::LeftButton);
            QCOMPARE(GridRows(Control<DBGrid>(d, "wwDBGrid1")), QStringList{"Or lake = 1"});
        });
        // The one message is the refusal of the text file; loading good.dat adds none.
        QCOMPARE(messages.shown.size(), size_t(1));
        QCOMPARE(ReadFile(p.DefaultDat()), ReadFile(good));

        // "Open..." with such files: the error naming the file, the file unchanged, and the
        // editor's rules as they were; a good file afterwards is opened.
        WriteFile(p.DefaultDat(), whole);
        std::vector<std::string> chosen, refusals;
        for (std::size_t i = 0; i < damaged.size(); ++i) {
            // One damaged copy per entry in the Rules folder, each with its own expected refusal.
            // A missing file is added at the end.
            chosen.push_back(p.config.RulesDir + "/bad" + std::to_string(i) + ".dat");
            WriteFile(chosen.back(), damaged[i].bytes);
            refusals.push_back("The rule set \"" + chosen.back() + "\" " + damaged[i].what + " It was not opened.");
        }
        chosen.push_back(p.config.RulesDir + "/missing.dat");
        refusals.push_back("Cannot open file \"" + chosen.back() + "\". No such file or directory. It was not opened.");
        // The last write time shows the refused file was not rewritten, not just restored with the
        // same bytes.
        const auto badTime = std::filesystem::last_write_time(chosen.front());
        dialogs.answers.assign(chosen.begin(), chosen.end());
        dialogs.answers.push_back(good);
        messages.shown.clear();
        const QStringList three{"And coast > 3", "Or hill < 2", "And river = 1"};
        RunSetupDialog(p.config, [&](TfrmMapConfig& d) {
            auto* grid = Control<DBGrid>(d, "wwDBGrid1");
            auto* import = Control<QToolButton>(d, "Import");
            // Each refused file leaves the grid holding the three rules and the table active. It
            // adds exactly one message, so the count equals the number of files.
            for (const std::string& file : chosen) {
                QTest::mouseClick(import, Qt::LeftButton);
                QVERIFY2(GridRows(grid) == three, file.c_str());
                QVERIFY(d.RuleTable().Active());
            }
            QCOMPARE(messages.shown.size(), chosen.size());
            QTest::mouseClick(import, Qt::LeftButton);
            QCOMPARE(GridRows(grid), QStringList{"Or lake = 1"});
        });
        QCOMPARE(messages.Texts(), refusals);
        for (std::size_t i = 0; i < damaged.size(); ++i) QVERIFY(ReadFile(chosen[i]) == damaged[i].bytes);
        QVERIFY(std::filesystem::last_write_time(chosen.front()) == badTime);
        QCOMPARE(ReadFile(p.DefaultDat()), ReadFile(good));
    }

    // What the dialog writes, it opens again: a rule set of 16642 rules, the most a rule-set file
    // holds, is saved by "Save..." and at the close; one rule more is refused by both, naming the
    // file and the limit, and the files stay as they were. The close says what is lost. A rule set
    // opened with an index line holds no more than 64 KiB, as it is read.
    void aRuleSetLargerThanAFileHoldsIsNotWritten() {
        Program p;
        Messages messages;
        FileDialogs dialogs;
        const std::string saved = p.config.RulesDir + "/many.dat";
        // "default.dat" starts one rule short of kMaxRules; rules then grows to exactly kMaxRules.
        std::vector<Rule> rules(kMaxRules - 1, Rule{"And", "river", ">", 1});
        WriteFile(p.DefaultDat(), RuleSetFile(rules));
        rules.push_back({"Or", "hut", ">", 0});
        dialogs.answers = {saved};
        RunSetupDialog(p.config, [&](TfrmMapConfig& d) {
            // The added rule brings the table to kMaxRules. Export writes many.dat, and the close
            // writes "default.dat", both successfully.
            tvtest::AddRules(d.RuleTable(), {rules.back()});
            QTest::mouseClick(Control<QToolButton>(d, "Export"), Qt::LeftButton);
        });
        QVERIFY(messages.shown.empty());
        QCOMPARE(ReadFile(saved), RuleSetFile(rules));
        QCOMPARE(ReadFile(p.DefaultDat()), RuleSetFile(rules));
        // The full file opens again with all kMaxRules rules.
        RunSetupDialog(p.config, [&](TfrmMapConfig& d) { QCOMPARE(d.RuleTable().RecordCount(), kMaxRules); });
        QVERIFY(messages.shown.empty());

        dialogs.answers = {saved};
        RunSetupDialog(p.config, [&](TfrmMapConfig& d) {
            // One more rule makes kMaxRules + 1. Export is refused, yet the table keeps all the
            // rules.
            tvtest::AddRules(d.RuleTable(), {{"Or", "hut", ">", 0}});
            QTest::mouseClick(Control<QToolButton>(d, "Export"), Qt::LeftButton);
            QCOMPARE(d.RuleTable().RecordCount(), kMaxRules + 1);
        });
        const std::string tooMany = "The rule set holds 16643 rules, more than the 16642 a rule-set file can hold (1 MiB): "
                                    "nothing was written to \"";
        QCOMPARE(messages.Texts(),
                 (std::vector<std::string>{tooMany + saved + "\".",
                                           tooMany + p.DefaultDat() + "\". default.dat keeps the rules it held before: "
                                                                      "the changes made to the rules in this Setup are lost."}));
        for (const auto& [kind, text] : messages.shown) QCOMPARE(kind, Messages::Kind::Error);
        QCOMPARE(ReadFile(saved), RuleSetFile(rules));
        QCOMPARE(ReadFile(p.DefaultDat()), RuleSetFile(rules));
        // A refused write leaves no partial or temporary file beside many.dat.
        QCOMPARE(FolderListing(p.config.RulesDir), std::vector<std::string>{"many.dat"});

        // With an index line: 1038 rules fill 64 KiB, and one more is not written.
        {
            // Writes a rule set carrying an index on Value with SaveRuleSetFile, outside the
            // dialog. Such a file has the lower limit of 1038 rules.
            TMemDataSet indexed;
            DefineRuleFields(indexed);
            indexed.Open();
            tvtest::AddRules(indexed, std::vector<Rule>(1038, Rule{"And", "river", ">", 1}));
            indexed.Indexes().AddIndex("I", kValueField, 0);
            SaveRuleSetFile(indexed, p.DefaultDat());
        }
        const std::string before = ReadFile(p.DefaultDat());
        messages.shown.clear();
        RunSetupDialog(p.config, [&](TfrmMapConfig& d) {
            QCOMPARE(d.RuleTable().RecordCount(), 1038);
            // The rule is added in the dialog, so only the close tries to write and is refused.
            tvtest::AddRules(d.RuleTable(), {{"Or", "hut", ">", 0}});
        });
        QCOMPARE(messages.Texts(),
                 std::vector<std::string>{"The rule set holds 1039 rules, more than the 1038 a rule-set file with index "
                                          "lines or other fields can hold (64 KiB): nothing was written to \"" +
                                          p.DefaultDat() + "\". default.dat keeps the rules it held before: the "
                                                           "changes made to the rules in this Setup are lost."});
        QCOMPARE(ReadFile(p.DefaultDat()), before);
    }

    void aFailedWriteKeepsTheRuleSetsAndIsShown() {
        Program p;
        Messages messages;
        FileDialogs dialogs;
        const std::string saved = p.config.RulesDir + "/mine.dat";
        const std::string before = RuleSetFile({{"And", "hut", ">", 0}});
        WriteFile(p.DefaultDat(), before);
        WriteFile(saved, before);
        dialogs.answers = {saved};
        {
            // Held for the whole opening, so both the Export write and the close write fail.
            platform::test::FileSizeLimit full;
            RunSetupDialog(p.config, [&](TfrmMapConfig& d) {
                TMemDataSet& table = d.RuleTable();
                // The appended rule gives both saves something new to write.
                table.Append();
                table.FieldByName(kVariableField)->SetAsString("coast");
                table.Post();
                QTest::mouseClick(Control<QToolButton>(d, "Export"), Qt::LeftButton);
                // The Export failure is reported at once, while the dialog is still open.
                QCOMPARE(messages.shown.size(), size_t(1));
            });
        }
        QCOMPARE(messages.shown.size(), size_t(2));
        for (const auto& [kind, text] : messages.shown) QCOMPARE(kind, Messages::Kind::Error);
        QVERIFY(messages.Texts()[0].find(saved) != std::string::npos);
        QVERIFY(messages.Texts()[1].find(p.DefaultDat()) != std::string::npos);
        QVERIFY(messages.Texts()[1].ends_with(
            " default.dat keeps the rules it held before: the changes made to the rules in this Setup are lost."));
        QCOMPARE(ReadFile(saved), before);
        QCOMPARE(ReadFile(p.DefaultDat()), before);
        QCOMPARE(FolderListing(p.config.RulesDir), std::vector<std::string>{"mine.dat"});
        // The failed writes leave no temporary files in either folder.
        QCOMPARE(FolderListing(p.dir.Path().string()), (std::vector<std::string>{"Rules", "auto", "default.dat", "maps"}));
    }

    void theFolderButtonsBrowseFromTheSetting() {
        Program p;
        Messages messages;
        // A Wine prefix whose drive C: holds the output folder, named in another case.
        const std::string prefix = p.dir / "prefix";
        std::filesystem::create_directories(prefix + "/dosdevices/c:/Civ3Maps");
        const char* oldPrefix = std::getenv("WINEPREFIX");
        const std::string savedPrefix = oldPrefix ? oldPrefix : "";
        setenv("WINEPREFIX", prefix.c_str(), 1);
        // The setting spells the folder in another case. The browser must start at the folder as
        // it exists on disk: prefix + "/dosdevices/c:/Civ3Maps".
        p.config.OutputDir = "c:\\CIV3MAPS";
        // The blanks around the auto folder are dropped, both as the starting folder and in the
        // saved setting after a cancel.
        p.config.AutoSaveDir = " " + (p.dir / "auto") + " ";
        // A plain file is used to show that statusText gives an empty string for anything that is
        // not a folder.
        WriteFile(p.dir / "note.txt", "a file, not a folder");
        {
            FileDialogs dialogs;
            // The output browse returns the maps folder, and the autosave browse is cancelled.
            dialogs.answers = {p.dir / "maps", std::nullopt};
            RunSetupDialog(p.config, [&](TfrmMapConfig& d) {
                QTest::mouseClick(Control<QToolButton>(d, "sbOutputDir"), Qt::LeftButton);
                QTest::mouseClick(Control<QToolButton>(d, "sbAutoSaveDir"), Qt::LeftButton);
            });
            const QRect screen = platform::ui::ScreenRect();
            QCOMPARE(dialogs.asked.size(), size_t(2));
            const std::string starts[] = {prefix + "/dosdevices/c:/Civ3Maps", p.dir / "auto"};
            for (int i = 0; i < 2; ++i) {
                const FileDialogRequest& r = dialogs.asked[i];
                QCOMPARE(r.kind, FileDialogRequest::Kind::Folder);
                QCOMPARE(r.fileName, starts[i]);
                // The browser is three quarters of the screen. On 1920x1080 that is 1920 - 480 =
                // 1440 by 1080 - 270 = 810.
                QCOMPARE(r.width, screen.width() - screen.width() / 4);
                QCOMPARE(r.height, screen.height() - screen.height() / 4);
                QVERIFY(r.allowNewFolder);
                // statusText returns a folder's path unchanged, and an empty string for a file or
                // for "".
                QVERIFY(r.statusText);
                QCOMPARE(r.statusText(p.dir / "maps"), p.dir / "maps");
                QCOMPARE(r.statusText(p.dir / "note.txt"), std::string());
                QCOMPARE(r.statusText(""), std::string());
            }
        }
        QCOMPARE(p.config.OutputDir, p.dir / "maps");
        QCOMPARE(p.config.AutoSaveDir, p.dir / "auto"); // cancelled; the blanks go
        if (oldPrefix) setenv("WINEPREFIX", savedPrefix.c_str(), 1);
        else unsetenv("WINEPREFIX");

        // The real browser: it starts at the setting's folder, shows its path, and the folder
        // chosen in it comes back.
        std::filesystem::create_directories(p.dir / "auto/Auto2");
        QString status, statusAfter;
        QSize size;
        bool newFolder = false;
        RunSetupDialog(p.config, [&](TfrmMapConfig& d) {
            // The first handler acts on the next modal folder browser; the second fails the test
            // when none comes up.
            platform::test::AnswerNextModal<platform::ui::FolderBrowseDialog>(
                [&](platform::ui::FolderBrowseDialog* browser) {
                    status = browser->statusText();
                    size = browser->size();
                    // The state is read before the change, so it reflects the setting's folder.
                    newFolder = browser->newFolderButton();
                    browser->setSelectedFolder(QString::fromStdString(p.dir / "auto/Auto2"));
                    statusAfter = browser->statusText();
                    browser->accept();
                },
                [](const char*) { QTest::qFail("no folder browser came up", __FILE__, __LINE__); });
            QTest::mouseClick(Control<QToolButton>(d, "sbAutoSaveDir"), Qt::LeftButton);
        });
        const QRect screen = platform::ui::ScreenRect();
        QCOMPARE(status, QString::fromStdString(p.dir / "auto"));
        QCOMPARE(statusAfter, QString::fromStdString(p.dir / "auto/Auto2"));
        // The real browser uses the same three-quarter size as the hooked request.
        QCOMPARE(size, QSize(screen.width() - screen.width() / 4, screen.height() - screen.height() / 4));
        QVERIFY(newFolder);
        QCOMPARE(p.config.AutoSaveDir, p.dir / "auto/Auto2");
        QVERIFY(messages.shown.empty());
    }
};

int main(int argc, char** argv) {
    // The platform's Application must exist before any widget is created.
    platform::ui::Application app(argc, argv);
    FormMapConfigTest test;
    // Runs every slot of the test object and returns the number of failures as the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "FormMapConfigTest.moc"
