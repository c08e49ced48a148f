#include "platform/ui/FileDialogs.h"

#include "platform/ui/Application.h"
#include "platform/ui/FolderBrowseDialog.h"

#include <QFileDialog>
#include <QSplitter>
#include <QString>
#include <QStringList>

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
    dialog.setSelectedFolder(QString::fromStdString(start));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    QString chosen = dialog.selectedFolder();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
}

} // namespace

std::optional<std::string> RunFileDialog(const FileDialogRequest& request, QWidget* parent) {
    if (Hook()) return Hook()(request);
    if (request.kind == FileDialogRequest::Kind::Folder) return RunFolderBrowser(request, parent);

    QFileDialog dialog(parent, QString::fromStdString(request.title),
                       QString::fromStdString(request.initialDir));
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
    if (request.splitterPosition > 0) {
        if (auto* splitter = dialog.findChild<QSplitter*>("splitter")) {
            QList<int> sizes = splitter->sizes();
            int total = 0;
            for (int size : sizes) total += size;
            if (sizes.size() == 2 && total > request.splitterPosition)
                splitter->setSizes({request.splitterPosition, total - request.splitterPosition});
        }
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front().toStdString();
}

} // namespace platform::ui
