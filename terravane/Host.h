#pragma once
// What Terravane's logic takes from outside: time and the message pass, the game window and its
// keyboard, the screen, programs and files; and the main window as the logic sees it. The
// program passes the real ones; tests derive and replace what they need, so nothing waits.

#include "terravane/DataDefinition.h"
#include "terravane/GameWine.h"

#include "platform/fs/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::keys {
class Desktop;
}

// A key string meant for the game's window, as it went.
struct KeysTyped {
    TWindowHandle window = 0; // the game's window activated for it; 0 when none could be, and nothing was typed
    bool whole = false;       // every key was typed: no other window took the keyboard meanwhile
    explicit operator bool() const { return window != 0 && whole; }
};

class Host {
public:
    Host();
    virtual ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // A plain sleep: the windows do not respond meanwhile.
    virtual void Sleep(int milliseconds);
    // One pass over the pending events; Stop and other handlers may run in it.
    virtual void ProcessMessages();
    // The local date and time as days since 1899-12-30, the time of day as the fraction.
    virtual double Now();
    // Milliseconds of a clock that only goes forward, whatever the date does: for bounds on waits.
    virtual std::int64_t SteadyMilliseconds();

    // The top-level windows whose title equals `title`, those shown or minimised first, each with
    // the process that owns it as the window says (0 when it does not say).
    virtual std::vector<TitledWindow> WindowsTitled(const std::string& title);
    // Whether the process is a Wine program (every program Wine runs is).
    virtual bool IsWineProgram(long process);
    // The Wine that runs the game's window (its process's loader and prefix) becomes the one
    // that drive paths resolve through and that starts the game again; nothing when it cannot
    // be told from the window.
    virtual void UseWineOfWindow(TWindowHandle window);
    // The folders the process runs from, as GameProcessFolders tells them.
    virtual std::vector<std::string> ProcessFolders(long process);
    // Activates the game's own window, one whose title equals `title` (never one whose title
    // merely begins the same) of the process `process` or of a process it started (never
    // another program's of the same title), then types the key string into it and waits for its
    // own key events. Each key is typed only while the window holds the keyboard: once another
    // window took it, the rest of the string is not typed (`whole` is false). No window, and
    // nothing typed, when no such window could be activated: the keys would go to whatever
    // window has the keyboard.
    virtual KeysTyped SendKeys(const std::string& title, long process, const std::string& keys);
    // Whether windows whose title equals `title` are there and none is of the process `process`
    // or of one it started (they are other programs', or do not say whose they are).
    virtual bool OnlyOtherProgramsTitled(const std::string& title, long process);
    // Whether the process runs (it has not ended).
    virtual bool ProcessRunning(long process);
    // Whether keys typed now reach the window.
    virtual bool HoldsKeyboard(TWindowHandle window);
    // Whether the window is shown.
    virtual bool IsShown(TWindowHandle window);
    // Activates the window; true once it holds the keyboard (bounded, as every activation).
    virtual bool ActivateWindow(TWindowHandle window);

    // The whole screen as a JPEG image of the quality; raises when it cannot be read.
    virtual std::vector<std::uint8_t> ScreenShotJpeg(int quality);
    // Starts a program from a command line in a folder (empty: the current one). The process
    // started (for a Windows program Wine's, which becomes the program's); 0 when nothing could be
    // started.
    virtual long StartProgram(const std::string& commandLine, const std::string& currentDir);

    // Files, as platform::fs gives them.
    virtual std::optional<std::vector<platform::fs::SearchRec>> FindFiles(const std::string& pattern, int attr);
    virtual std::int32_t FileAge(const std::string& path);
    virtual bool FileExists(const std::string& path);
    virtual bool DirectoryExists(const std::string& path);
    // Any entry of the name, a link that leads nowhere included.
    virtual bool EntryExists(const std::string& path);
    virtual bool ForceDirectories(const std::string& path);
    // Raises platform::fs::EInOutError; the original stays where it was on failure.
    virtual void MoveFileWhole(const std::string& from, const std::string& to);
    virtual bool DeleteFile(const std::string& path);
    virtual bool SetCurrentDir(const std::string& path);
    virtual void WriteFileSafely(const std::string& path, const void* data, std::size_t size);
    // The no-replace creation of platform::fs: a new file written whole beside its name (the
    // temporary name is returned), a new name for a file's content, a new file copied whole, and
    // the temporary files that processes which have ended (or any processes) left in a folder.
    virtual std::string WriteBeside(const std::string& path, const void* data, std::size_t size);
    virtual void LinkOrCopyNew(const std::string& from, const std::string& to);
    virtual void CopyNew(const std::string& from, const std::string& to);
    virtual std::vector<platform::fs::LeftTemporary> LeftTemporaries(
        const std::string& folder, platform::fs::TemporaryOwners owners = platform::fs::TemporaryOwners::ended);

protected:
    // The X display, opened on first use.
    platform::keys::Desktop& Desktop();

private:
    std::unique_ptr<platform::keys::Desktop> desktop_;
};

// The counter panels of the main window.
enum class CounterPanel { IterationId, HighestDomFound, NumAccept, MapGenerated, LowestDomFound, NumReject };

// The main window as the search sees it; every change is drawn at once.
class MainView {
public:
    virtual ~MainView() = default;
    // Panel 0 shows the current step, panel 1 the summary of the last analysed map.
    virtual void SetStatusText(int panel, const std::string& text) = 0;
    virtual void SetCounterText(CounterPanel panel, const std::string& text) = 0;
    virtual void HideMainWindow() = 0;
    virtual void ShowMainWindow() = 0;
    // Top 0, horizontally centred on the screen.
    virtual void MoveToTopCentre() = 0;
    virtual void SetSearchButtons(bool startEnabled, bool stopEnabled) = 0;
    virtual void RedrawPanelMain() = 0;
};
