/*
 * Host collects what the search logic asks of the machine: the desktop's windows and keyboard,
 * Wine processes, clocks, the message loop, screenshots and files. The desktop connection opens on
 * first use and is then kept. Most calls that reach it turn a DesktopError into an empty or false
 * result, but SendKeys lets the error pass. A window counts as the game's when its process is the
 * game's or descends from it; file and process calls go straight to the platform layer.
 */
#include "terravane/Host.h"

#include "terravane/GameWine.h"
#include "terravane/ScreenShot.h"

#include "platform/keys/Desktop.h"
#include "platform/process/Process.h"
#include "platform/ui/Dialogs.h"

#include <algorithm>
#include <chrono>
#include <ctime>

Host::Host() = default;
Host::~Host() = default;

platform::keys::Desktop& Host::Desktop() {
    // Opened lazily, so a Host can exist without an X display; the catches around Desktop() below
    // answer a failure to open it.
    if (!desktop_) {
        desktop_ = std::make_unique<platform::keys::Desktop>();
        // Between the keys of one string no click runs a handler (Stop, a menu); those run at
        // the search's own message passes.
        desktop_->SetEventPump(platform::ui::ProcessKeyboardOnly);
    }
    return *desktop_;
}

void Host::Sleep(int milliseconds) { platform::ui::Sleep(milliseconds); }

void Host::ProcessMessages() { platform::ui::ProcessMessages(); }

double Host::Now() {
    using namespace std::chrono;
    // Gives days since 1899-12-30 in local time with a fractional day: local noon on Unix day 1
    // gives (86400 + 43200) / 86400 + 25569 = 25570.5.
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    struct tm local {};
    localtime_r(&t, &local);
    // Only the millisecond remainder is added, since time_t holds whole seconds.
    double millis = double(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    // Unix day 0 is day 25569 after 1899-12-30.
    double seconds = double(t) + double(local.tm_gmtoff) + millis / 1000.0;
    return seconds / 86400.0 + 25569.0;
}

std::int64_t Host::SteadyMilliseconds() {
    using namespace std::chrono;
    // A steady clock is unaffected by changes to the wall clock, so waits measured with it do not
    // jump.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::vector<TitledWindow> Host::WindowsTitled(const std::string& title) {
    try {
        return FindTitledWindows(Desktop(), title);
    } catch (const platform::keys::DesktopError&) {
        return {}; // no X display: no game window either
    }
}

namespace {

// Whether the window's process is the program's or one it started.
bool OfProgram(long windowProcess, long program) {
    // Both numbers must be valid before DescendsFrom is asked, so a window with no process (0)
    // does not count as the game's.
    return ValidProcess(windowProcess) && ValidProcess(program) &&
           (windowProcess == program || platform::process::DescendsFrom(int(windowProcess), int(program)));
}

} // namespace

bool Host::IsWineProgram(long process) { return IsWineProcess(process); }

void Host::UseWineOfWindow(TWindowHandle window) {
    // When the window's process cannot be read, the Wine stays as it was.
    long pid = 0;
    try {
        pid = Desktop().WindowPid(window);
    } catch (const platform::keys::DesktopError&) {
        return;
    }
    UseWineOfProcess(pid);
}

std::vector<std::string> Host::ProcessFolders(long process) { return GameProcessFolders(process); }

KeysTyped Host::SendKeys(const std::string& title, long process, const std::string& keys) {
    // Without a valid game process nothing is typed, and the empty result reports no window.
    if (!ValidProcess(process)) return {};
    // The equal title alone, and the game's process: a window whose title merely begins like the
    // game's (notes in a terminal, a browser tab), or equals it (a terminal named so, a second
    // Wine program), is another program, and Enter typed there runs what it holds.
    const TWindowHandle window = Desktop().ActivateWindowOf(
        title, [&](platform::keys::WindowId w) { return OfProgram(Desktop().WindowPid(w), process); });
    if (!window) return {};
    // The activated window is returned with the typing result, so callers see which window took
    // the keys even when typing stopped partway.
    return {window, Desktop().SendKeys(keys, true, window)};
}

bool Host::OnlyOtherProgramsTitled(const std::string& title, long process) {
    const auto windows = WindowsTitled(title);
    // An empty list gives false: with no window of that title at all, the game's window is simply
    // gone, not shadowed by another program's.
    return !windows.empty() && std::none_of(windows.begin(), windows.end(), [&](const TitledWindow& w) {
        return OfProgram(w.process, process);
    });
}

bool Host::ProcessRunning(long process) {
    return ValidProcess(process) && platform::process::ProcessRunning(int(process));
}

bool Host::HoldsKeyboard(TWindowHandle window) {
    try {
        // A zero handle is answered without touching the desktop.
        return window != 0 && Desktop().HoldsKeyboard(window);
    } catch (const platform::keys::DesktopError&) {
        return false;
    }
}

bool Host::IsShown(TWindowHandle window) {
    try {
        return window != 0 && Desktop().IsShown(window);
    } catch (const platform::keys::DesktopError&) {
        return false;
    }
}

bool Host::ActivateWindow(TWindowHandle window) {
    try {
        return window != 0 && Desktop().ActivateWindow(window);
    } catch (const platform::keys::DesktopError&) {
        return false; // no X display: no keyboard to give
    }
}

std::vector<std::uint8_t> Host::ScreenShotJpeg(int quality) { return ScreenShotAsJpeg(quality); }

// Starts the program hidden in currentDir and returns its process number, or 0 when starting
// failed.
long Host::StartProgram(const std::string& commandLine, const std::string& currentDir) {
    int started = 0;
    if (!platform::process::StartProgram(commandLine, platform::process::ShowState::Hide, currentDir, &started))
        return 0;
    return started;
}

std::optional<std::vector<platform::fs::SearchRec>> Host::FindFiles(const std::string& pattern, int attr) {
    return platform::fs::FindFiles(pattern, attr);
}
std::int32_t Host::FileAge(const std::string& path) { return platform::fs::FileAge(path); }
bool Host::FileExists(const std::string& path) { return platform::fs::FileExists(path); }
bool Host::DirectoryExists(const std::string& path) { return platform::fs::DirectoryExists(path); }
bool Host::EntryExists(const std::string& path) { return platform::fs::EntryExists(path); }
bool Host::ForceDirectories(const std::string& path) { return platform::fs::ForceDirectories(path); }
void Host::MoveFileWhole(const std::string& from, const std::string& to) {
    platform::fs::MoveFileWhole(from, to);
}
bool Host::DeleteFile(const std::string& path) { return platform::fs::DeleteFile(path); }
bool Host::SetCurrentDir(const std::string& path) { return platform::fs::SetCurrentDir(path); }
void Host::WriteFileSafely(const std::string& path, const void* data, std::size_t size) {
    platform::fs::WriteFileSafely(path, data, size);
}
std::string Host::WriteBeside(const std::string& path, const void* data, std::size_t size) {
    return platform::fs::WriteBeside(path, data, size);
}
void Host::LinkOrCopyNew(const std::string& from, const std::string& to) { platform::fs::LinkOrCopyNew(from, to); }
void Host::CopyNew(const std::string& from, const std::string& to) { platform::fs::CopyNew(from, to); }
std::vector<platform::fs::LeftTemporary> Host::LeftTemporaries(const std::string& folder,
                                                              platform::fs::TemporaryOwners owners) {
    return platform::fs::LeftTemporaries(folder, owners);
}
