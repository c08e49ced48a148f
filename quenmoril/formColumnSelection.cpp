/*
 * Builds the column dialog from its designer form and hands its list and select-all/deselect-all
 * menu items to the shared selection-dialog base.
 */
#include "quenmoril/formColumnSelection.h"

#include "ui_formColumnSelection.h"

TfrmColumnSelection::TfrmColumnSelection(QWidget* parent) : TSelectionDialog(parent), ui(std::make_unique<Ui::TfrmColumnSelection>()) {
    ui->setupUi(this);
    // Must follow setupUi, which creates the widgets passed here.
    Attach(ui->AdvListView1, ui->popmenuSelectAll1, ui->popmenuDeselectAll1);
    FormCreate();
}

TfrmColumnSelection::~TfrmColumnSelection() = default;
