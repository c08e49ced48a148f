#pragma once
// What the map analysis needs around it in a test: a main window that writes what happens to it
// into the host's event list, and rule sets kept in memory as the search keeps them.

#include "terravane/DataDefinition.h"
#include "terravane/Host.h"
#include "terravane/RuleRecord.h"
#include "terravane/SaveLibrary.h"
#include "terravane/tests/support/Messages.h"
#include "terravane/tests/support/Rules.h"
#include "terravane/memdset/MemDataSet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tvtest {

// Records "status 0|Saving Game...", "hide", "show" ... in order with the host's events.
class RecordingView : public MainView {
public:
    explicit RecordingView(std::vector<std::string>& events) : events_(events) {}
    void SetStatusText(int panel, const std::string& text) override {
        events_.push_back("status " + std::to_string(panel) + "|" + text);
    }
    void SetCounterText(CounterPanel, const std::string& text) override { events_.push_back("counter|" + text); }
    void HideMainWindow() override { events_.push_back("hide"); }
    void ShowMainWindow() override { events_.push_back("show"); }
    void MoveToTopCentre() override { events_.push_back("move"); }
    void SetSearchButtons(bool start, bool stop) override {
        events_.push_back(std::string("buttons ") + (start ? "1" : "0") + (stop ? "1" : "0"));
    }
    void RedrawPanelMain() override { events_.push_back("redraw"); }

private:
    std::vector<std::string>& events_;
};

// Makes the autosave folder "auto", the game's folder "game" with its "Saves" and the output
// folder "out" in the folder, and points the settings, and the folders a Start resolves from
// them, at them.
inline void UseFolders(TConfigInfo& config, const std::filesystem::path& root) {
    for (const char* folder : {"auto", "game/Saves", "out"}) std::filesystem::create_directories(root / folder);
    config.AutoSaveDir = config.AutoSaveFolder = (root / "auto").string();
    config.GameDir = (root / "game").string() + "/";
    config.OutputDir = config.OutputFolder = (root / "out").string();
}

// Binds the save library beside the test program. Without it only the test that needs it fails,
// with the error the user would see (a message box needs an application object this program
// does not have).
inline ::testing::AssertionResult BindSaveLibrary(SaveLibrary& library) {
    Messages messages;
    if (library.Bind()) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    for (const std::string& text : messages.Texts()) failure << text;
    return failure;
}

// The loaded rule sets of a search, freed at the end of the test.
class RuleSets {
public:
    RuleSets() = default;
    ~RuleSets() { FreeRuleStreams(head); }
    RuleSets(const RuleSets&) = delete;
    RuleSets& operator=(const RuleSets&) = delete;

    // A rule set as the search loads it from a file: the table written into a node's stream.
    TRuleStream* Add(const std::string& fileName, const std::vector<Rule>& rules) {
        TMemDataSet table;
        DefineRuleFields(table);
        table.Open();
        AddRules(table, rules);
        TRuleStream* node = NewRuleStream();
        table.SaveToStream(*node->Stream);
        node->FileName = fileName;
        TRuleStream** tail = &head;
        while (*tail) tail = &(*tail)->Next;
        *tail = node;
        return node;
    }

    TRuleStream* head = nullptr;
};

} // namespace tvtest
