#pragma once
// The next modal dialog of a class answered in a GoogleTest suite: without one within the
// deadline the test fails.

#include "platform/tests/support/ModalAnswer.h"

#include <gtest/gtest.h>

#include <utility>

namespace platform::test {

template <class Dialog>
void AnswerNextModal(std::function<void(Dialog*)> answer, int deadlineMs = 10000)
{
    AnswerNextModal<Dialog>(
        std::move(answer), [](const char* className) { ADD_FAILURE() << "no " << className << " came up"; },
        deadlineMs);
}

} // namespace platform::test
