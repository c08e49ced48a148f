#pragma once
// A host for the logic's tests: no waiting (a steady clock that only its sleeps move), a fixed
// date, game windows by title from a table, keys and program starts recorded. Files are the real
// ones (tests use temporary folders) unless a test replaces one operation.

#include "terravane/Host.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tvtest {

// Thrown out of the logic when a test's host has seen more keys, sleeps and message passes than
// any test needs: nothing in the logic catches this type, so the test fails at once (GoogleTest
// and Qt Test both fail a test that an exception leaves).
struct HostBudgetSpent {};

class TestHost : public Host {
public:
    // What happened, in order: "sleep 400", "pass", "keys Civilization III: Conquests|^+Q",
    // "no window Civilization III: Conquests|~", "start Quenmoril.EXE |", "cd /folder/".
    std::vector<std::string> events;
    // The game's windows by title, of the game's process (a Wine program). A start of the game's
    // program (Civ3Conquests in its command line) starts it anew: a new process, whose windows
    // these are then, unless the new one ends at once without a window.
    std::map<std::string, TWindowHandle> windows;
    long gamePid = 4000;
    bool restartShowsWindow = true;
    // The handle the game's windows have once it is started again; 0: the ones they had.
    TWindowHandle restartWindow = 0;
    // Windows of other programs, above the game's: a terminal titled like the game, a second game.
    struct Stranger {
        std::string title;
        TWindowHandle window;
        long process;
        bool wine;
    };
    std::vector<Stranger> strangers;
    std::set<long> ended; // processes that have ended
    // The game quits through its exit dialog ("{ESC}", then "~" in it), as for its restart; false:
    // it goes on running (the Enter went astray, or it would not quit).
    bool quitsAtExitDialog = true;
    TWindowHandle keyboard = 0; // the window that has the keyboard
    // Whether a window is shown; unset: every window is.
    std::function<bool(TWindowHandle)> isShown;
    std::vector<TWindowHandle> wineOf; // the windows whose Wine was taken
    // Run after a window's Wine was taken, as each look that finds the game does.
    std::function<void()> onUseWine;
    double now = 45000.5; // 2023-03-15 12:00
    std::int64_t steady = 0; // the steady clock, in milliseconds: each sleep moves it on
    // Run at each message pass (a press of Stop, say).
    std::function<void()> onPass;
    // Run after each key string is typed (the stand-in game's answer).
    std::function<void(const std::string& keys)> onKeys;
    // Whether the game's window can be activated for this key string; unset: always. When it
    // cannot, nothing is typed.
    std::function<bool(const std::string& keys)> activates;
    // Whether the game's window, activated, keeps the keyboard while this key string is typed;
    // unset: always. When it does not, another window takes it before the first key: nothing is
    // typed.
    std::function<bool(const std::string& keys)> keepsKeyboard;
    bool startSucceeds = true;
    bool cdSucceeds = true; // false: no folder can be made current
    bool cdChanges = false; // true: a folder made current really becomes the current folder
    // Keys, sleeps and message passes a test may take. A search that no longer ends (a refusal
    // gone, a failure not counted) would otherwise type and wait until ctest's time-out, its
    // events growing all the while; past the budget the test fails within moments.
    std::size_t budget = 20000;

    // Back to a host with nothing recorded and no windows.
    void Reset() {
        events.clear();
        windows.clear();
        gamePid = 4000;
        nextPid_ = 5000;
        restartShowsWindow = true;
        restartWindow = 0;
        strangers.clear();
        ended.clear();
        quitsAtExitDialog = true;
        exitDialog_ = false;
        keyboard = 0;
        isShown = nullptr;
        steady = 0;
        wineOf.clear();
        onUseWine = nullptr;
        onPass = nullptr;
        onKeys = nullptr;
        activates = nullptr;
        keepsKeyboard = nullptr;
        startSucceeds = true;
        cdSucceeds = true;
        cdChanges = false;
        spent_ = 0;
    }

    void Sleep(int milliseconds) override {
        Spend();
        events.push_back("sleep " + std::to_string(milliseconds));
        steady += milliseconds;
    }
    void ProcessMessages() override {
        Spend();
        events.push_back("pass");
        if (onPass) onPass();
    }
    double Now() override { return now; }
    std::int64_t SteadyMilliseconds() override { return steady; }
    std::vector<TitledWindow> WindowsTitled(const std::string& title) override {
        std::vector<TitledWindow> found;
        for (const Stranger& s : strangers)
            if (s.title == title) found.push_back({s.window, s.process});
        if (auto it = windows.find(title); it != windows.end()) found.push_back({it->second, gamePid});
        return found;
    }
    bool IsWineProgram(long process) override {
        for (const Stranger& s : strangers)
            if (s.process == process) return s.wine;
        return process == gamePid;
    }
    void UseWineOfWindow(TWindowHandle window) override {
        wineOf.push_back(window);
        if (onUseWine) onUseWine();
    }
    // Typed into the game's window of the title when `activates` and `keepsKeyboard` let it and
    // the process is the game's (or not told: 0, as by a test that sets the game's title alone).
    KeysTyped SendKeys(const std::string& title, long process, const std::string& keys) override {
        Spend();
        const auto window = windows.find(title);
        if ((activates && !activates(keys)) || (process != 0 && (process != gamePid || window == windows.end()))) {
            events.push_back("no window " + title + "|" + keys);
            return {};
        }
        const TWindowHandle activated = window != windows.end() ? window->second : 1;
        if (keepsKeyboard && !keepsKeyboard(keys)) {
            events.push_back("keyboard taken " + title + "|" + keys);
            keyboard = 0;
            return {activated, false};
        }
        events.push_back("keys " + title + "|" + keys);
        keyboard = activated;
        if (keys == "{ESC}") exitDialog_ = true;
        if (keys == "~" && exitDialog_) {
            exitDialog_ = false;
            if (quitsAtExitDialog) ended.insert(gamePid);
        }
        if (onKeys) onKeys(keys);
        return {activated, true};
    }
    bool OnlyOtherProgramsTitled(const std::string& title, long process) override {
        const auto found = WindowsTitled(title);
        for (const TitledWindow& w : found)
            if (w.process == process) return false;
        return !found.empty();
    }
    bool ProcessRunning(long process) override { return !ended.count(process); }
    bool HoldsKeyboard(TWindowHandle window) override { return window != 0 && window == keyboard; }
    bool IsShown(TWindowHandle window) override { return !isShown || isShown(window); }
    bool ActivateWindow(TWindowHandle window) override {
        events.push_back("activate " + std::to_string(window));
        keyboard = window;
        return true;
    }
    long StartProgram(const std::string& commandLine, const std::string& currentDir) override {
        events.push_back("start " + commandLine + "|" + currentDir);
        if (!startSucceeds) return 0;
        const long started = nextPid_++;
        if (commandLine.find("Civ3Conquests") != std::string::npos) {
            if (!restartShowsWindow) ended.insert(started);
            else {
                gamePid = started;
                if (restartWindow != 0)
                    for (auto& [title, window] : windows) window = restartWindow;
            }
        }
        return started;
    }
    bool SetCurrentDir(const std::string& path) override {
        events.push_back("cd " + path);
        if (cdChanges) return Host::SetCurrentDir(path);
        return cdSucceeds && Host::DirectoryExists(path);
    }

    // One more key, sleep or message pass; past the budget the test fails and the logic is left.
    void Spend() {
        if (++spent_ <= budget) return;
        std::fprintf(stderr, "TestHost: more than %zu keys, sleeps and message passes: the search does not end\n",
                     budget);
        throw HostBudgetSpent{};
    }

    // The events that begin with the prefix, in order.
    std::vector<std::string> Events(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
        return out;
    }

private:
    std::size_t spent_ = 0;
    long nextPid_ = 5000;
    bool exitDialog_ = false; // "{ESC}" opened the game's exit dialog
};

} // namespace tvtest
