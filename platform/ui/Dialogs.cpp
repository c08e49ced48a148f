/*
 * Modal message boxes are built on QMessageBox over the window that MessageBoxOwner picks, unless
 * a hook set by SetMessageBoxHook answers instead. ShowWarning, ShowError, ShowInformation and
 * AskConfirmation are thin wrappers of ShowMessage. ProcessKeyboardOnly pairs an event pass that
 * leaves window-system input queued with an InputHold filter. That filter catches user input
 * posted directly to objects and reposts it once the pass ends.
 */
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QThread>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace platform::ui {
namespace {

MessageBoxHook& Hook() {
    // A function-local static, so the hook exists on first use whatever the order of static
    // initialisation.
    static MessageBoxHook hook;
    return hook;
}

} // namespace

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

QWidget* MessageBoxOwner() {
    // Each candidate must also be visible, so a hidden modal or active widget is skipped rather
    // than made the owner.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) return modal;
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible()) return active;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && (window->windowType() == Qt::Window || window->windowType() == Qt::Dialog))
            return window;
    return nullptr;
}

MessageResult ShowMessage(MessageKind kind, const std::string& text) {
    // With a hook set no box is built, and the hook's answer is returned as it is, even for the
    // kinds that would otherwise always give Ok.
    if (Hook()) return Hook()(kind, text);

    QMessageBox box(MessageBoxOwner());
    box.setText(QString::fromStdString(text));
    switch (kind) {
    case MessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(QStringLiteral("Warning"));
        break;
    case MessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        box.setWindowTitle(QStringLiteral("Error"));
        break;
    case MessageKind::Information:
        box.setIcon(QMessageBox::Information);
        box.setWindowTitle(QStringLiteral("Information"));
        break;
    case MessageKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        box.setWindowTitle(QStringLiteral("Confirm"));
        break;
    }
    if (kind == MessageKind::Confirmation) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // Escape answers No.
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    box.exec();
    if (kind != MessageKind::Confirmation) return MessageResult::Ok;
    // Only a click on Yes gives Yes, so closing the box by its title bar counts as No.
    return box.clickedButton() == box.button(QMessageBox::Yes) ? MessageResult::Yes
                                                               : MessageResult::No;
}

void ShowWarning(const std::string& text) { ShowMessage(MessageKind::Warning, text); }
void ShowError(const std::string& text) { ShowMessage(MessageKind::Error, text); }
void ShowInformation(const std::string& text) { ShowMessage(MessageKind::Information, text); }
bool AskConfirmation(const std::string& text) {
    return ShowMessage(MessageKind::Confirmation, text) == MessageResult::Yes;
}

void ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

namespace {

// Mouse, wheel, key, shortcut, touch, tablet, gesture and context-menu events count as user input;
// other events such as timers and paints are still dispatched during the pass.
bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// The window system's input is left queued by ExcludeUserInputEvents, but input that was
// posted to an object is delivered regardless; this catches it during the pass (at the
// pass's own loop level only) and posts it again afterwards.
class InputHold : public QObject {
public:
    // The loop level at construction marks the pass; a message box opened by a handler runs a
    // deeper loop, and its input goes through the filter untouched.
    InputHold() : level_(QThread::currentThread()->loopLevel()) {
        if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputHold() override {
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
        // Posted in the order caught, after the filter is removed, so the reposted events are not
        // caught again and reach the next pass.
        for (auto& [receiver, event] : held_)
            if (receiver) QCoreApplication::postEvent(receiver, event.release());
    }
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (!IsUserInput(event->type()) || QThread::currentThread()->loopLevel() != level_)
            return false;
        // Returning true consumes the original, so a clone is kept; the receiver is held by
        // QPointer so one destroyed meanwhile is skipped at repost.
        held_.emplace_back(receiver, std::unique_ptr<QEvent>(event->clone()));
        return true;
    }

private:
    int level_;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
};

} // namespace

void ProcessKeyboardOnly() {
    // The hold must live across the whole processEvents call: its destructor reposts the held
    // input only once the pass is over.
    InputHold hold;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Sleep(int milliseconds) {
    // A zero or negative wait returns at once.
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace platform::ui
