#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <chrono>
#include <thread>

namespace platform::ui {
namespace {

MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}

} // namespace

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

MessageResult ShowMessage(MessageKind kind, const std::string& text) {
    if (Hook()) return Hook()(kind, text);

    QMessageBox box(QApplication::activeWindow());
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
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    box.exec();
    if (kind != MessageKind::Confirmation) return MessageResult::Ok;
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

void Sleep(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace platform::ui
