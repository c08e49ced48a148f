// Terravane: finds strong starting maps by driving the running game.

#include "terravane/CommandLine.h"
#include "terravane/GlobalVariable.h"
#include "terravane/Host.h"
#include "terravane/formMain.h"

#include "platform/ui/Application.h"

#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: Terravane [SETTINGS-FILE]\n"
    "Finds strong starting maps by driving the running game (Civilization III under Wine).\n"
    "SETTINGS-FILE is the settings file to use, whatever its name; without it, Terravane.INI\n"
    "beside the program. Further arguments are not read.\n"
    "  -h, --help  show this text and exit\n";

} // namespace

int main(int argc, char** argv) {
    CommandLine commandLine = ParseCommandLine(argc, argv, HelpAsked::first, kUsage);
    if (commandLine.exitCode) return *commandLine.exitCode;
    platform::ui::RequireXDisplay("Terravane");
    // The arguments are the program's, not the toolkit's: a settings file or folder named like one
    // of its options ("-reverse") must not change the windows.
    int toolkitArgc = 1;
    platform::ui::Application app(toolkitArgc, argv);
    std::vector<std::string> arguments = std::move(commandLine.arguments);
    QApplication::setApplicationName(QStringLiteral("Terravane 2005"));

    Host host;
    TfrmMain frmMain(host, ConfigInfo, SearchState, MapStatistics, std::move(arguments));
    frmMain.show();
    return app.exec();
}
