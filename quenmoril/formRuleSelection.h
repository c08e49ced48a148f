#pragma once
// The "Show Rule Set" dialog: the rule-set names of the listed maps; maps of unticked rule sets are hidden.

#include "quenmoril/SelectionDialog.h"

#include <memory>

namespace Ui {
class TfrmRuleSelection;
}

class TfrmRuleSelection : public TSelectionDialog {
    Q_OBJECT

public:
    explicit TfrmRuleSelection(QWidget* parent = nullptr);
    ~TfrmRuleSelection() override;

private:
    std::unique_ptr<Ui::TfrmRuleSelection> ui;
};
