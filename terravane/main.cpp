// Terravane: finds strong starting maps by driving the running game.

#include "terravane/GlobalVariable.h"
#include "terravane/Host.h"
#include "terravane/formMain.h"

#include "platform/ui/Application.h"

#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The game, the key sending and the screen capture share one X server, also on a Wayland
    // desktop.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "xcb", 1);
    platform::ui::Application app(argc, argv);
    // The command line after the program name, once Qt has taken its own options out of it.
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    QApplication::setApplicationName(QStringLiteral("Terravane 2005"));

    Host host;
    TfrmMain frmMain(host, ConfigInfo, SearchState, MapStatistics, std::move(arguments));
    frmMain.show();
    return app.exec();
}
