#include "platform/ui/DBGrid.h"

#include "platform/ui/Application.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DataAware.h"
#include "platform/ui/Glyphs.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QBrush>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace platform::ui {

using namespace db;

namespace {

const char* const EditedProperty = "dbGridEdited";

bool Edited(const QWidget* editor) { return editor && editor->property(EditedProperty).toBool(); }
void SetEdited(QWidget* editor, bool edited) { editor->setProperty(EditedProperty, edited); }

QString EditorText(const QWidget* editor)
{
    if (auto* combo = qobject_cast<const DBComboBox*>(editor)) return combo->value();
    if (auto* edit = qobject_cast<const QLineEdit*>(editor)) return edit->text();
    return QString();
}

} // namespace

// ---- the link: data set events to the grid

class DBGrid::Link : public TDataLink {
public:
    explicit Link(DBGrid* grid) : grid_(grid) {}
    void Detach() { grid_ = nullptr; }

protected:
    void ActiveChanged() override
    {
        if (grid_) grid_->linkActiveChanged();
    }
    void DataSetChanged() override
    {
        if (grid_) grid_->linkDataSetChanged();
    }
    void DataSetScrolled(int) override
    {
        if (grid_) grid_->linkDataSetChanged();
    }
    void LayoutChanged() override
    {
        if (grid_) grid_->linkActiveChanged();
    }
    void RecordChanged(TField* field) override
    {
        if (grid_) grid_->linkRecordChanged(field);
    }
    void EditingChanged() override
    {
        if (grid_) grid_->linkEditingChanged();
    }
    void UpdateData() override
    {
        if (grid_) grid_->linkUpdateData();
    }

private:
    DBGrid* grid_;
};

// ---- the model: one row per record buffer of the link, which holds every record

class DBGridModel : public QAbstractTableModel {
public:
    DBGridModel(DBGrid* grid, TDataLink& link)
        : QAbstractTableModel(grid), grid_(grid), link_(link), current_(GlyphIcon(Glyph::Next)),
          editing_(GlyphIcon(Glyph::Editing)), inserting_(GlyphIcon(Glyph::Inserting))
    {
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return QVariant();
        return CellText(index.row(), index.column());
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole) return false;
        bool written = false;
        RunGuarded([&] {
            int row = index.row();
            if (row != link_.ActiveRecord()) row = grid_->leaveRecordFor(row);
            if (row == link_.ActiveRecord()) written = WriteCell(index.column(), value.toString());
        });
        return written;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (Editable(index.column())) flags |= Qt::ItemIsEditable;
        return flags;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal) {
            if (section < 0 || section >= columnCount()) return QVariant();
            if (role == Qt::DisplayRole) return Title(section);
            if (role == Qt::BackgroundRole) return QBrush(QColor(192, 192, 192)); // silver
            return QVariant();
        }
        // The indicator column: a mark on the current record only.
        if (role != Qt::DecorationRole || !link_.Active() || section != link_.ActiveRecord()) return QVariant();
        switch (link_.DataSet()->State()) {
        case dsEdit: return editing_;
        case dsInsert: return inserting_;
        default: return current_;
        }
    }

    TField* Field(int column) const
    {
        if (!link_.Active() || column < 0 || column >= columnCount()) return nullptr;
        return link_.DataSet()->FindField(columns_[static_cast<std::size_t>(column)].fieldName.toStdString());
    }

    const DBGridColumn& Column(int column) const { return columns_.at(static_cast<std::size_t>(column)); }

    QString Title(int column) const
    {
        const DBGridColumn& c = Column(column);
        if (!c.title.isEmpty()) return c.title;
        if (TField* field = Field(column)) return QString::fromStdString(field->DisplayName());
        return c.fieldName;
    }

    bool Editable(int column) const
    {
        TField* field = Field(column);
        return field && field->FieldKind() == fkData && !field->ReadOnly && !link_.ReadOnly &&
               link_.DataSet()->CanModify();
    }

    // The text of a record: the link's active row is moved to it for the read and back.
    QString CellText(int row, int column) const
    {
        TField* field = Field(column);
        if (!field || row < 0 || row >= link_.RecordCount()) return QString();
        TDataSetState state = link_.DataSet()->State();
        if (state != dsBrowse && state != dsEdit && state != dsInsert) return QString();
        const int saved = link_.ActiveRecord();
        link_.SetActiveRecord(row);
        QString text;
        try {
            text = QString::fromStdString(field->AsString());
        } catch (...) {
            // A value that cannot be shown is shown empty; painting must go on.
        }
        link_.SetActiveRecord(saved);
        return text;
    }

    // Writes text to a column of the current record, putting the data set in edit mode when
    // the text differs from the field's. False when the column refuses it; raises when the
    // field does.
    bool WriteCell(int column, const QString& text)
    {
        if (!Editable(column)) return false;
        const DBGridColumn& c = Column(column);
        if (!c.items.isEmpty() && !c.items.contains(text)) return false;
        TField* field = Field(column);
        const std::string value = text.toStdString();
        if (field->AsString() == value) return true; // nothing typed: the record stays untouched
        if (!link_.Edit()) return false;
        field->SetAsString(value);
        return true;
    }

    void Reset(std::vector<DBGridColumn> columns)
    {
        beginResetModel();
        columns_ = std::move(columns);
        rows_ = link_.Active() ? link_.RecordCount() : 0;
        endResetModel();
    }

    // Every record may have changed, and their number.
    void Refresh()
    {
        const int rows = link_.Active() ? link_.RecordCount() : 0;
        if (rows > rows_) {
            beginInsertRows(QModelIndex(), rows_, rows - 1);
            rows_ = rows;
            endInsertRows();
        } else if (rows < rows_) {
            beginRemoveRows(QModelIndex(), rows, rows_ - 1);
            rows_ = rows;
            endRemoveRows();
        }
        if (rows_ > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
        if (rows_ > 0) emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    }

    void RowChanged(int row)
    {
        if (row < 0 || row >= rows_) return;
        if (columnCount() > 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, row, row);
    }

    void IndicatorChanged()
    {
        if (rows_ > 0) emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    }

private:
    DBGrid* grid_;
    TDataLink& link_;
    std::vector<DBGridColumn> columns_;
    int rows_ = 0;
    QIcon current_, editing_, inserting_;
};

// ---- the delegate: line edits, drop-down lists, and the keys that move between cells

class DBGridDelegate : public QStyledItemDelegate {
public:
    explicit DBGridDelegate(DBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const DBGridColumn& column = grid_->model_->Column(index.column());
        QWidget* editor;
        if (!column.items.isEmpty()) {
            auto* combo = new DBComboBox(parent);
            combo->setItems(column.items);
            QObject::connect(combo, &QComboBox::activated, combo, [grid = grid_, combo] { grid->editorEdited(combo); });
            editor = combo;
        } else {
            auto* edit = new QLineEdit(parent);
            edit->setFrame(false);
            TField* field = grid_->model_->Field(index.column());
            if (field && field->DataType() == ftString && field->Size() > 0) edit->setMaxLength(field->Size());
            QObject::connect(edit, &QLineEdit::textEdited, edit, [grid = grid_, edit] { grid->editorEdited(edit); });
            editor = edit;
        }
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (Edited(editor)) return; // keep what the user typed
        const QString text = index.data(Qt::EditRole).toString();
        if (auto* combo = qobject_cast<DBComboBox*>(editor)) {
            if (!combo->setValue(text)) combo->setCurrentIndex(-1);
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            edit->setText(text);
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (!Edited(editor)) return;
        if (model->setData(index, EditorText(editor), Qt::EditRole)) SetEdited(editor, false);
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        // A message box (a refused value's error, say) takes the focus from the editor: the
        // editor stays open with what was typed, and nothing is written behind the box's back.
        if (event->type() == QEvent::FocusOut) {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != grid_->window() && !modal->isAncestorOf(grid_)) return false;
        }
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool lineEdit = qobject_cast<QLineEdit*>(object) != nullptr;
            // In a line edit Up and Down move between records; a drop-down list uses them.
            const bool arrows = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
            if ((!arrows || lineEdit) && grid_->navigationKey(key)) return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    DBGrid* grid_;
};

// ---- the grid

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent), link_(std::make_unique<Link>(this)), model_(new DBGridModel(this, *link_)),
      delegate_(new DBGridDelegate(this))
{
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setShowGrid(true);
    setWordWrap(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionsClickable(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    fitSizes();
    connect(qApp, &QApplication::focusChanged, this, &DBGrid::focusLeft);
}

DBGrid::~DBGrid()
{
    link_->Detach();
    link_->SetDataSource(nullptr);
    // The model reads through the link: it goes first.
    setModel(nullptr);
    delete model_;
}

void DBGrid::setDataSource(TDataSource* source) { link_->SetDataSource(source); }

TDataSource* DBGrid::dataSource() const { return link_->DataSource(); }

TDataSet* DBGrid::dataSet() const { return link_->Active() ? link_->DataSet() : nullptr; }

void DBGrid::setColumns(const std::vector<DBGridColumn>& columns)
{
    columns_ = columns;
    resetColumns();
}

TField* DBGrid::columnField(int column) const { return model_->Field(column); }

// -- following the data set

void DBGrid::linkActiveChanged()
{
    dropEditor();
    fitBuffers();
    resetColumns();
}

void DBGrid::linkDataSetChanged()
{
    if (fitting_) return; // the outer call refreshes once the buffers are fitted
    dropEditor();
    fitBuffers();
    {
        QScopedValueRollback<bool> sync(syncing_, true);
        model_->Refresh();
    }
    followCursor();
}

void DBGrid::linkRecordChanged(TField*) { model_->RowChanged(link_->ActiveRecord()); }

void DBGrid::linkEditingChanged() { model_->IndicatorChanged(); }

// The data set is about to post or check its record: what the open editor holds goes to the
// field first. A value the field refuses raises, which stops the post.
void DBGrid::linkUpdateData()
{
    QWidget* editor = openEditor();
    if (!Edited(editor)) return;
    model_->WriteCell(currentIndex().column(), EditorText(editor));
    SetEdited(editor, false);
}

// Every record sits in the link's buffers, with room for one more, so that the rows of the
// model are the buffers.
void DBGrid::fitBuffers()
{
    if (!link_->Active() || fitting_) return;
    QScopedValueRollback<bool> fitting(fitting_, true);
    TDataSet* ds = link_->DataSet();
    for (int round = 0; round < 32; ++round) {
        const int needed = std::max(ds->RecordCount(), link_->RecordCount()) + 2;
        if (link_->BufferCount() >= needed) break;
        link_->SetBufferCount(std::max(needed, link_->BufferCount() * 2));
    }
}

void DBGrid::resetColumns()
{
    std::vector<DBGridColumn> resolved = columns_;
    if (resolved.empty() && link_->Active()) {
        TFields& fields = link_->DataSet()->Fields();
        for (int i = 0; i < fields.Count(); ++i)
            if (fields[i]->Visible) resolved.push_back({QString::fromStdString(fields[i]->FieldName()), {}, 0, {}});
    }
    {
        QScopedValueRollback<bool> sync(syncing_, true);
        model_->Reset(std::move(resolved));
    }
    fitSizes();
    followCursor();
}

// Row heights from the font; column widths from the characters they hold, wide enough for
// their titles.
void DBGrid::fitSizes()
{
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    const QFontMetrics metrics = fontMetrics();
    const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < model_->columnCount(); ++c) {
        int characters = model_->Column(c).width;
        if (characters <= 0) {
            TField* field = model_->Field(c);
            if (field && field->DisplayWidth > 0) characters = field->DisplayWidth;
            else if (field && field->DataType() == ftString && field->Size() > 0) characters = field->Size();
            else characters = 10;
        }
        setColumnWidth(c, std::max(characters * digit + 8, metrics.horizontalAdvance(model_->Title(c)) + 12));
    }
}

void DBGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) fitSizes();
}

void DBGrid::followCursor()
{
    if (!link_->Active() || model_->rowCount() == 0 || model_->columnCount() == 0) return;
    int column = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentCell(link_->ActiveRecord(), std::min(column, model_->columnCount() - 1));
}

void DBGrid::setCurrentCell(int row, int column)
{
    QModelIndex target = model_->index(row, column);
    if (!target.isValid()) return;
    {
        QScopedValueRollback<bool> sync(syncing_, true);
        if (currentIndex() != target) setCurrentIndex(target);
        else if (!selectionModel()->isSelected(target))
            selectionModel()->select(target, QItemSelectionModel::ClearAndSelect);
    }
    scrollTo(target);
}

// -- the cursor moved by the user

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The base commits and closes the editor of the cell left.
    QTableView::currentChanged(current, previous);
    if (syncing_ || !current.isValid() || !link_->Active()) return;
    const int row = current.row();
    if (row == link_->ActiveRecord()) return;
    RunGuarded([&] { leaveRecordFor(row); });
    if (row != link_->ActiveRecord()) {
        followCursor();
        // A mouse press selects the cell it hit after this: mark the cursor's cell again then.
        QTimer::singleShot(0, this, [this] { followCursor(); });
    }
}

// Moves the data set's cursor to a row. Leaving a new record that was never touched
// cancels it, and the rows below it move up by one; any other record is posted when the
// cursor leaves it. Gives the row aimed at after that.
int DBGrid::leaveRecordFor(int row)
{
    TDataSet* ds = dataSet();
    if (!ds || row == link_->ActiveRecord()) return row;
    if (untouchedInsert()) {
        const int inserted = link_->ActiveRecord();
        ds->Cancel();
        if (row > inserted) --row;
    }
    link_->MoveBy(row - link_->ActiveRecord());
    return row;
}

bool DBGrid::untouchedInsert() const
{
    TDataSet* ds = dataSet();
    return ds && ds->State() == dsInsert && !ds->Modified() && !Edited(openEditor());
}

bool DBGrid::canModify() const
{
    TDataSet* ds = dataSet();
    return ds && !link_->ReadOnly && ds->CanModify();
}

// Down: the next record; past the last one a new record is appended, unless the last one is
// a new record still untouched.
bool DBGrid::nextRecord()
{
    TDataSet* ds = dataSet();
    if (!ds) return false;
    if (untouchedInsert()) {
        if (link_->ActiveRecord() >= model_->rowCount() - 1) return false;
        ds->Cancel(); // the record below it is current now
        return true;
    }
    const int moved = link_->MoveBy(1);
    if (ds->Eof() && canModify()) {
        ds->Append();
        return true;
    }
    return moved != 0;
}

// Up: the prior record; an untouched new record at the end is cancelled.
bool DBGrid::priorRecord()
{
    TDataSet* ds = dataSet();
    if (!ds) return false;
    if (untouchedInsert() && link_->ActiveRecord() >= model_->rowCount() - 1) {
        ds->Cancel();
        return true;
    }
    return link_->MoveBy(-1) != 0;
}

void DBGrid::moveRecord(bool down)
{
    RunGuarded([&] {
        if (!finishEditor(nullptr)) return;
        if (down) nextRecord();
        else priorRecord();
        followCursor();
    });
}

void DBGrid::moveToNextCell(bool forward)
{
    RunGuarded([&] {
        if (!link_->Active() || model_->columnCount() == 0) return;
        bool reopen = false;
        if (!finishEditor(&reopen)) return;
        const int columns = model_->columnCount();
        int column = currentIndex().isValid() ? currentIndex().column() : 0;
        if (model_->rowCount() == 0) {
            if (!forward || !nextRecord()) return;
            column = 0;
        } else if (forward) {
            if (column + 1 < columns) ++column;
            else if (nextRecord()) column = 0;
        } else {
            if (column > 0) --column;
            else if (priorRecord()) column = columns - 1;
        }
        if (model_->rowCount() == 0) return;
        setCurrentCell(link_->ActiveRecord(), column);
        if (reopen && currentIndex().isValid() && (model_->flags(currentIndex()) & Qt::ItemIsEditable))
            edit(currentIndex());
    });
}

void DBGrid::insertRecord()
{
    RunGuarded([&] {
        if (!canModify() || !finishEditor(nullptr)) return;
        dataSet()->Insert();
    });
}

void DBGrid::deleteRecord()
{
    RunGuarded([&] {
        TDataSet* ds = dataSet();
        if (!canModify() || (ds->IsEmpty() && ds->State() != dsInsert)) return;
        dropEditor();
        ConfirmAndDelete(*ds);
    });
}

// -- keys

bool DBGrid::navigationKey(const QKeyEvent* event)
{
    if (!link_->Active()) return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_Tab:
        if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) return false;
        moveToNextCell(!(modifiers & Qt::ShiftModifier));
        return true;
    case Qt::Key_Backtab:
        if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) return false;
        moveToNextCell(false);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!plain) return false;
        moveToNextCell(true);
        return true;
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (!plain) return false;
        moveRecord(event->key() == Qt::Key_Down);
        return true;
    case Qt::Key_Insert:
        if (!plain) return false;
        insertRecord();
        return true;
    case Qt::Key_Delete:
        if (modifiers != Qt::ControlModifier) return false;
        deleteRecord();
        return true;
    case Qt::Key_Escape: {
        // Only an edit to cancel keeps Escape from the window (a dialog closes on it).
        const TDataSetState state = dataSet()->State();
        if (!plain || openEditor() || (state != dsEdit && state != dsInsert)) return false;
        RunGuarded([&] { dataSet()->Cancel(); });
        return true;
    }
    default: return false;
    }
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    if (navigationKey(event)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// -- the editor

QWidget* DBGrid::openEditor() const
{
    if (state() != QAbstractItemView::EditingState || !currentIndex().isValid()) return nullptr;
    return indexWidget(currentIndex());
}

// Closes the editor without writing what it holds.
void DBGrid::dropEditor()
{
    if (QWidget* editor = openEditor()) {
        SetEdited(editor, false);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void DBGrid::discardEditor() { dropEditor(); }

// Writes what the editor holds and closes it; false, with the editor still open, when the
// field refused the text.
bool DBGrid::finishEditor(bool* wasOpen)
{
    QWidget* editor = openEditor();
    if (wasOpen) *wasOpen = editor != nullptr;
    if (!editor) return true;
    if (Edited(editor)) {
        bool written = false;
        RunGuarded([&] {
            model_->WriteCell(currentIndex().column(), EditorText(editor));
            written = true;
        });
        if (!written) return false;
        SetEdited(editor, false);
    }
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

// The first change in an editor puts the data set in edit mode, as typing does.
void DBGrid::editorEdited(QWidget* editor)
{
    SetEdited(editor, true);
    RunGuarded([&] { link_->Edit(); });
}

// The focus went from the grid to another control of its window: a new record left untouched
// is cancelled.
void DBGrid::focusLeft(QWidget* old, QWidget* now)
{
    auto inside = [this](QWidget* w) { return w && (w == this || isAncestorOf(w)); };
    if (!inside(old) || !now || inside(now) || now->window() != window()) return;
    RunGuarded([&] {
        if (untouchedInsert()) dataSet()->Cancel();
    });
}

} // namespace platform::ui
