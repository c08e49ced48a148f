#include "platform/db/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileDialogs.h"
#include "platform/tests/support/TempDir.h"
#include "platform/tests/ui/ModalAnswer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace platform::ui;
using platform::test::WriteFile;

namespace {

// Records the boxes that would have been shown and answers them.
class HookedTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxHook([this](MessageKind kind, const std::string& text) {
            shown_.emplace_back(kind, text);
            return answer_;
        });
    }
    void TearDown() override { SetMessageBoxHook(nullptr); }

    std::vector<std::pair<MessageKind, std::string>> shown_;
    MessageResult answer_ = MessageResult::Ok;
};

TEST_F(HookedTest, TheHookSeesEveryBoxAndAnswersIt) {
    ShowWarning("CIV3/PTW/C3C is not currently running!");
    ShowError("Unable to locate \"Brindlex.DLL\"!");
    ShowInformation("Domination Limit: 380");
    answer_ = MessageResult::Yes;
    EXPECT_TRUE(AskConfirmation("Are you using CivContent/Scenario to generate map?"));
    answer_ = MessageResult::No;
    EXPECT_FALSE(AskConfirmation("Delete?"));
    const std::vector<std::pair<MessageKind, std::string>> expected{
        {MessageKind::Warning, "CIV3/PTW/C3C is not currently running!"},
        {MessageKind::Error, "Unable to locate \"Brindlex.DLL\"!"},
        {MessageKind::Information, "Domination Limit: 380"},
        {MessageKind::Confirmation, "Are you using CivContent/Scenario to generate map?"},
        {MessageKind::Confirmation, "Delete?"},
    };
    EXPECT_EQ(shown_, expected);
}

// An object whose event handler raises after its first step.
class Raiser : public QObject {
public:
    std::string message;
    bool firstStep = false, restOfHandler = false;
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        firstStep = true;
        throw std::runtime_error(message);
        restOfHandler = true; // never reached: the rest of the event is skipped
    }
};

TEST_F(HookedTest, DefaultHandlerShowsExceptionsOfEventHandlers) {
    struct Case {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Cannot create /home/me/Rules!", "Cannot create /home/me/Rules!"},
        {"Disk full", "Disk full."},
        {"Read beyond end of file.", "Read beyond end of file."},
        {"I/O error 5: /x/00000001.set", "I/O error 5: /x/00000001.set."},
    };
    for (const Case& c : cases) {
        shown_.clear();
        Raiser raiser;
        raiser.message = c.message;
        QCoreApplication::postEvent(&raiser, new QEvent(QEvent::User));
        bool later = false;
        QTimer::singleShot(0, [&] { later = true; });
        ProcessMessages();
        EXPECT_TRUE(raiser.firstStep);
        EXPECT_FALSE(raiser.restOfHandler);
        ASSERT_EQ(shown_.size(), 1u) << c.message;
        EXPECT_EQ(shown_[0], std::make_pair(MessageKind::Error, std::string(c.shown)));
        EXPECT_TRUE(later) << "events after the failing one are still dispatched";
    }

    // A timer's handler goes through the same dispatch.
    shown_.clear();
    QTimer::singleShot(0, [] { throw std::runtime_error("Cannot create /out!"); });
    ProcessMessages();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].second, "Cannot create /out!");

    shown_.clear();
    RunGuarded([] { throw std::logic_error("Bad rule set"); });
    RunGuarded([] {});
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], std::make_pair(MessageKind::Error, std::string("Bad rule set.")));
}

TEST_F(HookedTest, ErrorsThatDataSetsHandOnAreShownToo) {
    platform::db::ApplicationHandleException(
        std::make_exception_ptr(platform::db::EDatabaseError("Field 'Nope' not found")));
    platform::db::ApplicationHandleException(std::make_exception_ptr(42));
    const std::vector<std::pair<MessageKind, std::string>> expected{
        {MessageKind::Error, "Field 'Nope' not found."},
        {MessageKind::Error, "Unknown exception."},
    };
    EXPECT_EQ(shown_, expected);
}

TEST(MessagePassTest, SleepDispatchesNothingAndAPassDispatchesAll) {
    int fired = 0;
    QTimer::singleShot(0, [&] { ++fired; });
    QTimer::singleShot(0, [&] { ++fired; });
    Sleep(20);
    EXPECT_EQ(fired, 0);
    ProcessMessages();
    EXPECT_EQ(fired, 2);
}

// A click as it arrives for the button, queued behind the events already waiting.
void PostClick(QAbstractButton* button) {
    const QPointF at(button->width() / 2.0, button->height() / 2.0);
    const QPointF global = button->mapToGlobal(at);
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                        Qt::LeftButton, Qt::LeftButton,
                                                        Qt::NoModifier));
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                        Qt::LeftButton, Qt::NoButton,
                                                        Qt::NoModifier));
}

// The pump between typed keys: a click on Stop (or a key for the form) waiting before it
// stays unhandled until the next full pass, while the program's own work goes on.
TEST(MessagePassTest, ThePassWhileTypingLeavesTheUsersInputForTheNextFullPass) {
    QPushButton stop(QStringLiteral("Stop"));
    QLineEdit edit;
    stop.show();
    edit.show();
    ProcessMessages();
    int stops = 0, timers = 0;
    QObject::connect(&stop, &QPushButton::clicked, [&] { ++stops; });
    PostClick(&stop);
    QCoreApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier,
                                                     QStringLiteral("x")));
    QTimer::singleShot(0, [&] { ++timers; });

    ProcessKeyboardOnly();
    ProcessKeyboardOnly();
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(edit.text(), QString());
    EXPECT_EQ(timers, 1) << "the program's own events are not held back";

    ProcessMessages();
    EXPECT_EQ(stops, 1) << "press and release kept their order";
    EXPECT_EQ(edit.text(), QStringLiteral("x"));
}

// A box that the program opens during that pass runs its own loop and takes its clicks.
TEST(MessagePassTest, ABoxOpenedDuringThePassWhileTypingTakesItsClicks) {
    MessageResult result = MessageResult::Ok;
    bool answered = false;
    QTimer::singleShot(0, [&] {
        result = ShowMessage(MessageKind::Confirmation, "Are you sure?");
        answered = true;
    });
    std::function<void()> press = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box)
            PostClick(box->button(QMessageBox::Yes));
        else
            QTimer::singleShot(10, press);
    };
    QTimer::singleShot(0, press);
    // Deadline: a box that never takes the click is closed with No.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::No)->click();
    });
    deadline.start(5000);

    ProcessKeyboardOnly();
    EXPECT_TRUE(answered);
    EXPECT_EQ(result, MessageResult::Yes);
}

// The real boxes: a timer finds the modal box, notes what it shows and presses a button.
TEST(MessageBoxTest, ShowsTheFourKinds) {
    struct Case {
        MessageKind kind;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton press;
        MessageResult result;
        const char* title;
    } cases[] = {
        {MessageKind::Warning, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok, MessageResult::Ok, "Warning"},
        {MessageKind::Error, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, MessageResult::Ok, "Error"},
        {MessageKind::Information, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok, MessageResult::Ok, "Information"},
        {MessageKind::Confirmation, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, MessageResult::Yes, "Confirm"},
        {MessageKind::Confirmation, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, MessageResult::No, "Confirm"},
    };
    for (const Case& c : cases) {
        QString text, title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        platform::test::AnswerNextModal<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            title = box->windowTitle();
            icon = box->icon();
            buttons = box->standardButtons();
            box->button(c.press)->click();
        });
        EXPECT_EQ(ShowMessage(c.kind, "Directory \"/maps\" does not exist!"), c.result);
        EXPECT_EQ(text, QStringLiteral("Directory \"/maps\" does not exist!"));
        EXPECT_EQ(title, QString::fromLatin1(c.title));
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(buttons, c.buttons);
    }
}

// A box raised while a modal dialog runs sits on that dialog, not on the window that was made
// first nor on one that holds the activation meanwhile.
TEST(MessageBoxTest, TheActiveModalDialogOwnsTheBox) {
    QWidget first;
    first.setWindowTitle(QStringLiteral("Terravane 2005 v6.4"));
    first.show();
    QDialog setup(&first);
    setup.setWindowTitle(QStringLiteral("Terravane - Setup"));
    setup.setModal(true);
    setup.show();
    QApplication::setActiveWindow(&first);
    ASSERT_EQ(QApplication::activeModalWidget(), &setup);

    EXPECT_EQ(MessageBoxOwner(), &setup);

    QWidget* owner = nullptr;
    platform::test::AnswerNextModal<QMessageBox>([&](QMessageBox* box) {
        owner = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    ShowError("Cannot create /maps!");
    EXPECT_EQ(owner, &setup);
}

TEST(FileDialogTest, FiltersBecomeQtNameFilters) {
    EXPECT_EQ(QtNameFilters("Save Game Files (*.sav)|*.sav"), "Save Game Files (*.sav)");
    EXPECT_EQ(QtNameFilters("Terravane Data (*.dat)|*.dat|All (*.*)|*.*"),
              "Terravane Data (*.dat);;All (*.*)");
    EXPECT_EQ(QtNameFilters("Pictures|*.jpg;*.png"), "Pictures (*.jpg *.png)");
    EXPECT_EQ(QtNameFilters(""), "");
}

TEST(FileDialogTest, TheHookAnswersInPlaceOfTheDialog) {
    std::vector<FileDialogRequest> seen;
    SetFileDialogHook([&](const FileDialogRequest& r) -> std::optional<std::string> {
        seen.push_back(r);
        if (r.kind == FileDialogRequest::Kind::Save) return std::nullopt;
        return r.initialDir + "/chosen.sav";
    });
    FileDialogRequest open;
    open.title = "Select a save game file";
    open.filter = "Save Game Files (*.sav)|*.sav";
    open.initialDir = "/saves";
    EXPECT_EQ(RunFileDialog(open), std::optional<std::string>("/saves/chosen.sav"));
    FileDialogRequest save;
    save.kind = FileDialogRequest::Kind::Save;
    EXPECT_EQ(RunFileDialog(save), std::nullopt);
    SetFileDialogHook(nullptr);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].title, "Select a save game file");
    EXPECT_EQ(seen[1].kind, FileDialogRequest::Kind::Save);
}

// The real dialog: a timer types a name into it and accepts; the default extension is added.
TEST(FileDialogTest, TheSaveDialogAddsTheDefaultExtension) {
    platform::test::TempDir dir;
    FileDialogRequest save;
    save.kind = FileDialogRequest::Kind::Save;
    save.title = "Copy Save Game To...";
    save.filter = "Terravane Data (*.dat)|*.dat";
    save.defaultExt = "dat";
    save.initialDir = dir.Path().string();
    QString title;
    platform::test::AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setText("rules");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    auto chosen = RunFileDialog(save);
    EXPECT_EQ(title, QStringLiteral("Copy Save Game To..."));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, dir / "rules.dat");
}

// The open dialog of the domination check, as the program asks for it.
FileDialogRequest SaveGameRequest(const std::string& folder) {
    FileDialogRequest open;
    open.title = "Select a save game file";
    open.filter = "Save Game Files (*.sav)|*.sav";
    open.defaultExt = "sav";
    open.initialDir = folder;
    open.width = 683;
    open.height = 512;
    open.splitterPosition = 227;
    return open;
}

// The places beside the file list get a third of the dialog's width once it is laid out.
TEST(FileDialogTest, TheSplitterIsSetOnTheLaidOutDialog) {
    platform::test::TempDir dir;
    QList<int> sizes;
    platform::test::AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
        auto* splitter = dialog->findChild<QSplitter*>("splitter");
        ASSERT_NE(splitter, nullptr);
        sizes = splitter->sizes();
        dialog->reject();
    });
    EXPECT_EQ(RunFileDialog(SaveGameRequest(dir.Path().string())), std::nullopt);
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_EQ(sizes[0], 227);
    EXPECT_GT(sizes[1], 300);
}

// A folder that does not exist: the dialog opens in its nearest existing parent, with no name
// taken from the missing folder.
TEST(FileDialogTest, AMissingFolderOpensItsNearestExistingParent) {
    platform::test::TempDir dir;
    std::filesystem::create_directories(dir / "Saves");
    QString folder, name = QStringLiteral("unread");
    platform::test::AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
        folder = dialog->directory().absolutePath();
        name = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
        dialog->reject();
    });
    RunFileDialog(SaveGameRequest(dir / "Saves/Auto/Deeper"));
    EXPECT_EQ(folder.toStdString(), dir / "Saves");
    EXPECT_EQ(name, QString());
}

// A name typed without extension finds the game's ".SAV" file.
TEST(FileDialogTest, ANameWithoutExtensionFindsTheSaveInAnyCase) {
    platform::test::TempDir dir;
    WriteFile(dir / "Conquests Autosave 4000 BC.SAV", "save");
    bool refused = false;
    platform::test::AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText("Conquests Autosave 4000 BC");
        // A name the dialog does not find is refused with a box of its own; the watch ends with
        // the dialog.
        auto* watch = new QTimer(dialog);
        QObject::connect(watch, &QTimer::timeout, [&refused, dialog] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                refused = true;
                box->reject();
                dialog->reject();
            }
        });
        watch->start(10);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(RunFileDialog(SaveGameRequest(dir.Path().string())),
              std::optional<std::string>(dir / "Conquests Autosave 4000 BC.SAV"));
    EXPECT_FALSE(refused);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The file dialogs keep their state (the places' width among it) in the toolkit's settings:
    // a folder of this run's own, so that no earlier run decides what a test sees.
    platform::test::TempDir settings;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(settings.Path().string()));
    Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
