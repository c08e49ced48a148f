#include "platform/ui/Application.h"

#include "platform/db/Exceptions.h"
#include "platform/ui/Dialogs.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform::ui {
namespace {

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

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // Errors that data sets hand on (a failing filter handler) reach the same box.
    db::SetApplicationExceptionHandler([](std::exception_ptr error) {
        if (error) ShowRaised(error);
    });
}

Application::~Application() { db::SetApplicationExceptionHandler(nullptr); }

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowRaised(std::current_exception());
    }
    return false;
}

std::string ExceptionText(const std::exception& e) {
    std::string text = e.what();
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
