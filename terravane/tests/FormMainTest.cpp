// The main window offscreen: start-up, the menu commands and destruction.

#include "terravane/AppLib.h"
#include "terravane/GameWindow.h"
#include "terravane/MapSearch.h"
#include "terravane/formMain.h"
#include "terravane/tests/support/Messages.h"
#include "terravane/tests/support/Rules.h"
#include "terravane/tests/support/SetupDialog.h"
#include "terravane/tests/support/TestHost.h"

#include "platform/fs/FileSystem.h"
#include "platform/tests/support/TempDir.h"
#include "platform/ui/Application.h"
#include "platform/ui/FileDialogs.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

using platform::test::TempDir;
using platform::test::WriteFile;
using tvtest::Messages;
using tvtest::TestHost;

namespace {

// The warning expected whenever no game window is found; start-up and the Start button are both
// checked against this exact text.
const char* kNoGame =
    "CIV3/PTW/C3C is not currently running!  Please remember to start CIV before activating Terravane.";
// The one error the binder gives for a library file that is missing or cannot be loaded; the tests
// compare it verbatim.
const char* kNoLibrary = "Unable to locate \"Brindlex.DLL\"!  Wrenfallow:(";

// A program folder of its own for each test, with a settings file in it.
struct Program {
    // Members are built in declaration order, so the temporary folder exists before ini is derived
    // from it.
    TempDir dir;
    std::string ini = dir / "Terravane.INI";
    TestHost host;
    TConfigInfo config;
    TSearchState search{};
    TMapStatistics statistics{};
    // Points the application folder at the temporary one, so the form makes Rules and default.dat
    // there; the destructor sets it back to empty for the next test.
    Program() { SetAppDirForTesting(dir.Path().string()); }
    ~Program() { SetAppDirForTesting(""); }
    // Every call builds a new form over the same host, config and state, with the settings file as
    // the only entry of its list; the form reads settings and looks for the game during
    // construction, so a Messages catcher must exist before this is called.
    std::unique_ptr<TfrmMain> Create() {
        return std::make_unique<TfrmMain>(host, config, search, statistics, std::vector<std::string>{ini});
    }
};

// The file of the library a bound entry point lives in.
std::string LibraryFileOf(void* entryPoint) {
    // dladdr maps an address to the shared object that holds it; when it fails or gives no file
    // name the empty string comes back, which the destruction test rejects.
    Dl_info info{};
    return dladdr(entryPoint, &info) && info.dli_fname ? info.dli_fname : "";
}

} // namespace

// QTest::qExec runs each private slot as one test; each builds its own Program, and those that
// install a file dialog hook remove it before returning.
class FormMainTest : public QObject {
    Q_OBJECT

private slots:
    void startUpReadsSettingsFindsTheGameAndBindsTheLibrary() {
        Program p;
        // Counter=5 shows the file was read; AutoSaveDir becomes the folder the open dialog starts
        // in.
        WriteFile(p.ini, "[Config]\nAutoSaveDir=/games/civ3/Saves/Auto\nCounter=5\n");
        // A window with handle 77 under the conquests title, which the host reports to the form as
        // found.
        p.host.windows[kTitleConquests] = 77;
        Messages messages;
        auto form = p.Create();
        QVERIFY(messages.shown.empty());
        QCOMPARE(form->SettingsFileName(), p.ini);
        QCOMPARE(p.config.Counter, 5);
        QCOMPARE(p.config.RulesDir, p.dir / "Rules");
        QVERIFY(platform::fs::DirectoryExists(p.config.RulesDir));
        QCOMPARE(p.config.GameTitle, std::string(kTitleConquests));
        QCOMPARE(p.config.GameWindow, TWindowHandle(77));
        // The host was asked about exactly one window, the one found, and about nothing else.
        QCOMPARE(p.host.wineOf, std::vector<TWindowHandle>{77});
        QCOMPARE(form->OpenDialogFolder(), std::string("/games/civ3/Saves/Auto"));
        SaveLibrary& lib = form->Library();
        QVERIFY(lib.Loaded());
        // Every entry point must be bound, not only the library loaded.
        QVERIFY(lib.OpenSavFile && lib.CloseSavFile && lib.GetDominationLimit && lib.GetFood && lib.GetShields &&
                lib.GetGold && lib.GetRiverTileCount && lib.GetVisibleTileCount && lib.GetTileInfo);
        // A path with no file behind it reads as -1.
        QCOMPARE(lib.OpenSave("/no/such/save.sav"), -1);
    }

    void theWindowHasItsControls() {
        Program p;
        Messages messages;
        auto form = p.Create();
        QCOMPARE(form->objectName(), QStringLiteral("frmMain"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Terravane 2005 v6.4"));
        QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        // Width 735 and minimum equal to maximum make the window fixed in size; the height left
        // after the menu bar is 117.
        QCOMPARE(form->width(), 735);
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QCOMPARE(form->height() - form->menuBar()->sizeHint().height(), 117);
        QCOMPARE(form->font().family(), QStringLiteral("Times New Roman"));

        auto* start = form->findChild<QToolButton*>("BtnStart");
        auto* stop = form->findChild<QToolButton*>("BtnStop");
        QVERIFY(start && stop);
        QCOMPARE(start->text(), QStringLiteral("Start Map Generator"));
        QCOMPARE(stop->text(), QStringLiteral("Stop"));
        QVERIFY(start->isEnabled());
        QVERIFY(!stop->isEnabled());
        form->show();
        // Child widths and positions are only settled once the window is exposed, so the geometry
        // checks come after this.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(start->width(), 120); // speed buttons of a fixed width, side by side
        // The Stop button sits two pixels to the right of Start: its x is start.x + 120 + 2.
        QCOMPARE(stop->x(), start->x() + start->width() + 2);

        // Pairs of object name and initial text; each panel starts at " 0" with a leading space.
        const std::pair<const char*, const char*> counters[] = {
            {"LabelIterationId", "Iteration #:"},         {"PanelIterationId", " 0"},
            {"LabelHighestDomFound", "Highest limit found:"}, {"PanelHighestDomFound", " 0"},
            {"LabelNumAccept", "# of acceptable map:"},   {"PanelNumAccept", " 0"},
            {"LabelMapGenerated", "# of map generated:"}, {"PanelMapGenerated", " 0"},
            {"LabelLowestDomFound", "Lowest limit found:"}, {"PanelLowestDomFound", " 0"},
            {"LabelNumReject", "# of rejected map:"},     {"PanelNumReject", " 0"},
        };
        for (const auto& [name, text] : counters) {
            auto* label = form->findChild<QLabel*>(name);
            QVERIFY2(label, name);
            QCOMPARE(label->text(), QString::fromUtf8(text));
        }

        auto* menu = form->findChild<QMenu*>("menuFile");
        QVERIFY(menu);
        QCOMPARE(menu->title(), QStringLiteral("&File"));
        QStringList items;
        // Separators are recorded as "-", so the order of the items and their grouping are checked
        // in one comparison.
        for (QAction* a : menu->actions()) items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(items, (QStringList{"&Setup...", "-", "Check Domination Limit...", "-", "Launch Report Module",
                                     "-", "E&xit"}));

        auto* panel0 = form->findChild<QLabel*>("StatusPanel0");
        auto* panel1 = form->findChild<QLabel*>("StatusPanel1");
        QVERIFY(panel0 && panel1);
        QCOMPARE(panel0->width(), 300);
        // Status panels are addressed by index, counter panels by the CounterPanel enum.
        form->SetStatusText(0, "Verifying...");
        form->SetStatusText(1, "Recent Limit: 1226");
        form->SetCounterText(CounterPanel::NumReject, " 3");
        QCOMPARE(panel0->text(), QStringLiteral("Verifying..."));
        QCOMPARE(panel1->text(), QStringLiteral("Recent Limit: 1226"));
        QCOMPARE(form->findChild<QLabel*>("PanelNumReject")->text(), QStringLiteral(" 3"));
        // Start off and Stop on is the state during a search.
        form->SetSearchButtons(false, true);
        QVERIFY(!start->isEnabled() && stop->isEnabled());

        // Placed at the top centre of the screen.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(form->y(), 0);
        // Centred on the frame's width, not the client's: for instance a 1024-wide screen and a
        // 745-wide frame give (1024 - 745) / 2 = 139.
        QCOMPARE(form->x(), (screen.width() - form->frameGeometry().width()) / 2);
    }

    void withoutAGameWindowItWarnsAndGoesOn() {
        Program p;
        Messages messages;
        auto form = p.Create();
        // Exactly one warning, and start-up still goes on: the library is bound below.
        QCOMPARE(messages.Texts(), std::vector<std::string>{kNoGame});
        QCOMPARE(messages.shown[0].first, Messages::Kind::Warning);
        QVERIFY(p.config.GameTitle.empty());
        QCOMPARE(p.config.GameWindow, TWindowHandle(0));
        QVERIFY(form->Library().Loaded());
    }

    void theFirstTitleInOrderWins() {
        TestHost host;
        TConfigInfo config;
        // The base game's title is preferred although its handle is the lowest, so the choice
        // follows the titles, not the handles.
        host.windows = {{kTitleGold, 5}, {kTitleConquests, 3}, {kTitleBaseGame, 1}};
        Messages messages;
        FindGameWindow(config, host);
        QCOMPARE(config.GameTitle, std::string(kTitleBaseGame));
        QCOMPARE(config.GameWindow, TWindowHandle(1));
        // With the base game's window gone, the conquests title is the one taken.
        host.windows.erase(kTitleBaseGame);
        FindGameWindow(config, host);
        QCOMPARE(config.GameTitle, std::string(kTitleConquests));
        host.windows.clear();
        FindGameWindow(config, host);
        // With no window at all both fields are cleared; only this last search gave a message.
        QCOMPARE(config.GameTitle, std::string());
        QCOMPARE(config.GameWindow, TWindowHandle(0));
        QCOMPARE(messages.Texts(), std::vector<std::string>{kNoGame});
    }

    // The settings are read before the folder "Rules" is made: when it cannot be, the rest of the
    // start-up is skipped, but a Setup writes the settings that were read into the file it names.
    void aRulesFolderThatCannotBeCreatedEndsTheStartUp() {
        Program p;
        WriteFile(p.ini, "[Config]\nCounter=5\nOutputDir=/games/maps\n");
        // A plain file that then becomes the application folder, so creating blocker/Rules has to
        // fail.
        WriteFile(p.dir / "blocker", "a file where the program folder should be");
        SetAppDirForTesting(p.dir / "blocker");
        p.host.windows[kTitleConquests] = 1;
        Messages messages;
        auto form = p.Create();
        QCOMPARE(messages.Texts(), std::vector<std::string>{"Cannot create " + (p.dir / "blocker/Rules") + "!"});
        QCOMPARE(messages.shown[0].first, Messages::Kind::Error);
        QCOMPARE(form->SettingsFileName(), p.ini);
        QCOMPARE(p.config.Counter, 5);
        QVERIFY(p.config.GameTitle.empty());
        // The settings were read (Counter=5 above), but the game search and the binding of the
        // library were skipped.
        QVERIFY(!form->Library().Loaded());
        QVERIFY(!form->Library().OpenSavFile);
        // The empty callback leaves the Setup dialog as it opened.
        tvtest::WhileSetupDialogIsUp([](TfrmMapConfig&) {});
        form->findChild<QAction*>("menuSetup")->trigger();
        // Only "default.dat" beside the program could not be written.
        for (const std::string& text : messages.Texts()) QVERIFY2(text.find("Terravane.INI") == std::string::npos, text.c_str());
        const std::string ini = platform::test::ReadFile(p.ini);
        // The settings file, still writable, received the values that were read at start.
        for (const char* line : {"Counter=5", "OutputDir=/games/maps"}) QVERIFY2(ini.find(line) != std::string::npos, line);

        // The settings file beside a program whose folder cannot be written: the error names it.
        messages.shown.clear();
        // Now the settings file itself lies under the folder that cannot be written.
        const std::string beside = p.dir / "blocker/Terravane.INI";
        auto besideForm = std::make_unique<TfrmMain>(p.host, p.config, p.search, p.statistics, std::vector<std::string>{beside});
        QCOMPARE(besideForm->SettingsFileName(), beside);
        tvtest::WhileSetupDialogIsUp([](TfrmMapConfig&) {});
        besideForm->findChild<QAction*>("menuSetup")->trigger();
        const std::vector<std::string> texts = messages.Texts();
        const std::string named = "Unable to write to " + beside + ": ";
        // rfind(named, 0) == 0 is a prefix test: exactly one message starts with the write error
        // that names the file.
        QVERIFY2(std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(named, 0) == 0; }) == 1,
                 texts.back().c_str());
    }

    void aMissingOrBrokenLibraryGivesOneMessage() {
        TempDir dir;
        std::filesystem::create_directories(dir / "broken");
        // A file of text where a library file is looked for.
        WriteFile(dir / "broken/libBrindlex.so", "not a library");
        // One name in a folder that does not exist, one beside the file that is not a library:
        // both must give the same single error.
        for (const std::string& name : {dir / "missing/Brindlex.DLL", dir / "broken/Brindlex.DLL"}) {
            Messages messages;
            SaveLibrary lib;
            QVERIFY(!lib.Bind(name));
            QCOMPARE(messages.Texts(), std::vector<std::string>{kNoLibrary});
            QCOMPARE(messages.shown[0].first, Messages::Kind::Error);
            // After a failed bind the library reads as not loaded and its entry points stay null.
            QVERIFY(!lib.Loaded() && !lib.OpenSavFile && !lib.GetTileInfo);
            QCOMPARE(lib.OpenSave("x.sav"), -1);
        }
        // A library without the entry points loads; every query then reads as a failure.
        Messages messages;
        SaveLibrary probe;
        // A library without any of the entry points binds without a message; each wrapper then has
        // to check its own pointer.
        QVERIFY(probe.Bind("PlatformProbe.DLL"));
        QVERIFY(messages.shown.empty());
        QVERIFY(!probe.OpenSavFile && !probe.GetDominationLimit);
        QCOMPARE(probe.DominationLimit(1), -1);
        TTileInfo tile;
        // The tile is filled with a non-zero pattern so that only a wrapper that clears it passes
        // the check on x.
        std::memset(&tile, 0x55, sizeof tile);
        probe.TileInfo(tile, 1, 1, 0);
        QCOMPARE(tile.x, 0);
    }

    void theSetupCommandWritesTheSettingsWhateverClosedTheDialog() {
        Program p;
        // The file's 300 comes back as 256 after Setup; the other two lines must survive
        // unchanged.
        WriteFile(p.ini, "[Config]\nNoRun2RestartC3C=300\nDisableRuleSetWarning=1\nCounter=7\n");
        p.host.windows[kTitleConquests] = 1;
        Messages messages;
        auto form = p.Create();
        QWidget* parent = nullptr;
        // Ctrl+A selects the text of the efStop field and typing 75 replaces it; that field sets
        // MaxAcceptGame.
        tvtest::WhileSetupDialogIsUp([&](TfrmMapConfig& d) {
            parent = d.parentWidget();
            auto* stop = d.findChild<QWidget*>("efStop");
            QTest::keyClick(stop, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(stop, "75");
        });
        form->findChild<QAction*>("menuSetup")->trigger();
        // The dialog's parent is the main window.
        QCOMPARE(parent, static_cast<QWidget*>(form.get()));
        QCOMPARE(p.config.NoRun2RestartC3C, 256);
        QCOMPARE(p.config.MaxAcceptGame, 75);
        const std::string ini = platform::test::ReadFile(p.ini);
        // Values from the file, from the edit and from defaults the file never held
        // (Delay4NewGame=9000) are all written, so Setup writes the whole configuration.
        for (const char* line : {"NoRun2RestartC3C=256", "MaxAcceptGame=75", "Counter=7", "DisableRuleSetWarning=1",
                                 "Delay4NewGame=9000"})
            QVERIFY2(ini.find(line) != std::string::npos, line);
        // The default rule file is written into the application folder.
        QVERIFY(platform::fs::FileExists(p.dir / "default.dat"));
        QVERIFY(messages.shown.empty());
    }

    // A settings file named relative to the folder the program started in stays that file when
    // the current folder changes (as starting the viewer changes it).
    void aRelativeSettingsFileStaysTheOneStartedWith() {
        Program p;
        std::filesystem::create_directories(p.dir / "started here");
        const auto before = std::filesystem::current_path();
        std::filesystem::current_path(p.dir / "started here");
        // Written relative to the new current folder.
        WriteFile("my.ini", "[Config]\nCounter=12\n");
        Messages messages;
        // The form gets the bare relative name "my.ini".
        auto form = std::make_unique<TfrmMain>(p.host, p.config, p.search, p.statistics, std::vector<std::string>{"my.ini"});
        // Moving away before Setup would make the bare name point at p.dir/my.ini instead.
        std::filesystem::current_path(p.dir.Path());
        tvtest::WhileSetupDialogIsUp([](TfrmMapConfig&) {});
        form->findChild<QAction*>("menuSetup")->trigger();
        std::filesystem::current_path(before);
        // The stored name is absolute, resolved against the folder current at construction, and no
        // file appeared in the later current folder.
        QCOMPARE(form->SettingsFileName(), p.dir / "started here/my.ini");
        QVERIFY(platform::test::ReadFile(p.dir / "started here/my.ini").find("Delay4NewGame=") != std::string::npos);
        QVERIFY(!std::filesystem::exists(p.dir / "my.ini"));
        QCOMPARE(p.config.Counter, 12);
    }

    void theDominationCheckReportsTheLimitAndFollowsTheFolder() {
        const std::string save = std::string(TERRAVANE_TESTDATA) + "/saves/conquests-1495ad.SAV";
        // The check needs a real save and is skipped without one.
        if (!platform::fs::FileExists(save)) QSKIP("the real saves are not beside the project");
        Program p;
        WriteFile(p.ini, "[Config]\nAutoSaveDir=" + (p.dir / "auto") + "\n");
        p.host.windows[kTitleConquests] = 1;
        Messages messages;
        auto form = p.Create();
        std::vector<platform::ui::FileDialogRequest> asked;
        std::optional<std::string> answer = save;
        // The hook records each request and answers with whatever answer holds at that moment, so
        // resetting answer below cancels the second dialog.
        platform::ui::SetFileDialogHook([&](const platform::ui::FileDialogRequest& r) {
            asked.push_back(r);
            return answer;
        });
        form->menuCheckDominationLimitClick();
        // The limit read from this save is 1226, shown as an information box.
        QCOMPARE(messages.Texts(), std::vector<std::string>{"Domination Limit: 1226"});
        QCOMPARE(messages.shown[0].first, Messages::Kind::Information);
        answer.reset(); // cancelled: nothing more
        form->menuCheckDominationLimitClick();
        platform::ui::SetFileDialogHook(nullptr);
        // Two dialogs but one message: the cancelled one shows nothing.
        QCOMPARE(messages.shown.size(), size_t(1));
        QCOMPARE(asked.size(), size_t(2));
        QCOMPARE(asked[0].title, std::string("Select a save game file"));
        QCOMPARE(asked[0].filter, std::string("Save Game Files (*.sav)|*.sav"));
        QCOMPARE(asked[0].defaultExt, std::string("sav"));
        QCOMPARE(asked[0].initialDir, p.dir / "auto");
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Two-thirds of the screen: on 1024 x 768, 1024 - 341 = 683 wide and 768 - 256 = 512 high,
        // with the splitter at 683 / 3 = 227.
        QCOMPARE(asked[0].width, screen.width() - screen.width() / 3);
        QCOMPARE(asked[0].height, screen.height() - screen.height() / 3);
        QCOMPARE(asked[0].splitterPosition, asked[0].width / 3);
        // The folder of the chosen save, its ".." resolved.
        QCOMPARE(asked[1].initialDir, (std::filesystem::path(TERRAVANE_TESTDATA) / "saves").lexically_normal().string());
    }

    void theDominationCheckDoesNothingWithoutTheLibrary() {
        const std::string save = std::string(TERRAVANE_TESTDATA) + "/saves/conquests-4000bc.SAV";
        Program p;
        p.host.windows[kTitleConquests] = 1;
        Messages messages;
        auto form = p.Create();
        // Unbinding after start-up leaves the form without a library.
        form->Library().Unbind();
        platform::ui::SetFileDialogHook([&](const platform::ui::FileDialogRequest&) {
            return std::optional<std::string>(save);
        });
        form->menuCheckDominationLimitClick();
        platform::ui::SetFileDialogHook(nullptr);
        QVERIFY(messages.shown.empty());
        // The chosen save was neither read nor remembered: the dialog folder stays the configured
        // auto-save folder.
        QCOMPARE(form->OpenDialogFolder(), p.config.AutoSaveDir);
    }

    void launchReportModuleStartsTheViewerFromTheProgramFolder() {
        Program p;
        p.host.windows[kTitleConquests] = 1;
        Messages messages;
        auto form = p.Create();
        // Events from start-up are cleared so only the launch is compared.
        p.host.events.clear();
        form->menuViewReport1Click();
        // The host changes to the program folder (dir / "" keeps a trailing separator), then
        // starts the viewer with no folder after its name, then records "pass".
        QCOMPARE(p.host.events,
                 (std::vector<std::string>{"cd " + p.dir / "", "start Quenmoril.EXE |", "pass"}));
        p.host.events.clear();
        // A folder with spaces and a dash is passed as one unquoted string.
        form->LaunchReportModule("/maps/night - 1");
        QCOMPARE(p.host.Events("start"), std::vector<std::string>{"start Quenmoril.EXE /maps/night - 1|"});
        // A program folder that cannot be made current starts nothing.
        SetAppDirForTesting(p.dir / "gone");
        p.host.events.clear();
        form->menuViewReport1Click();
        QVERIFY(p.host.Events("start").empty());
    }

    void startAndStopAreTheSearchs() {
        Program p;
        Messages messages;
        auto form = p.Create(); // no game window: the warning
        auto* start = form->findChild<QToolButton*>("BtnStart");
        // Without a game, Start looks for the window again (the second warning) and then refuses
        // with the process error.
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(messages.Texts(),
                 (std::vector<std::string>{kNoGame, kNoGame,
                                           "Unable to detect CIV3/PTW/C3C process!  You can not run Terravane "
                                           "without running Civ!"}));
        // With a window registered, Start passes the game check and stops at the empty rule set.
        p.host.windows[kTitleConquests] = 2;
        messages.shown.clear();
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(messages.Texts(), std::vector<std::string>{"No search criteria was found!  You need to configure "
                                                            "the rule set for map to be accepted."});
        // Stop gives Start back and raises the flag the search tests.
        form->SetSearchButtons(false, true);
        QTest::mouseClick(form->findChild<QToolButton*>("BtnStop"), Qt::LeftButton);
        QVERIFY(start->isEnabled());
        QVERIFY(p.search.StopFlag);
    }

    // Shown again after a picture under a window manager that gives it the keyboard, the window
    // gives the keyboard back to the game when the game had it as the window was hidden, and
    // takes it from no other window.
    void theKeyboardGoesBackToTheGameOnlyWhenItHadIt() {
        Program p;
        p.host.windows[kTitleConquests] = 7;
        Messages messages;
        auto form = p.Create();
        // Who has the keyboard as the window is hidden: the game (7), nobody (0) or another window
        // (8).
        for (const TWindowHandle keyboard : {TWindowHandle(7), TWindowHandle(0), TWindowHandle(8)}) {
            p.host.keyboard = keyboard;
            p.host.events.clear();
            form->HideMainWindow();
            // The hook hands the keyboard to the form while it is being shown, as such a window
            // manager would.
            p.host.onPass = [&] { p.host.keyboard = TWindowHandle(form->winId()); };
            form->ShowMainWindow();
            // Cleared because the hook captures the form and must not run after this case.
            p.host.onPass = nullptr;
            // Only in the first case is the game activated again.
            QCOMPARE(p.host.Events("activate"), keyboard == 7 ? std::vector<std::string>{"activate 7"}
                                                                : std::vector<std::string>{});
        }
    }

    // The game's window is another one once the game has been started again: at every picture
    // after the restart the keyboard goes back to that window, which had it, as before the
    // restart it went to the first one.
    void theKeyboardGoesBackToTheGamesWindowOfTheMomentAfterARestart() {
        Program p;
        p.host.windows[kTitleConquests] = 7;
        // After a restart the game's window is handle 8.
        p.host.restartWindow = 8;
        Messages messages;
        auto form = p.Create();
        std::filesystem::create_directories(p.dir / "Game/Saves/Auto");
        // An executable file in the game's folder, two levels above the auto-save folder.
        std::ofstream(p.dir / "Game/Civ3Conquests.exe") << "MZ"; // the folder of the game that runs
        p.config.AutoSaveDir = p.dir / "Game/Saves/Auto";
        p.config.OutputDir = p.dir / "maps";
        std::filesystem::create_directories(p.config.OutputDir);
        tvtest::WriteRuleSetFile(p.config.RulesDir + "/a.dat", {{"And", "river", ">", 0}});
        p.config.QuickStartGame = true;
        p.config.NoRun2RestartC3C = 1; // the second pass restarts the game
        p.config.MaxAcceptGame = 3;    // four maps
        MapSearch::Actions actions;
        // Each map accepted and its picture taken, as the analysis does: the window manager gives
        // the shown window the keyboard.
        actions.processGeneratedMap = [&] {
            form->HideMainWindow();
            p.host.onPass = [&] { p.host.keyboard = TWindowHandle(form->winId()); };
            form->ShowMainWindow();
            p.host.onPass = nullptr;
            ++p.search.Accepted;
        };
        std::vector<std::string> viewer;
        // The viewer launch is recorded instead of run.
        actions.launchReportModule = [&](const std::string& folder) { viewer.push_back(folder); };
        TMemDataSet table;
        MapSearch search(p.config, p.search, table, p.host, *form, p.ini, actions);
        // The whole search runs inside this call; the rule streams it built are freed right after.
        search.BtnStartClick();
        FreeRuleStreams(p.config.RuleStreams);
        QCOMPARE(messages.Texts(), std::vector<std::string>{});
        // The game was started again exactly once.
        QCOMPARE(p.host.Events("start").size(), std::size_t(1));
        QCOMPARE(p.search.Accepted, 4);
        // Two activations of window 7 before the restart and two of 8 after it, so the form
        // follows the game's current window rather than the one found at start.
        QCOMPARE(p.host.Events("activate"),
                 (std::vector<std::string>{"activate 7", "activate 7", "activate 8", "activate 8"}));
        // The viewer is launched once, at the end of the search.
        QCOMPARE(viewer.size(), std::size_t(1));
    }

    void destructionFreesTheRuleSetsAndUnloadsTheLibrary() {
        Program p;
        p.host.windows[kTitleConquests] = 1;
        Messages messages;
        auto form = p.Create();
        // The library's file is found from the address of a bound entry point, before the form is
        // destroyed.
        const std::string library = LibraryFileOf(reinterpret_cast<void*>(form->Library().OpenSavFile));
        QVERIFY(!library.empty());
        // A list of two streams; destruction must free both and leave the head null.
        p.config.RuleStreams = NewRuleStream();
        p.config.RuleStreams->Next = NewRuleStream();
        form.reset();
        QCOMPARE(p.config.RuleStreams, static_cast<TRuleStream*>(nullptr));
        // With RTLD_NOLOAD dlopen gives a handle only for an object already loaded, so null means
        // it was unloaded.
        QVERIFY2(dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD) == nullptr, "the library is still loaded");
    }
};

// The Application must exist before any widget is built; qExec then runs every private slot of the
// test object.
int main(int argc, char** argv) {
    platform::ui::Application app(argc, argv);
    FormMainTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FormMainTest.moc"
