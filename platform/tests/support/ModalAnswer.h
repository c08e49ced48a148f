#pragma once
// Answers the next modal dialog of a class: a timer, run by the dialog's own event loop,
// looks for it and hands it to the answer; with no such dialog within the deadline the timer
// stops and `missing` gets the class's name. Free of any test framework, so GoogleTest and
// Qt Test suites share it.

#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace platform::test {

template <class Dialog>
void AnswerNextModal(std::function<void(Dialog*)> answer, std::function<void(const char* className)> missing,
                     int deadlineMs = 10000)
{
    auto* timer = new QTimer;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, answer, missing, deadlineMs] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog && clock.elapsed() < deadlineMs) return;
        timer->stop();
        timer->deleteLater();
        if (!dialog) {
            missing(Dialog::staticMetaObject.className());
            return;
        }
        answer(dialog);
    });
    timer->start(10);
}

// Shows a real modal dialog over the window a message box would sit on and closes it from its own event loop once
// it has the keyboard focus: the focus leaves the window and comes back as it does around a
// message box. Hooks that answer messages call it, so that what a box does to the focus
// happens in tests too.
inline void ShowAndCloseModalDialog()
{
    QDialog box(platform::ui::MessageBoxOwner());
    box.setWindowTitle(QStringLiteral("Message"));
    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &box, [&] {
        if (box.isActiveWindow() || clock.elapsed() > 2000) box.accept();
    });
    timer.start(10);
    box.exec();
}

} // namespace platform::test
