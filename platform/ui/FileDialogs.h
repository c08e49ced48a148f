#pragma once
// The open, save and folder dialogs of the two programs. Every dialog is described by one
// request, so tests can answer it through a hook, as they answer message boxes. A folder
// request shows FolderBrowseDialog.

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace platform::ui {

struct FileDialogRequest {
    enum class Kind { Open, Save, Folder };
    Kind kind = Kind::Open;
    std::string title;
    std::string filter;       // "Save Game Files (*.sav)|*.sav": description|masks pairs
    std::string defaultExt;   // added to a typed name without extension ("sav", no dot); an open
                              // dialog finds the file with it in any case ("x" finds "x.SAV")
    std::string initialDir;   // native path (missing: its nearest existing parent); empty: the
                              // dialog's own choice
    std::string fileName;     // the name offered (save) or the folder selected (folder; empty:
                              // initialDir; missing: its nearest existing parent)
    int width = 0;            // 0: the dialog's own size
    int height = 0;
    int splitterPosition = 0; // open and save: width of the places beside the file list; 0: own
    bool allowNewFolder = false; // folder browser: a button that creates a folder
    // Folder browser: the status text for a newly selected folder (empty: none shown).
    std::function<std::string(const std::string& folder)> statusText;
};

// The chosen path (native), or nullopt when the user cancelled.
using FileDialogHook = std::function<std::optional<std::string>(const FileDialogRequest&)>;
// While a hook is set it answers in place of the dialogs, which are then not shown.
void SetFileDialogHook(FileDialogHook hook);

std::optional<std::string> RunFileDialog(const FileDialogRequest& request, QWidget* parent = nullptr);

// "Desc (*.a;*.b)|*.a;*.b|..." as Qt name filters ("Desc (*.a *.b)").
std::string QtNameFilters(const std::string& filter);

} // namespace platform::ui
