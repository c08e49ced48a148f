/*
 * Builds the "Show Rule Set" dialog from its layout and hands its list and Select All/Unselect All
 * actions to the shared selection-dialog code.
 */
#include "quenmoril/formRuleSelection.h"

#include "ui_formRuleSelection.h"

TfrmRuleSelection::TfrmRuleSelection(QWidget* parent) : TSelectionDialog(parent), ui(std::make_unique<Ui::TfrmRuleSelection>()) {
    ui->setupUi(this);
    // Comes after setupUi, because the list and both menu actions exist only once the layout is
    // built.
    Attach(ui->AdvListView1, ui->popmenuSelectAll1, ui->popmenuDeselectAll1);
    FormCreate();
}

TfrmRuleSelection::~TfrmRuleSelection() = default;
