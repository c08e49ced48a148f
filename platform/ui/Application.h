#pragma once
// The application object with the default exception handler: an exception that escapes an
// event handler is shown in an error box, the rest of that event is skipped, and the program
// goes on.

#include <QApplication>
#include <QRect>

#include <exception>
#include <functional>
#include <string>

namespace platform::ui {

class Application : public QApplication {
public:
    // Also becomes the handler to which data sets hand the errors they do not raise.
    Application(int& argc, char** argv);
    ~Application() override;
    bool notify(QObject* receiver, QEvent* event) override;
};

// Called first in a program's main, before the application object. The programs share one X
// server with the game (keys, screen capture), also on a Wayland desktop, so the toolkit uses
// X11 unless QT_QPA_PLATFORM names another platform. Where the X display cannot be opened the
// toolkit would abort; instead one line naming DISPLAY goes to standard error and the program
// exits with 1.
void RequireXDisplay(const char* program);

// The text the default handler shows: the exception's message, with a period added when it
// ends in a letter, digit or other character that sorts after '.'.
std::string ExceptionText(const std::exception& e);

// Shows the exception in an error box.
void ShowException(const std::exception& e);

// The primary screen's area (1024 by 768 when there is no screen), for placing and sizing windows.
QRect ScreenRect();

// Runs a handler under the default exception handler: for handlers called outside the event
// dispatch (or from code that must not unwind through the toolkit).
void RunGuarded(const std::function<void()>& handler);

} // namespace platform::ui
