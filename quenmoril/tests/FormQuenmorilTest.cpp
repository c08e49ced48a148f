// The viewer offscreen: its windows, the map list read from ".set" files that Terravane's own
// record type writes, sorting, the screenshot page, the two filters, copying and deleting.

#include "quenmoril/ColumnPictures.h"
#include "quenmoril/MapList.h"
#include "quenmoril/formColumnSelection.h"
#include "quenmoril/formQuenmoril.h"
#include "quenmoril/formRuleSelection.h"

#include "terravane/AppLib.h"
#include "terravane/DataDefinition.h"
#include "terravane/tests/support/Messages.h"

#include "platform/fs/FileSystem.h"
#include "platform/screen/Jpeg.h"
#include "platform/tests/support/FileSizeLimit.h"
#include "platform/tests/support/ReadOnlyFolder.h"
#include "platform/tests/support/SmallTmpfs.h"
#include "platform/tests/support/Pictures.h"
#include "platform/tests/support/SpecialFiles.h"
#include "platform/tests/support/TempDir.h"
#include "platform/ui/Application.h"
#include "platform/ui/FileDialogs.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using platform::test::ReadFile;
using platform::test::TempDir;
using platform::test::WriteFile;
using platform::ui::FileDialogRequest;
using tvtest::Messages;

namespace {

// One kept map as Terravane writes it.
struct Map {
    std::int32_t counter = 1;
    std::int32_t dominationLimit = 0;
    std::int32_t river = 0;
    std::int32_t lake = 0;
    std::string ruleSets = "a.dat";
};

std::string SetFile(const std::string& folder, std::int32_t counter, const char* extension = ".set") {
    return folder + "/" + FormatIterationNumber(counter) + extension;
}

void WriteMap(const std::string& folder, const Map& map) {
    TMapStatistics statistics{};
    statistics.Counter = map.counter;
    statistics.DominationLimit = map.dominationLimit;
    statistics.River = map.river;
    statistics.Lake = map.lake;
    std::memcpy(statistics.RuleSetNames, map.ruleSets.data(), map.ruleSets.size());
    platform::fs::WriteRecordFile(SetFile(folder, map.counter), &statistics, sizeof statistics);
}

// A kept map with its save and picture beside the statistics.
void WriteKeptMap(const std::string& folder, const Map& map) {
    WriteMap(folder, map);
    WriteFile(SetFile(folder, map.counter, ".sav"), "save " + std::to_string(map.counter));
    WriteFile(SetFile(folder, map.counter, ".jpg"), "picture " + std::to_string(map.counter));
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// The names in a folder, in name order.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void WriteJpeg(const std::string& path, int width, int height) {
    platform::screen::SaveJpeg(path, platform::screen::Image{width, height, std::vector<std::uint8_t>(size_t(width * height * 3), 90)}, 90);
}

// Answers the next modal dialog: `answer` runs once the dialog's loop runs, then the close box
// ends it. A dialog still open after the deadline is closed and fails the test.
void WhenShown(QDialog& dialog, std::function<void()> answer, bool& shown) {
    shown = false;
    QTimer::singleShot(0, &dialog, [&dialog, answer, &shown] {
        shown = dialog.isVisible() && dialog.isModal();
        answer();
        dialog.reject();
    });
}

// The program folder with Terravane's settings file and an output folder of kept maps.
struct Viewer {
    TempDir dir;
    std::string maps = dir / "maps";
    std::string saves = dir / "civ3/Saves";
    Messages messages;
    std::unique_ptr<TfrmQuenmoril> form;
    std::unique_ptr<TfrmColumnSelection> columns;
    std::unique_ptr<TfrmRuleSelection> ruleSets;

    Viewer() {
        std::filesystem::create_directories(maps);
        std::filesystem::create_directories(saves + "/Auto");
        SetAppDirForTesting(dir.Path().string());
        Settings("[Config]\nOutputDir=" + maps + "\nAutoSaveDir=" + saves + "/Auto\n");
    }
    ~Viewer() {
        platform::ui::SetFileDialogHook(nullptr);
        form.reset();
        SetAppDirForTesting("");
    }
    void Settings(const std::string& text) const { WriteFile(dir / "Terravane.INI", text); }
    // The program block: the three forms in order.
    TfrmQuenmoril& Open() {
        form = std::make_unique<TfrmQuenmoril>();
        columns = std::make_unique<TfrmColumnSelection>();
        ruleSets = std::make_unique<TfrmRuleSelection>();
        form->UseSelectionDialogs(*columns, *ruleSets);
        return *form;
    }
    QTableWidget& Grid() const { return *form->Grid(); }
    QTabWidget& Pages() const { return *form->findChild<QTabWidget*>("AdvPageControl1"); }
    QWidget& Panel() const { return *form->findChild<QWidget*>("PanelSpeedBtn"); }
    QLabel& Picture() const { return *form->findChild<QLabel*>("ImageStartLoc"); }
    QStringList Column(int column) const {
        QStringList cells;
        for (int r = 1; r <= form->DataRowCount(); ++r) cells << form->Cell(column, r);
        return cells;
    }
    QStringList Iterations() const { return Column(kIterationColumn); }
    // Marks rows first..last as the user does: a click and a shift-click.
    void MarkRows(int first, int last) const {
        Grid().setCurrentCell(first - 1, 0);
        Grid().setRangeSelected(QTableWidgetSelectionRange(first - 1, 0, last - 1, kColumnCount - 1), true);
    }
    QStringList RuleDialog() const {
        QStringList items;
        for (int k = 0; k < ruleSets->Count(); ++k) items << ruleSets->Caption(k);
        return items;
    }
};

QStringList ActionTexts(const QList<QAction*>& actions) {
    QStringList texts;
    for (QAction* a : actions) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

QAction* ActionNamed(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

const char* kFirstEntry = "You have reached the first entry!";
const char* kLastEntry = "You have reached the last entry!";

} // namespace

class FormQuenmorilTest : public QObject {
    Q_OBJECT

private slots:
    void theWindowsHaveTheirControls() {
        Viewer v;
        TfrmQuenmoril& form = v.Open();
        QCOMPARE(form.objectName(), QStringLiteral("frmQuenmoril"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Terravane Report"));
        QCOMPARE(form.size(), QSize(870, 640));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(form.pos(), QPoint((screen.width() - 870) / 2, (screen.height() - 640) / 2));

        QTabWidget& pages = v.Pages();
        QCOMPARE(pages.count(), 2);
        QCOMPARE(pages.tabText(0), QStringLiteral("Map Stats"));
        QCOMPARE(pages.tabText(1), QStringLiteral("Screen Shots"));
        // Tabs of 100 by 30; a caption wider in the system's font widens its tab.
        QCOMPARE(pages.tabBar()->tabRect(0).size(), QSize(100, 30));
        QCOMPARE(pages.tabBar()->tabRect(1).height(), 30);
        QVERIFY(pages.tabBar()->tabRect(1).width() >= 100);
        QCOMPARE(pages.currentIndex(), 0);
        QVERIFY(v.Picture().hasScaledContents());

        auto* menu = form.findChild<QMenu*>("File1");
        QVERIFY(menu && form.menuBar()->objectName() == QStringLiteral("AdvMainMenu1"));
        QCOMPARE(menu->title(), QStringLiteral("&File"));
        QCOMPARE(ActionTexts(menu->actions()), (QStringList{"View Report...", "-", "E&xit"}));
        QCOMPARE(form.PopupMenu()->objectName(), QStringLiteral("AdvPopupMenu1"));
        QCOMPARE(ActionTexts(form.PopupMenu()->actions()),
                 (QStringList{"Show Column...", "-", "Show Rule Set...", "-", "Save Map As...", "-", "Delete Map..."}));
        QCOMPARE(form.statusBar()->objectName(), QStringLiteral("StatusBar1"));
        QCOMPARE(form.StatusText(), QString());

        // The grid: 35 columns, texts on the first three headers and a picture with its
        // statistic's name on the others.
        QTableWidget& grid = v.Grid();
        QCOMPARE(grid.objectName(), QStringLiteral("AdvStringGridRpt"));
        QCOMPARE(grid.columnCount(), 35);
        QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(grid.selectionMode(), QAbstractItemView::ContiguousSelection);
        QCOMPARE(grid.horizontalHeaderItem(0)->text(), QStringLiteral("Rule Set"));
        QCOMPARE(grid.horizontalHeaderItem(1)->text(), QStringLiteral("Iteration"));
        QCOMPARE(grid.horizontalHeaderItem(2)->text(), QStringLiteral("Dom Limit"));
        QVERIFY(grid.horizontalHeaderItem(2)->textAlignment() & Qt::AlignRight);
        const QStringList names{"Grassland", "Flood Plain", "Plain", "Forest", "Hills", "Jungle", "Desert",
                                "Tundra", "Mountain", "Coast", "Marsh", "River", "Lake", "Cattle", "Fish", "Game",
                                "Gold", "Oasis", "Sugar", "Tobacco", "Fruit", "Wheat", "Ivory", "Wines", "Dyes",
                                "Furs", "Gems", "Incense", "Silks", "Spices", "Bonus Grassland", "Goody Huts"};
        for (int k = 0; k < 32; ++k) {
            QTableWidgetItem* header = grid.horizontalHeaderItem(k + 3);
            QCOMPARE(header->toolTip(), names[k]);
            QVERIFY(header->text().isEmpty());
            QVERIFY(!header->icon().isNull());
        }
        // One picture of its own for every statistic and the rule set.
        std::vector<QImage> pictures;
        for (int i = 0; i < kPictureCount; ++i) {
            pictures.push_back(DrawColumnPicture(i, 16).toImage());
            for (int j = 0; j < i; ++j) QVERIFY2(pictures[size_t(i)] != pictures[size_t(j)], qPrintable(QString::number(i)));
        }

        // The Prev/Next panel: hidden, 12 pixels from the right edge at every size.
        QWidget& panel = v.Panel();
        QVERIFY(panel.isHidden());
        QCOMPARE(panel.size(), QSize(217, 28));
        QCOMPARE(form.findChild<QToolButton*>("sbPrevEntry")->text(), QStringLiteral("< Prev"));
        QCOMPARE(form.findChild<QToolButton*>("sbNextEntry")->text(), QStringLiteral("Next >"));
        form.show();
        for (QSize size : {QSize(870, 640), QSize(1000, 700), QSize(640, 480)}) {
            form.resize(size);
            QCOMPARE(panel.mapTo(&form, QPoint(0, 0)).x() + panel.width(), form.width() - 12);
        }

        // The two dialogs.
        for (TSelectionDialog* dialog : {static_cast<TSelectionDialog*>(v.columns.get()),
                                         static_cast<TSelectionDialog*>(v.ruleSets.get())}) {
            QCOMPARE(dialog->size(), QSize(295, 453));
            QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
            QVERIFY(dialog->windowFlags() & Qt::WindowCloseButtonHint);
            QVERIFY(!(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
            QVERIFY(dialog->Empty());
            QVERIFY(dialog->findChild<QListWidget*>("AdvListView1"));
            QCOMPARE(ActionTexts(dialog->PopupMenu()->actions()), (QStringList{"Select All", "Unselect All"}));
            dialog->AddItem(QStringLiteral("x"), QIcon());
            dialog->AddItem(QStringLiteral("y"), QIcon());
            QVERIFY(dialog->Checked(0) && dialog->Checked(1));
            ActionNamed(dialog->PopupMenu(), QStringLiteral("Unselect All"))->trigger();
            QVERIFY(!dialog->Checked(0) && !dialog->Checked(1));
            ActionNamed(dialog->PopupMenu(), QStringLiteral("Select All"))->trigger();
            QVERIFY(dialog->Checked(0) && dialog->Checked(1));
        }
        QCOMPARE(v.columns->objectName(), QStringLiteral("frmColumnSelection"));
        QCOMPARE(v.columns->windowTitle(), QStringLiteral("Show Column"));
        QCOMPARE(v.ruleSets->objectName(), QStringLiteral("frmRuleSelection"));
        QCOMPARE(v.ruleSets->windowTitle(), QStringLiteral("Show Rule Set"));
    }

    void theSettingsNameTheFoldersThroughWinesDrives() {
        Viewer v;
        const std::string prefix = v.dir / "prefix";
        std::filesystem::create_directories(prefix + "/dosdevices");
        std::filesystem::create_directories(prefix + "/drive_c/civ3maps");
        std::filesystem::create_directories(prefix + "/drive_c/Games/Civ3/Saves/Auto");
        std::filesystem::create_directory_symlink("../drive_c", prefix + "/dosdevices/c:");
        const QByteArray oldPrefix = qgetenv("WINEPREFIX");
        qputenv("WINEPREFIX", QByteArray::fromStdString(prefix));
        WriteMap(prefix + "/drive_c/civ3maps", Map{7});

        v.Settings("[Config]\nOutputDir=C:\\Civ3Maps\nAutoSaveDir=c:\\games\\CIV3\\saves\\auto\n");
        TfrmQuenmoril& form = v.Open();
        QCOMPARE(form.OutputDir(), prefix + "/dosdevices/c:/civ3maps");
        QCOMPARE(form.CopyDir(), prefix + "/dosdevices/c:/Games/Civ3/Saves");
        QCOMPARE(v.Iterations(), QStringList{"00000007"});

        // Without the autosave folder the copy folder is the output folder's parent.
        v.Settings("[Config]\nOutputDir=" + v.maps + "\n");
        form.LoadViewerSettings();
        QCOMPARE(form.OutputDir(), v.maps);
        QCOMPARE(form.CopyDir(), v.dir.Path().string());
        // Without the file both are empty: the root folder is listed. A FIFO in its place reads
        // the same, without waiting for a writer.
        std::filesystem::remove(v.dir / "Terravane.INI");
        form.LoadViewerSettings();
        QCOMPARE(form.OutputDir(), std::string());
        QCOMPARE(form.CopyDir(), std::string());
        {
            platform::test::HangGuard guard;
            platform::test::MakeSpecial(platform::test::Special::fifo, v.dir / "Terravane.INI");
            form.LoadViewerSettings();
            QCOMPARE(form.OutputDir(), std::string());
            std::filesystem::remove(v.dir / "Terravane.INI");
        }
        // A network path names no folder here, with either separator: refused, naming the setting.
        for (const std::string network : {"\\\\server\\maps", "//server/maps"}) {
            v.Settings("[Config]\nOutputDir=" + network + "\n");
            try {
                form.LoadViewerSettings();
                QFAIL("a network path was taken");
            } catch (const std::runtime_error& e) {
                // The viewer speaks of itself, with an example of an output folder.
                const std::string refused = "The setting OutputDir \"" + network +
                                            "\" is a network path, which Quenmoril cannot use: give a folder on a "
                                            "drive (such as c:\\Civ3Maps) or a Linux folder";
                QCOMPARE(std::string(e.what()), refused);
            }
        }

        if (oldPrefix.isNull()) qunsetenv("WINEPREFIX");
        else qputenv("WINEPREFIX", oldPrefix);
        QVERIFY(v.messages.shown.empty());
    }

    // Relative folder settings, in either form, are taken from the program's folder (where the
    // settings file is) wherever the viewer was started from: Terravane keeps its maps there.
    void relativeFoldersAreTakenFromTheProgramsFolder() {
        Viewer v;
        WriteMap(v.maps, Map{7});
        std::filesystem::create_directories(v.dir / "elsewhere/maps");
        const auto before = std::filesystem::current_path();
        std::filesystem::current_path(v.dir / "elsewhere");
        v.Settings("[Config]\nOutputDir=maps\nAutoSaveDir=civ3\\Saves\\Auto\n");
        TfrmQuenmoril& form = v.Open();
        QCOMPARE(form.OutputDir(), v.maps);
        QCOMPARE(form.CopyDir(), v.saves);
        QCOMPARE(v.Iterations(), QStringList{"00000007"});
        v.Settings("[Config]\nOutputDir=..\\" + v.dir.Path().filename().string() + "\\maps\\\n");
        form.LoadViewerSettings();
        QCOMPARE(form.OutputDir(), v.maps + "/");
        // A control character or bytes that are no text name no folder: refused, naming the setting.
        for (const std::string& unreadable : {std::string("ma\tps"), std::string("maps\xE9")}) {
            v.Settings("[Config]\nOutputDir=" + unreadable + "\n");
            try {
                form.LoadViewerSettings();
                QFAIL("a folder setting that is no text was taken");
            } catch (const std::runtime_error& e) {
                const std::string refused = "The setting OutputDir \"ma";
                QCOMPARE(std::string(e.what()).substr(0, refused.size()), refused);
                QVERIFY2(std::string(e.what()).find("\\x") != std::string::npos, e.what());
            }
        }
        std::filesystem::current_path(before);
        QVERIFY(v.messages.shown.empty());
    }

    void viewReportListsEveryStatisticsFileOfTheChosenFolder() {
        Viewer v;
        WriteMap(v.maps, Map{1});
        TfrmQuenmoril& form = v.Open();
        QCOMPARE(form.DataRowCount(), 1);

        const std::string other = v.dir / "night 2";
        std::filesystem::create_directories(other);
        WriteMap(other, Map{42, 380, 3, 1});
        // Every statistic in its own column: field k holds 100 + k.
        TMapStatistics statistics{};
        statistics.Counter = 123456789;
        statistics.DominationLimit = 1226;
        for (int k = 0; k < kStatisticCount; ++k) statistics.*kStatisticColumns[size_t(k)].Field = 100 + k;
        std::strcpy(statistics.RuleSetNames, "b.dat");
        platform::fs::WriteRecordFile(other + "/123456789.set", &statistics, sizeof statistics);
        WriteFile(other + "/00000042.sav", "not listed");

        v.ruleSets->AddItem(QStringLiteral("old"), QIcon());
        std::vector<FileDialogRequest> asked;
        platform::ui::SetFileDialogHook([&](const FileDialogRequest& r) {
            asked.push_back(r);
            return std::optional<std::string>(other);
        });
        form.ViewReport1Click();
        QCOMPARE(asked.size(), size_t(1));
        QCOMPARE(asked[0].kind, FileDialogRequest::Kind::Folder);
        QCOMPARE(asked[0].title, std::string("Select Terravane output folder"));
        QCOMPARE(asked[0].fileName, v.maps);
        QVERIFY(!asked[0].allowNewFolder);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(asked[0].width, screen.width() - screen.width() / 3);
        QCOMPARE(asked[0].height, screen.height() - screen.height() / 3);
        QVERIFY(asked[0].statusText);
        QCOMPARE(asked[0].statusText(other), other);

        QCOMPARE(form.OutputDir(), other);
        QCOMPARE(form.DataRowCount(), 2);
        QVERIFY(v.ruleSets->Empty());
        QCOMPARE(v.Iterations(), (QStringList{"00000042", "123456789"}));
        QCOMPARE(form.Cell(kDomLimitColumn, 1), QStringLiteral("380"));
        QCOMPARE(form.Cell(kRiverColumn, 1), QStringLiteral("3"));
        QCOMPARE(form.Cell(kLakeColumn, 1), QStringLiteral("1"));
        QCOMPARE(form.Cell(kRuleSetColumn, 2), QStringLiteral("b"));
        QCOMPARE(form.Cell(kDomLimitColumn, 2), QStringLiteral("1226"));
        for (int k = 0; k < kStatisticCount; ++k) QCOMPARE(form.Cell(k + 3, 2), QString::number(100 + k));
        QVERIFY(v.Grid().item(1, 5)->textAlignment() & Qt::AlignRight);
        QCOMPARE(form.RuleSetNames(), (QStringList{"a", "b"}));

        // Cancelled: nothing changes. The new folder is not saved.
        platform::ui::SetFileDialogHook([](const FileDialogRequest&) { return std::optional<std::string>(); });
        form.ViewReport1Click();
        QCOMPARE(form.DataRowCount(), 2);
        QVERIFY(ReadFile(v.dir / "Terravane.INI").find("night 2") == std::string::npos);

        // A folder without statistics files lists nothing.
        platform::ui::SetFileDialogHook([&](const FileDialogRequest&) { return std::optional<std::string>(v.saves); });
        form.ViewReport1Click();
        QCOMPARE(form.DataRowCount(), 0);
        QVERIFY(v.messages.shown.empty());
    }

    void ruleSetNamesGiveTheCellItsCommentAndTheNameList() {
        Viewer v;
        WriteMap(v.maps, Map{1, 0, 0, 0, "a.dat"});
        WriteMap(v.maps, Map{2, 0, 0, 0, "a.dat\tb.dat"});
        WriteMap(v.maps, Map{3, 0, 0, 0, "B.DAT\tcoast rules.v2.dat\tA.dat"});
        WriteMap(v.maps, Map{4, 0, 0, 0, "plain"});
        TfrmQuenmoril& form = v.Open();
        QCOMPARE(v.Column(kRuleSetColumn), (QStringList{"a", "a", "B", "plain"}));
        QCOMPARE(form.Comment(1), QString());
        QCOMPARE(form.Comment(2), QStringLiteral("a\rb"));
        QCOMPARE(form.Comment(3), QStringLiteral("B\rcoast rules.v2\rA"));
        QCOMPARE(v.Grid().item(1, 0)->toolTip(), QStringLiteral("a\nb"));
        QVERIFY(v.Grid().item(0, 0)->toolTip().isEmpty());
        // Sorted, each name once whatever its case.
        QCOMPARE(form.RuleSetNames(), (QStringList{"a", "b", "coast rules.v2", "plain"}));
    }

    // A record's rule-set names are read up to the field's first NUL, and without one no further
    // than its 1024 bytes.
    void ruleSetNamesAreReadWithinTheirField_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QStringList>("names");
        const QByteArray x(1024, 'x');
        const QByteArray twoWithoutEnd = "a.dat\t" + QByteArray(1014, 'b') + ".dat";
        QTest::newRow("one") << QByteArray("a.dat") << QStringList{"a"};
        QTest::newRow("two") << QByteArray("a.dat\tb.dat") << QStringList{"a", "b"};
        QTest::newRow("none") << QByteArray() << QStringList{""};
        QTest::newRow("bytes after the end") << QByteArray("a.dat\0b.dat", 11) << QStringList{"a"};
        QTest::newRow("one without an end") << x << QStringList{QString(x)};
        QTest::newRow("two without an end") << twoWithoutEnd << QStringList{"a", QString(1014, 'b')};
    }
    void ruleSetNamesAreReadWithinTheirField() {
        QFETCH(QByteArray, field);
        QFETCH(QStringList, names);
        Viewer v;
        TMapStatistics statistics{};
        statistics.Counter = 1;
        std::memcpy(statistics.RuleSetNames, field.constData(), size_t(field.size()));
        platform::fs::WriteRecordFile(SetFile(v.maps, 1), &statistics, sizeof statistics);
        QStringList read;
        for (const std::string& name : RuleSetNamesOf(ReadMapStatistics(SetFile(v.maps, 1))))
            read << QString::fromStdString(name);
        QCOMPARE(read, names);
        // The map is listed under its first name.
        TfrmQuenmoril& form = v.Open();
        QCOMPARE(v.Iterations(), QStringList{"00000001"});
        QCOMPARE(form.Cell(kRuleSetColumn, 1), names.front());
        QVERIFY(v.messages.shown.empty());
    }

    void aHeaderClickSortsLargestFirstThenByIteration() {
        Viewer v;
        const Map maps[] = {{1, 380, 0, 0, "b.dat"}, {2, 1226, 0, 0, "A.dat"}, {3, 380, 0, 0, "c.dat"},
                            {4, 95, 0, 0, "a.dat"}};
        for (const Map& m : maps) WriteMap(v.maps, m);
        TfrmQuenmoril& form = v.Open();
        QCOMPARE(v.Iterations(), (QStringList{"00000001", "00000002", "00000003", "00000004"}));
        v.Grid().setCurrentCell(3, 0); // iteration 4 is current
        QCOMPARE(form.CurrentRow(), 4);

        // Numbers as numbers: 1226 before 380; equal limits by iteration, largest first.
        emit v.Grid().horizontalHeader()->sectionClicked(kDomLimitColumn);
        QCOMPARE(v.Iterations(), (QStringList{"00000002", "00000003", "00000001", "00000004"}));
        QCOMPARE(v.Column(kDomLimitColumn), (QStringList{"1226", "380", "380", "95"}));
        // The current map goes with its row.
        QCOMPARE(form.CurrentRow(), 4);
        QCOMPARE(form.SelectedRows(), std::vector<int>{4});
        QCOMPARE(form.StatusText().left(22), QStringLiteral("Iteration Id: 00000004"));

        form.AdvStringGridRptClickCell(0, kIterationColumn);
        QCOMPARE(v.Iterations(), (QStringList{"00000004", "00000003", "00000002", "00000001"}));
        // Clicking again does not reverse the order.
        form.AdvStringGridRptClickCell(0, kIterationColumn);
        QCOMPARE(v.Iterations(), (QStringList{"00000004", "00000003", "00000002", "00000001"}));
        // The rule-set column as text ignoring case; equal names by iteration.
        form.AdvStringGridRptClickCell(0, kRuleSetColumn);
        QCOMPARE(v.Column(kRuleSetColumn), (QStringList{"c", "b", "a", "A"}));
        QCOMPARE(v.Iterations(), (QStringList{"00000003", "00000001", "00000004", "00000002"}));
        // A click on a data cell sorts nothing.
        form.AdvStringGridRptClickCell(2, kDomLimitColumn);
        QCOMPARE(v.Iterations(), (QStringList{"00000003", "00000001", "00000004", "00000002"}));
    }

    // Which of two cells comes first after a click on their column's header: -1 the first, 1 the
    // second, 0 neither.
    void theSortOrderOfTwoCells_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("larger number first") << kDomLimitColumn << "1226" << "380" << -1;
        QTest::newRow("negative last") << kDomLimitColumn << "-1" << "0" << 1;
        QTest::newRow("equal numbers") << kDomLimitColumn << "7" << "7" << 0;
        QTest::newRow("nine-digit iteration first") << kIterationColumn << "123456789" << "99999999" << -1;
        QTest::newRow("later name first") << kRuleSetColumn << "b" << "A" << -1;
        QTest::newRow("names ignore case") << kRuleSetColumn << "a" << "A" << 0;
        QTest::newRow("blank rule set first") << kRuleSetColumn << "" << "a" << -1;
        QTest::newRow("blank rule set after none") << kRuleSetColumn << "a" << "" << 1;
        QTest::newRow("two blanks") << kRuleSetColumn << "" << "" << 0;
        QTest::newRow("blank number first") << kDomLimitColumn << "" << "5" << -1;
    }
    void theSortOrderOfTwoCells() {
        QFETCH(int, column);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(TfrmQuenmoril::AdvStringGridRptCustomCompare(column, a, b), order);
    }

    // After a header click the current map stays selected, and the list shows its top.
    void aHeaderClickShowsTheTopOfTheList() {
        Viewer v;
        for (int i = 1; i <= 60; ++i) WriteMap(v.maps, Map{i, 1000 - i});
        TfrmQuenmoril& form = v.Open();
        form.show();
        v.Grid().setCurrentCell(0, 0); // iteration 1, the largest limit
        emit v.Grid().horizontalHeader()->sectionClicked(kIterationColumn);
        QCOMPARE(form.CurrentRow(), 60);
        QCOMPARE(form.SelectedRows(), std::vector<int>{60});
        QCOMPARE(form.Cell(kIterationColumn, 60), QStringLiteral("00000001"));
        QVERIFY(v.Grid().verticalScrollBar()->maximum() > 0);
        QCOMPARE(v.Grid().verticalScrollBar()->value(), 0);
    }

    void theStatusLineShowsTheSelectedMap() {
        Viewer v;
        WriteMap(v.maps, Map{7, 95, 0, 0});
        WriteMap(v.maps, Map{42, 380, 3, 1});
        TfrmQuenmoril& form = v.Open();
        QCOMPARE(form.StatusText(), QString());
        v.Grid().setCurrentCell(1, 4);
        QCOMPARE(form.CurrentRow(), 2);
        QCOMPARE(form.StatusText(), QStringLiteral("Iteration Id: 00000042, Domination Limit: 380, River: 3, Fresh Water: 1"));
        form.ShowRowStatus(0);
        QCOMPARE(form.StatusText(), QString());
    }

    void theScreenShotPageStepsThroughTheMaps() {
        Viewer v;
        for (int i = 1; i <= 3; ++i) WriteMap(v.maps, Map{i, 100 * i});
        platform::screen::Image image{40, 30, std::vector<std::uint8_t>(40 * 30 * 3, 200)};
        platform::screen::SaveJpeg(SetFile(v.maps, 2, ".jpg"), image, 90);
        TfrmQuenmoril& form = v.Open();
        form.show();

        // Opening the page with no current row shows the first map.
        v.Pages().setCurrentIndex(1);
        QCOMPARE(form.CurrentRow(), 1);
        QCOMPARE(form.SelectedRows(), std::vector<int>{1});
        QVERIFY(v.Panel().isVisible());
        QCOMPARE(form.StatusText().left(22), QStringLiteral("Iteration Id: 00000001"));
        QVERIFY(v.Picture().pixmap().isNull());

        form.sbPrevEntryClick();
        QCOMPARE(v.messages.Texts(), std::vector<std::string>{kFirstEntry});
        QCOMPARE(v.messages.shown[0].first, Messages::Kind::Information);
        form.findChild<QToolButton*>("sbNextEntry")->click();
        QCOMPARE(form.CurrentRow(), 2);
        QCOMPARE(v.Picture().pixmap().size(), QSize(40, 30));
        QCOMPARE(form.StatusText().left(22), QStringLiteral("Iteration Id: 00000002"));
        // The window takes the arrows and the keypad's 8 and 2 before the grid does.
        QTest::keyClick(&v.Grid(), Qt::Key_Down);
        QCOMPARE(form.CurrentRow(), 3);
        // A map without its picture shows none.
        QVERIFY(v.Picture().pixmap().isNull());
        v.messages.shown.clear();
        QTest::keyClick(&v.Grid(), Qt::Key_2, Qt::KeypadModifier);
        QCOMPARE(v.messages.Texts(), std::vector<std::string>{kLastEntry});
        QCOMPARE(form.CurrentRow(), 3);
        QTest::keyClick(&v.Pages(), Qt::Key_8, Qt::KeypadModifier);
        QCOMPARE(form.CurrentRow(), 2);
        QTest::keyClick(&v.Pages(), Qt::Key_Up);
        QCOMPARE(form.CurrentRow(), 1);
        QCOMPARE(form.SelectedRows(), std::vector<int>{1});
        // A plain 2 is no key of the page.
        QTest::keyClick(&v.Pages(), Qt::Key_2);
        QCOMPARE(form.CurrentRow(), 1);

        // Double-clicking the picture goes back to the list, where the keys are the grid's.
        QTest::mouseDClick(&v.Picture(), Qt::LeftButton);
        QCOMPARE(v.Pages().currentIndex(), 0);
        QVERIFY(v.Panel().isHidden());
        form.FormKeyDown(Qt::Key_Down, Qt::NoModifier);
        QCOMPARE(form.CurrentRow(), 1);

        // Double-clicking a row shows its picture.
        emit v.Grid().cellDoubleClicked(1, 3);
        QCOMPARE(v.Pages().currentIndex(), 1);
        QCOMPARE(form.CurrentRow(), 2);
        QVERIFY(v.Panel().isVisible());
        QVERIFY(!v.Picture().pixmap().isNull());

        // A picture that cannot be decoded is reported by the default handler.
        WriteFile(SetFile(v.maps, 3, ".jpg"), "not a picture");
        v.messages.shown.clear();
        form.findChild<QToolButton*>("sbNextEntry")->click();
        QCOMPARE(v.messages.shown.size(), size_t(1));
        QCOMPARE(v.messages.shown[0].first, Messages::Kind::Error);
        QCOMPARE(form.CurrentRow(), 3);
        QVERIFY(v.Picture().pixmap().isNull());

        // So is a FIFO in its place, at once instead of a viewer that waits for a writer.
        platform::test::HangGuard guard;
        std::filesystem::remove(SetFile(v.maps, 3, ".jpg"));
        platform::test::MakeSpecial(platform::test::Special::fifo, SetFile(v.maps, 3, ".jpg"));
        form.sbPrevEntryClick();
        v.messages.shown.clear();
        form.findChild<QToolButton*>("sbNextEntry")->click();
        QCOMPARE(form.CurrentRow(), 3);
        QCOMPARE(v.messages.Texts(), std::vector<std::string>{"Cannot open " + SetFile(v.maps, 3, ".jpg") + ": Not a regular file."});
        QVERIFY(v.Picture().pixmap().isNull());
    }

    // A picture is decoded no larger than the screen it is shown on, so the screenshot of any
    // screen Terravane captures is shown, an 8K one too. A picture beyond the limits, by its
    // dimensions, its scans, its file's size or a size its data cannot hold, is refused with a
    // message naming the limit and shown as none, and the page goes on to the next map.
    void picturesAreShownAtTheScreensSizeOrRefusedWithAMessage() {
        Viewer v;
        for (int i = 1; i <= 5; ++i) WriteMap(v.maps, Map{i, 100 * i});
        auto write = [&](int map, const std::vector<std::uint8_t>& bytes) {
            WriteFile(SetFile(v.maps, map, ".jpg"), std::string(bytes.begin(), bytes.end()));
        };
        write(1, platform::test::JpegOfOneColour(8192, 4320));
        write(2, platform::test::JpegClaiming(65000, 65000));
        const platform::screen::Image small{64, 48, std::vector<std::uint8_t>(64 * 48 * 3, 90)};
        write(3, platform::test::EncodeCoded(small, platform::test::Coding{.extraScans = 10000}));
        const std::string large = SetFile(v.maps, 4, ".jpg");
        platform::screen::SaveJpeg(large, platform::screen::Image{40, 30, std::vector<std::uint8_t>(40 * 30 * 3, 90)}, 90);
        std::filesystem::resize_file(large, std::uintmax_t(platform::screen::kMaxJpegFileBytes) + 1); // zeros, no disk
        write(5, platform::test::JpegClaiming(32768, 32768));
        TfrmQuenmoril& form = v.Open();
        form.show();

        v.Pages().setCurrentIndex(1);
        QCOMPARE(form.CurrentRow(), 1);
        QCOMPARE(v.messages.Texts(), std::vector<std::string>{});
        const QScreen* screen = form.screen();
        QCOMPARE(v.Picture().pixmap().size(), screen->geometry().size() * screen->devicePixelRatio());
        const std::vector<std::string> refusals = {
            "JPEG error: JPEG picture too large (65000 x 65000; the limit is 1024 megapixels)",
            "JPEG error: JPEG picture of more than 100 scans.",
            "Cannot read " + large + ": larger than the 64 MiB of a picture.",
            "JPEG error: JPEG picture cut short (32768 x 32768: its 25165824 blocks take at least 12582912 bytes of "
            "coded data, and it holds 4)",
        };
        for (std::size_t i = 0; i < refusals.size(); ++i) {
            v.messages.shown.clear();
            form.findChild<QToolButton*>("sbNextEntry")->click();
            QCOMPARE(form.CurrentRow(), int(i) + 2);
            QCOMPARE(v.messages.Texts(), std::vector<std::string>{refusals[i]});
            QCOMPARE(v.messages.shown[0].first, Messages::Kind::Error);
            QVERIFY(v.Picture().pixmap().isNull());
        }
    }

    void showColumnHidesTheUntickedColumns() {
        Viewer v;
        WriteMap(v.maps, Map{1});
        TfrmQuenmoril& form = v.Open();
        bool shown = false;
        WhenShown(*v.columns, [&] {
            QCOMPARE(v.columns->Count(), 32);
            QCOMPARE(v.columns->Caption(0), QStringLiteral("Grassland"));
            QCOMPARE(v.columns->Caption(11), QStringLiteral("River"));
            QCOMPARE(v.columns->Caption(31), QStringLiteral("Goody Huts"));
            for (int k = 0; k < 32; ++k) QVERIFY(v.columns->Checked(k));
            v.columns->SetChecked(11, false);
            v.columns->SetChecked(12, false);
        }, shown);
        form.popmenuShowHideColumn1Click();
        QVERIFY(shown);
        for (int c = 0; c < kColumnCount; ++c)
            QCOMPARE(v.Grid().isColumnHidden(c), c == kRiverColumn || c == kLakeColumn);
        // The columns stay hidden when the list is read again.
        form.LoadMapList(form.OutputDir());
        QVERIFY(v.Grid().isColumnHidden(kRiverColumn) && v.Grid().isColumnHidden(kLakeColumn));

        // The ticks are kept; ticking both again shows them.
        WhenShown(*v.columns, [&] {
            QVERIFY(!v.columns->Checked(11) && !v.columns->Checked(12) && v.columns->Checked(13));
            ActionNamed(v.columns->PopupMenu(), QStringLiteral("Select All"))->trigger();
        }, shown);
        form.popmenuShowHideColumn1Click();
        QVERIFY(shown);
        for (int c = 0; c < kColumnCount; ++c) QVERIFY(!v.Grid().isColumnHidden(c));
        QVERIFY(v.Grid().columnWidth(kRiverColumn) > 0);
    }

    void theRuleFilterHidesMapsOfUntickedRuleSets() {
        Viewer v;
        WriteKeptMap(v.maps, Map{1, 0, 0, 0, "a.dat\tb.dat"});
        WriteKeptMap(v.maps, Map{2, 0, 0, 0, "a.dat"});
        WriteKeptMap(v.maps, Map{3, 0, 0, 0, "b.dat"});
        WriteKeptMap(v.maps, Map{4, 0, 0, 0, "A.dat"});
        TfrmQuenmoril& form = v.Open();
        v.Grid().setCurrentCell(1, 0); // the map of a alone is current
        bool shown = false;
        WhenShown(*v.ruleSets, [&] {
            QCOMPARE(v.RuleDialog(), (QStringList{"a", "b"}));
            QVERIFY(v.ruleSets->Checked(0) && v.ruleSets->Checked(1));
            v.ruleSets->SetChecked(0, false);
        }, shown);
        form.popmenuRuleFilter1Click();
        QVERIFY(shown);
        QCOMPARE(v.Column(kRuleSetColumn), (QStringList{"b", "a", "b", "A"}));
        QVERIFY(!v.Grid().isRowHidden(0));
        QVERIFY(v.Grid().isRowHidden(1));
        QVERIFY(!v.Grid().isRowHidden(2));
        QVERIFY(v.Grid().isRowHidden(3));
        // A hidden map is never the current one.
        QCOMPARE(form.CurrentRow(), 0);

        // Marks and deletions count only the maps the user sees.
        v.MarkRows(1, 3);
        QCOMPARE(form.SelectedRows(), (std::vector<int>{1, 3}));
        form.popmneuDeleteMap1Click();
        QCOMPARE(v.messages.Texts(), std::vector<std::string>{
            "You have selected 2 maps to be deleted!  Are you sure you want to delete them forever?"});
        for (int i : {1, 3})
            for (const char* ext : {".sav", ".jpg", ".set"}) QVERIFY(!Exists(SetFile(v.maps, i, ext)));
        for (int i : {2, 4})
            for (const char* ext : {".sav", ".jpg", ".set"}) QVERIFY(Exists(SetFile(v.maps, i, ext)));
        QCOMPARE(v.Iterations(), (QStringList{"00000002", "00000004"}));

        // Ticking a again shows its maps; a map of several shows the first ticked name.
        WriteMap(v.maps, Map{5, 0, 0, 0, "b.dat\ta.dat"});
        form.LoadMapList(form.OutputDir());
        v.ruleSets->Clear();
        WhenShown(*v.ruleSets, [&] { v.ruleSets->SetChecked(1, false); }, shown);
        form.popmenuRuleFilter1Click();
        QCOMPARE(v.Column(kRuleSetColumn), (QStringList{"a", "A", "a"}));
        QVERIFY(!v.Grid().isRowHidden(2));
        WhenShown(*v.ruleSets, [&] { v.ruleSets->SetAllChecked(true); }, shown);
        form.popmenuRuleFilter1Click();
        for (int r = 0; r < 3; ++r) QVERIFY(!v.Grid().isRowHidden(r));
        // None of a map's names ticked: its cell keeps its name and the map is hidden.
        WhenShown(*v.ruleSets, [&] { v.ruleSets->SetAllChecked(false); }, shown);
        form.popmenuRuleFilter1Click();
        QCOMPARE(v.Column(kRuleSetColumn), (QStringList{"a", "A", "a"}));
        for (int r = 0; r < 3; ++r) QVERIFY(v.Grid().isRowHidden(r));
        // Prev and Next find no map to show.
        v.messages.shown.clear();
        form.sbNextEntryClick();
        QCOMPARE(v.messages.Texts(), std::vector<std::string>{kLastEntry});
    }

    void deletingRemovesExactlyTheChosenMaps() {
        Viewer v;
        for (int i = 1; i <= 6; ++i) WriteKeptMap(v.maps, Map{i});
        WriteFile(v.maps + "/00000001.sav.bak", "kept");
        TfrmQuenmoril& form = v.Open();

        // The last row: the new last row becomes current and selected.
        v.Grid().setCurrentCell(5, 0);
        v.messages.answers = {platform::ui::MessageResult::No};
        form.popmneuDeleteMap1Click();
        QCOMPARE(v.messages.Texts(), std::vector<std::string>{
            "Do you wish to delete the following files?\r\r00000006.sav\r00000006.jpg\r00000006.set\r"});
        QCOMPARE(v.messages.shown[0].first, Messages::Kind::Confirmation);
        QVERIFY(Exists(SetFile(v.maps, 6)) && form.DataRowCount() == 6);
        form.popmneuDeleteMap1Click();
        for (const char* ext : {".sav", ".jpg", ".set"}) QVERIFY(!Exists(SetFile(v.maps, 6, ext)));
        QCOMPARE(form.DataRowCount(), 5);
        QCOMPARE(form.CurrentRow(), 5);
        QCOMPARE(form.SelectedRows(), std::vector<int>{5});
        QCOMPARE(form.StatusText().left(22), QStringLiteral("Iteration Id: 00000005"));

        // Rows 2 to 4: their nine files go, nothing else.
        v.MarkRows(2, 4);
        v.messages.shown.clear();
        form.popmneuDeleteMap1Click();
        QCOMPARE(v.messages.Texts(), std::vector<std::string>{
            "You have selected 3 maps to be deleted!  Are you sure you want to delete them forever?"});
        for (int i : {2, 3, 4})
            for (const char* ext : {".sav", ".jpg", ".set"}) QVERIFY(!Exists(SetFile(v.maps, i, ext)));
        for (int i : {1, 5})
            for (const char* ext : {".sav", ".jpg", ".set"}) QVERIFY(Exists(SetFile(v.maps, i, ext)));
        QVERIFY(Exists(v.maps + "/00000001.sav.bak"));
        QCOMPARE(v.Iterations(), (QStringList{"00000001", "00000005"}));
        QVERIFY(form.CurrentRow() >= 1 && form.CurrentRow() <= 2);

        // A map whose files are already gone leaves the list without a word.
        for (const char* ext : {".sav", ".jpg", ".set"}) std::filesystem::remove(SetFile(v.maps, 1, ext));
        v.Grid().setCurrentCell(0, 0);
        v.messages.shown.clear();
        form.popmneuDeleteMap1Click();
        QCOMPARE(v.messages.shown.size(), size_t(1));
        QCOMPARE(v.Iterations(), QStringList{"00000005"});
        QCOMPARE(form.CurrentRow(), 1);
        form.popmneuDeleteMap1Click();
        QCOMPARE(form.DataRowCount(), 0);
        QCOMPARE(form.CurrentRow(), 0);
        QCOMPARE(form.StatusText(), QString());
        // Nothing current: nothing to ask.
        v.messages.shown.clear();
        form.popmneuDeleteMap1Click();
        QVERIFY(v.messages.shown.empty());
    }

    // Deleting on the "Screen Shots" page shows the picture of the map that is current then, or
    // none.
    void deletingOnTheScreenShotPageShowsTheCurrentMapsPicture() {
        Viewer v;
        for (int i = 1; i <= 3; ++i) WriteMap(v.maps, Map{i});
        platform::screen::SaveJpeg(SetFile(v.maps, 1, ".jpg"), platform::screen::Image{40, 30, std::vector<std::uint8_t>(40 * 30 * 3, 90)}, 90);
        platform::screen::SaveJpeg(SetFile(v.maps, 2, ".jpg"), platform::screen::Image{20, 10, std::vector<std::uint8_t>(20 * 10 * 3, 90)}, 90);
        TfrmQuenmoril& form = v.Open();
        form.show();
        emit v.Grid().cellDoubleClicked(1, 0);
        QCOMPARE(v.Picture().pixmap().size(), QSize(20, 10));

        form.popmneuDeleteMap1Click(); // map 2 goes; map 3, without a picture, is current
        QCOMPARE(form.StatusText().left(22), QStringLiteral("Iteration Id: 00000003"));
        QVERIFY(v.Picture().pixmap().isNull());
        form.popmneuDeleteMap1Click(); // map 3 goes; map 1 is current
        QCOMPARE(form.StatusText().left(22), QStringLiteral("Iteration Id: 00000001"));
        QCOMPARE(v.Picture().pixmap().size(), QSize(40, 30));
        form.popmneuDeleteMap1Click(); // no map left
        QVERIFY(v.Picture().pixmap().isNull());
        QCOMPARE(v.Pages().currentIndex(), 1);
    }

    void saveMapAsCopiesTheSavesOut() {
        Viewer v;
        for (int i : {42, 43, 44}) WriteKeptMap(v.maps, Map{i});
        WriteMap(v.maps, Map{45}); // no save
        TfrmQuenmoril& form = v.Open();
        QCOMPARE(form.CopyDir(), v.saves);

        std::vector<FileDialogRequest> asked;
        std::optional<std::string> answer = v.saves + "/00000042.sav";
        platform::ui::SetFileDialogHook([&](const FileDialogRequest& r) {
            asked.push_back(r);
            return answer;
        });
        v.Grid().setCurrentCell(0, 0);
        form.popmenuSaveMapAs1Click();
        QCOMPARE(asked.size(), size_t(1));
        QCOMPARE(asked[0].kind, FileDialogRequest::Kind::Save);
        QCOMPARE(asked[0].title, std::string("Copy Save Game To..."));
        QCOMPARE(asked[0].initialDir, v.saves);
        QCOMPARE(asked[0].fileName, std::string("00000042.sav"));
        QCOMPARE(asked[0].filter, std::string("Civ3 Save Game (*.sav)|*.sav"));
        QCOMPARE(ReadFile(v.saves + "/00000042.sav"), std::string("save 42"));

        // An existing file is replaced without a question; a save copied onto itself stays.
        WriteFile(v.saves + "/mine.sav", "older");
        answer = v.saves + "/mine.sav";
        form.popmenuSaveMapAs1Click();
        QCOMPARE(ReadFile(v.saves + "/mine.sav"), std::string("save 42"));
        answer = SetFile(v.maps, 42, ".sav");
        form.popmenuSaveMapAs1Click();
        QCOMPARE(ReadFile(SetFile(v.maps, 42, ".sav")), std::string("save 42"));
        // Cancelled: nothing. A map without its save: no dialog, and the map is named.
        answer.reset();
        form.popmenuSaveMapAs1Click();
        QVERIFY(v.messages.shown.empty());
        v.Grid().setCurrentCell(3, 0);
        asked.clear();
        form.popmenuSaveMapAs1Click();
        QVERIFY(asked.empty());
        const std::string noSave = "Map 00000045 has no save: " + SetFile(v.maps, 45, ".sav") + " is not there.";
        QCOMPARE(v.messages.Texts(), std::vector<std::string>{"These saves could not be copied:\r\r" + noSave});
        QCOMPARE(v.messages.shown[0].first, Messages::Kind::Error);
        v.messages.shown.clear();

        // Several maps go into a chosen folder under their own names.
        const std::string folder = v.dir / "chosen";
        std::filesystem::create_directories(folder);
        answer = folder;
        v.MarkRows(2, 4);
        form.popmenuSaveMapAs1Click();
        QCOMPARE(asked.size(), size_t(1));
        QCOMPARE(asked[0].kind, FileDialogRequest::Kind::Folder);
        QCOMPARE(asked[0].title, std::string("Select a save game folder"));
        QCOMPARE(asked[0].fileName, v.saves);
        QVERIFY(asked[0].allowNewFolder);
        QVERIFY(asked[0].width > 0 && asked[0].statusText && asked[0].statusText(folder) == folder);
        QCOMPARE(ReadFile(folder + "/00000043.sav"), std::string("save 43"));
        QCOMPARE(ReadFile(folder + "/00000044.sav"), std::string("save 44"));
        QVERIFY(!Exists(folder + "/00000042.sav") && !Exists(folder + "/00000045.sav"));
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        // Among several maps, those without their saves are named too.
        QCOMPARE(v.messages.Texts(), std::vector<std::string>{"These saves could not be copied:\r\r" + noSave +
                                                               "\r\rNothing was written in their place."});
    }

    // A copy that fails is named with its reason, and leaves nothing in the destination: a file
    // it was to replace stays as it was.
    void saveMapAsReportsEveryCopyThatFailed() {
        Viewer v;
        for (int i : {42, 43, 44}) WriteKeptMap(v.maps, Map{i});
        WriteFile(SetFile(v.maps, 42, ".sav"), std::string(160 * 1024, 's')); // more than the small disk holds
        TfrmQuenmoril& form = v.Open();
        std::optional<std::string> answer;
        platform::ui::SetFileDialogHook([&](const FileDialogRequest&) { return answer; });

        // One save onto a file of a folder no one may write.
        const std::string locked = v.dir / "locked";
        std::filesystem::create_directories(locked);
        WriteFile(locked + "/mine.sav", "older");
        {
            platform::test::ReadOnlyFolder readOnly(locked);
            if (!readOnly.Made()) QSKIP("no right to mount a folder read-only here");
            answer = locked + "/mine.sav";
            v.Grid().setCurrentCell(1, 0);
            form.popmenuSaveMapAs1Click();
            QCOMPARE(v.messages.Texts(), std::vector<std::string>{
                "These saves could not be copied:\r\r" + SetFile(v.maps, 43, ".sav") + " to " + locked +
                "/mine.sav: " + readOnly.Reason() + ".\r\rNothing was written in their place."});
            QCOMPARE(v.messages.shown[0].first, Messages::Kind::Error);
        }
        QCOMPARE(ReadFile(locked + "/mine.sav"), std::string("older"));
        QCOMPARE(Names(locked), std::vector<std::string>{"mine.sav"});

        // Several onto a disk with room for the small saves only (where no small file system can
        // be mounted, a limit on the size of files stands in for it): each copy that failed is named.
        platform::test::SmallTmpfs disk(128);
        const std::string full = disk.Mounted() ? disk.Path() : v.dir / "full";
        std::filesystem::create_directories(full);
        std::optional<platform::test::FileSizeLimit> limit;
        if (!disk.Mounted()) limit.emplace(1024);
        answer = full;
        v.MarkRows(1, 3);
        v.messages.shown.clear();
        form.popmenuSaveMapAs1Click();
        limit.reset();
        QCOMPARE(v.messages.Texts(), std::vector<std::string>{
            "These saves could not be copied:\r\r" + SetFile(v.maps, 42, ".sav") + " to " + full + "/00000042.sav: " +
            (disk.Mounted() ? "No space left on device" : "File too large") + ".\r\rNothing was written in their place."});
        QCOMPARE(Names(full), (std::vector<std::string>{"00000043.sav", "00000044.sav"}));
        QCOMPARE(ReadFile(full + "/00000044.sav"), std::string("save 44"));
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }

    // A map whose files could not all be deleted keeps its record and its row; each file that
    // stayed is named with its reason.
    void deleteMapKeepsTheMapsItCouldNotDelete() {
        Viewer v;
        for (int i = 1; i <= 4; ++i) WriteKeptMap(v.maps, Map{i});
        // Map 2's picture is a folder, which is never deleted.
        std::filesystem::remove(SetFile(v.maps, 2, ".jpg"));
        std::filesystem::create_directories(SetFile(v.maps, 2, ".jpg"));
        TfrmQuenmoril& form = v.Open();
        v.MarkRows(1, 3);
        form.popmneuDeleteMap1Click();
        QCOMPARE(v.messages.Texts(), (std::vector<std::string>{
            "You have selected 3 maps to be deleted!  Are you sure you want to delete them forever?",
            "These files could not be deleted:\r\r" + SetFile(v.maps, 2, ".jpg") +
            ": Is a directory.\r\rTheir maps stay in the list."}));
        QCOMPARE(v.messages.shown[1].first, Messages::Kind::Error);
        for (int i : {1, 3})
            for (const char* ext : {".sav", ".jpg", ".set"}) QVERIFY(!Exists(SetFile(v.maps, i, ext)));
        QVERIFY(Exists(SetFile(v.maps, 2)));
        QCOMPARE(v.Iterations(), (QStringList{"00000002", "00000004"}));

        // A folder no one may write: nothing goes, the row stays current.
        platform::test::ReadOnlyFolder readOnly(v.maps);
        if (!readOnly.Made()) QSKIP("no right to mount a folder read-only here");
        v.Grid().setCurrentCell(1, 0);
        v.messages.shown.clear();
        form.popmneuDeleteMap1Click();
        const std::string reason = std::string(": ") + readOnly.Reason() + ".";
        QCOMPARE(v.messages.Texts(), (std::vector<std::string>{
            "Do you wish to delete the following files?\r\r00000004.sav\r00000004.jpg\r00000004.set\r",
            "These files could not be deleted:\r\r" + SetFile(v.maps, 4, ".sav") + reason + "\r" +
            SetFile(v.maps, 4, ".jpg") + reason + "\r\rTheir maps stay in the list."}));
        for (const char* ext : {".sav", ".jpg", ".set"}) QVERIFY(Exists(SetFile(v.maps, 4, ext)));
        QCOMPARE(v.Iterations(), (QStringList{"00000002", "00000004"}));
        QCOMPARE(form.CurrentRow(), 2);
        QCOMPARE(form.SelectedRows(), std::vector<int>{2});
    }

    // The commands act on the files of the row's own record, never on another map's: a record
    // copied or renamed keeps the Counter it was written with, yet the files of its own name are
    // its map's; and under Wine "00000001.SET" is "00000001.set" and "00000001.SAV" is
    // "00000001.sav", so in a folder holding two maps so named each row has the files in its
    // record's own case.
    void theCommandsActOnTheFilesOfTheRowsOwnRecord_data() {
        QTest::addColumn<QString>("record"); // of the other map, a copy of map 1's
        QTest::addColumn<QString>("save");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("row");
        QTest::newRow("a copied record") << "00000002.set" << "00000002.sav" << "00000002.jpg" << 2;
        QTest::newRow("a record in capitals") << "00000001.SET" << "00000001.SAV" << "00000001.JPG" << 1;
    }
    void theCommandsActOnTheFilesOfTheRowsOwnRecord() {
        QFETCH(QString, record);
        QFETCH(QString, save);
        QFETCH(QString, picture);
        QFETCH(int, row);
        Viewer v;
        WriteKeptMap(v.maps, Map{1});
        WriteJpeg(SetFile(v.maps, 1, ".jpg"), 40, 30);
        const std::string first = v.maps + "/";
        std::filesystem::copy_file(SetFile(v.maps, 1), first + record.toStdString());
        WriteFile(first + save.toStdString(), "save of the other map");
        WriteJpeg(first + picture.toStdString(), 20, 10);
        TfrmQuenmoril& form = v.Open();
        form.show();
        QCOMPARE(v.Iterations(), (QStringList{"00000001", "00000001"}));

        emit v.Grid().cellDoubleClicked(row - 1, 0);
        QCOMPARE(v.Picture().pixmap().size(), QSize(20, 10));

        std::vector<FileDialogRequest> asked;
        platform::ui::SetFileDialogHook([&](const FileDialogRequest& r) {
            asked.push_back(r);
            return std::optional<std::string>(v.saves + "/copied.sav");
        });
        form.popmenuSaveMapAs1Click();
        QCOMPARE(asked.size(), size_t(1));
        QCOMPARE(asked[0].fileName, save.toStdString());
        QCOMPARE(ReadFile(v.saves + "/copied.sav"), std::string("save of the other map"));

        form.popmneuDeleteMap1Click();
        QCOMPARE(v.messages.Texts(), std::vector<std::string>{"Do you wish to delete the following files?\r\r" +
                                                              (save + "\r" + picture + "\r" + record + "\r").toStdString()});
        QCOMPARE(Names(v.maps), (std::vector<std::string>{"00000001.jpg", "00000001.sav", "00000001.set"}));
        QCOMPARE(ReadFile(SetFile(v.maps, 1, ".sav")), std::string("save 1"));
        QCOMPARE(v.Iterations(), QStringList{"00000001"});
        QCOMPARE(v.Picture().pixmap().size(), QSize(40, 30));
    }

    // An autosave folder that names no folder here only chooses where Save Map As starts: the
    // dialogs start where they would without the setting, beside the output folder as it was
    // resolved (a relative one in the program's folder, whatever folder is current), and nothing
    // is refused.
    void aRefusedAutoSaveDirLeavesSaveMapAsStartingBesideTheOutputFolder_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("setting"); // the line of AutoSaveDir
        for (const char* output : {"absolute", "maps"}) {
            const QString in = QStringLiteral(" (OutputDir %1)").arg(QLatin1String(output));
            QTest::newRow(qPrintable("network" + in)) << output << "AutoSaveDir=\\\\server\\share\\Auto";
            QTest::newRow(qPrintable("drive-relative" + in)) << output << "AutoSaveDir=c:m";
            QTest::newRow(qPrintable("drive-relative below" + in)) << output << "AutoSaveDir=c:saves\\auto";
            QTest::newRow(qPrintable("a control character" + in)) << output << "AutoSaveDir=C:\\Civ3\\Sa\tves\\Auto";
            QTest::newRow(qPrintable("missing" + in)) << output << "";
        }
    }
    void aRefusedAutoSaveDirLeavesSaveMapAsStartingBesideTheOutputFolder() {
        QFETCH(QString, output);
        QFETCH(QString, setting);
        Viewer v;
        for (int i : {1, 2}) WriteKeptMap(v.maps, Map{i});
        std::filesystem::create_directories(v.dir / "elsewhere");
        struct Back {
            std::filesystem::path to = std::filesystem::current_path();
            ~Back() { std::filesystem::current_path(to); }
        } back;
        std::filesystem::current_path(v.dir / "elsewhere");
        v.Settings("[Config]\nOutputDir=" + (output == "maps" ? std::string("maps") : v.maps) + "\n" +
                   setting.toStdString() + "\n");
        TfrmQuenmoril& form = v.Open();
        QCOMPARE(v.Iterations(), (QStringList{"00000001", "00000002"}));

        std::vector<FileDialogRequest> asked;
        platform::ui::SetFileDialogHook([&](const FileDialogRequest& r) {
            asked.push_back(r);
            return std::optional<std::string>();
        });
        QAction* saveMapAs = ActionNamed(form.PopupMenu(), QStringLiteral("Save Map As..."));
        v.Grid().setCurrentCell(0, 0);
        saveMapAs->trigger();
        v.MarkRows(1, 2);
        saveMapAs->trigger();
        QVERIFY(v.messages.shown.empty());
        QCOMPARE(asked.size(), size_t(2));
        QCOMPARE(asked[0].initialDir, v.dir.Path().string());
        QCOMPARE(asked[1].fileName, v.dir.Path().string());
    }

    void damagedStatisticsFilesAreNamedAfterTheReadableOnesAreListed() {
        Viewer v;
        WriteMap(v.maps, Map{1});
        WriteFile(SetFile(v.maps, 2), std::string(100, '\0')); // shorter than a record
        TMapStatistics noEnd{};
        noEnd.Counter = 3;
        std::memset(noEnd.RuleSetNames, 'x', sizeof noEnd.RuleSetNames); // listed: read to the field's end
        platform::fs::WriteRecordFile(SetFile(v.maps, 3), &noEnd, sizeof noEnd);
        WriteMap(v.maps, Map{4, 0, 0, 0, "late.dat"});
        // A longer file is read for its first record.
        TMapStatistics longer{};
        longer.Counter = 5;
        std::strcpy(longer.RuleSetNames, "long.dat");
        std::string bytes(reinterpret_cast<const char*>(&longer), sizeof longer);
        WriteFile(SetFile(v.maps, 5), bytes + std::string(52, 'z'));
        std::filesystem::create_directories(SetFile(v.maps, 6)); // a folder named like a file
        const bool canLock = geteuid() != 0;
        if (canLock) {
            WriteMap(v.maps, Map{7});
            std::filesystem::permissions(SetFile(v.maps, 7), std::filesystem::perms::none);
        }

        TfrmQuenmoril& form = v.Open();
        QCOMPARE(v.Iterations(), (QStringList{"00000001", "00000003", "00000004", "00000005"}));
        QCOMPARE(form.RuleSetNames(), (QStringList{"a", "late", "long", QString(1024, 'x')}));
        QCOMPARE(v.messages.shown.size(), size_t(1));
        QCOMPARE(v.messages.shown[0].first, Messages::Kind::Error);
        const std::string& text = v.messages.shown[0].second;
        QVERIFY2(text.rfind("These map statistics files could not be read:\r", 0) == 0, text.c_str());
        for (int i : {2, 6}) QVERIFY2(text.find(SetFile(v.maps, i)) != std::string::npos, text.c_str());
        if (canLock) QVERIFY2(text.find(SetFile(v.maps, 7)) != std::string::npos, text.c_str());
        for (int i : {1, 3}) QVERIFY(text.find(SetFile(v.maps, i)) == std::string::npos);
    }

    // Of many damaged files the first ten are named and the rest counted, so the box stays on
    // the screen.
    void manyDamagedFilesAreCountedAfterTheFirstTen() {
        Viewer v;
        for (int i = 1; i <= 12; ++i) WriteFile(SetFile(v.maps, i), "short");
        v.Open();
        QCOMPARE(v.messages.shown.size(), size_t(1));
        const std::string& text = v.messages.shown[0].second;
        QVERIFY2(text.rfind("These map statistics files could not be read:\r", 0) == 0, text.c_str());
        for (int i = 1; i <= 12; ++i)
            QVERIFY2((text.find(SetFile(v.maps, i)) != std::string::npos) == (i <= 10), text.c_str());
        QCOMPARE(std::count(text.begin(), text.end(), '\r'), 13L);
        QVERIFY2(text.ends_with("\r\rand 2 more."), text.c_str());
    }
};

int main(int argc, char** argv) {
    platform::ui::Application app(argc, argv);
    FormQuenmorilTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FormQuenmorilTest.moc"
