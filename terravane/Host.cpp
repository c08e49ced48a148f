#include "terravane/Host.h"

#include "terravane/GameWine.h"
#include "terravane/ScreenShot.h"

#include "platform/keys/Desktop.h"
#include "platform/process/Process.h"
#include "platform/ui/Dialogs.h"

#include <chrono>
#include <ctime>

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

TWindowHandle Host::FindWindow(const std::string& title) {
    try {
        return Desktop().FindWindow(title);
    } catch (const platform::keys::DesktopError&) {
        return 0; // no X display: no game window either
    }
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

bool Host::SendKeys(const std::string& title, const std::string& keys) {
    // The equal title alone: a window whose title merely begins like the game's (notes in a
    // terminal, a browser tab) is another program, and Enter typed there runs what it holds.
    if (!Desktop().AppActivate(title, platform::keys::TitleMatch::Equal)) return false;
    Desktop().SendKeys(keys, true);
    return true;
}

std::vector<std::uint8_t> Host::ScreenShotJpeg(int quality) { return ScreenShotAsJpeg(quality); }

bool Host::StartProgram(const std::string& commandLine, const std::string& currentDir) {
    return platform::process::StartProgram(commandLine, platform::process::ShowState::Hide, currentDir);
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
