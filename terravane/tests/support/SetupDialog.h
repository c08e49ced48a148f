#pragma once
// The setup dialog worked by a Qt Test while it is up: the test's steps run in the dialog's
// own event loop, then the dialog is closed by its close box unless the steps closed it.

#include "terravane/formMapConfig.h"

#include "platform/tests/support/ModalAnswer.h"

#include <QTest>

#include <functional>

namespace tvtest {

inline void WhileSetupDialogIsUp(std::function<void(TfrmMapConfig&)> steps) {
    platform::test::AnswerNextModal<TfrmMapConfig>(
        [steps](TfrmMapConfig* dialog) {
            steps(*dialog);
            if (dialog->isVisible()) dialog->close();
        },
        [](const char* className) {
            QTest::qFail((QByteArray("no ") + className + " came up").constData(), __FILE__, __LINE__);
        });
}

// ShowSetupDialog with the steps run while it is up.
inline bool RunSetupDialog(TConfigInfo& config, std::function<void(TfrmMapConfig&)> steps) {
    WhileSetupDialogIsUp(std::move(steps));
    return ShowSetupDialog(config);
}

} // namespace tvtest
