#pragma once
// A host for the logic's tests: no waiting, a fixed clock, game windows by title from a table,
// keys and program starts recorded. Files are the real ones (tests use temporary folders)
// unless a test replaces one operation.

#include "terravane/Host.h"

#include <cstddef>
#include <cstdio>
#include <functional>
#include <map>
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
    std::map<std::string, TWindowHandle> windows;
    std::vector<TWindowHandle> wineOf; // the windows whose Wine was taken
    double now = 45000.5; // 2023-03-15 12:00
    // Run at each message pass (a press of Stop, say).
    std::function<void()> onPass;
    // Run after each key string is typed (the stand-in game's answer).
    std::function<void(const std::string& keys)> onKeys;
    // Whether the game's window can be activated for this key string; unset: always. When it
    // cannot, nothing is typed.
    std::function<bool(const std::string& keys)> activates;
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
        wineOf.clear();
        onPass = nullptr;
        onKeys = nullptr;
        activates = nullptr;
        startSucceeds = true;
        cdSucceeds = true;
        cdChanges = false;
        spent_ = 0;
    }

    void Sleep(int milliseconds) override {
        Spend();
        events.push_back("sleep " + std::to_string(milliseconds));
    }
    void ProcessMessages() override {
        Spend();
        events.push_back("pass");
        if (onPass) onPass();
    }
    double Now() override { return now; }
    TWindowHandle FindWindow(const std::string& title) override {
        auto it = windows.find(title);
        return it == windows.end() ? 0 : it->second;
    }
    void UseWineOfWindow(TWindowHandle window) override { wineOf.push_back(window); }
    bool SendKeys(const std::string& title, const std::string& keys) override {
        Spend();
        if (activates && !activates(keys)) {
            events.push_back("no window " + title + "|" + keys);
            return false;
        }
        events.push_back("keys " + title + "|" + keys);
        if (onKeys) onKeys(keys);
        return true;
    }
    bool StartProgram(const std::string& commandLine, const std::string& currentDir) override {
        events.push_back("start " + commandLine + "|" + currentDir);
        return startSucceeds;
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
};

} // namespace tvtest
