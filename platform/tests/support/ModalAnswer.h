#pragma once
// Answers the next modal dialog of a class: a timer, run by the dialog's own event loop,
// looks for it and hands it to the answer; with no such dialog within the deadline the timer
// stops and `missing` gets the class's name. Free of any test framework, so GoogleTest and
// Qt Test suites share it.

#include <QApplication>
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

} // namespace platform::test
