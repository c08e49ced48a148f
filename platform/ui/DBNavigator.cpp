/*
 * A row of six fixed tool buttons moves the cursor of the data set behind a TDataSource and
 * inserts or deletes records. The private Link receives the data set's active, data-set and
 * editing events, and each one re-runs updateButtons, which enables buttons from Bof, Eof and
 * whether the data set can be modified. Clicks go through click, which does nothing while the link
 * is inactive. Buttons the program adds are inserted before the trailing stretch, so they follow
 * the six.
 */
#include "platform/ui/DBNavigator.h"

#include "platform/ui/Application.h"
#include "platform/ui/DataAware.h"
#include "platform/ui/Glyphs.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace platform::ui {

using namespace db;

class DBNavigator::Link : public TDataLink {
public:
    // Holds a raw back pointer; the navigator owns the link and clears this pointer before
    // releasing the source.
    explicit Link(DBNavigator* navigator) : navigator_(navigator) {}
    void Detach() { navigator_ = nullptr; }

protected:
    void ActiveChanged() override { Update(); }
    void DataSetChanged() override { Update(); }
    void EditingChanged() override { Update(); }

private:
    void Update()
    {
        if (navigator_) navigator_->updateButtons();
    }
    DBNavigator* navigator_;
};

DBNavigator::DBNavigator(QWidget* parent)
    : QWidget(parent), link_(std::make_unique<Link>(this)), layout_(new QHBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    static constexpr Glyph glyphs[ButtonCount] = {Glyph::First, Glyph::Prior, Glyph::Next,
                                                  Glyph::Last,  Glyph::Insert, Glyph::Delete};
    static constexpr const char* names[ButtonCount] = {"First", "Prior", "Next", "Last", "Insert", "Delete"};
    for (int i = 0; i < ButtonCount; ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(names[i]));
        button->setIcon(GlyphIcon(glyphs[i]));
        // NoFocus means clicking a button leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumSize(25, 25);
        // i is captured by value, so each lambda keeps its own index; the loop follows the Button
        // enum's order, so index i is button i.
        connect(button, &QToolButton::clicked, this, [this, i] { click(static_cast<Button>(i)); });
        layout_->addWidget(button);
        buttons_[static_cast<std::size_t>(i)] = button;
    }
    layout_->addStretch(1);
    updateButtons();
}

DBNavigator::~DBNavigator()
{
    // Cleared first, so any event the link raises while letting go of the source reaches no
    // navigator that is being destroyed.
    link_->Detach();
    link_->SetDataSource(nullptr);
}

void DBNavigator::setDataSource(TDataSource* source)
{
    link_->SetDataSource(source);
    updateButtons();
}

TDataSource* DBNavigator::dataSource() const { return link_->DataSource(); }

void DBNavigator::setHint(Button which, const QString& hint) { buttons_[which]->setToolTip(hint); }

QString DBNavigator::hint(Button which) const { return buttons_[which]->toolTip(); }

QToolButton* DBNavigator::addButton(const QString& text, const QString& hint)
{
    auto* button = new QToolButton(this);
    button->setText(text);
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumHeight(25);
    // With the six buttons and the stretch in the layout, count() is 7 and the first added button
    // goes in at 6; the next goes in at 7, after it.
    layout_->insertWidget(layout_->count() - 1, button); // before the stretch
    return button;
}

void DBNavigator::click(Button which)
{
    RunGuarded([&] {
        // An inactive link has no data set to dereference, so the click is dropped.
        if (!link_->Active()) return;
        TDataSet& ds = *link_->DataSet();
        switch (which) {
        case First: ds.First(); break;
        case Prior: ds.Prior(); break;
        case Next: ds.Next(); break;
        case Last: ds.Last(); break;
        case Insert: ds.Insert(); break;
        case Delete: ConfirmAndDelete(ds); break;
        }
    });
}

void DBNavigator::updateButtons()
{
    // While the link is inactive ds is null and all six buttons are disabled; an empty data set
    // has Bof and Eof both true, which disables the four moves and Delete.
    TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
    const bool up = ds && !ds->Bof();
    const bool down = ds && !ds->Eof();
    // ReadOnly on the link blocks Insert and Delete even where the data set would allow them.
    const bool canModify = ds && !link_->ReadOnly && ds->CanModify();
    buttons_[First]->setEnabled(up);
    buttons_[Prior]->setEnabled(up);
    buttons_[Next]->setEnabled(down);
    buttons_[Last]->setEnabled(down);
    buttons_[Insert]->setEnabled(canModify);
    buttons_[Delete]->setEnabled(canModify && !(ds->Bof() && ds->Eof()));
}

} // namespace platform::ui
