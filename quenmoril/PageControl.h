#pragma once
// A page control whose tabs all have one fixed size, as the viewer's two pages do.

#include <QTabBar>
#include <QTabWidget>

class TFixedTabBar : public QTabBar {
public:
    explicit TFixedTabBar(QWidget* parent = nullptr) : QTabBar(parent) {}
    static constexpr int kTabWidth = 100;
    static constexpr int kTabHeight = 30;

protected:
    QSize tabSizeHint(int) const override { return QSize(kTabWidth, kTabHeight); }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
};

class TPageControl : public QTabWidget {
public:
    explicit TPageControl(QWidget* parent = nullptr) : QTabWidget(parent) { setTabBar(new TFixedTabBar(this)); }
};
