// The spin edit and the folder browser.

#include "platform/tests/support/TempDir.h"
#include "platform/tests/ui/ModalAnswer.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/FolderBrowseDialog.h"
#include "platform/ui/SpinEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <filesystem>
#include <string>
#include <vector>

using namespace platform::ui;

namespace {

// setValue clamps into the range 2..256, and the shown text always matches the clamped value: 300
// becomes 256, while 1 and -7 become 2.
TEST(SpinEditTest, KeepsItsValueInsideItsRange)
{
    SpinEdit edit;
    // The inner line edit is reached directly so that later steps can put text in it without going
    // through setValue, which shows how value() reads text that has not been committed.
    QLineEdit* text = edit.findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    // A step of 25 against the upper bound 256 shows clamping on stepUp. From 200 the steps give
    // 225, then 250, then 275, which is held at 256.
    edit.setRange(2, 256);
    edit.setSingleStep(25);
    // Each case pairs the number given to setValue with the value and text expected back.
    struct Case {
        int set;
        int value;
    } sets[] = {{300, 256}, {1, 2}, {-7, 2}, {100, 100}, {256, 256}, {2, 2}};
    for (const Case& c : sets) {
        edit.setValue(c.set);
        EXPECT_EQ(edit.value(), c.value) << c.set;
        EXPECT_EQ(edit.text(), QString::number(c.value)) << c.set;
    }

    // Text as it stands: no number reads as the lower bound, a number outside as the nearest.
    struct Text {
        const char* text;
        int value;
    } texts[] = {{"", 2}, {"abc", 2}, {"-", 2}, {"99999999999", 2}, {"77", 77}, {"300", 256}, {"1", 2}, {" 40 ", 40}};
    // "99999999999" does not fit in an int, so it reads like "abc" and gives the lower bound 2. "
    // 40 " shows that blanks around a number are accepted.
    for (const Text& t : texts) {
        // setText changes only the line edit. value() must therefore work from the text as typed,
        // not from a committed spin box value.
        text->setText(QString::fromLatin1(t.text));
        EXPECT_EQ(edit.value(), t.value) << t.text;
    }
    // Leaving the edit writes that value back.
    for (const char* typed : {"", "1", "abc"}) {
        text->setText(QString::fromLatin1(typed));
        // interpretText commits the text. Every unreadable or too-small entry here ends as "2" in
        // both the text and the base class value.
        edit.interpretText();
        EXPECT_EQ(edit.text(), "2") << typed;
        // The qualified call reads QSpinBox's own stored value instead of SpinEdit::value(). This
        // checks that the write-back reached the base class, not only the text.
        EXPECT_EQ(edit.QSpinBox::value(), 2) << typed;
    }

    // Typing refuses letters; the step moves by 25 and stops at the bounds.
    edit.setValue(100);
    // Selecting all makes the typed keys replace "100". The letters x and y are refused, so only
    // "5" remains, which lies inside 2..256.
    text->selectAll();
    QTest::keyClicks(&edit, "x5y");
    EXPECT_EQ(edit.text(), "5");
    EXPECT_EQ(edit.value(), 5);
    edit.setValue(200);
    edit.stepUp();
    EXPECT_EQ(edit.value(), 225);
    edit.stepUp();
    edit.stepUp();
    EXPECT_EQ(edit.value(), 256);
    edit.setValue(10);
    // 10 - 25 = -15 falls below the range, so the value stops at the lower bound 2.
    edit.stepDown();
    EXPECT_EQ(edit.value(), 2);
}

// Folders a, b and b/c in a fresh temporary folder.
class FolderBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // create_directories makes b before b/c and does nothing for folders that already exist.
        for (const char* name : {"a", "b", "b/c"}) std::filesystem::create_directories(dir.Path() / name);
        // A plain file inside b gives the tests a path that exists but names no folder.
        platform::test::WriteFile(dir / "b/file.txt", "not a folder");
    }
    // Copies the std::string path unchanged into a QString so that it can be compared with the
    // dialog's QString results.
    static QString Native(const std::string& path) { return QString::fromStdString(path); }
    static QTreeView* Tree(QWidget* dialog) { return dialog->findChild<QTreeView*>("folderTree"); }
    // Moves the tree's current index the way a user click would, through the model's index for the
    // path, rather than through setSelectedFolder.
    static void Select(QWidget* dialog, const std::string& path)
    {
        QTreeView* tree = Tree(dialog);
        auto* model = qobject_cast<QFileSystemModel*>(tree->model());
        tree->setCurrentIndex(model->index(QString::fromStdString(path)));
    }

    // Each test gets its own fixture instance, so every test starts from a fresh folder holding
    // only a, b, b/c and b/file.txt.
    platform::test::TempDir dir;
};

TEST_F(FolderBrowserTest, TheStatusTextFollowsTheSelection)
{
    FolderBrowseDialog dialog;
    std::vector<QString> seen;
    // What a program's handler does: the status text shows the selected folder's path.
    QObject::connect(&dialog, &FolderBrowseDialog::selectionChanged, [&](const QString& folder) {
        seen.push_back(folder);
        dialog.setStatusText(folder);
    });
    // Selecting a nested folder also expands its parent b. The checks on the label and the
    // expansion confirm the selection is shown, not only stored.
    dialog.setSelectedFolder(Native(dir / "b/c"));
    EXPECT_EQ(dialog.selectedFolder(), Native(dir / "b/c"));
    EXPECT_EQ(dialog.statusText(), Native(dir / "b/c"));
    EXPECT_EQ(dialog.findChild<QLabel*>("statusText")->text(), Native(dir / "b/c"));
    auto* model = qobject_cast<QFileSystemModel*>(Tree(&dialog)->model());
    EXPECT_TRUE(Tree(&dialog)->isExpanded(model->index(Native(dir / "b"))));

    Select(&dialog, dir / "a");
    EXPECT_EQ(dialog.selectedFolder(), Native(dir / "a"));
    EXPECT_EQ(dialog.statusText(), Native(dir / "a"));

    // A path that names no folder selects nothing.
    for (const std::string& bad : {dir / "missing", dir / "b/file.txt", std::string()}) {
        dialog.setSelectedFolder(Native(bad));
        EXPECT_EQ(dialog.selectedFolder(), "") << bad;
        EXPECT_EQ(dialog.statusText(), "") << bad;
    }
    EXPECT_EQ(seen, (std::vector<QString>{Native(dir / "b/c"), Native(dir / "a"), ""}));
}

TEST_F(FolderBrowserTest, TheNewFolderButtonMakesAFolderInTheSelectedOne)
{
    std::vector<std::string> errors;
    // The hook collects error texts and answers Ok, so no real message box stops the test.
    SetMessageBoxHook([&](MessageKind, const std::string& text) {
        errors.push_back(text);
        return MessageResult::Ok;
    });
    FolderBrowseDialog dialog;
    auto* button = dialog.findChild<QPushButton*>("newFolderButton");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(dialog.newFolderButton());
    dialog.setNewFolderButton(true);
    EXPECT_TRUE(dialog.newFolderButton());
    EXPECT_EQ(button->text(), "Make New Folder");

    QString last;
    QObject::connect(&dialog, &FolderBrowseDialog::selectionChanged, [&](const QString& folder) { last = folder; });
    dialog.setSelectedFolder(Native(dir / "a"));
    dialog.show();

    // The button asks for the name; a timer answers the question.
    struct Case {
        // A null entry cancels the question. An empty string accepts the offered name unchanged.
        const char* typed; // null: cancel
        const char* offered;
        const char* selected;
        bool error;
    } cases[] = {
        {"", "New Folder", "a/New Folder", false},
        {"", "New Folder (2)", "a/New Folder (2)", false},
        {"Maps", "New Folder (3)", "a/Maps", false},
        {nullptr, "New Folder (3)", "a", false},
        {"Maps", "New Folder (3)", "a", true},
        {"x/y", "New Folder (3)", "a", true},
        {"..", "New Folder (3)", "a", true},
    };
    for (const Case& c : cases) {
        // The selection is reset to a before each case, so every new folder is made inside a and a
        // failed attempt leaves a selected.
        dialog.setSelectedFolder(Native(dir / "a"));
        QString offered;
        // The answer must be registered before the click, because the click opens the input dialog
        // modally and returns only after it closes.
        platform::test::AnswerNextModal<QInputDialog>([&](QInputDialog* input) {
            offered = input->textValue();
            if (!c.typed) {
                input->reject();
                return;
            }
            if (*c.typed) input->setTextValue(QString::fromLatin1(c.typed));
            input->accept();
        });
        // The list is cleared before each click, so after the loop it holds only the last case's
        // error, for "..", which the check below spells out.
        errors.clear();
        button->click();
        const std::string label = c.typed ? c.typed : "(cancelled)";
        EXPECT_EQ(offered, QString::fromLatin1(c.offered)) << label;
        EXPECT_EQ(dialog.selectedFolder(), Native(dir / c.selected)) << label;
        EXPECT_EQ(last, Native(dir / c.selected)) << label;
        EXPECT_TRUE(std::filesystem::is_directory(dir / c.selected)) << label;
        EXPECT_EQ(errors.size(), c.error ? 1u : 0u) << label;
    }
    EXPECT_EQ(errors, (std::vector<std::string>{"Unable to create the folder \"" + (dir / "a/..") + "\"."}));
    // The "x/y" case failed without leaving a partial folder x behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "a/x"));

    // The tree reads folders in the background; the selection stays on the chosen one.
    QTreeView* tree = Tree(&dialog);
    dialog.setSelectedFolder(Native(dir / "a/Maps"));
    // The tree reads folders in the background, so the test waits about 200 ms in steps while
    // events run before checking that the selection has not moved.
    for (int i = 0; i < 10; ++i) QTest::qWait(20);
    EXPECT_EQ(dialog.selectedFolder(), Native(dir / "a/Maps"));
    EXPECT_EQ(qobject_cast<QFileSystemModel*>(tree->model())->filePath(tree->currentIndex()),
              QString::fromStdString(dir / "a/Maps"));
    // The hook captures the local list errors, so it has to be removed before that list goes out
    // of scope.
    SetMessageBoxHook(nullptr);
}

// The real dialog behind a folder request: a timer finds it, notes what it shows, selects
// a folder and confirms or cancels.
TEST_F(FolderBrowserTest, AFolderRequestShowsTheBrowser)
{
    struct Seen {
        QString title, status, statusAfter;
        QSize size;
        bool newFolder = false;
    };
    // Registers the answer first, then runs the request. RunFileDialog blocks until the handler
    // accepts or rejects the browser.
    auto run = [&](FileDialogRequest request, bool confirm, Seen& seen) {
        platform::test::AnswerNextModal<FolderBrowseDialog>([&](FolderBrowseDialog* dialog) {
            seen.title = dialog->windowTitle();
            seen.size = dialog->size();
            seen.status = dialog->statusText();
            seen.newFolder = dialog->newFolderButton();
            Select(dialog, dir / "b/c");
            seen.statusAfter = dialog->statusText();
            if (confirm) dialog->accept();
            else dialog->reject();
        });
        return RunFileDialog(request);
    };

    std::vector<std::string> asked;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Folder;
    request.title = "Select a save game folder";
    request.initialDir = dir / "a";
    request.width = 640;
    request.height = 480;
    request.allowNewFolder = true;
    // The browser calls this for each selected folder: first the initial folder a, then b/c after
    // Select. That order is what asked records.
    request.statusText = [&](const std::string& folder) {
        asked.push_back(folder);
        return "Folder: " + folder;
    };
    Seen seen;
    EXPECT_EQ(run(request, true, seen), std::optional<std::string>(dir / "b/c"));
    EXPECT_EQ(seen.title, "Select a save game folder");
    EXPECT_EQ(seen.size, QSize(640, 480));
    EXPECT_TRUE(seen.newFolder);
    EXPECT_EQ(seen.status, Native("Folder: " + (dir / "a")));
    EXPECT_EQ(seen.statusAfter, Native("Folder: " + (dir / "b/c")));
    EXPECT_EQ(asked, (std::vector<std::string>{dir / "a", dir / "b/c"}));

    // The selected folder wins over the initial one; no status text without the callback.
    request.fileName = dir / "b";
    // With fileName set to b, the browser opens on b rather than on initialDir a. Without the
    // callback the status stays empty, and cancelling returns nullopt.
    request.statusText = nullptr;
    request.allowNewFolder = false;
    Seen second;
    EXPECT_EQ(run(request, false, second), std::nullopt);
    EXPECT_EQ(second.status, "");
    EXPECT_FALSE(second.newFolder);

    // The hook still answers in place of the browser.
    SetFileDialogHook([](const FileDialogRequest& r) { return std::optional<std::string>(r.fileName + "/x"); });
    // With a hook set, the hook's answer, fileName plus "/x", comes back and no browser is shown.
    EXPECT_EQ(RunFileDialog(request), std::optional<std::string>(dir / "b/x"));
    SetFileDialogHook(nullptr);
}

// A folder that does not exist (a setting's default folder on a machine where it is not there)
// opens the browser at its nearest existing parent, selected and in view, as the open dialog
// opens; OK chooses that folder.
TEST_F(FolderBrowserTest, AMissingFolderOpensTheBrowserAtItsNearestExistingParent)
{
    // Every fixture is fresh, so a/Maps does not exist here. The cases walk up to a, from
    // b/c/Saves/Auto to b/c, and from the file b/file.txt to b. The existing folder b opens as
    // itself.
    struct Case {
        std::string initialDir, fileName;
        std::string opened;
    } cases[] = {
        {"", dir / "b/c/Saves/Auto", dir / "b/c"},
        {dir / "a/Maps/", "", dir / "a"},
        {"", dir / "b/file.txt", dir / "b"},
        {"", dir / "b", dir / "b"},
    };
    for (const Case& c : cases) {
        const std::string label = c.fileName.empty() ? c.initialDir : c.fileName;
        QString selected, status;
        bool shown = false;
        platform::test::AnswerNextModal<FolderBrowseDialog>([&](FolderBrowseDialog* dialog) {
            selected = dialog->selectedFolder();
            status = dialog->statusText();
            auto* model = qobject_cast<QFileSystemModel*>(Tree(dialog)->model());
            // Compares the tree's current index with the model's index for the expected folder,
            // checking that the parent is the tree's current item as well as the dialog's
            // selection.
            shown = Tree(dialog)->currentIndex() == model->index(Native(c.opened));
            dialog->accept();
        });
        FileDialogRequest request;
        request.kind = FileDialogRequest::Kind::Folder;
        request.initialDir = c.initialDir;
        request.fileName = c.fileName;
        // The identity callback makes the status text equal to the opened folder's path.
        request.statusText = [](const std::string& folder) { return folder; };
        EXPECT_EQ(RunFileDialog(request), std::optional<std::string>(c.opened)) << label;
        EXPECT_EQ(selected, Native(c.opened)) << label;
        EXPECT_EQ(status, Native(c.opened)) << label;
        EXPECT_TRUE(shown) << label;
    }
}

} // namespace
