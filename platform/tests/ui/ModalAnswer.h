#pragma once
// Answers the next modal dialog of a class: a timer, run by the dialog's own event loop,
// looks for it and hands it to the answer; with no such dialog within the deadline the test
// fails and the timer stops.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace platform::test {

template <class Dialog>
void AnswerNextModal(std::function<void(Dialog*)> answer, int deadlineMs = 10000)
{
    auto* timer = new QTimer;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, answer, deadlineMs] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog && clock.elapsed() < deadlineMs) return;
        timer->stop();
        timer->deleteLater();
        if (!dialog) {
            ADD_FAILURE() << "no " << Dialog::staticMetaObject.className() << " came up";
            return;
        }
        answer(dialog);
    });
    timer->start(10);
}

} // namespace platform::test
