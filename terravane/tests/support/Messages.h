#pragma once
// Message boxes seen by a test: recorded, and answered from a queue (Yes when it runs out).
// With realBoxes each also opens and closes a real modal dialog, moving the keyboard focus as a
// message box does.

#include "platform/tests/support/ModalAnswer.h"
#include "platform/ui/Dialogs.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace tvtest {

class Messages {
public:
    using Kind = platform::ui::MessageKind;
    Messages() {
        platform::ui::SetMessageBoxHook([this](Kind kind, const std::string& text) {
            shown.emplace_back(kind, text);
            if (realBoxes) platform::test::ShowAndCloseModalDialog();
            if (answers.empty()) return platform::ui::MessageResult::Yes;
            auto answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    ~Messages() { platform::ui::SetMessageBoxHook(nullptr); }
    Messages(const Messages&) = delete;
    Messages& operator=(const Messages&) = delete;

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& [kind, text] : shown) texts.push_back(text);
        return texts;
    }

    std::vector<std::pair<Kind, std::string>> shown;
    std::deque<platform::ui::MessageResult> answers;
    bool realBoxes = false;
};

} // namespace tvtest
