// Quenmoril: the report viewer of the maps Terravane keeps.

#include "quenmoril/formColumnSelection.h"
#include "quenmoril/formQuenmoril.h"
#include "quenmoril/formRuleSelection.h"

#include "terravane/GameWine.h"

#include "platform/ui/Application.h"

int main(int argc, char** argv) {
    platform::ui::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenmoril"));
    // The folders come from Terravane's settings file; the command line is not read. Drive paths
    // resolve through the running game's prefix, as Terravane resolves them.
    UseWineOfRunningGame();
    TfrmQuenmoril frmQuenmoril;
    TfrmColumnSelection frmColumnSelection;
    TfrmRuleSelection frmRuleSelection;
    frmQuenmoril.UseSelectionDialogs(frmColumnSelection, frmRuleSelection);
    frmQuenmoril.showMaximized();
    return app.exec();
}
