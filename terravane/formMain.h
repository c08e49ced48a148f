#pragma once
// The main window: the menu, Start and Stop, the six counters and the status bar. It holds the
// bound save-file library and the rule table of the search; the work is done by the logic
// classes it calls.

#include "terravane/DataDefinition.h"
#include "terravane/GameWindow.h"
#include "terravane/Host.h"
#include "terravane/MapAnalysis.h"
#include "terravane/MapSearch.h"
#include "terravane/SaveLibrary.h"
#include "terravane/memdset/MemDataSet.h"

#include <QMainWindow>

#include <memory>
#include <string>
#include <vector>

class QLabel;
namespace Ui {
class TfrmMain;
}

class TfrmMain : public QMainWindow, public MainView {
    Q_OBJECT

public:
    // `arguments`: the command line after the program name; the first names the settings file.
    TfrmMain(Host& host, TConfigInfo& config, TSearchState& search, TMapStatistics& statistics,
             std::vector<std::string> arguments, QWidget* parent = nullptr);
    ~TfrmMain() override;

    const std::string& SettingsFileName() const { return iniFileName_; }
    SaveLibrary& Library() { return library_; }
    TMemDataSet& RuleTable() { return MemDataSet1; }
    // The folder the domination check's open dialog starts in.
    const std::string& OpenDialogFolder() const { return openDialogFolder_; }
    MapSearch& Search() { return search_logic_; }

    // Starts the viewer from the program's folder with the folder as its command line's tail.
    void LaunchReportModule(const std::string& folder);

    // MainView
    void SetStatusText(int panel, const std::string& text) override;
    void SetCounterText(CounterPanel panel, const std::string& text) override;
    void HideMainWindow() override;
    void ShowMainWindow() override;
    void MoveToTopCentre() override;
    void SetSearchButtons(bool startEnabled, bool stopEnabled) override;
    void RedrawPanelMain() override;

public slots:
    void BtnStartClick();
    void BtnStopClick();
    void menuSetupClick();
    void menuCheckDominationLimitClick();
    void menuViewReport1Click();
    void menuExitClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    QLabel* CounterLabel(CounterPanel panel) const;

    std::unique_ptr<Ui::TfrmMain> ui;
    QLabel* statusPanels_[2] = {nullptr, nullptr};
    Host& host_;
    TConfigInfo& config_;
    TSearchState& search_;
    TMapStatistics& statistics_;
    std::vector<std::string> arguments_;
    std::string iniFileName_;
    std::string openDialogFolder_;
    SaveLibrary library_;
    TMemDataSet MemDataSet1;
    MapAnalysis analysis_;
    MapSearch search_logic_;
    bool placedAfterShow_ = false;
    // The game's keyboard while the window is hidden for a picture.
    GameKeyboard gameKeyboard_;
};
