/*
 * Records the main window's calls so the logic's tests can check them: status texts as a history
 * per panel, only the latest text per counter, and window and button changes as strings in call
 * order.
 */
#pragma once
// The main window as the logic's tests see it: every change recorded.

#include "terravane/Host.h"

#include <map>
#include <string>
#include <vector>

namespace tvtest {

class FakeView : public MainView {
public:
    std::vector<std::string> status[2];
    std::map<CounterPanel, std::string> counters;
    std::vector<std::string> events; // "hide", "show", "move", "buttons 0 1", "redraw"
    bool startEnabled = true, stopEnabled = false;

    // Only the lowest bit of the panel picks the list, so panel 2 lands in status[0] and panel 3
    // in status[1].
    void SetStatusText(int panel, const std::string& text) override { status[panel & 1].push_back(text); }
    void SetCounterText(CounterPanel panel, const std::string& text) override { counters[panel] = text; }
    void HideMainWindow() override { events.push_back("hide"); }
    void ShowMainWindow() override { events.push_back("show"); }
    void MoveToTopCentre() override { events.push_back("move"); }
    void SetSearchButtons(bool start, bool stop) override {
        // Keeps the latest button states for direct checks, besides logging them.
        startEnabled = start, stopEnabled = stop;
        events.push_back(std::string("buttons ") + (start ? "1" : "0") + " " + (stop ? "1" : "0"));
    }
    void RedrawPanelMain() override { events.push_back("redraw"); }
};

} // namespace tvtest
