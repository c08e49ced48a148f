/*
 * Installs the program's exception handling, where every path ends in an error box. notify wraps
 * each event dispatch, RunGuarded wraps handlers called outside it, and the constructor registers
 * the data-set error handler. All three pass the exception to ShowRaised. The destructor
 * unregisters that handler. RequireXDisplay runs before any of this: it forces the xcb platform
 * and exits with a message when no X display opens.
 */
#include "platform/ui/Application.h"

#include "platform/db/Exceptions.h"
#include "platform/ui/Dialogs.h"

#include <QGuiApplication>
#include <QScreen>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::ui {
namespace {

// Rethrows the exception to recover its type: a std::exception shows its own message, anything
// else a fixed text.
void ShowRaised(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowError("Unknown exception.");
    }
}

} // namespace

void RequireXDisplay(const char* program) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // An empty value counts as unset, so xcb is forced then too.
    if (platform && *platform && std::strcmp(platform, "xcb") != 0) return; // offscreen, for tests
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The display is opened and closed at once, only to test that it can be reached.
    if (Display* display = XOpenDisplay(nullptr)) {
        XCloseDisplay(display);
        return;
    }
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        std::fprintf(stderr, "%s: no X display: DISPLAY is not set; start it from a terminal of the X11 desktop the game runs on\n", program);
    else
        std::fprintf(stderr, "%s: cannot open the X display \"%s\" that DISPLAY names; start it from a terminal of the X11 desktop the game runs on\n", program, name);
    std::exit(1);
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // Errors that data sets hand on (a failing filter handler) reach the same box.
    db::SetApplicationExceptionHandler([](std::exception_ptr error) {
        if (error) ShowRaised(error);
    });
}

// Clears the handler so that data sets no longer call into an application that is gone.
Application::~Application() { db::SetApplicationExceptionHandler(nullptr); }

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowRaised(std::current_exception());
    }
    // Reached only after an exception, so the event counts as not handled.
    return false;
}

std::string ExceptionText(const std::exception& e) {
    std::string text = e.what();
    // For example, "Disk full" becomes "Disk full.", while "Done." and "Disk full!" stay as they
    // are; a byte of a non-ASCII ending also compares above '.'.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

void ShowException(const std::exception& e) { ShowError(ExceptionText(e)); }

QRect ScreenRect() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

void RunGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        ShowRaised(std::current_exception());
    }
}

} // namespace platform::ui
