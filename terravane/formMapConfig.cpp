#include "terravane/formMapConfig.h"

#include "terravane/AppLib.h"
#include "terravane/RuleRecord.h"
#include "terravane/RuleSetFile.h"

#include "platform/fs/FileSystem.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileDialogs.h"

#include "ui_formMapConfig.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <utility>
#include <vector>

namespace {

using platform::ui::DBNavigator;
using platform::ui::FileDialogRequest;

constexpr const char* kDefaultRuleSet = "default.dat";
constexpr const char* kRuleSetWarning =
    "For map to be accepted, All \"AND\" rules must be true and at least one \"OR\" rule must be true!";

// "Open..." and "Save...": rule-set files, starting in the folder "Rules".
FileDialogRequest RuleSetFileRequest(FileDialogRequest::Kind kind, const std::string& rulesDir) {
    FileDialogRequest request;
    request.kind = kind;
    request.filter = "Terravane Data (*.dat)|*.dat";
    request.defaultExt = "dat";
    request.initialDir = rulesDir;
    return request;
}

// Each spin edit with the setting it edits; their ranges are the settings file's.
std::vector<std::pair<platform::ui::SpinEdit*, std::int32_t TConfigInfo::*>> SpinEdits(Ui::TfrmMapConfig& ui) {
    return {{ui.efNewGame, &TConfigInfo::Delay4NewGame},
            {ui.efSaveGame, &TConfigInfo::Delay4SaveGame},
            {ui.efKeystrokeDelay, &TConfigInfo::Delay4Keystrokes},
            {ui.efCivDialogDelay, &TConfigInfo::Delay4CivDialogs},
            {ui.efStop, &TConfigInfo::MaxAcceptGame},
            {ui.efRestartC3C, &TConfigInfo::NoRun2RestartC3C},
            {ui.efDelay4RestartC3C, &TConfigInfo::Delay4RestartC3C},
            {ui.efJPGCompressionQuality, &TConfigInfo::JPGCompressionQuality}};
}

QStringList RuleVariableNames() {
    QStringList names;
    for (const TRuleVariable& variable : RuleVariables) names << QString::fromLatin1(variable.Name);
    return names;
}

} // namespace

TfrmMapConfig::TfrmMapConfig(std::string rulesDir, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmMapConfig>()), rulesDir_(std::move(rulesDir)) {
    ui->setupUi(this);
    for (const auto& [spin, field] : SpinEdits(*ui)) {
        const SettingRange& range = RangeOf(field);
        spin->setRange(range.minimum, range.maximum);
        spin->setSingleStep(range.step);
    }
    const SettingRange& restarts = RangeOf(&TConfigInfo::NoRun2RestartC3C);
    ui->efRestartC3C->setToolTip(QStringLiteral("Valid range from %1 to %2").arg(restarts.minimum).arg(restarts.maximum));

    // The rule table, opened empty; FormCreate may replace it with "default.dat".
    DefineRuleFields(MemDataSet1);
    MemDataSet1.Open();
    wwDataSource1.SetDataSet(&MemDataSet1);

    // The drop-downs hold the lists the grid's columns offer; the variables are the evaluator's.
    ui->wwDBComboBox4Variable->setItems(RuleVariableNames());
    ui->wwDBGrid1->setColumns({{kRuleOperatorField, "Rule Type", 8, ui->wwDBComboBoxRuleType->items()},
                               {kVariableField, "Variable", 32, ui->wwDBComboBox4Variable->items()},
                               {kOperatorField, "Operator", 8, ui->wwDBComboBoxOperator->items()},
                               {kValueField, "Value", 8, {}}});
    ui->wwDBGrid1->setDataSource(&wwDataSource1);

    DBNavigator* navigator = ui->wwDBNavigator1;
    navigator->setDataSource(&wwDataSource1);
    navigator->setHint(DBNavigator::First, "Move to first row");
    navigator->setHint(DBNavigator::Prior, "Move to prior row");
    navigator->setHint(DBNavigator::Next, "Move to next row");
    navigator->setHint(DBNavigator::Last, "Move to last row");
    navigator->setHint(DBNavigator::Insert, "Insert new row");
    navigator->setHint(DBNavigator::Delete, "Delete current row");
    QToolButton* import = navigator->addButton("Open...", "Open/Import from File");
    QToolButton* exportButton = navigator->addButton("Save...", "Save/Export to File");
    import->setObjectName("Import");
    exportButton->setObjectName("Export");

    // Every handler runs under the default exception handler.
    auto guarded = [this](void (TfrmMapConfig::*handler)()) {
        return [this, handler] { platform::ui::RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(import, &QToolButton::clicked, this, guarded(&TfrmMapConfig::wwDBNavigator1ImportClick));
    connect(exportButton, &QToolButton::clicked, this, guarded(&TfrmMapConfig::wwDBNavigator1ExportClick));
    connect(ui->sbOutputDir, &QToolButton::clicked, this, guarded(&TfrmMapConfig::sbOutputDirClick));
    connect(ui->sbAutoSaveDir, &QToolButton::clicked, this, guarded(&TfrmMapConfig::sbAutoSaveDirClick));
    connect(ui->AdvPageControl1, &QTabWidget::currentChanged, this, guarded(&TfrmMapConfig::AdvPageControl1Change));

    for (QWidget* edit : std::initializer_list<QWidget*>{
             ui->efNewGame, ui->efSaveGame, ui->efKeystrokeDelay, ui->efCivDialogDelay, ui->efAutoSave,
             ui->efOutputDir, ui->efStop, ui->efRestartC3C, ui->efDelay4RestartC3C, ui->efJPGCompressionQuality})
        edit->installEventFilter(this);

    FormCreate();
}

TfrmMapConfig::~TfrmMapConfig() {
    // The controls outlive the members they are bound to.
    ui->wwDBGrid1->setDataSource(nullptr);
    ui->wwDBNavigator1->setDataSource(nullptr);
}

void TfrmMapConfig::FormCreate() {
    const QRect screen = platform::ui::ScreenRect();
    move(screen.x() + (screen.width() - width()) / 2, screen.y() + (screen.height() - height()) / 2);
    WarningShown = false;
    platform::ui::RunGuarded([this] {
        const std::string file = GetAppDir() + kDefaultRuleSet;
        if (!platform::fs::FileExists(file)) return;
        try {
            LoadRuleSetFile(MemDataSet1, file);
        } catch (const ERuleSetError& e) {
            // Left closed, the table is not written over the file when the dialog closes.
            MemDataSet1.Close();
            throw ERuleSetError(std::string(e.what()) +
                                " Setup did not open it and leaves it as it is: open a rule set with Open..., or "
                                "remove the file to start with no rules.");
        }
    });
}

void TfrmMapConfig::FormClose() {
    // Every time, so the next opening starts where this one ended. A table left closed by a
    // "default.dat" it refused (the user was told then) leaves that file as it is.
    if (!MemDataSet1.Active()) return;
    platform::ui::RunGuarded([this] {
        try {
            MemDataSet1.CheckBrowseMode(); // what the grid's open editor holds is posted
        } catch (const std::exception& e) {
            // A value the field refuses: shown once, and only that cell's text is dropped;
            // the rest of the record and every posted rule are saved.
            ui->wwDBGrid1->discardEditor();
            platform::ui::ShowException(e);
            try {
                MemDataSet1.CheckBrowseMode();
            } catch (const std::exception&) {
                MemDataSet1.Cancel();
            }
        }
        try {
            SaveRuleSetFile(MemDataSet1, GetAppDir() + kDefaultRuleSet);
        } catch (const std::exception& e) {
            // The dialog closes whatever happens: what it held is gone with it.
            throw ERuleSetError(AsSentence(e.what()) + " " + kDefaultRuleSet +
                                " keeps the rules it held before: the changes made to the rules in this Setup are lost.");
        }
    });
}

void TfrmMapConfig::done(int result) {
    FormClose();
    QDialog::done(result);
}

bool TfrmMapConfig::eventFilter(QObject* watched, QEvent* event) {
    if (TranslateEnterToTab(event)) return true;
    return QDialog::eventFilter(watched, event);
}

bool TfrmMapConfig::TranslateEnterToTab(QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    focusNextChild();
    return true;
}

void TfrmMapConfig::BrowseFolder(QLineEdit* edit) {
    const QRect screen = platform::ui::ScreenRect();
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Folder;
    request.width = screen.width() - screen.width() / 4;
    request.height = screen.height() - screen.height() / 4;
    // Settings may name Wine drives ("C:\..."); the browser works on native paths.
    request.fileName = DialogFolder(edit->text().trimmed().toStdString());
    request.allowNewFolder = true;
    request.statusText = [this](const std::string& folder) { return PTFolderBrowseDlg1SelChange(folder); };
    if (auto chosen = platform::ui::RunFileDialog(request, this)) edit->setText(QString::fromStdString(*chosen));
}

void TfrmMapConfig::sbOutputDirClick() { BrowseFolder(ui->efOutputDir); }

void TfrmMapConfig::sbAutoSaveDirClick() { BrowseFolder(ui->efAutoSave); }

std::string TfrmMapConfig::PTFolderBrowseDlg1SelChange(const std::string& folder) const {
    return platform::fs::DirectoryExists(folder) ? folder : std::string();
}

void TfrmMapConfig::wwDBNavigator1ImportClick() {
    auto chosen = platform::ui::RunFileDialog(RuleSetFileRequest(FileDialogRequest::Kind::Open, rulesDir_), this);
    if (!chosen) return;
    try {
        LoadRuleSetFile(MemDataSet1, *chosen);
    } catch (const ERuleSetError& e) {
        throw ERuleSetError(std::string(e.what()) + " It was not opened.");
    }
}

void TfrmMapConfig::wwDBNavigator1ExportClick() {
    // Closed only when the opening's "default.dat" was refused.
    if (!MemDataSet1.Active())
        throw ERuleSetError("No rule set is open to save: open one with Open... first.");
    auto chosen = platform::ui::RunFileDialog(RuleSetFileRequest(FileDialogRequest::Kind::Save, rulesDir_), this);
    if (!chosen) return;
    SaveRuleSetFile(MemDataSet1, *chosen);
}

void TfrmMapConfig::AdvPageControl1Change() {
    if (ui->AdvPageControl1->currentWidget() != ui->TabRuleSet) return;
    // The box as it stands now counts, so ticking it on "Extra" takes effect at once.
    if (ui->cbRuleSetWarningDisable->isChecked() || WarningShown) return;
    WarningShown = true;
    platform::ui::ShowWarning(kRuleSetWarning);
}

bool ShowSetupDialog(TConfigInfo& config, QWidget* parent) {
    TfrmMapConfig dialog(config.RulesDir, parent);
    Ui::TfrmMapConfig& ui = *dialog.ui;
    ui.efSaveGame->setValue(config.Delay4SaveGame);
    ui.efNewGame->setValue(config.Delay4NewGame);
    ui.efOutputDir->setText(QString::fromStdString(config.OutputDir));
    ui.efAutoSave->setText(QString::fromStdString(config.AutoSaveDir));
    ui.efStop->setValue(config.MaxAcceptGame);
    ui.efRestartC3C->setValue(config.NoRun2RestartC3C);
    ui.efDelay4RestartC3C->setValue(config.Delay4RestartC3C);
    ui.efKeystrokeDelay->setValue(config.Delay4Keystrokes);
    ui.efCivDialogDelay->setValue(config.Delay4CivDialogs);
    ui.cbQuickStart->setChecked(config.QuickStartGame);
    ui.efJPGCompressionQuality->setValue(config.JPGCompressionQuality);
    ui.cbRuleSetWarningDisable->setChecked(config.DisableRuleSetWarning);

    const bool ok = dialog.exec() == QDialog::Accepted;

    config.Delay4SaveGame = ui.efSaveGame->value();
    config.Delay4NewGame = ui.efNewGame->value();
    config.OutputDir = ui.efOutputDir->text().trimmed().toStdString();
    config.AutoSaveDir = ui.efAutoSave->text().trimmed().toStdString();
    config.MaxAcceptGame = ui.efStop->value();
    config.NoRun2RestartC3C = ui.efRestartC3C->value();
    config.Delay4RestartC3C = ui.efDelay4RestartC3C->value();
    config.Delay4Keystrokes = ui.efKeystrokeDelay->value();
    config.Delay4CivDialogs = ui.efCivDialogDelay->value();
    config.QuickStartGame = ui.cbQuickStart->isChecked();
    config.JPGCompressionQuality = ui.efJPGCompressionQuality->value();
    config.DisableRuleSetWarning = ui.cbRuleSetWarningDisable->isChecked();
    return ok;
}
