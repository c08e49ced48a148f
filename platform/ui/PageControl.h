#pragma once
// A page control whose tabs all have one size, 100 by 30, as the programs' tabbed windows
// want; a caption wider than the tab in the system's font widens it rather than being cut.

#include <QTabBar>
#include <QTabWidget>

namespace platform::ui {

class TFixedTabBar : public QTabBar {
public:
    explicit TFixedTabBar(QWidget* parent = nullptr) : QTabBar(parent) {}
    static constexpr int kTabWidth = 100;
    static constexpr int kTabHeight = 30;

protected:
    QSize tabSizeHint(int index) const override {
        return QSize(kTabWidth, kTabHeight).expandedTo(QTabBar::tabSizeHint(index));
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
};

class TPageControl : public QTabWidget {
public:
    explicit TPageControl(QWidget* parent = nullptr) : QTabWidget(parent) { setTabBar(new TFixedTabBar(this)); }
};

} // namespace platform::ui
