// Under a private Xvfb, with openbox and with no window manager: a message box raised from a
// modal dialog right after a file dialog of that dialog closed (a rule set saved onto a file
// that may not be written, say) is the dialog's transient and stacked above it and the main
// window, where the user sees it.

#include "platform/tests/support/ModalAnswer.h"
#include "platform/tests/support/TempDir.h"
#include "platform/tests/support/X11Session.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileDialogs.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using platform::test::ChildProcess;

// The child of the root window that holds `window`: its frame under a window manager, the
// window itself without one.
Window TopLevelOf(Display* display, Window window) {
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == root || parent == 0) return window;
        window = parent;
    }
}

// The place of a top-level window in the stacking order, bottom first; -1 when it is not there.
int StackingIndex(Display* display, Window topLevel) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return -1;
    int index = -1;
    for (unsigned i = 0; i < count; ++i)
        if (children[i] == topLevel) index = int(i);
    if (children) XFree(children);
    return index;
}

bool Viewable(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// What X says of the box against the windows below it.
struct Stacking {
    bool viewable = false;
    Window transientFor = 0, dialogWindow = 0;
    int box = -1, dialog = -1, main = -1;
};

Stacking Look(Display* display, Window box, Window dialog, Window main) {
    Stacking s;
    XSync(display, False);
    s.viewable = Viewable(display, box);
    XGetTransientForHint(display, box, &s.transientFor);
    s.dialogWindow = dialog;
    s.box = StackingIndex(display, TopLevelOf(display, box));
    s.dialog = StackingIndex(display, TopLevelOf(display, dialog));
    s.main = StackingIndex(display, TopLevelOf(display, main));
    return s;
}

class BoxStackingTest : public ::testing::TestWithParam<bool> {};

TEST_P(BoxStackingTest, ABoxRaisedRightAfterAFileDialogClosedSitsOnTheDialogThatRaisedIt) {
    const bool managed = GetParam();
    if (platform::test::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
    if (managed && platform::test::FindOpenbox().empty()) GTEST_SKIP() << "openbox is not installed";
    platform::test::XvfbServer xvfb;
    std::string error;
    ASSERT_TRUE(xvfb.Start(1024, 768, &error)) << error;
    ChildProcess windowManager;
    if (managed) {
        windowManager = platform::test::StartWindowManager(xvfb.Display());
        ASSERT_TRUE(windowManager.Running()) << "openbox did not start";
    }
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The private desktop has no session bus: the toolkit would go looking for one.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    std::unique_ptr<Display, decltype(&XCloseDisplay)> x(XOpenDisplay(xvfb.Display().c_str()), XCloseDisplay);
    ASSERT_TRUE(x);

    int argc = 1;
    char name[] = "platform_ui_desktop_tests";
    char* argv[] = {name, nullptr};
    platform::ui::Application app(argc, argv);
    platform::test::TempDir dir;

    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Terravane"));
    main.setGeometry(0, 0, 900, 700);
    main.show();
    QDialog setup(&main);
    setup.setWindowTitle(QStringLiteral("Terravane - Setup"));
    setup.setGeometry(100, 80, 546, 515);

    Stacking seen;
    QTimer::singleShot(0, &setup, [&] {
        // The dialog's own file dialog, answered with a name, closes ...
        platform::test::AnswerNextModal<QFileDialog>(
            [&](QFileDialog* dialog) {
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("x.dat"));
                // Confirmed as the user does, by a key of the X server, once it has the keyboard.
                auto* press = new QTimer(dialog);
                QElapsedTimer waited;
                waited.start();
                QObject::connect(press, &QTimer::timeout, [&, press, dialog, waited] {
                    if (!dialog->isActiveWindow() && waited.elapsed() < 10000) return;
                    press->stop();
                    if (!dialog->isActiveWindow()) {
                        ADD_FAILURE() << "the file dialog never had the keyboard";
                        dialog->reject();
                        return;
                    }
                    const KeyCode enter = XKeysymToKeycode(x.get(), XK_Return);
                    XTestFakeKeyEvent(x.get(), enter, True, CurrentTime);
                    XTestFakeKeyEvent(x.get(), enter, False, CurrentTime);
                    XFlush(x.get());
                });
                press->start(20);
            },
            [](const char* className) { ADD_FAILURE() << "no " << className << " came up"; });
        platform::ui::FileDialogRequest request;
        request.kind = platform::ui::FileDialogRequest::Kind::Save;
        request.title = "Save Rule Set";
        request.filter = "Terravane Data (*.dat)|*.dat";
        request.initialDir = dir.Path().string();
        const auto chosen = platform::ui::RunFileDialog(request, &setup);
        EXPECT_EQ(chosen, std::optional<std::string>(dir / "x.dat"));

        // ... and at once the dialog's handler raises a box. Once the box is on the screen the
        // user brings the dialog and the main window forward (a window manager keeps a transient
        // above its owner); after the window manager's turn the box is looked at and closed.
        QElapsedTimer shown, waited;
        waited.start();
        auto* watch = new QTimer(&setup);
        QObject::connect(watch, &QTimer::timeout, [&, watch] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (!shown.isValid() && Viewable(x.get(), box->winId())) {
                shown.start();
                if (managed) {
                    setup.raise();
                    main.raise();
                }
            }
            if ((!shown.isValid() || shown.elapsed() < 500) && waited.elapsed() < 10000) return;
            seen = Look(x.get(), box->winId(), setup.winId(), main.winId());
            watch->stop();
            box->button(QMessageBox::Ok)->click();
        });
        watch->start(20);
        platform::ui::ShowError("File access denied");
        delete watch;
        setup.accept();
    });
    setup.exec();

    EXPECT_TRUE(seen.viewable) << "the box came up";
    EXPECT_EQ(seen.transientFor, seen.dialogWindow) << "the box belongs to the dialog that raised it";
    EXPECT_GT(seen.box, seen.dialog) << "stacked above the dialog";
    EXPECT_GT(seen.box, seen.main) << "stacked above the main window";
    EXPECT_GE(seen.dialog, 0);
}

INSTANTIATE_TEST_SUITE_P(Desktops, BoxStackingTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnderOpenbox" : "WithoutWindowManager";
                         });

} // namespace
