#include "terravane/formMain.h"

#include "terravane/AppLib.h"
#include "terravane/GameWindow.h"
#include "terravane/formMapConfig.h"
#include "terravane/RuleRecord.h"

#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileDialogs.h"

#include "ui_formMain.h"

#include <QLabel>
#include <QShowEvent>
#include <QToolButton>

#include <stdexcept>

namespace {

// The window's client area below the menu bar.
constexpr int kClientWidth = 735;
constexpr int kClientHeight = 117;

} // namespace

TfrmMain::TfrmMain(Host& host, TConfigInfo& config, TSearchState& search, TMapStatistics& statistics,
                   std::vector<std::string> arguments, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TfrmMain>()), host_(host), config_(config), search_(search),
      statistics_(statistics), arguments_(std::move(arguments)),
      analysis_(config, search, statistics, library_, MemDataSet1, host, *this),
      search_logic_(config, search, MemDataSet1, host, *this, std::string(),
                    MapSearch::Actions{[this] { analysis_.ProcessGeneratedMap(); },
                                       [this](const std::string& folder) { LaunchReportModule(folder); }}),
      gameKeyboard_(host) {
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    // Shown again after each picture of a kept map while the game has the keyboard: a window
    // manager gives the keyboard to a window it maps unless the window asks it not to, and the
    // game's next key would wait for the game to be activated again, or be lost on the way. The
    // toolkit takes this only before the window exists; the first showing activates it itself.
    setAttribute(Qt::WA_ShowWithoutActivating, true);

    // The first panel shows the step, the second (to the right edge) the last map's summary.
    for (int i = 0; i < 2; ++i) {
        statusPanels_[i] = new QLabel(ui->StatusBar1);
        statusPanels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        statusPanels_[i]->setFrameShape(QFrame::Panel);
        statusPanels_[i]->setFrameShadow(QFrame::Sunken);
    }
    statusPanels_[0]->setFixedWidth(300);
    statusPanels_[1]->setMinimumWidth(50);
    ui->StatusBar1->addWidget(statusPanels_[0]);
    ui->StatusBar1->addWidget(statusPanels_[1], 1);
    setFixedSize(kClientWidth, ui->MainMenu1->sizeHint().height() + kClientHeight);

    connect(ui->BtnStart, &QToolButton::clicked, this, &TfrmMain::BtnStartClick);
    connect(ui->BtnStop, &QToolButton::clicked, this, &TfrmMain::BtnStopClick);
    connect(ui->menuSetup, &QAction::triggered, this, &TfrmMain::menuSetupClick);
    connect(ui->menuCheckDominationLimit, &QAction::triggered, this, &TfrmMain::menuCheckDominationLimitClick);
    connect(ui->menuViewReport1, &QAction::triggered, this, &TfrmMain::menuViewReport1Click);
    connect(ui->menuExit, &QAction::triggered, this, &TfrmMain::menuExitClick);

    DefineRuleFields(MemDataSet1);
    FormCreate();
}

TfrmMain::~TfrmMain() { FormDestroy(); }

void TfrmMain::FormCreate() {
    MoveToTopCentre();
    config_.RuleStreams = nullptr;
    platform::ui::RunGuarded([this] {
        // The settings before the folder "Rules": when that cannot be made, a later Setup writes
        // the settings that were read, into the file it names, and not values never read.
        iniFileName_ = GetIniFileName(arguments_);
        search_logic_.SetIniFileName(iniFileName_);
        analysis_.SetIniFileName(iniFileName_);
        LoadSettings(config_, iniFileName_);
        config_.RulesDir = GetAppDir() + "Rules";
        if (!host_.DirectoryExists(config_.RulesDir) && !host_.ForceDirectories(config_.RulesDir))
            throw std::runtime_error("Cannot create " + config_.RulesDir + "!");
        FindGameWindow(config_, host_);
        openDialogFolder_ = config_.AutoSaveDir;
        library_.Bind();
    });
}

void TfrmMain::FormDestroy() {
    FreeRuleStreams(config_.RuleStreams);
    library_.Unbind();
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Window managers place new windows themselves; the window belongs at the top centre.
    if (!placedAfterShow_) {
        placedAfterShow_ = true;
        MoveToTopCentre();
        // The user started the program: its window takes the keyboard as any new window does.
        activateWindow();
    }
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // The search runs inside the Start handler; closing must end it rather than leave it
    // driving the game behind a closed window.
    search_logic_.Abandon();
    QMainWindow::closeEvent(event);
}

void TfrmMain::menuSetupClick() {
    // The settings are written whatever closed the dialog.
    ShowSetupDialog(config_, this);
    platform::ui::RunGuarded([this] { SaveSettings(config_, iniFileName_); });
}

void TfrmMain::menuCheckDominationLimitClick() {
    const QRect screen = platform::ui::ScreenRect();
    platform::ui::FileDialogRequest request;
    request.kind = platform::ui::FileDialogRequest::Kind::Open;
    request.title = "Select a save game file";
    request.width = screen.width() - screen.width() / 3;
    request.height = screen.height() - screen.height() / 3;
    request.splitterPosition = request.width / 3;
    request.filter = "Save Game Files (*.sav)|*.sav";
    request.defaultExt = "sav";
    request.initialDir = DialogFolder(openDialogFolder_);
    auto chosen = platform::ui::RunFileDialog(request, this);
    if (!chosen || !library_.OpenSavFile) return;
    const int handle = library_.OpenSave(*chosen);
    if (handle <= 0) return;
    const int limit = library_.DominationLimit(handle);
    library_.CloseSave(handle);
    platform::ui::ShowInformation("Domination Limit: " + std::to_string(limit));
    std::string folder = ExtractFilePath(*chosen);
    if (folder.size() > 1) folder.pop_back();
    openDialogFolder_ = folder;
}

void TfrmMain::BtnStartClick() { search_logic_.BtnStartClick(); }

void TfrmMain::BtnStopClick() { search_logic_.BtnStopClick(); }

void TfrmMain::menuViewReport1Click() { LaunchReportModule(std::string()); }

void TfrmMain::menuExitClick() { close(); }

void TfrmMain::LaunchReportModule(const std::string& folder) {
    // The viewer reads its folders from the settings file beside it; its command line is not read.
    const std::string commandLine = "Quenmoril.EXE " + folder;
    if (!host_.SetCurrentDir(GetAppDir())) return;
    host_.StartProgram(commandLine, std::string());
    host_.ProcessMessages();
}

QLabel* TfrmMain::CounterLabel(CounterPanel panel) const {
    switch (panel) {
    case CounterPanel::IterationId: return ui->PanelIterationId;
    case CounterPanel::HighestDomFound: return ui->PanelHighestDomFound;
    case CounterPanel::NumAccept: return ui->PanelNumAccept;
    case CounterPanel::MapGenerated: return ui->PanelMapGenerated;
    case CounterPanel::LowestDomFound: return ui->PanelLowestDomFound;
    case CounterPanel::NumReject: return ui->PanelNumReject;
    }
    return nullptr;
}

void TfrmMain::SetStatusText(int panel, const std::string& text) {
    if (panel < 0 || panel > 1) return;
    statusPanels_[panel]->setText(QString::fromStdString(text));
    // A text longer than the panel (why a search ended, with a path) is whole in its tip.
    statusPanels_[panel]->setToolTip(QString::fromStdString(text));
    statusPanels_[panel]->repaint();
}

void TfrmMain::SetCounterText(CounterPanel panel, const std::string& text) {
    QLabel* label = CounterLabel(panel);
    label->setText(QString::fromStdString(text));
    label->repaint();
}

void TfrmMain::HideMainWindow() {
    gameKeyboard_.Hiding(config_.GameWindow);
    hide();
}

void TfrmMain::ShowMainWindow() {
    show();
    gameKeyboard_.Shown(config_.GameWindow, TWindowHandle(winId()));
}

void TfrmMain::MoveToTopCentre() {
    const QRect screen = platform::ui::ScreenRect();
    move(screen.x() + (screen.width() - frameGeometry().width()) / 2, screen.y());
}

void TfrmMain::SetSearchButtons(bool startEnabled, bool stopEnabled) {
    ui->BtnStart->setEnabled(startEnabled);
    ui->BtnStop->setEnabled(stopEnabled);
    ui->BtnStart->repaint();
    ui->BtnStop->repaint();
}

void TfrmMain::RedrawPanelMain() { ui->PanelMain->repaint(); }
