#include "platform/ui/FileDialogs.h"

#include "platform/ui/Application.h"
#include "platform/ui/FolderBrowseDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QSplitter>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <system_error>

namespace platform::ui {
namespace {

FileDialogHook& Hook() {
    static FileDialogHook hook;
    return hook;
}

std::vector<std::string> Split(const std::string& text, char delimiter) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(delimiter, start);
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

} // namespace

void SetFileDialogHook(FileDialogHook hook) { Hook() = std::move(hook); }

std::string QtNameFilters(const std::string& filter) {
    if (filter.empty()) return std::string();
    auto parts = Split(filter, '|');
    std::string out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string description = parts[i];
        std::string masks = parts[i + 1];
        for (char& c : masks)
            if (c == ';') c = ' ';
        // Qt reads the masks from the parentheses of the description.
        size_t open = description.rfind('(');
        if (open != std::string::npos) description.erase(open);
        while (!description.empty() && description.back() == ' ') description.pop_back();
        if (!out.empty()) out += ";;";
        out += description + " (" + masks + ")";
    }
    return out;
}

namespace {

// The folder itself when it exists, else its nearest parent that does (empty when none does):
// the dialogs open there. The open and save dialog would take a missing folder's name for a file
// name; the folder browser would open at the root with nothing selected.
std::string NearestExistingFolder(const std::string& folder) {
    std::filesystem::path path(folder);
    std::error_code ec;
    while (!path.empty() && !std::filesystem::is_directory(path, ec)) {
        std::filesystem::path parent = path.parent_path();
        if (parent == path) return std::string();
        path = std::move(parent);
    }
    return path.string();
}

std::optional<std::string> RunFolderBrowser(const FileDialogRequest& request, QWidget* parent)
{
    FolderBrowseDialog dialog(parent);
    dialog.setWindowTitle(QString::fromStdString(request.title));
    if (request.width > 0 && request.height > 0) dialog.resize(request.width, request.height);
    dialog.setNewFolderButton(request.allowNewFolder);
    if (request.statusText) {
        QObject::connect(&dialog, &FolderBrowseDialog::selectionChanged, &dialog, [&](const QString& folder) {
            RunGuarded([&] { dialog.setStatusText(QString::fromStdString(request.statusText(folder.toStdString()))); });
        });
    }
    const std::string& start = request.fileName.empty() ? request.initialDir : request.fileName;
    dialog.setSelectedFolder(QString::fromStdString(NearestExistingFolder(start)));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    QString chosen = dialog.selectedFolder();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
}

// The open and save dialog. The places beside the file list get their width once the dialog is
// laid out (before that the splitter has no width to share), and an open dialog finds a name
// typed without extension under the default extension in any case, as the game's ".SAV" files
// are found under Wine.
class FileDialog : public QFileDialog {
public:
    FileDialog(QWidget* parent, const QString& title, const QString& folder, int splitterPosition)
        : QFileDialog(parent, title, folder), splitterPosition_(splitterPosition) {}

    void accept() override {
        if (acceptMode() == AcceptOpen && !defaultSuffix().isEmpty()) CompleteTypedName();
        QFileDialog::accept();
    }

protected:
    void showEvent(QShowEvent* event) override {
        QFileDialog::showEvent(event);
        auto* splitter = findChild<QSplitter*>(QStringLiteral("splitter"));
        if (splitterPosition_ <= 0 || !splitter) return;
        QList<int> sizes = splitter->sizes();
        int total = 0;
        for (int size : sizes) total += size;
        if (sizes.size() == 2 && total > splitterPosition_)
            splitter->setSizes({splitterPosition_, total - splitterPosition_});
    }

private:
    // A typed name without extension whose file with the default extension is missing: the
    // file of that name whose extension differs from the default only in case.
    void CompleteTypedName() {
        auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit) return;
        const QString typed = edit->text();
        const QFileInfo file(directory().filePath(typed));
        if (typed.isEmpty() || file.fileName().isEmpty() || file.fileName().contains(QLatin1Char('.')) ||
            file.isDir())
            return;
        const QString wanted = file.fileName() + QLatin1Char('.') + defaultSuffix();
        const QDir folder = file.dir();
        if (folder.exists(wanted)) return;
        const QStringList entries =
            folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
        for (const QString& entry : entries) {
            if (entry.startsWith(file.fileName()) && entry.compare(wanted, Qt::CaseInsensitive) == 0) {
                edit->setText(typed + entry.mid(file.fileName().size()));
                return;
            }
        }
    }

    int splitterPosition_;
};

} // namespace

std::optional<std::string> RunFileDialog(const FileDialogRequest& request, QWidget* parent) {
    if (Hook()) return Hook()(request);
    if (request.kind == FileDialogRequest::Kind::Folder) return RunFolderBrowser(request, parent);

    FileDialog dialog(parent, QString::fromStdString(request.title),
                      QString::fromStdString(NearestExistingFolder(request.initialDir)), request.splitterPosition);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (request.width > 0 && request.height > 0) dialog.resize(request.width, request.height);
    switch (request.kind) {
    case FileDialogRequest::Kind::Open:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileDialogRequest::Kind::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!request.fileName.empty()) dialog.selectFile(QString::fromStdString(request.fileName));
        break;
    case FileDialogRequest::Kind::Folder: break; // the folder browser's
    }
    std::string filters = QtNameFilters(request.filter);
    if (!filters.empty()) dialog.setNameFilters(QString::fromStdString(filters).split(";;"));
    if (!request.defaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.defaultExt));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front().toStdString();
}

} // namespace platform::ui
