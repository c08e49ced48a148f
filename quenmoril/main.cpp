// Quenmoril: the report viewer of the maps Terravane keeps.

#include "quenmoril/formColumnSelection.h"
#include "quenmoril/formQuenmoril.h"
#include "quenmoril/formRuleSelection.h"

#include "terravane/CommandLine.h"
#include "terravane/GameWine.h"

#include "platform/ui/Application.h"

namespace {

const char kUsage[] =
    "usage: Quenmoril\n"
    "Lists the maps a Terravane search kept, from the output folder that Terravane.INI beside the\n"
    "program names. Its command line is not read (Terravane starts it with the output folder).\n"
    "  -h, --help  alone: show this text and exit\n";

} // namespace

int main(int argc, char** argv) {
    if (auto exitCode = ParseCommandLine(argc, argv, HelpAsked::alone, kUsage).exitCode) return *exitCode;
    platform::ui::RequireXDisplay("Quenmoril");
    // The arguments are the program's, not the toolkit's: a settings file or folder named like one
    // of its options ("-reverse") must not change the windows.
    int toolkitArgc = 1;
    platform::ui::Application app(toolkitArgc, argv);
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
