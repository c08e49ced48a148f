/*
 * Implements a buffered dataset that TDataSources connect to TDataLinks, plus helpers that save
 * and restore component properties through a TFiler. TDataSet holds a deque of record buffers:
 * bufferCount_ records followed by spare buffers. It fills and scrolls them through virtual cursor
 * methods (GetRecord, InternalFirst and others). Events flow from the dataset to its sources and
 * then to their links; buffer counts flow back the other way, with the dataset sizing its ring to
 * the largest count of its active links. Each link sees a window of the ring starting at
 * firstRecord_. Editing runs from Edit, Insert or Append through Post or Cancel, which return to
 * browse and resync the ring.
 */
#include "platform/db/DataSet.h"

#include <algorithm>

namespace platform::db {

// ---- component properties

std::string TReader::ReadString()
{
    // Hands out the stored items in order and throws EReadError once all of them have been read.
    if (EndOfList()) throw EReadError("Read beyond end of list");
    return items_[next_++];
}

namespace {

// Collects, under each property name, the items its write callback produces; properties with no
// data or no writer are left out of the result.
class PropertyWriter : public TFiler {
public:
    void DefineProperty(const std::string& name, const std::function<void(TReader&)>&,
                        const std::function<void(TWriter&)>& write, bool hasData) override
    {
        if (!hasData || !write) return;
        TWriter writer;
        write(writer);
        result[name] = writer.Items();
    }
    TFormProperties result;
};

// Replays the stored items of each named property into its read callback; names absent from the
// map are skipped. It keeps only a reference, so the map must outlive the reader.
class PropertyReader : public TFiler {
public:
    explicit PropertyReader(const TFormProperties& properties) : properties_(properties) {}
    void DefineProperty(const std::string& name, const std::function<void(TReader&)>& read,
                        const std::function<void(TWriter&)>&, bool) override
    {
        auto it = properties_.find(name);
        if (it == properties_.end() || !read) return;
        TReader reader(it->second);
        read(reader);
    }

private:
    const TFormProperties& properties_;
};

// dsSetKey counts as an edit state, so links report editing while a key is being set.
bool IsEditState(TDataSetState s) { return s == dsEdit || s == dsInsert || s == dsSetKey; }

} // namespace

TFormProperties WriteComponentProperties(TComponent& component)
{
    PropertyWriter writer;
    component.DefineProperties(writer);
    return std::move(writer.result);
}

void ReadComponentProperties(TComponent& component, const TFormProperties& properties)
{
    // The guard clears reading_ if DefineProperties throws; in that case Loaded is not called.
    struct Reading {
        TComponent& c;
        ~Reading() { c.reading_ = false; }
    } reading{component};
    component.reading_ = true;
    PropertyReader reader(properties);
    component.DefineProperties(reader);
    // Cleared before Loaded so that Loaded runs as a normal, non-reading component.
    component.reading_ = false;
    component.Loaded();
}

// ---- data links

TDataLink::~TDataLink() { SetDataSource(nullptr); }

TDataSet* TDataLink::DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

// The link leaves the old source's list before the old dataset recounts its buffers, so the
// recount no longer includes this link. After joining the new source, the link takes its state and
// then resizes the new dataset's ring and its own window.
void TDataLink::SetDataSource(TDataSource* source)
{
    if (source == dataSource_) return;
    if (dataSource_) {
        auto& links = dataSource_->links_;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
        TDataSet* old = dataSource_->DataSet();
        dataSource_ = nullptr;
        if (old && old->Active()) old->UpdateBufferCount();
    }
    dataSource_ = source;
    if (dataSource_) dataSource_->links_.push_back(this);
    UpdateState();
    if (TDataSet* ds = DataSet(); ds && ds->Active()) {
        ds->UpdateBufferCount();
        UpdateRange();
    }
}

void TDataLink::SetBufferCount(int count)
{
    // Counts below 1 become 1; an unchanged count causes no resize.
    count = std::max(count, 1);
    if (count == bufferCount_) return;
    bufferCount_ = count;
    if (TDataSet* ds = DataSet(); ds && active_) {
        ds->UpdateBufferCount();
        UpdateRange();
    }
}

// Counts the records visible in the window: with 10 records, firstRecord_ 8 and a buffer count of
// 5, the result is clamp(2, 0, 5) = 2.
int TDataLink::RecordCount() const
{
    if (!active_) return 0;
    return std::clamp(DataSet()->recordCount_ - firstRecord_, 0, bufferCount_);
}

int TDataLink::ActiveRecord() const { return active_ ? DataSet()->activeRecord_ - firstRecord_ : 0; }

void TDataLink::SetActiveRecord(int row)
{
    if (active_) DataSet()->SetActiveRecordIndex(firstRecord_ + row);
}

// Asks the source to start editing unless the link is ReadOnly; editing_ changes only through the
// state notification that follows, so the return value shows whether editing actually began.
bool TDataLink::Edit()
{
    if (dataSource_ && !ReadOnly) dataSource_->Edit();
    return editing_;
}

void TDataLink::UpdateRecord()
{
    // updating_ is set while UpdateData writes values into fields, so the field-change events this
    // causes do not come back as RecordChanged (see DataEvent). The guard resets the flag even if
    // UpdateData throws.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{updating_};
    updating_ = true;
    UpdateData();
}

int TDataLink::MoveBy(int distance) { return active_ ? DataSet()->MoveBy(distance) : 0; }

// Moves the window as little as possible so that the active record stays inside it and the window
// does not run past the end. For example, with 10 records, a buffer count of 3, firstRecord_ 0 and
// active 5, first becomes 3 and the result is 3. With only 2 records, first would be -1 and is
// raised to 0.
int TDataLink::UpdateRange()
{
    TDataSet* ds = DataSet();
    if (!ds) return 0;
    int records = ds->recordCount_, active = ds->activeRecord_;
    int first = std::min(firstRecord_, active);
    if (active - first >= bufferCount_) first = active - bufferCount_ + 1;
    if (first + bufferCount_ > records) first = records - bufferCount_;
    first = std::max(first, 0);
    int moved = first - firstRecord_;
    firstRecord_ = first;
    return moved;
}

void TDataLink::UpdateState()
{
    bool nowActive = dataSource_ && dataSource_->State() != dsInactive;
    if (nowActive != active_) {
        active_ = nowActive;
        if (active_) {
            // A newly active link starts its window at record 0 before it is clamped.
            firstRecord_ = 0;
            UpdateRange();
        }
        ActiveChanged();
    }
    bool nowEditing = dataSource_ && IsEditState(dataSource_->State()) && !ReadOnly;
    if (nowEditing != editing_) {
        editing_ = nowEditing;
        EditingChanged();
    }
}

void TDataLink::DataEvent(TDataEvent event, std::intptr_t info)
{
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        // For deFieldChange, info carries the changed TField; a record change passes null.
        if (!updating_) RecordChanged(event == deFieldChange ? reinterpret_cast<TField*>(info) : nullptr);
        break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
        if (event == deDataSetScroll) {
            // The buffers moved by info places; follow the first row's record before clamping.
            firstRecord_ += static_cast<int>(info);
            int moved = UpdateRange();
            // Receives how far the window actually moved after clamping.
            DataSetScrolled(moved);
        } else {
            UpdateRange();
            if (event == deLayoutChange) LayoutChanged();
            else DataSetChanged();
        }
        break;
    }
    case deUpdateRecord: UpdateRecord(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    case deFocusControl: FocusControl(reinterpret_cast<TField*>(info)); break;
    default: break;
    }
}

// ---- data sources

TDataSource::~TDataSource()
{
    // Detaches from the dataset, then from every link. The list is copied because SetDataSource
    // removes each link from links_ during the loop.
    SetDataSet(nullptr);
    auto links = links_;
    for (TDataLink* link : links) link->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (dataSet == dataSet_) return;
    if (dataSet_) {
        auto& sources = dataSet_->dataSources_;
        sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
        TDataSet* old = dataSet_;
        dataSet_ = nullptr;
        // Removed from the old dataset's list first, so the old dataset's recount leaves out this
        // source's links.
        if (old->Active()) old->UpdateBufferCount();
    }
    dataSet_ = dataSet;
    if (dataSet_) dataSet_->dataSources_.push_back(this);
    UpdateState();
    if (dataSet_ && dataSet_->Active()) {
        dataSet_->UpdateBufferCount();
        for (TDataLink* link : links_) link->UpdateRange();
    }
}

void TDataSource::SetEnabled(bool value)
{
    if (value == enabled_) return;
    enabled_ = value;
    UpdateState();
}

void TDataSource::Edit()
{
    // Only a source with AutoEdit set, attached to a dataset and currently browsing, starts an
    // edit.
    if (AutoEdit && dataSet_ && state_ == dsBrowse) dataSet_->Edit();
}

void TDataSource::UpdateState()
{
    TDataSetState now = (enabled_ && dataSet_) ? dataSet_->State() : dsInactive;
    // While the dataset is opening, its sources report it as inactive, so no link activates before
    // OpenCursor has filled the ring.
    if (now == dsOpening) now = dsInactive;
    if (now == state_) return;
    state_ = now;
    auto links = links_;
    // Links learn the new state before OnStateChange runs; the list is copied in case a link
    // detaches during the loop.
    for (TDataLink* link : links) link->UpdateState();
    if (OnStateChange) OnStateChange(*this);
}

void TDataSource::NotifyDataLinks(TDataEvent event, std::intptr_t info)
{
    auto links = links_;
    for (TDataLink* link : links) link->DataEvent(event, info);
}

void TDataSource::DataEvent(TDataEvent event, std::intptr_t info)
{
    // State updates are handled even while the source is inactive, which is how it becomes active;
    // every other event is dropped until then.
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (state_ == dsInactive) return;
    // Links are notified before the source's own handlers run.
    NotifyDataLinks(event, info);
    switch (event) {
    case deFieldChange:
        if (OnDataChange) OnDataChange(*this, reinterpret_cast<TField*>(info));
        break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
        if (OnDataChange) OnDataChange(*this, nullptr);
        break;
    case deUpdateRecord:
        if (OnUpdateData) OnUpdateData(*this);
        break;
    default: break;
    }
}

// ---- data set

TDataSet::TDataSet() = default;

TDataSet::~TDataSet()
{
    // Every source is detached first, so no source keeps pointing at this dataset.
    auto sources = dataSources_;
    for (TDataSource* source : sources) source->SetDataSet(nullptr);
    // Record buffers are plain blocks; a descendant that did not close leaves them here.
    for (TRecordBuffer b : buffers_) delete[] b;
}

void TDataSet::CheckActive() const
{
    if (!Active()) DatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::CheckInactive() const
{
    if (Active()) DatabaseError("Cannot perform this operation on an open dataset");
}

TField* TDataSet::AddField(std::unique_ptr<TField> field)
{
    CheckInactive();
    // Fields can only be added while the dataset is closed, and names must be unique.
    if (fields_.FindField(field->FieldName())) DatabaseErrorFmt("Duplicate field name '%s'", field->FieldName());
    field->SetDataSet(this);
    return fields_.Add(std::move(field));
}

std::vector<TField*> TDataSet::GetFieldList(const std::string& names) const
{
    std::vector<TField*> result;
    std::size_t start = 0;
    // Splits on ';', trims spaces and skips empty names: "A; B;;" gives A and B, and an empty
    // string gives no fields. Using <= also handles the text after the last separator.
    while (start <= names.size()) {
        std::size_t end = names.find(';', start);
        if (end == std::string::npos) end = names.size();
        std::string name = names.substr(start, end - start);
        auto b = name.find_first_not_of(' ');
        auto e = name.find_last_not_of(' ');
        name = b == std::string::npos ? std::string() : name.substr(b, e - b + 1);
        if (!name.empty()) result.push_back(FieldByName(name));
        start = end + 1;
    }
    return result;
}

Variant TDataSet::FieldValues(const std::string& names)
{
    auto list = GetFieldList(names);
    // A single name gives a plain value; any other count, including none, gives an array.
    if (list.size() == 1) return list[0]->AsVariant();
    Variant::Array values;
    for (TField* f : list) values.push_back(f->AsVariant());
    return Variant(std::move(values));
}

TRecordBuffer TDataSet::ActiveBuffer() const
{
    // A closed dataset has no buffers and gives null; otherwise the result is the buffer at
    // activeRecord_.
    if (buffers_.empty()) return nullptr;
    return buffers_[static_cast<std::size_t>(activeRecord_)];
}

TRecordBuffer TDataSet::TempBuffer() const
{
    // The temporary buffer is the first spare after the records, or null when there is no spare.
    if (static_cast<int>(buffers_.size()) <= recordCount_) return nullptr;
    return buffers_[static_cast<std::size_t>(recordCount_)];
}

void TDataSet::SetActiveRecordIndex(int index)
{
    // Does nothing on an empty ring; otherwise the index is clamped to the records held.
    if (recordCount_ == 0) return;
    activeRecord_ = std::clamp(index, 0, recordCount_ - 1);
}

// ---- states and events

TDataSetState TDataSet::SetTempState(TDataSetState value)
{
    // A temporary state also raises disableCount_, so DataEvent stops notifying sources until
    // RestoreState lowers it again; each call must be paired with a RestoreState.
    TDataSetState old = state_;
    state_ = value;
    ++disableCount_;
    return old;
}

void TDataSet::RestoreState(TDataSetState value)
{
    state_ = value;
    --disableCount_;
}

// Every real change of state clears modified_ and sends deUpdateState, which reaches the sources
// only while controls are enabled.
void TDataSet::SetState(TDataSetState value)
{
    if (state_ == value) return;
    state_ = value;
    modified_ = false;
    DataEvent(deUpdateState, 0);
}

void TDataSet::DisableControls()
{
    // Calls nest; only the outermost call records the state, so EnableControls can tell whether it
    // changed meanwhile.
    if (disableCount_ == 0) disableState_ = state_;
    ++disableCount_;
}

void TDataSet::EnableControls()
{
    // Extra calls beyond the matching count are ignored. When the count reaches zero, sources get
    // a state update if the state changed while disabled, and a full data-set change if the
    // dataset is open.
    if (disableCount_ == 0) return;
    if (--disableCount_ == 0) {
        if (disableState_ != state_) NotifyDataSources(deUpdateState, 0);
        if (state_ != dsInactive) NotifyDataSources(deDataSetChange, 0);
    }
}

void TDataSet::NotifyDataSources(TDataEvent event, std::intptr_t info)
{
    auto sources = dataSources_;
    for (TDataSource* source : sources) source->DataEvent(event, info);
}

void TDataSet::DataEvent(TDataEvent event, std::intptr_t info)
{
    // Field changes take effect even while controls are disabled: data and internal-calc fields
    // mark the record modified, and outside set-key a data-field change recalculates calc fields
    // when AutoCalcFields is set and runs the field's Change.
    if (event == deFieldChange) {
        auto* field = reinterpret_cast<TField*>(info);
        if (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc) modified_ = true;
        if (state_ != dsSetKey) {
            if (field->FieldKind() == fkData && AutoCalcFields) GetCalcFields(ActiveBuffer());
            field->Change();
        }
    }
    if (disableCount_ == 0) NotifyDataSources(event, info);
}

// ---- opening and closing

void TDataSet::SetActive(bool value)
{
    if (value == Active()) return;
    if (value) {
        if (BeforeOpen) BeforeOpen(*this);
        OpenCursor();
        SetState(dsBrowse);
        if (AfterOpen) AfterOpen(*this);
        // AfterScroll runs only when the open dataset holds at least one record.
        if (recordCount_ > 0) DoAfterScroll();
    } else {
        if (BeforeClose) BeforeClose(*this);
        // Closing during an edit drops the field buffers without posting or cancelling.
        if (IsEditState(state_)) FreeFieldBuffers();
        SetState(dsInactive);
        CloseCursor();
        if (AfterClose) AfterClose(*this);
    }
}

void TDataSet::OpenCursor()
{
    // dsOpening keeps sources and links inactive during the load (see TDataSource::UpdateState).
    state_ = dsOpening;
    try {
        InternalOpen();
        // Counts every link, not only active ones (unlike UpdateBufferCount), because no link is
        // active while the dataset is opening.
        int count = 1;
        for (TDataSource* source : dataSources_)
            for (TDataLink* link : source->links_) count = std::max(count, link->BufferCount());
        bufferCount_ = count;
        // One buffer more than the count, for the spare that reads run into.
        SetBufListSize(bufferCount_ + 1);
        ClearBuffers();
        InternalFirst();
        GetNextRecords();
        bof_ = true;
        eof_ = recordCount_ == 0;
    } catch (...) {
        // A failed open leaves the dataset closed and its buffers freed before the exception
        // continues.
        state_ = dsInactive;
        CloseCursor();
        throw;
    }
}

void TDataSet::CloseCursor()
{
    SetBufListSize(0);
    InternalClose();
    calcBuffer_ = nullptr;
    bof_ = eof_ = true;
}

void TDataSet::CreateFields()
{
    for (int i = 0; i < fieldDefs_.Count(); ++i) {
        const TFieldDef& def = fieldDefs_[i];
        auto field = GetFieldClass(def.DataType);
        // Definitions whose data type has no field class are skipped.
        if (!field) continue;
        field->SetFieldName(def.Name);
        field->SetSize(def.Size);
        field->Required = def.Required;
        if (def.InternalCalcField) field->SetFieldKind(fkInternalCalc);
        field->SetDataSet(this);
        fields_.Add(std::move(field));
    }
    defaultFields_ = true;
}

void TDataSet::DestroyFields()
{
    fields_.Clear();
    defaultFields_ = false;
}

// Data and internal-calc fields must match a definition by name and type, and for string and byte
// types also by size. Other fields get places in the calc area, each DataSize()+1 bytes long: two
// calc fields of 4 and 8 bytes get offsets 0 and 5, for a calc size of 14.
void TDataSet::BindFields(bool binding)
{
    calcFieldsSize_ = 0;
    hasInternalCalcFields_ = false;
    for (int i = 0; i < fields_.Count(); ++i) {
        TField* f = fields_[i];
        if (!binding) {
            f->SetFieldNo(0);
            continue;
        }
        if (f->FieldKind() == fkData || f->FieldKind() == fkInternalCalc) {
            int at = fieldDefs_.IndexOf(f->FieldName());
            if (at < 0) DatabaseErrorFmt("Field '%s' not found", f->FieldName());
            const TFieldDef& def = fieldDefs_[at];
            if (def.DataType != f->DataType())
                throw EDatabaseError("Type mismatch for field '" + f->FieldName() + "', expecting: " +
                                     FieldTypeName(f->DataType()) + " actual: " + FieldTypeName(def.DataType));
            if (f->Size() != def.Size && (def.DataType == ftString || def.DataType == ftBytes || def.DataType == ftVarBytes))
                throw EDatabaseError("Size mismatch for field '" + f->FieldName() + "', expecting: " +
                                     std::to_string(f->Size()) + " actual: " + std::to_string(def.Size));
            f->SetFieldNo(def.FieldNo);
            if (f->FieldKind() == fkInternalCalc) hasInternalCalcFields_ = true;
        } else {
            f->SetFieldNo(-1);
            f->SetOffset(calcFieldsSize_);
            calcFieldsSize_ += f->DataSize() + 1;
        }
    }
}

// ---- record buffers

void TDataSet::SetBufListSize(int count)
{
    // Buffers are freed from the back. The counters are then clamped to count-1 records, leaving
    // one spare: a count of 0 or 1 leaves no records.
    count = std::max(count, 0);
    while (static_cast<int>(buffers_.size()) > count) {
        TRecordBuffer b = buffers_.back();
        buffers_.pop_back();
        FreeRecordBuffer(b);
    }
    while (static_cast<int>(buffers_.size()) < count) buffers_.push_back(AllocRecordBuffer());
    int room = std::max(count - 1, 0);
    if (recordCount_ > room) recordCount_ = room;
    activeRecord_ = recordCount_ == 0 ? 0 : std::min(activeRecord_, recordCount_ - 1);
    // A current record beyond the kept records no longer points at a buffer, so it is marked
    // unknown.
    if (currentRecord_ >= recordCount_) currentRecord_ = -1;
}

void TDataSet::UpdateBufferCount()
{
    int count = 1;
    for (TDataSource* source : dataSources_)
        for (TDataLink* link : source->links_)
            if (link->Active()) count = std::max(count, link->BufferCount());
    SetBufferCount(count);
}

void TDataSet::SetBufferCount(int count)
{
    // A closed dataset only stores the count; OpenCursor computes its own count from all the
    // links.
    if (!Active()) {
        bufferCount_ = count;
        return;
    }
    if (count == bufferCount_) return;
    if (count < recordCount_) {
        // Keep the active record inside the smaller ring: drop records before it first.
        int drop = std::max(0, activeRecord_ - (count - 1));
        if (drop > 0) {
            std::rotate(buffers_.begin(), buffers_.begin() + drop, buffers_.begin() + recordCount_);
            recordCount_ -= drop;
            activeRecord_ -= drop;
        }
        recordCount_ = std::min(recordCount_, count);
        CursorPosChanged();
    }
    bufferCount_ = count;
    // After resizing, the ring is refilled forward and then backward, so a ring that grows gains
    // records on both sides of the kept ones.
    SetBufListSize(bufferCount_ + 1);
    if (recordCount_ > 0) {
        GetNextRecords();
        GetPriorRecords();
    }
    DataEvent(deDataSetChange, 0);
}

void TDataSet::ClearBuffers()
{
    // Only resets the counters; the buffers stay allocated for reuse.
    recordCount_ = 0;
    activeRecord_ = 0;
    currentRecord_ = -1;
    bof_ = eof_ = true;
}

void TDataSet::ActivateBuffers()
{
    recordCount_ = 1;
    activeRecord_ = 0;
    bof_ = eof_ = false;
}

// Moves the underlying cursor to a buffer's record. Real and inserted rows go by their bookmark, a
// BOF-flagged row goes to the first record and an EOF-flagged row to the last. The cached index
// avoids repeating the move for the same buffer.
void TDataSet::SetCurrentRecord(int index)
{
    if (currentRecord_ == index) return;
    TRecordBuffer b = buffers_[static_cast<std::size_t>(index)];
    switch (GetBookmarkFlag(b)) {
    case bfCurrent:
    case bfInserted: InternalSetToRecord(b); break;
    case bfBOF: InternalFirst(); break;
    case bfEOF: InternalLast(); break;
    }
    currentRecord_ = index;
}

void TDataSet::UpdateCursorPos()
{
    if (recordCount_ > 0) SetCurrentRecord(activeRecord_);
}

bool TDataSet::GetNextRecord()
{
    // Needs a spare buffer at index recordCount_ to read into.
    if (static_cast<int>(buffers_.size()) <= recordCount_) return false;
    TGetMode mode = gmNext;
    if (recordCount_ > 0) {
        // The cursor must stand on the last buffered record before it can read the one after it.
        SetCurrentRecord(recordCount_ - 1);
        // An inserted row stands before the record the cursor now points at: that one comes next.
        if (state_ == dsInsert && currentRecord_ == activeRecord_ && GetBookmarkFlag(ActiveBuffer()) == bfInserted)
            mode = gmCurrent;
    }
    TRecordBuffer b = buffers_[static_cast<std::size_t>(recordCount_)];
    if (GetRecord(b, mode, true) != grOK) {
        // A failed read may still have moved the cursor, so the cached position is dropped.
        CursorPosChanged();
        return false;
    }
    GetCalcFields(b);
    // The first record activates the ring, and later reads grow it up to bufferCount_. A full ring
    // instead rotates, so the records keep indices 0..bufferCount_-1.
    if (recordCount_ == 0) {
        ActivateBuffers();
    } else if (recordCount_ < bufferCount_) {
        ++recordCount_;
    } else {
        // The first record leaves for the spares and the new one becomes the last.
        buffers_.push_back(buffers_.front());
        buffers_.pop_front();
    }
    currentRecord_ = recordCount_ - 1;
    return true;
}

bool TDataSet::GetPriorRecord()
{
    if (static_cast<int>(buffers_.size()) <= recordCount_) return false;
    // The cursor must stand on the first buffered record before it can read the one before it.
    if (recordCount_ > 0) SetCurrentRecord(0);
    TRecordBuffer b = buffers_[static_cast<std::size_t>(recordCount_)];
    if (GetRecord(b, gmPrior, true) != grOK) {
        CursorPosChanged();
        return false;
    }
    GetCalcFields(b);
    // The new record goes first and the others move up by one; the spare buffers behind them
    // may change their order.
    std::swap(buffers_[static_cast<std::size_t>(recordCount_)], buffers_.back());
    buffers_.push_front(buffers_.back());
    buffers_.pop_back();
    if (recordCount_ == 0) ActivateBuffers();
    else if (recordCount_ < bufferCount_) ++recordCount_;
    currentRecord_ = 0;
    return true;
}

int TDataSet::GetNextRecords()
{
    int n = 0;
    while (recordCount_ < bufferCount_ && GetNextRecord()) ++n;
    return n;
}

int TDataSet::GetPriorRecords()
{
    // Needs a record to read backward from. Each record added in front raises activeRecord_, so
    // the same record stays active.
    if (recordCount_ == 0) return 0;
    int n = 0;
    while (recordCount_ < bufferCount_ && GetPriorRecord()) {
        ++n;
        ++activeRecord_;
    }
    return n;
}

void TDataSet::InitRecord(TRecordBuffer buffer)
{
    InternalInitRecord(buffer);
    ClearCalcFields(buffer);
    SetBookmarkFlag(buffer, bfInserted);
}

void TDataSet::GetCalcFields(TRecordBuffer buffer)
{
    if (!buffer || (calcFieldsSize_ == 0 && !hasInternalCalcFields_)) return;
    // While calculating, the dataset reports dsCalcFields, which also holds back events (see
    // SetTempState).
    TempState state(*this, dsCalcFields);
    CalculateFields(buffer);
}

void TDataSet::CalculateFields(TRecordBuffer buffer)
{
    calcBuffer_ = buffer;
    // In dsInternalCalc state the buffer is not cleared and lookups are not redone. Otherwise
    // lookup values are filled before OnCalcFields runs, so the handler can read them.
    if (state_ != dsInternalCalc) {
        ClearCalcFields(buffer);
        for (int i = 0; i < fields_.Count(); ++i)
            if (fields_[i]->FieldKind() == fkLookup) CalcLookupValue(fields_[i]);
    }
    if (OnCalcFields) OnCalcFields(*this);
    if (hasInternalCalcFields_ && state_ != dsInternalCalc) RefreshInternalCalcFields(buffer);
}

void TDataSet::CalcLookupValue(TField* field)
{
    TDataSet* other = field->LookupDataSet;
    // The field stays cleared unless the lookup dataset is open and both key lists are set.
    if (!other || !other->Active() || field->KeyFields.empty() || field->LookupKeyFields.empty()) return;
    Variant keys = FieldValues(field->KeyFields);
    for (std::size_t i = 0; i < keys.Count(); ++i)
        if (keys[i].IsNull()) return;
    field->SetAsVariant(other->Lookup(field->LookupKeyFields, keys, field->LookupResultField));
}

void TDataSet::FreeFieldBuffers()
{
    for (int i = 0; i < fields_.Count(); ++i) fields_[i]->FreeBuffers();
}

// ---- navigation

void TDataSet::First()
{
    // Ends any edit, then refills the ring from the first record. On failure the flags are set and
    // links are told of the partly filled ring before the exception continues, and AfterScroll is
    // skipped.
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    try {
        InternalFirst();
        GetNextRecords();
    } catch (...) {
        bof_ = true;
        eof_ = recordCount_ == 0;
        DataEvent(deDataSetChange, 0);
        throw;
    }
    bof_ = true;
    eof_ = recordCount_ == 0;
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    try {
        InternalLast();
        // The first backward read from the end gives the ring one record; GetPriorRecords needs
        // that record and fills the rest in front of it.
        if (GetPriorRecord()) GetPriorRecords();
    } catch (...) {
        eof_ = true;
        bof_ = recordCount_ == 0;
        DataEvent(deDataSetChange, 0);
        throw;
    }
    // Makes the final record active, whatever index the backward fill left.
    activeRecord_ = std::max(recordCount_ - 1, 0);
    eof_ = true;
    bof_ = recordCount_ == 0;
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
}

// Moves within the ring where it can and reads past its edges otherwise. Each read into a full
// ring scrolls it by one, counted in shift (-1 forward, +1 backward), which links add to their
// window start. If the ring grew instead, links get a full change. The result is the number of
// steps taken; at either end the loop stops with eof_ or bof_ set. Asking to move past an end
// already reached returns 0 with no events.
int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    int result = 0;
    if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
        DoBeforeScroll();
        bof_ = eof_ = false;
        const int oldRecordCount = recordCount_;
        int shift = 0;
        try {
            while (distance > 0) {
                if (activeRecord_ < recordCount_ - 1) {
                    ++activeRecord_;
                } else {
                    bool full = recordCount_ == bufferCount_;
                    if (!GetNextRecord()) {
                        eof_ = true;
                        break;
                    }
                    if (full) --shift;
                    else activeRecord_ = recordCount_ - 1;
                }
                --distance;
                ++result;
            }
            while (distance < 0) {
                if (activeRecord_ > 0) {
                    --activeRecord_;
                } else {
                    bool full = recordCount_ == bufferCount_;
                    if (!GetPriorRecord()) {
                        bof_ = true;
                        break;
                    }
                    // A record read into a ring that is not full is placed at index 0, where
                    // activeRecord_ already points, so the active index does not change.
                    if (full) ++shift;
                }
                ++distance;
                --result;
            }
        } catch (...) {
            DataEvent(deDataSetChange, 0);
            throw;
        }
        if (recordCount_ != oldRecordCount) DataEvent(deDataSetChange, 0);
        else DataEvent(deDataSetScroll, shift);
        DoAfterScroll();
    }
    return result;
}

void TDataSet::Resync(TResyncMode mode)
{
    if (static_cast<int>(buffers_.size()) <= recordCount_) return;
    TRecordBuffer spare = buffers_[static_cast<std::size_t>(recordCount_)];
    // rmExact needs the exact current record and raises "Record not found" without it. Otherwise
    // the neighbours are tried, and an empty cursor leaves an empty ring.
    if (mode & rmExact) {
        CursorPosChanged();
        if (GetRecord(spare, gmCurrent, true) != grOK) DatabaseError("Record not found");
    } else if (GetRecord(spare, gmCurrent, false) != grOK && GetRecord(spare, gmNext, false) != grOK &&
               GetRecord(spare, gmPrior, false) != grOK) {
        ClearBuffers();
        DataEvent(deDataSetChange, 0);
        return;
    }
    // Records to keep before the active one: when centred, (bufferCount_-1)/2, which is 2 for a
    // count of 5; otherwise the previous active index.
    int before = (mode & rmCenter) ? (bufferCount_ - 1) / 2 : activeRecord_;
    // The record just read becomes the only one in the ring, at index 0. Records are then added
    // before it up to the target, after it to fill the ring, and before it again if the end came
    // too soon.
    std::swap(buffers_[0], buffers_[static_cast<std::size_t>(recordCount_)]);
    ActivateBuffers();
    currentRecord_ = 0;
    try {
        GetCalcFields(buffers_[0]);
        while (before > 0 && GetPriorRecord()) {
            --before;
            ++activeRecord_;
        }
        GetNextRecords();
        GetPriorRecords();
    } catch (...) {
        DataEvent(deDataSetChange, 0);
        throw;
    }
    DataEvent(deDataSetChange, 0);
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    UpdateCursorPos();
    InternalRefresh();
    Resync(0);
}

// ---- editing

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    // Links first flush pending control edits through deCheckBrowseMode. A modified edit or insert
    // is then posted, an unmodified one is cancelled, and set-key returns to browse.
    DataEvent(deCheckBrowseMode, 0);
    switch (state_) {
    case dsEdit:
    case dsInsert:
        UpdateRecord();
        if (modified_) Post();
        else Cancel();
        break;
    case dsSetKey: SetState(dsBrowse); break;
    default: break;
    }
}

void TDataSet::UpdateRecord()
{
    if (!IsEditState(state_)) DatabaseError("Dataset not in edit or insert mode");
    // Links answer deUpdateRecord by writing their controls' values into the fields.
    DataEvent(deUpdateRecord, 0);
}

void TDataSet::Edit()
{
    if (state_ == dsEdit || state_ == dsInsert) return;
    CheckActive();
    // Editing an empty dataset starts an insert instead.
    if (recordCount_ == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    if (!GetCanModify()) DatabaseError("Cannot modify a read-only dataset");
    if (BeforeEdit) BeforeEdit(*this);
    UpdateCursorPos();
    InternalEdit();
    GetCalcFields(ActiveBuffer());
    SetState(dsEdit);
    DataEvent(deRecordChange, 0);
    if (AfterEdit) AfterEdit(*this);
}

void TDataSet::BeginInsertAppend()
{
    CheckBrowseMode();
    if (!GetCanModify()) DatabaseError("Cannot modify a read-only dataset");
    if (BeforeInsert) BeforeInsert(*this);
    DoBeforeScroll();
}

void TDataSet::EndInsertAppend()
{
    SetState(dsInsert);
    try {
        // An exception from OnNewRecord cancels the insert before it continues.
        if (OnNewRecord) OnNewRecord(*this);
    } catch (...) {
        Cancel();
        throw;
    }
    // Values set by OnNewRecord do not count as changes, so an insert left untouched is cancelled
    // rather than posted by CheckBrowseMode.
    modified_ = false;
    DataEvent(deDataSetChange, 0);
    if (AfterInsert) AfterInsert(*this);
    DoAfterScroll();
}

void TDataSet::Insert()
{
    BeginInsertAppend();
    // In an empty ring the new row is the only buffer and is flagged BOF, so positioning it goes
    // to the first record.
    if (recordCount_ == 0) {
        TRecordBuffer b = buffers_[0];
        InitRecord(b);
        SetBookmarkFlag(b, bfBOF);
        ActivateBuffers();
    } else {
        // The new row takes the active row's place and remembers the record it goes before.
        std::vector<std::uint8_t> before(static_cast<std::size_t>(std::max(bookmarkSize_, 1)));
        GetBookmarkData(ActiveBuffer(), before.data());
        auto first = buffers_.begin();
        // Moves the spare into the active place and shifts the active and later records up one:
        // [A,B,C,S] with active 1 becomes [A,S,B,C]. With a buffer count of 3, C falls out into
        // the spare.
        std::rotate(first + activeRecord_, first + recordCount_, first + recordCount_ + 1);
        TRecordBuffer b = ActiveBuffer();
        InitRecord(b);
        SetBookmarkData(b, before.data());
        SetBookmarkFlag(b, bfInserted);
        if (recordCount_ < bufferCount_) ++recordCount_;
    }
    CursorPosChanged();
    InternalInsert();
    EndInsertAppend();
}

void TDataSet::Append()
{
    BeginInsertAppend();
    // The new row is flagged EOF and is the ring's only record; the records read before it follow,
    // which leaves the new row last and active.
    ClearBuffers();
    TRecordBuffer b = buffers_[0];
    InitRecord(b);
    SetBookmarkFlag(b, bfEOF);
    ActivateBuffers();
    CursorPosChanged();
    GetPriorRecords();
    InternalInsert();
    EndInsertAppend();
}

void TDataSet::CheckRequiredFields()
{
    for (int i = 0; i < fields_.Count(); ++i) {
        TField* f = fields_[i];
        // Only required, writable data fields are checked; calc and lookup fields are not.
        if (f->Required && !f->ReadOnly && f->FieldKind() == fkData && f->IsNull())
            DatabaseErrorFmt("Field '%s' must have a value", f->DisplayName());
    }
}

void TDataSet::Post()
{
    // Raises unless editing. The state is checked again because links have just updated the
    // record.
    UpdateRecord();
    if (state_ != dsEdit && state_ != dsInsert) return;
    DataEvent(deCheckBrowseMode, 0);
    if (BeforePost) BeforePost(*this);
    CheckRequiredFields();
    UpdateCursorPos();
    InternalPost();
    FreeFieldBuffers();
    SetState(dsBrowse);
    // Returning to browse drops the edit buffers, and Resync rebuilds the ring around the cursor's
    // record.
    Resync(0);
    if (AfterPost) AfterPost(*this);
}

void TDataSet::Cancel()
{
    if (state_ != dsEdit && state_ != dsInsert) return;
    DataEvent(deCheckBrowseMode, 0);
    if (BeforeCancel) BeforeCancel(*this);
    UpdateCursorPos();
    InternalCancel();
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync(0);
    if (AfterCancel) AfterCancel(*this);
}

void TDataSet::Delete()
{
    CheckActive();
    // Deleting a row still being inserted cancels the insert instead.
    if (state_ == dsInsert || state_ == dsSetKey) {
        Cancel();
        return;
    }
    // An empty dataset and a read-only dataset both raise before anything changes.
    if (recordCount_ == 0) DatabaseError("Cannot perform this operation on an empty dataset");
    if (!GetCanModify()) DatabaseError("Cannot modify a read-only dataset");
    DataEvent(deCheckBrowseMode, 0);
    if (BeforeDelete) BeforeDelete(*this);
    DoBeforeScroll();
    UpdateCursorPos();
    InternalDelete();
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync(0);
    if (AfterDelete) AfterDelete(*this);
    DoAfterScroll();
}

void TDataSet::AddRecordValues(const std::vector<Variant>& values, bool append)
{
    if (append) Append();
    else Insert();
    try {
        // Values go to fields by position. Non-data fields keep their value but still use up a
        // position, and values beyond the field count are ignored.
        for (std::size_t i = 0; i < values.size() && static_cast<int>(i) < fields_.Count(); ++i) {
            TField* f = fields_[static_cast<int>(i)];
            if (f->FieldKind() == fkData) f->SetAsVariant(values[i]);
        }
        DataEvent(deCheckBrowseMode, 0);
        if (BeforePost) BeforePost(*this);
        CheckRequiredFields();
        UpdateCursorPos();
        // Follows Post's steps but stores the row through InternalAddRecord; any failure cancels
        // the new row.
        InternalAddRecord(ActiveBuffer(), append);
    } catch (...) {
        Cancel();
        throw;
    }
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync(0);
    if (AfterPost) AfterPost(*this);
}

void TDataSet::InsertRecord(const std::vector<Variant>& values) { AddRecordValues(values, false); }
void TDataSet::AppendRecord(const std::vector<Variant>& values) { AddRecordValues(values, true); }

// ---- bookmarks, searching, filtering

TBookmark TDataSet::GetBookmark()
{
    // Gives an empty bookmark when the dataset is closed, empty or inserting, or when the active
    // buffer holds no real record.
    if (!Active() || recordCount_ == 0 || state_ == dsInsert) return {};
    if (GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return {};
    TBookmark b(static_cast<std::size_t>(bookmarkSize_));
    GetBookmarkData(ActiveBuffer(), b.data());
    return b;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    // An empty bookmark is ignored. Otherwise the ring is rebuilt with the target record exactly
    // found and centred.
    if (bookmark.empty()) return;
    CheckBrowseMode();
    DoBeforeScroll();
    InternalGotoBookmark(bookmark.data());
    Resync(rmExact | rmCenter);
    DoAfterScroll();
}

bool TDataSet::Locate(const std::string&, const Variant&, TLocateOptions) { DatabaseError("Capability not supported"); }

Variant TDataSet::Lookup(const std::string&, const Variant&, const std::string&)
{
    DatabaseError("Capability not supported");
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField*, TBlobStreamMode) { return nullptr; }

bool TDataSet::GetCurrentRecord(TRecordBuffer) { return false; }

void TDataSet::SetFiltered(bool value)
{
    // On an open dataset any edit is finished first; a real change then reloads from the first
    // record. A closed dataset only stores the value.
    if (Active()) {
        CheckBrowseMode();
        if (filtered_ == value) return;
        filtered_ = value;
        First();
    } else {
        filtered_ = value;
    }
}

void TDataSet::SetOnFilterRecord(const TFilterRecordEvent& handler)
{
    onFilterRecord_ = handler;
    // A new handler reloads from the first record only while the dataset is open and filtered.
    if (Active() && filtered_) {
        CheckBrowseMode();
        First();
    }
}

} // namespace platform::db
