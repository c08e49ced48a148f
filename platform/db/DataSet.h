#pragma once
// The data-set framework: a cursor over records kept by a descendant, seen through a ring of
// record buffers, with states, fields, editing, bookmarks, calculated and lookup fields,
// filtering hooks, data events and the data sources and data links that controls bind to.
// A descendant supplies the records through the protected virtual operations.

#include "platform/db/Exceptions.h"
#include "platform/db/Fields.h"
#include "platform/db/Stream.h"
#include "platform/db/Variant.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace platform::db {

enum TDataSetState {
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert,
    dsSetKey,
    dsCalcFields,
    dsFilter,
    dsNewValue,
    dsOldValue,
    dsCurValue,
    dsInternalCalc,
    dsOpening,
};
enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag : std::uint8_t { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TDataEvent {
    deFieldChange,
    deRecordChange,
    deDataSetChange,
    deDataSetScroll,
    deLayoutChange,
    deUpdateRecord,
    deUpdateState,
    deCheckBrowseMode,
    dePropertyChange,
    deFieldListChange,
    deFocusControl,
};
using TResyncMode = unsigned;
constexpr TResyncMode rmExact = 1;
constexpr TResyncMode rmCenter = 2;
using TLocateOptions = unsigned;
constexpr TLocateOptions loCaseInsensitive = 1;
constexpr TLocateOptions loPartialKey = 2;
enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

using TRecordBuffer = std::uint8_t*;
// Bookmark bytes; empty means none.
using TBookmark = std::vector<std::uint8_t>;

// An event handler that, like a method pointer, compares equal only to copies of itself.
template <class Signature>
class TEvent;
template <class R, class... A>
class TEvent<R(A...)> {
public:
    TEvent() = default;
    TEvent(std::nullptr_t) {}
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, TEvent> && std::is_invocable_r_v<R, F&, A...>)
    TEvent(F f) : fn_(std::make_shared<std::function<R(A...)>>(std::move(f)))
    {
    }
    explicit operator bool() const { return fn_ != nullptr; }
    R operator()(A... args) const { return (*fn_)(std::forward<A>(args)...); }
    bool operator==(const TEvent& other) const { return fn_ == other.fn_; }

private:
    std::shared_ptr<std::function<R(A...)>> fn_;
};

class TDataSet;
class TDataSource;
class TFiler;

// Reading and writing of extra properties that a component keeps in its form description.
class TReader {
public:
    explicit TReader(const std::vector<std::string>& items) : items_(items) {}
    bool EndOfList() const { return next_ >= items_.size(); }
    std::string ReadString();

private:
    const std::vector<std::string>& items_;
    std::size_t next_ = 0;
};

class TWriter {
public:
    void WriteString(const std::string& value) { items_.push_back(value); }
    const std::vector<std::string>& Items() const { return items_; }

private:
    std::vector<std::string> items_;
};

class TFiler {
public:
    virtual ~TFiler() = default;
    virtual void DefineProperty(const std::string& name, const std::function<void(TReader&)>& read,
                                const std::function<void(TWriter&)>& write, bool hasData) = 0;
};

class TComponent {
public:
    virtual ~TComponent() = default;
    std::string Name;
    // True while the component's properties are being read from its form description.
    bool Reading() const { return reading_; }

    virtual void DefineProperties(TFiler&) {}
    virtual void Loaded() {}

private:
    friend void ReadComponentProperties(TComponent&, const std::map<std::string, std::vector<std::string>>&);
    bool reading_ = false;
};

using TFormProperties = std::map<std::string, std::vector<std::string>>;
// The defined properties that have data, by name.
TFormProperties WriteComponentProperties(TComponent& component);
// Gives each defined property found in the description to the component, then Loaded.
void ReadComponentProperties(TComponent& component, const TFormProperties& properties);

// Connects a control to a data set through a data source; the control overrides the hooks.
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    bool Active() const { return active_; }
    bool Editing() const { return editing_; }
    bool ReadOnly = false;

    // Rows of this link: record buffers it shows, counted from its first.
    int BufferCount() const { return bufferCount_; }
    void SetBufferCount(int count);
    int RecordCount() const;
    int ActiveRecord() const;
    void SetActiveRecord(int row);

    // Puts the data set in edit mode when the source allows it; false when not editing after.
    bool Edit();
    void UpdateRecord();
    int MoveBy(int distance);

protected:
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    // distance: records by which this link's first row moved toward the end.
    virtual void DataSetScrolled(int) { DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void FocusControl(TField*) {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField*) {}
    virtual void UpdateData() {}

private:
    friend class TDataSource;
    void DataEvent(TDataEvent event, std::intptr_t info);
    void UpdateState();
    int UpdateRange();

    TDataSource* dataSource_ = nullptr;
    int bufferCount_ = 1;
    int firstRecord_ = 0;
    bool active_ = false;
    bool editing_ = false;
    bool updating_ = false;
};

class TDataSource : public TComponent {
public:
    TDataSource() = default;
    ~TDataSource() override;
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool AutoEdit = true;
    // dsInactive without an active data set or when disabled.
    TDataSetState State() const { return state_; }
    // Edit of the data set when AutoEdit allows it and it is browsing.
    void Edit();

    std::function<void(TDataSource&, TField*)> OnDataChange;
    std::function<void(TDataSource&)> OnStateChange;
    std::function<void(TDataSource&)> OnUpdateData;

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent event, std::intptr_t info);
    void NotifyDataLinks(TDataEvent event, std::intptr_t info);
    void UpdateState();

    TDataSet* dataSet_ = nullptr;
    bool enabled_ = true;
    TDataSetState state_ = dsInactive;
    std::vector<TDataLink*> links_;
};

using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
using TFilterRecordEvent = TEvent<void(TDataSet&, bool&)>;

class TDataSet : public TComponent {
public:
    TDataSet();
    // Descendants close themselves in their destructors; the framework frees what is left.
    ~TDataSet() override;
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    // Opening and closing.
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    bool Active() const { return state_ != dsInactive && state_ != dsOpening; }
    void SetActive(bool value);
    TDataSetState State() const { return state_; }

    // Navigation.
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const { return recordCount_ == 0; }
    int RecNo() { return GetRecNo(); }
    void SetRecNo(int value) { SetRecNoValue(value); }
    int RecordCount() { return GetRecordCount(); }
    void Refresh();
    void Resync(TResyncMode mode);

    // Editing.
    void Edit();
    void Insert();
    void Append();
    virtual void Post();
    virtual void Cancel();
    void Delete();
    void CheckBrowseMode();
    void UpdateRecord();
    bool Modified() const { return modified_; }
    bool CanModify() { return GetCanModify(); }
    // Adds a whole record in one step, values in field order (fewer values leave the rest null).
    void InsertRecord(const std::vector<Variant>& values);
    void AppendRecord(const std::vector<Variant>& values);

    // Bookmarks.
    TBookmark GetBookmark();
    void GotoBookmark(const TBookmark& bookmark);
    bool BookmarkValid(const TBookmark& bookmark) { return BookmarkValidData(bookmark.empty() ? nullptr : bookmark.data()); }
    int CompareBookmarks(const TBookmark& a, const TBookmark& b)
    {
        return CompareBookmarkData(a.empty() ? nullptr : a.data(), b.empty() ? nullptr : b.data());
    }

    // Fields.
    TFieldDefs& FieldDefs() { return fieldDefs_; }
    TFields& Fields() { return fields_; }
    TField* FieldByName(const std::string& name) const { return fields_.FieldByName(name); }
    TField* FindField(const std::string& name) const { return fields_.FindField(name); }
    // Names separated by ";"; "Field '%s' not found" for any missing.
    std::vector<TField*> GetFieldList(const std::string& names) const;
    // One field's value, or an array for several names.
    Variant FieldValues(const std::string& names);
    // A persistent field, owned by the data set; the table must be closed.
    TField* AddField(std::unique_ptr<TField> field);
    template <class F>
    F* CreateField(const std::string& name, TFieldKind kind = fkData, int size = -1)
    {
        auto field = std::make_unique<F>();
        field->SetFieldName(name);
        field->SetFieldKind(kind);
        if (size >= 0) field->SetSize(size);
        return static_cast<F*>(AddField(std::move(field)));
    }
    bool DefaultFields() const { return defaultFields_; }

    // Calculated fields, filtering, searching.
    bool AutoCalcFields = true;
    bool Filtered() const { return filtered_; }
    void SetFilteredValue(bool value) { SetFiltered(value); }
    const TFilterRecordEvent& OnFilterRecord() const { return onFilterRecord_; }
    void SetOnFilterRecordHandler(const TFilterRecordEvent& handler) { SetOnFilterRecord(handler); }
    virtual bool Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options);
    virtual Variant Lookup(const std::string& keyFields, const Variant& keyValues, const std::string& resultFields);
    virtual std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode);

    // Field access through the record buffer the state selects; value is null for null.
    virtual bool GetFieldData(TField* field, void* buffer) = 0;
    virtual void SetFieldData(TField* field, const void* buffer) = 0;
    virtual bool GetCurrentRecord(TRecordBuffer buffer);

    // Controls.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // Events.
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;

    // The buffer of the current record, and the framework's buffers for descendants' use.
    TRecordBuffer ActiveBuffer() const;
    TRecordBuffer CalcBuffer() const { return calcBuffer_; }
    TRecordBuffer TempBuffer() const;
    int BufferCount() const { return bufferCount_; }
    int CalcFieldsSize() const { return calcFieldsSize_; }
    int BookmarkSize() const { return bookmarkSize_; }

protected:
    // Sets a state without notifying; RestoreState puts the previous one back.
    TDataSetState SetTempState(TDataSetState value);
    void RestoreState(TDataSetState value);
    class TempState {
    public:
        TempState(TDataSet& dataSet, TDataSetState state) : dataSet_(dataSet), saved_(dataSet.SetTempState(state)) {}
        ~TempState() { dataSet_.RestoreState(saved_); }
        TempState(const TempState&) = delete;
        TempState& operator=(const TempState&) = delete;

    private:
        TDataSet& dataSet_;
        TDataSetState saved_;
    };
    void SetState(TDataSetState value);

    void CheckActive() const;
    void CheckInactive() const;
    void SetBookmarkSize(int size) { bookmarkSize_ = size; }
    // Resizes the list of record buffers (normally BufferCount() + 1 of them).
    void SetBufListSize(int count);
    void ClearBuffers();
    void CursorPosChanged() { currentRecord_ = -1; }
    void UpdateCursorPos();
    void InitRecord(TRecordBuffer buffer);
    void GetCalcFields(TRecordBuffer buffer);
    virtual void CalculateFields(TRecordBuffer buffer);
    void CreateFields();
    void DestroyFields();
    // Ties fields to definitions and places the calculated fields in their area.
    void BindFields(bool binding);
    void DoBeforeScroll() { if (BeforeScroll) BeforeScroll(*this); }
    void DoAfterScroll() { if (AfterScroll) AfterScroll(*this); }
    void SetModified(bool value) { modified_ = value; }
    void FreeFieldBuffers();
    void SetFilteredFlag(bool value) { filtered_ = value; }
    void SetOnFilterRecordValue(const TFilterRecordEvent& handler) { onFilterRecord_ = handler; }

    // Descendant's operations.
    virtual TRecordBuffer AllocRecordBuffer() = 0;
    virtual void FreeRecordBuffer(TRecordBuffer& buffer) = 0;
    virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) = 0;
    virtual int GetRecordSize() = 0;
    virtual void InternalAddRecord(TRecordBuffer buffer, bool append) = 0;
    virtual void InternalClose() = 0;
    virtual void InternalDelete() = 0;
    virtual void InternalFirst() = 0;
    virtual void InternalGotoBookmark(const std::uint8_t* bookmark) = 0;
    virtual void InternalHandleException(std::exception_ptr error) { ApplicationHandleException(error); }
    virtual void InternalInitFieldDefs() = 0;
    virtual void InternalInitRecord(TRecordBuffer buffer) = 0;
    virtual void InternalLast() = 0;
    virtual void InternalOpen() = 0;
    virtual void InternalPost() = 0;
    virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;
    virtual bool IsCursorOpen() = 0;
    virtual void GetBookmarkData(TRecordBuffer buffer, std::uint8_t* data) = 0;
    virtual void SetBookmarkData(TRecordBuffer buffer, const std::uint8_t* data) = 0;
    virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) = 0;
    virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) = 0;
    virtual void InternalEdit() {}
    virtual void InternalInsert() {}
    virtual void InternalCancel() {}
    virtual void InternalRefresh() {}
    virtual void ClearCalcFields(TRecordBuffer) {}
    virtual void RefreshInternalCalcFields(TRecordBuffer) {}
    virtual bool GetCanModify() { return true; }
    virtual std::unique_ptr<TField> GetFieldClass(TFieldType type) { return CreateDefaultField(type); }
    virtual int GetRecordCount() { return -1; }
    virtual int GetRecNo() { return -1; }
    virtual void SetRecNoValue(int) {}
    virtual bool BookmarkValidData(const std::uint8_t*) { return false; }
    virtual int CompareBookmarkData(const std::uint8_t*, const std::uint8_t*) { return 0; }
    virtual void SetFiltered(bool value);
    virtual void SetOnFilterRecord(const TFilterRecordEvent& handler);
    virtual void UpdateIndexDefs() {}
    virtual void DataEvent(TDataEvent event, std::intptr_t info);

private:
    friend class TDataLink;
    friend class TDataSource;
    friend class TField;

    void OpenCursor();
    void CloseCursor();
    void UpdateBufferCount();
    void SetBufferCount(int count);
    bool GetNextRecord();
    bool GetPriorRecord();
    int GetNextRecords();
    int GetPriorRecords();
    void SetCurrentRecord(int index);
    void ActivateBuffers();
    void BeginInsertAppend();
    void EndInsertAppend();
    void CheckRequiredFields();
    void CalcLookupValue(TField* field);
    void AddRecordValues(const std::vector<Variant>& values, bool append);
    void NotifyDataSources(TDataEvent event, std::intptr_t info);
    void SetActiveRecordIndex(int index);

    TDataSetState state_ = dsInactive;
    TFieldDefs fieldDefs_;
    TFields fields_;
    bool defaultFields_ = false;
    bool hasInternalCalcFields_ = false;
    // The ring: a record taken at either end moves every buffer by one place, which a deque
    // does without touching the others (a grid may hold every record of a large table).
    std::deque<TRecordBuffer> buffers_;
    int bufferCount_ = 1;
    int recordCount_ = 0;
    int activeRecord_ = 0;
    int currentRecord_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    bool modified_ = false;
    int calcFieldsSize_ = 0;
    int bookmarkSize_ = 0;
    TRecordBuffer calcBuffer_ = nullptr;
    int disableCount_ = 0;
    TDataSetState disableState_ = dsInactive;
    bool filtered_ = false;
    TFilterRecordEvent onFilterRecord_;
    std::vector<TDataSource*> dataSources_;
};

} // namespace platform::db
