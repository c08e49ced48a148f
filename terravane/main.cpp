// Terravane: finds strong starting maps by driving the running game.

#include "terravane/GlobalVariable.h"
#include "terravane/Host.h"
#include "terravane/formMain.h"

#include "platform/ui/Application.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    platform::ui::RequireXDisplay("Terravane");
    platform::ui::Application app(argc, argv);
    // The command line after the program name, once Qt has taken its own options out of it.
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    QApplication::setApplicationName(QStringLiteral("Terravane 2005"));

    Host host;
    TfrmMain frmMain(host, ConfigInfo, SearchState, MapStatistics, std::move(arguments));
    frmMain.show();
    return app.exec();
}
