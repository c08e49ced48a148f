#pragma once
// The navigator bar: buttons that move the cursor of a data set bound through a TDataSource
// (first, prior, next, last), insert a record before the current one and delete the current
// one after asking. The buttons are enabled by the data set's state; their hints are the
// program's. A program adds buttons of its own after them.

#include "platform/db/DataSet.h"

#include <QString>
#include <QWidget>

#include <array>
#include <memory>

class QHBoxLayout;
class QToolButton;

namespace platform::ui {

class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete };
    static constexpr int ButtonCount = 6;

    explicit DBNavigator(QWidget* parent = nullptr);
    ~DBNavigator() override;

    void setDataSource(db::TDataSource* source);
    db::TDataSource* dataSource() const;

    QToolButton* button(Button which) const { return buttons_[which]; }
    // The button's tool tip.
    void setHint(Button which, const QString& hint);
    QString hint(Button which) const;

    // A button of the program's own, after the others, always enabled; the program connects
    // its clicked signal.
    QToolButton* addButton(const QString& text, const QString& hint);

    // What a button does; Delete asks DeleteRecordQuestion first. Errors are shown.
    void click(Button which);

private:
    class Link;
    void updateButtons();

    std::unique_ptr<Link> link_;
    std::array<QToolButton*, ButtonCount> buttons_{};
    QHBoxLayout* layout_;
};

} // namespace platform::ui
