#pragma once
// The setup dialog: the settings on "General", the rule-set editor on "Rule Set" and one
// option on "Extra". The rule set being edited lives in "default.dat" beside the program
// between openings; a search reads only what "Save..." put into the folder "Rules".

#include "terravane/DataDefinition.h"
#include "terravane/memdset/MemDataSet.h"

#include "platform/db/DataSet.h"

#include <QDialog>

#include <memory>
#include <string>

class QLineEdit;
namespace Ui {
class TfrmMapConfig;
}

class TfrmMapConfig : public QDialog {
    Q_OBJECT

public:
    // `rulesDir`: where "Open..." and "Save..." start.
    explicit TfrmMapConfig(std::string rulesDir, QWidget* parent = nullptr);
    ~TfrmMapConfig() override;

    TMemDataSet& RuleTable() { return MemDataSet1; }

    // Handlers.
    void sbOutputDirClick();
    void sbAutoSaveDirClick();
    // The folder browser's status text for a newly selected folder.
    std::string PTFolderBrowseDlg1SelChange(const std::string& folder) const;
    void wwDBNavigator1ImportClick();
    void wwDBNavigator1ExportClick();
    void AdvPageControl1Change();

    // Every way of closing the dialog (the close box, Escape) comes here.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend bool ShowSetupDialog(TConfigInfo& config, QWidget* parent);

    void FormCreate();
    void FormClose();
    bool TranslateEnterToTab(QEvent* event);
    void BrowseFolder(QLineEdit* edit);

    std::unique_ptr<Ui::TfrmMapConfig> ui;
    std::string rulesDir_;
    TMemDataSet MemDataSet1;
    platform::db::TDataSource wwDataSource1;
    bool WarningShown = false;
};

// Shows the dialog modally with the settings copied in, and copies every value back whatever
// closed it. True when it closed with OK, which it has no button for.
bool ShowSetupDialog(TConfigInfo& config, QWidget* parent = nullptr);
