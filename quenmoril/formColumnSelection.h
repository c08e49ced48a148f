#pragma once
// The "Show Column" dialog: the 32 statistic columns; unticked columns are hidden in the grid.

#include "quenmoril/SelectionDialog.h"

#include <memory>

namespace Ui {
class TfrmColumnSelection;
}

class TfrmColumnSelection : public TSelectionDialog {
    Q_OBJECT

public:
    explicit TfrmColumnSelection(QWidget* parent = nullptr);
    ~TfrmColumnSelection() override;

private:
    std::unique_ptr<Ui::TfrmColumnSelection> ui;
};
