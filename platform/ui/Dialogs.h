#pragma once
// The four kinds of modal message box, passes over the pending events, and a plain sleep.

#include <functional>
#include <string>

class QWidget;

namespace platform::ui {

enum class MessageKind { Warning, Error, Information, Confirmation };
enum class MessageResult { Ok, Yes, No };

// The window a box is shown over, and kept on top of as its transient: the topmost modal window
// while one is open (right after a file dialog has closed no window is active yet, and a box of
// no window is stacked below the dialog that raised it), else the active window, else a visible
// window of the program; none when there is none.
QWidget* MessageBoxOwner();

// Shows the box modally and gives the button that closed it: Ok for the first three kinds,
// Yes or No for a confirmation (closing it otherwise counts as No).
MessageResult ShowMessage(MessageKind kind, const std::string& text);
void ShowWarning(const std::string& text);
void ShowError(const std::string& text);
void ShowInformation(const std::string& text);
bool AskConfirmation(const std::string& text); // true for Yes

// While a hook is set it answers in place of the boxes, which are then not shown; tests use
// it to see the messages and give the answers. An empty hook shows the boxes again.
using MessageBoxHook = std::function<MessageResult(MessageKind, const std::string&)>;
void SetMessageBoxHook(MessageBoxHook hook);

// Dispatches the events that are waiting, then returns.
void ProcessMessages();

// The event pump for typing keys into another program (the key layer's contract allows at
// most keyboard events of the program's own windows): one pass like ProcessMessages that
// dispatches none of the user's input at all (clicks, keys, wheel, touch), however it
// arrives, so no handler the user starts runs during the pass. That input waits, in its
// order, for the next ProcessMessages. A loop that a handler opens during the pass (a message
// box) gets its input as usual.
void ProcessKeyboardOnly();

// Sleeps without dispatching anything: the windows do not respond meanwhile.
void Sleep(int milliseconds);

} // namespace platform::ui
