#include "terravane/Host.h"

#include "terravane/GameWine.h"
#include "terravane/ScreenShot.h"

#include "platform/keys/Desktop.h"
#include "platform/process/Process.h"
#include "platform/ui/Dialogs.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

Host::Host() = default;
Host::~Host() = default;

platform::keys::Desktop& Host::Desktop() {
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
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    struct tm local {};
    localtime_r(&t, &local);
    double millis = double(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    // Unix day 0 is day 25569 after 1899-12-30.
    double seconds = double(t) + double(local.tm_gmtoff) + millis / 1000.0;
    return seconds / 86400.0 + 25569.0;
}

std::vector<TitledWindow> Host::WindowsTitled(const std::string& title) {
    std::vector<TitledWindow> windows;
    try {
        for (const platform::keys::WindowId w : Desktop().FindWindows(title)) windows.push_back({w, Desktop().WindowPid(w)});
    } catch (const platform::keys::DesktopError&) {
        // no X display: no game window either
    }
    return windows;
}

namespace {

bool ValidProcess(long process) { return process > 0 && process <= 0x7fffffffL; }

// Whether the window's process is the program's or one it started.
bool OfProgram(long windowProcess, long program) {
    return ValidProcess(windowProcess) && ValidProcess(program) &&
           (windowProcess == program || platform::process::DescendsFrom(int(windowProcess), int(program)));
}

} // namespace

bool Host::IsWineProgram(long process) {
    return ValidProcess(process) && platform::process::IsWineProgram(int(process));
}

void Host::UseWineOfWindow(TWindowHandle window) {
    long pid = 0;
    try {
        pid = Desktop().WindowPid(window);
    } catch (const platform::keys::DesktopError&) {
        return;
    }
    UseWineOfProcess(pid);
}

TWindowHandle Host::SendKeys(const std::string& title, long process, const std::string& keys) {
    if (!ValidProcess(process)) return 0;
    // The equal title alone, and the game's process: a window whose title merely begins like the
    // game's (notes in a terminal, a browser tab), or equals it (a terminal named so, a second
    // Wine program), is another program, and Enter typed there runs what it holds.
    const TWindowHandle window = Desktop().ActivateWindowOf(
        title, [&](platform::keys::WindowId w) { return OfProgram(Desktop().WindowPid(w), process); });
    if (window) Desktop().SendKeys(keys, true);
    return window;
}

bool Host::OnlyOtherProgramsTitled(const std::string& title, long process) {
    const auto windows = WindowsTitled(title);
    return !windows.empty() && std::none_of(windows.begin(), windows.end(), [&](const TitledWindow& w) {
        return OfProgram(w.process, process);
    });
}

bool Host::ProcessRunning(long process) {
    return ValidProcess(process) && platform::process::ProcessRunning(int(process));
}

bool Host::HoldsKeyboard(TWindowHandle window) {
    try {
        return window != 0 && Desktop().HoldsKeyboard(window);
    } catch (const platform::keys::DesktopError&) {
        return false;
    }
}

void Host::KeepKeyboardWith(TWindowHandle window, TWindowHandle shown) {
    using Clock = std::chrono::steady_clock;
    try {
        // The toolkit maps the window as its events are handled; the window manager shows it then.
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        while (!Desktop().IsShown(shown) && Clock::now() < deadline) {
            ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A manager that gives the keyboard to the windows it shows does so as it shows them; a
        // moment more tells it from one that leaves the keyboard where it is.
        const auto settled = Clock::now() + std::chrono::milliseconds(300);
        while (Desktop().HoldsKeyboard(window) && Clock::now() < settled) {
            ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!Desktop().HoldsKeyboard(window)) Desktop().ActivateWindow(window);
    } catch (const platform::keys::DesktopError&) {
        // no X display: no keyboard to give back
    }
}

std::vector<std::uint8_t> Host::ScreenShotJpeg(int quality) { return ScreenShotAsJpeg(quality); }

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
