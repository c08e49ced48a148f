#include "terravane/memdset/MemDataSet.h"

#include <algorithm>
#include <cctype>
#include <cstring>

using namespace platform::db;

namespace {

constexpr char kCR = '\r';
const char* const kFilterIndex = "@FILTER_INDEX";
const char* const kRangeIndex = "@RANGE_INDEX";

bool IsReservedName(const std::string& name) { return name == kFilterIndex || name == kRangeIndex; }

std::int32_t ReadInt32(const std::uint8_t* p)
{
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void WriteInt32(std::uint8_t* p, std::int32_t v) { std::memcpy(p, &v, 4); }

void AppendInt32(std::string& out, std::int32_t v)
{
    char bytes[4];
    std::memcpy(bytes, &v, 4);
    out.append(bytes, 4);
}

std::vector<std::string> SplitNames(const std::string& list)
{
    std::vector<std::string> names;
    std::string rest = list;
    while (!rest.empty()) {
        std::string name = TCustomMemDataSet::NextToken(rest, ';');
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

int Sign(int v) { return (v > 0) - (v < 0); }

template <class T>
int CompareValues(T a, T b)
{
    return (a > b) - (a < b);
}

int CompareText(const std::uint8_t* a, const std::uint8_t* b, std::size_t maxLength, bool ignoreCase)
{
    for (std::size_t i = 0; i < maxLength; ++i) {
        int x = a[i], y = b[i];
        if (ignoreCase) {
            x = std::tolower(x);
            y = std::tolower(y);
        }
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
    return 0;
}

} // namespace

// ---- errors

std::string MemDatasetErrorMessage(int code)
{
    switch (code) {
    case 1: return "Unsupported function";
    case 3: return "Field to index not found";
    case 4: return "Index undefined";
    case 5: return "Field structure mismatch";
    case 6: return "Active range";
    case 7: return "Active filter";
    case 8: return "Dataset is indexed or filtered";
    case 9: return "System index: Internal use only";
    case 10: return "Index does not exist";
    default: return "Undefined error";
    }
}

EMemDatasetError::EMemDatasetError(int code) : Exception(MemDatasetErrorMessage(code)), code_(code) {}

void RaiseMemDatasetError(int code) { throw EMemDatasetError(code); }

void CheckMemDatasetError(int code)
{
    if (code != 0) RaiseMemDatasetError(code);
}

// ---- one index

TMemIndexDef::TMemIndexDef(TCustomMemDataSet* table, TMemIndexDefs* owner, std::string name, std::string fields,
                           TIndexOptions options)
    : table_(table), owner_(owner), name_(std::move(name)), fields_(std::move(fields)), options_(options),
      owned_(std::make_unique<TMemRecordList>()), records_(owned_.get())
{
}

bool TMemIndexDef::ContainsField(const std::string& name) const
{
    for (const std::string& n : SplitNames(Fields()))
        if (SameText(n, name)) return true;
    return false;
}

int TMemIndexDef::CompareWith(const std::vector<int>& fields, const std::uint8_t* a, const std::uint8_t* b,
                              unsigned flags) const
{
    int c = table_->CompareResolved(a, b, flags, fields);
    return (options_ & ixDescending) ? -c : c;
}

int TMemIndexDef::Compare(const std::uint8_t* a, const std::uint8_t* b) const
{
    return CompareWith(table_->ResolveFields(Fields()), a, b, (options_ & ixCaseInsensitive) ? 1u : 0u);
}

void TMemIndexDef::QuickSort(const std::vector<int>& fields, int low, int high)
{
    const unsigned flags = (options_ & ixCaseInsensitive) ? 1u : 0u;
    TMemRecordList& list = *records_;
    while (low < high) {
        int i = low, j = high;
        const std::uint8_t* pivot = list[static_cast<std::size_t>((low + high) / 2)];
        while (i <= j) {
            while (CompareWith(fields, list[static_cast<std::size_t>(i)], pivot, flags) < 0) ++i;
            while (CompareWith(fields, list[static_cast<std::size_t>(j)], pivot, flags) > 0) --j;
            if (i <= j) {
                std::swap(list[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(j)]);
                ++i;
                --j;
            }
        }
        if (low < j) QuickSort(fields, low, j);
        low = i;
    }
}

void TMemIndexDef::Sort()
{
    if (records_->size() < 2) return;
    QuickSort(table_->ResolveFields(Fields()), 0, static_cast<int>(records_->size()) - 1);
}

int TMemIndexDef::FindInsertPosition(const std::uint8_t* record) const
{
    const auto fields = table_->ResolveFields(Fields());
    const unsigned flags = (options_ & ixCaseInsensitive) ? 1u : 0u;
    int low = 0, high = static_cast<int>(records_->size());
    while (low < high) {
        int mid = (low + high) / 2;
        if (CompareWith(fields, record, (*records_)[static_cast<std::size_t>(mid)], flags) < 0) high = mid;
        else low = mid + 1; // equal keys: after them
    }
    return low;
}

void TMemIndexDef::InsertRecord(std::uint8_t* record)
{
    if (isFilter_ && !table_->FilterAcceptsRecord(record)) return;
    records_->insert(records_->begin() + FindInsertPosition(record), record);
}

void TMemIndexDef::DeleteRecord(const std::uint8_t* record)
{
    auto it = std::find(records_->begin(), records_->end(), record);
    if (it != records_->end()) records_->erase(it);
}

void TMemIndexDef::MoveRecord(std::uint8_t* record)
{
    DeleteRecord(record);
    InsertRecord(record);
}

int TMemIndexDef::FindKey(bool binary, const std::uint8_t* key, const std::vector<int>& fields, unsigned flags) const
{
    const TMemRecordList& list = *records_;
    const int count = static_cast<int>(list.size());
    if (!binary) {
        for (int i = 0; i < count; ++i)
            if (table_->CompareResolved(key, list[static_cast<std::size_t>(i)], flags, fields) == 0) return i;
        return -1;
    }
    // Search in the index's own order (its case option, its direction), then take the first
    // record of the equal run that also matches under the caller's flags.
    const unsigned orderFlags = (flags & loPartialKey) | ((options_ & ixCaseInsensitive) ? 1u : 0u);
    auto order = [&](int i) {
        int c = table_->CompareResolved(key, list[static_cast<std::size_t>(i)], orderFlags, fields);
        return (options_ & ixDescending) ? -c : c;
    };
    int low = 0, high = count - 1, hit = -1;
    while (low <= high) {
        int mid = (low + high) / 2;
        int c = order(mid);
        if (c < 0) high = mid - 1;
        else if (c > 0) low = mid + 1;
        else {
            hit = mid;
            break;
        }
    }
    if (hit < 0) return -1;
    while (hit > 0 && order(hit - 1) == 0) --hit;
    for (int i = hit; i < count && order(i) == 0; ++i)
        if (table_->CompareResolved(key, list[static_cast<std::size_t>(i)], flags, fields) == 0) return i;
    return -1;
}

// ---- index lists

TMemIndexDefs::~TMemIndexDefs() = default;

TMemIndexDef* TMemIndexDefs::AddIndex(const std::string& name, const std::string& fields, TIndexOptions options)
{
    if (IndexOf(name) >= 0) DatabaseErrorFmt("Duplicate index name '%s'", name);
    auto index = std::make_unique<TMemIndexDef>(table_, this, name, fields, options);
    if (natural_) {
        index->Records() = *natural_;
        index->Sort();
    }
    items_.push_back(std::move(index));
    return items_.back().get();
}

TMemIndexDef* TMemIndexDefs::AddFilterIndex(const std::string& fields, TIndexOptions options)
{
    auto index = std::make_unique<TMemIndexDef>(table_, this, kFilterIndex, fields, options);
    index->isFilter_ = true;
    items_.push_back(std::move(index));
    FilterIndex = Count() - 1;
    return items_.back().get();
}

void TMemIndexDefs::Assign(const TMemIndexDefs& other)
{
    Clear();
    for (const auto& index : other.items_) AddIndex(index->Name(), index->fields_, index->Options());
}

int TMemIndexDefs::IndexOf(const std::string& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameText(items_[static_cast<std::size_t>(i)]->Name(), name)) return i;
    return -1;
}

TMemIndexDef* TMemIndexDefs::Find(const std::string& name) const
{
    int i = IndexOf(name);
    return i < 0 ? nullptr : items_[static_cast<std::size_t>(i)].get();
}

void TMemIndexDefs::Delete(int index)
{
    if (index < 0 || index >= Count()) return;
    if (natural_ && table_) table_->IndexRemoving(items_[static_cast<std::size_t>(index)].get());
    items_.erase(items_.begin() + index);
    if (index == FilterIndex) {
        FilterIndex = -1;
        FilterBaseName.clear();
    } else if (index < FilterIndex) {
        --FilterIndex;
    }
}

void TMemIndexDefs::Clear()
{
    while (Count() > 0) Delete(Count() - 1);
}

void TMemIndexDefs::InsertRecord(std::uint8_t* record)
{
    for (auto& index : items_) index->InsertRecord(record);
}

void TMemIndexDefs::DeleteRecord(const std::uint8_t* record)
{
    for (auto& index : items_) index->DeleteRecord(record);
}

void TMemIndexDefs::ClearRecords()
{
    for (auto& index : items_) index->Records().clear();
}

// ---- blob values

std::uint32_t TCustomMemDataSet::BlobStore::Add(std::string value)
{
    if (value.empty()) return 0;
    std::uint32_t id;
    if (!free_.empty()) {
        id = free_.back();
        free_.pop_back();
        values_[id - 1] = std::move(value);
        counts_[id - 1] = 1;
    } else {
        values_.push_back(std::move(value));
        counts_.push_back(1);
        id = static_cast<std::uint32_t>(values_.size());
    }
    return id;
}

void TCustomMemDataSet::BlobStore::AddRef(std::uint32_t id)
{
    if (id != 0 && id <= counts_.size()) ++counts_[id - 1];
}

void TCustomMemDataSet::BlobStore::Release(std::uint32_t id)
{
    if (id == 0 || id > counts_.size() || counts_[id - 1] == 0) return;
    if (--counts_[id - 1] == 0) {
        std::string().swap(values_[id - 1]);
        free_.push_back(id);
    }
}

const std::string& TCustomMemDataSet::BlobStore::Get(std::uint32_t id) const
{
    static const std::string empty;
    if (id == 0 || id > values_.size() || counts_[id - 1] == 0) return empty;
    return values_[id - 1];
}

// ---- blob stream

TMemBlobStream::TMemBlobStream(TCustomMemDataSet* table, TField* field, TBlobStreamMode mode)
    : table_(table), field_(field)
{
    if (!field->IsBlob()) DatabaseErrorFmt("Field '%s' is not a blob field", field->DisplayName());
    buffer_ = table->GetActiveRecBuf();
    if (!buffer_ || table->BlobSlot(field) < 0) {
        buffer_ = nullptr;
        return;
    }
    if (table->State() == dsFilter) DatabaseErrorFmt("Cannot access field '%s' in a filter", field->DisplayName());
    if (mode != bmRead) {
        // Refuse before touching the value, so a refused write loses nothing.
        if (field->ReadOnly) DatabaseErrorFmt("Field '%s' cannot be modified", field->DisplayName());
        if (table->State() != dsEdit && table->State() != dsInsert) DatabaseError("Dataset not in edit or insert mode");
        auto* blob = static_cast<TBlobField*>(field);
        if (!blob->Modified()) table->SetBlobValue(buffer_, field, std::string());
    }
    data_ = table->BlobValue(buffer_, field);
    opened_ = true;
}

std::int64_t TMemBlobStream::GetBlobSize() const
{
    if (!opened_) return 0;
    return static_cast<std::int64_t>(table_->BlobValue(buffer_, field_).size());
}

std::int64_t TMemBlobStream::Read(void* buffer, std::int64_t count)
{
    if (!opened_ || position_ < 0) return 0;
    const std::string& value = table_->BlobValue(buffer_, field_);
    count = std::min(count, static_cast<std::int64_t>(value.size()) - position_);
    if (count <= 0) return 0;
    std::memcpy(buffer, value.data() + position_, static_cast<std::size_t>(count));
    position_ += count;
    return count;
}

std::int64_t TMemBlobStream::Write(const void* buffer, std::int64_t count)
{
    if (!opened_ || position_ < 0 || count < 0) return 0;
    static_cast<TBlobField*>(field_)->SetModified(true);
    if (static_cast<std::int64_t>(data_.size()) < position_ + count) data_.resize(static_cast<std::size_t>(position_ + count));
    std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
    if (buffer_ == table_->GetActiveRecBuf()) {
        table_->SetBlobValue(buffer_, field_, data_);
        table_->DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field_));
    }
    position_ += count;
    return count;
}

std::int64_t TMemBlobStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    switch (origin) {
    case TSeekOrigin::soBeginning: position_ = offset; break;
    case TSeekOrigin::soCurrent: position_ += offset; break;
    case TSeekOrigin::soEnd: position_ = GetBlobSize() + offset; break;
    }
    return position_;
}

// ---- table: construction and layout

TCustomMemDataSet::TCustomMemDataSet()
    : indexes_(std::make_unique<TMemIndexDefs>(this, &natural_)),
      storedIndexes_(std::make_unique<TMemIndexDefs>(this, nullptr))
{
}

TCustomMemDataSet::~TCustomMemDataSet()
{
    Close();
    InternalEmptyTable();
    indexes_.reset();
    storedIndexes_.reset();
}

int TCustomMemDataSet::FieldSlotSize(const TFieldDef& definition)
{
    const int size = definition.Size;
    auto sized = [&](int extra) {
        // A size from a file must keep the record layout sane.
        if (size < 0 || size > 8192) DatabaseError("Invalid field size");
        return size + extra;
    };
    switch (definition.DataType) {
    case ftString: case ftBytes: case ftMemo: return sized(2);
    case ftSmallint: case ftWord: case ftBoolean: return 3;
    case ftInteger: case ftDate: case ftTime: case ftAutoInc: return 5;
    case ftFloat: case ftCurrency: case ftDateTime: return 9;
    case ftBCD: return 35;
    case ftBlob: case ftGraphic: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle: return sized(1);
    case ftCursor: return 0;
    default: DatabaseErrorFmt("Field '%s' is of an unsupported type", definition.Name);
    }
}

int TCustomMemDataSet::FieldSlotOffset(int fieldNo) const
{
    if (fieldNo < 1 || fieldNo > static_cast<int>(layout_.offsets.size())) return -1;
    return layout_.offsets[static_cast<std::size_t>(fieldNo - 1)];
}

void TCustomMemDataSet::ComputeRecordLayout()
{
    Layout next;
    int offset = 0;
    for (int i = 0; i < fieldsDefinition_.Count(); ++i) {
        const TFieldDef& def = fieldsDefinition_[i];
        int size = FieldSlotSize(def);
        next.offsets.push_back(offset);
        next.sizes.push_back(size);
        next.types.push_back(def.DataType);
        next.blobSlotOf.push_back(IsBlobType(def.DataType) ? static_cast<int>(next.blobDefs.size()) : -1);
        if (IsBlobType(def.DataType)) next.blobDefs.push_back(i);
        offset += size;
    }
    next.dataSize = offset;
    next.calcSize = CalcFieldsSize();
    next.blobOffset = next.dataSize + next.calcSize;
    next.infoOffset = next.blobOffset + 4 * static_cast<int>(next.blobDefs.size());
    next.bookmarkOffset = next.infoOffset + 12;
    next.bufferSize = next.bookmarkOffset + 4;
    SetBookmarkSize(4);

    if (!natural_.empty() && next.bufferSize != layout_.bufferSize) {
        // Stored records outlive the layout; their field slots must stay where they were.
        if (next.sizes != layout_.sizes || next.types != layout_.types) RaiseMemDatasetError(5);
        for (std::uint8_t*& record : natural_) {
            auto* moved = new std::uint8_t[static_cast<std::size_t>(next.bufferSize)]();
            std::memcpy(moved, record, static_cast<std::size_t>(next.dataSize));
            std::memcpy(moved + next.blobOffset, record + layout_.blobOffset, 4 * next.blobDefs.size());
            std::memcpy(moved + next.infoOffset, record + layout_.infoOffset, 16);
            for (int i = 0; i < indexes_->Count(); ++i)
                std::replace((*indexes_)[i]->Records().begin(), (*indexes_)[i]->Records().end(), record, moved);
            delete[] record;
            record = moved;
        }
    }
    layout_ = std::move(next);
}

std::uint8_t* TCustomMemDataSet::AllocRecord() const
{
    return new std::uint8_t[static_cast<std::size_t>(layout_.bufferSize)]();
}

void TCustomMemDataSet::FreeRecord(std::uint8_t*& record)
{
    ReleaseBlobs(record);
    delete[] record;
    record = nullptr;
}

std::uint32_t TCustomMemDataSet::BlobRef(const std::uint8_t* buffer, int slot) const
{
    std::uint32_t id;
    std::memcpy(&id, buffer + layout_.blobOffset + 4 * slot, 4);
    return id;
}

void TCustomMemDataSet::SetBlobRef(std::uint8_t* buffer, int slot, std::uint32_t id) const
{
    std::memcpy(buffer + layout_.blobOffset + 4 * slot, &id, 4);
}

void TCustomMemDataSet::ReleaseBlobs(std::uint8_t* buffer)
{
    for (int k = 0; k < static_cast<int>(layout_.blobDefs.size()); ++k) {
        blobs_.Release(BlobRef(buffer, k));
        SetBlobRef(buffer, k, 0);
    }
}

void TCustomMemDataSet::CopyRecord(std::uint8_t* target, const std::uint8_t* source)
{
    if (target == source) return;
    for (int k = 0; k < static_cast<int>(layout_.blobDefs.size()); ++k) blobs_.AddRef(BlobRef(source, k));
    ReleaseBlobs(target);
    std::memcpy(target, source, static_cast<std::size_t>(layout_.bufferSize));
}

int TCustomMemDataSet::BlobSlot(const TField* field) const
{
    int i = field->FieldNo() - 1;
    if (i < 0 || i >= static_cast<int>(layout_.blobSlotOf.size())) return -1;
    return layout_.blobSlotOf[static_cast<std::size_t>(i)];
}

const std::string& TCustomMemDataSet::BlobValue(const std::uint8_t* buffer, const TField* field) const
{
    static const std::string empty;
    int slot = BlobSlot(field);
    if (!buffer || slot < 0) return empty;
    return blobs_.Get(BlobRef(buffer, slot));
}

void TCustomMemDataSet::SetBlobValue(std::uint8_t* buffer, const TField* field, std::string value)
{
    int slot = BlobSlot(field);
    if (!buffer || slot < 0) return;
    blobs_.Release(BlobRef(buffer, slot));
    SetBlobRef(buffer, slot, blobs_.Add(std::move(value)));
}

// ---- framework overrides: buffers, records, cursor

TRecordBuffer TCustomMemDataSet::AllocRecordBuffer() { return AllocRecord(); }

void TCustomMemDataSet::FreeRecordBuffer(TRecordBuffer& buffer) { FreeRecord(buffer); }

TGetResult TCustomMemDataSet::GetRecord(TRecordBuffer buffer, TGetMode mode, bool)
{
    int wanted = mode == gmCurrent ? position_ : mode == gmNext ? position_ + 1 : position_ - 1;
    if (wanted < 1) return grBOF;
    if (wanted > static_cast<int>(view_->size())) return grEOF;
    CopyRecord(buffer, (*view_)[static_cast<std::size_t>(wanted - 1)]);
    position_ = wanted;
    WriteInt32(buffer + layout_.infoOffset, wanted);
    buffer[layout_.infoOffset + 4] = bfCurrent;
    WriteInt32(buffer + layout_.bookmarkOffset, wanted);
    return grOK;
}

void TCustomMemDataSet::InternalFirst()
{
    if (!view_->empty()) position_ = 0;
}

void TCustomMemDataSet::InternalLast()
{
    if (!view_->empty()) position_ = static_cast<int>(view_->size()) + 1;
}

void TCustomMemDataSet::GetBookmarkData(TRecordBuffer buffer, std::uint8_t* data)
{
    std::memcpy(data, buffer + layout_.bookmarkOffset, 4);
}

void TCustomMemDataSet::SetBookmarkData(TRecordBuffer buffer, const std::uint8_t* data)
{
    std::memcpy(buffer + layout_.bookmarkOffset, data, 4);
}

TBookmarkFlag TCustomMemDataSet::GetBookmarkFlag(TRecordBuffer buffer)
{
    return static_cast<TBookmarkFlag>(buffer[layout_.infoOffset + 4]);
}

void TCustomMemDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag)
{
    buffer[layout_.infoOffset + 4] = flag;
}

void TCustomMemDataSet::InternalGotoBookmark(const std::uint8_t* bookmark) { position_ = ReadInt32(bookmark); }

void TCustomMemDataSet::InternalSetToRecord(TRecordBuffer buffer)
{
    position_ = ReadInt32(buffer + layout_.bookmarkOffset);
}

bool TCustomMemDataSet::BookmarkValidData(const std::uint8_t* bookmark)
{
    return bookmark && ReadInt32(bookmark) <= static_cast<int>(view_->size());
}

int TCustomMemDataSet::CompareBookmarkData(const std::uint8_t* a, const std::uint8_t* b)
{
    if (!a && !b) return 0;
    if (!a) return 1;
    if (!b) return -1;
    return CompareValues(ReadInt32(a), ReadInt32(b));
}

int TCustomMemDataSet::GetRecNo()
{
    TRecordBuffer buffer = GetActiveRecBuf();
    return buffer ? ReadInt32(buffer + layout_.infoOffset) : 0;
}

void TCustomMemDataSet::SetRecNoValue(int value)
{
    CheckBrowseMode();
    if (value == GetRecNo()) return;
    position_ = std::clamp(value, 0, static_cast<int>(view_->size()) + 1);
    Resync(rmCenter);
}

void TCustomMemDataSet::ClearCalcFields(TRecordBuffer buffer)
{
    std::memset(buffer + layout_.dataSize, 0, static_cast<std::size_t>(layout_.calcSize));
}

void TCustomMemDataSet::RefreshInternalCalcFields(TRecordBuffer buffer)
{
    TempState state(*this, dsInternalCalc);
    CalculateFields(buffer);
}

void TCustomMemDataSet::DataEvent(TDataEvent event, std::intptr_t info)
{
    if (!eventsSuppressed_) TDataSet::DataEvent(event, info);
}

// ---- field access

TRecordBuffer TCustomMemDataSet::GetActiveRecBuf()
{
    switch (State()) {
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert: return ActiveBuffer();
    case dsCalcFields: return CalcBuffer();
    case dsFilter: return filterRecord_;
    case dsNewValue:
    case dsOldValue: RaiseMemDatasetError(1);
    default: return nullptr;
    }
}

bool TCustomMemDataSet::GetFieldData(TField* field, void* buffer)
{
    TRecordBuffer record = GetActiveRecBuf();
    if (!record) return false;
    if (field->FieldNo() >= 1) {
        int i = field->FieldNo() - 1;
        if (i >= static_cast<int>(layout_.offsets.size())) return false;
        const std::uint8_t* slot = record + layout_.offsets[static_cast<std::size_t>(i)];
        const int slotSize = layout_.sizes[static_cast<std::size_t>(i)];
        if (slotSize == 0) return false;
        if (buffer) std::memcpy(buffer, slot, static_cast<std::size_t>(std::min(field->DataSize(), slotSize - 1)));
        return slot[slotSize - 1] != 0;
    }
    TDataSetState s = State();
    if (s != dsBrowse && s != dsEdit && s != dsInsert && s != dsCalcFields) return false;
    const std::uint8_t* value = record + layout_.dataSize + field->Offset();
    if (value[0] && buffer) std::memcpy(buffer, value + 1, static_cast<std::size_t>(field->DataSize()));
    return value[0] != 0;
}

void TCustomMemDataSet::SetFieldData(TField* field, const void* buffer)
{
    const TDataSetState s = State();
    if (s != dsEdit && s != dsInsert && s != dsSetKey && s != dsCalcFields && s != dsFilter && s != dsNewValue &&
        s != dsInternalCalc)
        DatabaseError("Dataset not in edit or insert mode");
    TRecordBuffer record = GetActiveRecBuf();
    if (field->FieldNo() < 1) {
        if (record) {
            std::uint8_t* value = record + layout_.dataSize + field->Offset();
            value[0] = buffer ? 1 : 0;
            if (buffer) std::memcpy(value + 1, buffer, static_cast<std::size_t>(field->DataSize()));
            else std::memset(value + 1, 0, static_cast<std::size_t>(field->DataSize()));
        }
    } else {
        field->Validate(buffer);
        int i = field->FieldNo() - 1;
        if (field->FieldKind() != fkInternalCalc && record && i < static_cast<int>(layout_.offsets.size())) {
            std::uint8_t* slot = record + layout_.offsets[static_cast<std::size_t>(i)];
            const int slotSize = layout_.sizes[static_cast<std::size_t>(i)];
            if (slotSize > 0) {
                const auto n = static_cast<std::size_t>(std::min(field->DataSize(), slotSize - 1));
                if (buffer) {
                    std::memcpy(slot, buffer, n);
                    slot[slotSize - 1] = 1;
                } else {
                    std::memset(slot, 0, n);
                    slot[slotSize - 1] = 0;
                }
            }
        }
    }
    if (s != dsCalcFields && s != dsFilter && s != dsNewValue)
        DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
}

std::unique_ptr<TStream> TCustomMemDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode)
{
    return std::make_unique<TMemBlobStream>(this, field, mode);
}

// ---- editing

void TCustomMemDataSet::InternalInitRecord(TRecordBuffer buffer)
{
    ReleaseBlobs(buffer);
    std::memset(buffer, 0, static_cast<std::size_t>(layout_.bufferSize));
    autoIncGiven_ = false;
    for (int i = 0; i < fieldsDefinition_.Count(); ++i) {
        if (fieldsDefinition_[i].DataType != ftAutoInc || i >= static_cast<int>(layout_.offsets.size())) continue;
        ++autoIncCounter_;
        std::uint8_t* slot = buffer + layout_.offsets[static_cast<std::size_t>(i)];
        WriteInt32(slot, autoIncCounter_);
        slot[4] = 1;
        autoIncGiven_ = true;
    }
}

void TCustomMemDataSet::Cancel()
{
    if (State() == dsInsert && autoIncGiven_) {
        autoIncGiven_ = false;
        --autoIncCounter_;
    }
    TDataSet::Cancel();
}

void TCustomMemDataSet::Post() { TDataSet::Post(); }

void TCustomMemDataSet::InternalPost()
{
    std::uint8_t* record;
    if (State() == dsEdit) {
        if (position_ < 1 || position_ > static_cast<int>(view_->size())) DatabaseError("Record not found");
        record = (*view_)[static_cast<std::size_t>(position_ - 1)];
        std::vector<std::string> changed;
        for (int i = 0; i < static_cast<int>(layout_.offsets.size()); ++i) {
            const int offset = layout_.offsets[static_cast<std::size_t>(i)];
            const int valueBytes = std::max(layout_.sizes[static_cast<std::size_t>(i)] - 1, 0);
            if (std::memcmp(record + offset, ActiveBuffer() + offset, static_cast<std::size_t>(valueBytes)) != 0)
                changed.push_back(fieldsDefinition_[i].Name);
        }
        CopyRecord(record, ActiveBuffer());
        for (int k = 0; k < indexes_->Count(); ++k) {
            TMemIndexDef* index = (*indexes_)[k];
            // The filter may look at any field, so any change asks it again.
            if ((index->IsFilter() && !changed.empty()) ||
                std::any_of(changed.begin(), changed.end(), [&](const std::string& n) { return index->ContainsField(n); }))
                index->MoveRecord(record);
        }
    } else {
        record = AllocRecord();
        CopyRecord(record, ActiveBuffer());
        if (position_ != 0) {
            auto at = std::min(static_cast<std::size_t>(position_ - 1), natural_.size());
            natural_.insert(natural_.begin() + static_cast<std::ptrdiff_t>(at), record);
        } else {
            natural_.push_back(record);
        }
        indexes_->InsertRecord(record);
    }
    auto it = std::find(view_->begin(), view_->end(), record);
    position_ = it == view_->end() ? 0 : static_cast<int>(it - view_->begin()) + 1;
}

void TCustomMemDataSet::InternalAddRecord(TRecordBuffer buffer, bool append)
{
    std::uint8_t* record = AllocRecord();
    CopyRecord(record, buffer);
    if (append) {
        natural_.push_back(record);
    } else {
        auto at = std::min(static_cast<std::size_t>(std::max(position_ - 1, 0)), natural_.size());
        natural_.insert(natural_.begin() + static_cast<std::ptrdiff_t>(at), record);
    }
    indexes_->InsertRecord(record);
}

void TCustomMemDataSet::InternalDelete()
{
    if (position_ < 1 || position_ > static_cast<int>(view_->size())) return;
    std::uint8_t* record = (*view_)[static_cast<std::size_t>(position_ - 1)];
    natural_.erase(std::find(natural_.begin(), natural_.end(), record));
    indexes_->DeleteRecord(record);
    FreeRecord(record);
}

void TCustomMemDataSet::InternalEmptyTable()
{
    for (std::uint8_t*& record : natural_) FreeRecord(record);
    natural_.clear();
    if (indexes_) indexes_->ClearRecords();
    position_ = 0;
    ClearBuffers();
}

void TCustomMemDataSet::EmptyTable()
{
    if (Active()) {
        CheckBrowseMode();
        InternalEmptyTable();
        DataEvent(deDataSetChange, 0);
    } else {
        InternalEmptyTable();
    }
}

// ---- opening and closing

void TCustomMemDataSet::InternalInitFieldDefs()
{
    if (fieldsDefinition_.Count() > 0) FieldDefs().Assign(fieldsDefinition_);
    else fieldsDefinition_.Assign(FieldDefs());
}

void TCustomMemDataSet::InternalOpen()
{
    InternalInitFieldDefs();
    UpdateIndexDefs();
    RefreshDescriptor();
    if (Fields().Count() == 0) CreateFields();
    BindFields(true);
    ComputeRecordLayout();
    ApplyOrderBy();
    OpenCurrentIndex();
    cursorOpen_ = true;
    if (indexes_->FilterIndex >= 0) {
        currentIndex_ = (*indexes_)[indexes_->FilterIndex];
        view_ = &currentIndex_->Records();
        RefreshDescriptor();
    } else if (Filtered() && OnFilterRecord()) {
        // Filtered was set while closed: the view must filter from the start.
        BuildFilterIndex();
    }
}

void TCustomMemDataSet::InternalClose()
{
    position_ = 0;
    currentIndex_ = nullptr;
    view_ = &natural_;
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    cursorOpen_ = false;
    if (options_ & EmptyTableOnClose) InternalEmptyTable();
}

// ---- indexes, order and views

std::vector<int> TCustomMemDataSet::ResolveFields(const std::string& fieldList) const
{
    std::vector<int> result;
    for (const std::string& name : SplitNames(fieldList)) {
        int i = fieldsDefinition_.IndexOf(name);
        if (i < 0 || i >= static_cast<int>(layout_.offsets.size())) DatabaseErrorFmt("Field '%s' not found", name);
        result.push_back(i);
    }
    return result;
}

int TCustomMemDataSet::CompareFieldValues(const std::uint8_t* a, const std::uint8_t* b, unsigned flags, int fieldIndex) const
{
    const auto i = static_cast<std::size_t>(fieldIndex);
    const int offset = layout_.offsets.at(i);
    const std::uint8_t* x = a + offset;
    const std::uint8_t* y = b + offset;
    const auto valueBytes = static_cast<std::size_t>(std::max(layout_.sizes[i] - 1, 0));
    switch (layout_.types[i]) {
    case ftString:
    case ftBytes:
    case ftMemo: {
        std::size_t n = valueBytes;
        if (flags & loPartialKey) n = strnlen(reinterpret_cast<const char*>(x), valueBytes);
        return CompareText(x, y, n, (flags & loCaseInsensitive) != 0);
    }
    case ftSmallint: {
        std::int16_t p, q;
        std::memcpy(&p, x, 2), std::memcpy(&q, y, 2);
        return CompareValues(p, q);
    }
    case ftWord: {
        std::uint16_t p, q;
        std::memcpy(&p, x, 2), std::memcpy(&q, y, 2);
        return CompareValues(p, q);
    }
    case ftInteger:
    case ftDate:
    case ftTime:
    case ftAutoInc: return CompareValues(ReadInt32(x), ReadInt32(y));
    case ftBoolean: {
        std::int16_t p, q;
        std::memcpy(&p, x, 2), std::memcpy(&q, y, 2);
        return CompareValues(p != 0, q != 0);
    }
    case ftFloat:
    case ftCurrency:
    case ftDateTime: {
        double p, q;
        std::memcpy(&p, x, 8), std::memcpy(&q, y, 8);
        return CompareValues(p, q);
    }
    case ftBCD: {
        TBcd p, q;
        std::memcpy(&p, x, sizeof p), std::memcpy(&q, y, sizeof q);
        return CompareValues(BcdToCurr(p).scaled, BcdToCurr(q).scaled);
    }
    case ftBlob:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftCursor: return 0;
    default: DatabaseErrorFmt("Field '%s' is of an unsupported type", fieldsDefinition_[fieldIndex].Name);
    }
}

int TCustomMemDataSet::CompareResolved(const std::uint8_t* a, const std::uint8_t* b, unsigned flags,
                                       const std::vector<int>& fields) const
{
    for (int i : fields)
        if (int c = CompareFieldValues(a, b, flags, i)) return Sign(c);
    return 0;
}

int TCustomMemDataSet::CompareRecordKeys(const std::uint8_t* a, const std::uint8_t* b, unsigned flags,
                                         const std::string& fieldList) const
{
    return CompareResolved(a, b, flags, ResolveFields(fieldList));
}

void TCustomMemDataSet::AddIndexIfMissing(const std::string& name, const std::string& fields)
{
    if (indexes_->IndexOf(name) >= 0) return;
    TIndexOptions options = 0;
    if (options_ & SetOrderByCaseInsensitive) options = ixCaseInsensitive;
    else if (options_ & SetOrderByDescending) options = ixDescending;
    indexes_->AddIndex(name, fields, options);
}

void TCustomMemDataSet::DeleteIndex(const std::string& name)
{
    if (SameText(name, indexName_)) SetIndexName("");
    TMemRecordList* before = view_;
    indexes_->Delete(indexes_->IndexOf(name));
    if (Active() && view_ != before) Resync(0);
}

void TCustomMemDataSet::IndexRemoving(TMemIndexDef* index)
{
    if (index != currentIndex_) return;
    // The view goes back to the natural list, keeping the current record.
    std::uint8_t* record = position_ >= 1 && position_ <= static_cast<int>(view_->size())
                               ? (*view_)[static_cast<std::size_t>(position_ - 1)]
                               : nullptr;
    currentIndex_ = nullptr;
    view_ = &natural_;
    auto it = std::find(natural_.begin(), natural_.end(), record);
    position_ = record && it != natural_.end() ? static_cast<int>(it - natural_.begin()) + 1 : 0;
    RefreshDescriptor();
}

void TCustomMemDataSet::UpdateIndexDefs()
{
    if (indexes_->Count() == 0) indexes_->Assign(*storedIndexes_);
    indexes_->Updated = true;
}

void TCustomMemDataSet::RefreshDescriptor()
{
    descriptor_ = TMemIndexDescriptor{};
    if (!currentIndex_) return;
    descriptor_.CaseInsensitive = (currentIndex_->Options() & ixCaseInsensitive) != 0;
    for (const std::string& name : SplitNames(currentIndex_->Fields())) {
        int i = fieldsDefinition_.IndexOf(name);
        if (i < 0 || descriptor_.KeyCount == 16) break;
        descriptor_.KeyFields[static_cast<std::size_t>(descriptor_.KeyCount++)] = static_cast<std::int16_t>(i + 1);
    }
}

void TCustomMemDataSet::SetOrderBy(const std::string& value)
{
    if (value == orderBy_) return;
    std::string previous = orderBy_;
    orderBy_ = value;
    try {
        ApplyOrderBy();
    } catch (...) {
        orderBy_ = previous;
        throw;
    }
}

void TCustomMemDataSet::ApplyOrderBy()
{
    if (Reading()) return;
    if (!orderBy_.empty()) {
        for (const std::string& name : SplitNames(orderBy_))
            if (fieldsDefinition_.IndexOf(name) < 0) DatabaseErrorFmt("Field '%s' not found", name);
        std::string name = "@ORDERBY_" + orderBy_;
        std::replace(name.begin(), name.end(), ';', '_');
        AddIndexIfMissing(name, orderBy_);
        SetIndexName(name);
    } else {
        SetIndexName("");
    }
    // The filter view is no index made for an order: releasing it would unfilter the table.
    if (options_ & ReleaseAutoIndexes)
        for (int i = indexes_->Count() - 1; i >= 0; --i)
            if ((*indexes_)[i]->Name() != indexName_ && !(*indexes_)[i]->IsFilter()) DeleteIndex((*indexes_)[i]->Name());
}

void TCustomMemDataSet::SetIndexName(const std::string& name)
{
    if (SameText(name, kRangeIndex) || SameText(name, kFilterIndex)) RaiseMemDatasetError(9);
    if (TMemIndexDef* index = indexes_->Find(name)) orderBy_ = index->Fields();
    ChangeIndex(name);
}

void TCustomMemDataSet::ChangeIndex(const std::string& name)
{
    if (Active()) CheckBrowseMode();
    if (name == indexName_) return;
    if (Active()) {
        if (IsReservedName(name) || (indexes_->FilterIndex >= 0 && name == indexes_->FilterBaseName)) {
            SwitchToIndex(name);
        } else {
            bool hadFilter = DropFilterIndex();
            try {
                SwitchToIndex(name);
            } catch (...) {
                // The view fell back to the natural list; a filter that was on stays on it.
                if (Active()) {
                    if (hadFilter) BuildFilterIndex();
                    Resync(0);
                }
                throw;
            }
            if (!IsReservedName(name)) indexName_ = name;
            if (hadFilter) BuildFilterIndex();
        }
    }
    if (!IsReservedName(name)) indexName_ = name;
    if (Active()) Resync(0);
}

bool TCustomMemDataSet::SelectView(const std::string& name)
{
    std::uint8_t* record = position_ >= 1 && position_ <= static_cast<int>(view_->size())
                               ? (*view_)[static_cast<std::size_t>(position_ - 1)]
                               : nullptr;
    bool found = true;
    currentIndex_ = nullptr;
    view_ = &natural_;
    if (!name.empty()) {
        if (TMemIndexDef* index = indexes_->Find(name)) {
            currentIndex_ = index;
            view_ = &index->Records();
        } else {
            found = false;
        }
    }
    auto it = record ? std::find(view_->begin(), view_->end(), record) : view_->end();
    position_ = it == view_->end() ? 0 : static_cast<int>(it - view_->begin()) + 1;
    return found;
}

void TCustomMemDataSet::SwitchToIndex(const std::string& name)
{
    UpdateCursorPos();
    if (!SelectView(name)) {
        // The names follow the view, so naming the old index again switches back to it.
        indexName_.clear();
        orderBy_.clear();
        RefreshDescriptor();
        RaiseMemDatasetError(10);
    }
    SetBufListSize(0);
    ComputeRecordLayout();
    try {
        SetBufListSize(BufferCount() + 1);
    } catch (...) {
        SetBufListSize(0);
        SetState(dsInactive);
        InternalClose();
        throw;
    }
    RefreshDescriptor();
}

// ---- filter view

bool TCustomMemDataSet::FilterAcceptsRecord(std::uint8_t* record)
{
    bool accept = true;
    if (!OnFilterRecord()) return accept;
    TempState state(*this, dsFilter);
    std::uint8_t* previous = filterRecord_;
    filterRecord_ = record;
    try {
        OnFilterRecord()(*this, accept);
    } catch (...) {
        InternalHandleException(std::current_exception());
    }
    filterRecord_ = previous;
    return accept;
}

void TCustomMemDataSet::BuildFilterIndex()
{
    if (!OnFilterRecord()) return;
    // A new handler rebuilds from the view the filter stood on, not from the filtered one.
    if (DropFilterIndex()) SwitchToIndex(indexName_);
    const std::string fields = currentIndex_ ? currentIndex_->fields_ : std::string();
    const TIndexOptions options = currentIndex_ ? currentIndex_->Options() : 0;
    const std::string base = currentIndex_ ? currentIndex_->Name() : std::string();
    TMemRecordList source = *view_;
    TMemIndexDef* filter = indexes_->AddFilterIndex(fields, options);
    indexes_->FilterBaseName = base;
    for (std::uint8_t* record : source)
        if (FilterAcceptsRecord(record)) filter->Records().push_back(record);
    if (Active()) ChangeIndex(kFilterIndex);
    else SwitchToIndex(kFilterIndex); // while opening
}

bool TCustomMemDataSet::DropFilterIndex()
{
    if (indexes_->FilterIndex < 0) return false;
    indexes_->Delete(indexes_->FilterIndex);
    return true;
}

void TCustomMemDataSet::SetFiltered(bool value)
{
    if (!Active()) {
        SetFilteredFlag(value);
        return;
    }
    CheckBrowseMode();
    if (value == Filtered()) return;
    if (value) {
        SetFilteredFlag(true);
        BuildFilterIndex();
    } else {
        SetFilteredFlag(false);
        DropFilterIndex();
        SwitchToIndex(indexName_);
    }
    First();
}

void TCustomMemDataSet::SetOnFilterRecord(const TFilterRecordEvent& handler)
{
    if (handler == OnFilterRecord()) {
        SetOnFilterRecordValue(handler);
        return;
    }
    SetOnFilterRecordValue(handler);
    if (!Active()) return;
    CheckBrowseMode();
    if (handler && Filtered()) {
        BuildFilterIndex();
    } else if (!handler && indexes_->FilterIndex >= 0) {
        DropFilterIndex();
        SwitchToIndex(indexName_);
    }
    First();
}

// ---- key search

int TCustomMemDataSet::LocateRecord(const std::string& keyFields, const Variant& keyValues, bool sync,
                                    TLocateOptions options)
{
    CheckBrowseMode();
    CursorPosChanged();
    TRecordBuffer key = TempBuffer();
    if (!key) return -1;
    std::vector<TField*> fields = GetFieldList(keyFields);
    const std::vector<int> keyDefs = ResolveFields(keyFields);
    {
        TempState state(*this, dsFilter);
        std::uint8_t* previous = filterRecord_;
        filterRecord_ = key;
        try {
            ReleaseBlobs(key);
            std::memset(key, 0, static_cast<std::size_t>(layout_.bufferSize));
            for (std::size_t i = 0; i < fields.size(); ++i)
                fields[i]->SetAsVariant(fields.size() == 1 ? keyValues : keyValues[i]);
        } catch (...) {
            filterRecord_ = previous;
            throw;
        }
        filterRecord_ = previous;
    }

    const bool ignoreCase = (options & loCaseInsensitive) != 0;
    auto caseFits = [&](const TMemIndexDef* index) { return !ignoreCase || (index->Options() & ixCaseInsensitive); };
    int found = -1;
    bool leading = currentIndex_ && static_cast<int>(keyDefs.size()) <= descriptor_.KeyCount;
    for (std::size_t i = 0; leading && i < keyDefs.size(); ++i)
        leading = descriptor_.KeyFields[i] == keyDefs[i] + 1;
    if (leading && caseFits(currentIndex_)) {
        found = currentIndex_->FindKey(true, key, keyDefs, options);
    } else {
        TMemIndexDef* exact = nullptr;
        for (int i = 0; i < indexes_->Count() && !exact; ++i) {
            TMemIndexDef* index = (*indexes_)[i];
            if (!index->IsFilter() && caseFits(index) && ResolveFields(index->Fields()) == keyDefs) exact = index;
        }
        if (exact) {
            int at = exact->FindKey(true, key, keyDefs, options);
            if (at >= 0) {
                auto it = std::find(view_->begin(), view_->end(), exact->Records()[static_cast<std::size_t>(at)]);
                found = it == view_->end() ? -1 : static_cast<int>(it - view_->begin());
            }
        } else {
            TMemIndexDef scan(this, nullptr, "@ORDERBY_" + keyFields, keyFields, 0);
            scan.owned_.reset();
            scan.records_ = view_; // borrowed
            found = scan.FindKey(false, key, keyDefs, options);
        }
    }
    if (found >= 0) {
        CopyRecord(key, (*view_)[static_cast<std::size_t>(found)]);
        if (sync) position_ = found + 1;
    }
    return found;
}

bool TCustomMemDataSet::Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    DoBeforeScroll();
    if (options_ & AddIndexOnLocate) {
        GetFieldList(keyFields);
        AddIndexIfMissing("@ORDERBY_" + keyFields, keyFields);
    }
    if (LocateRecord(keyFields, keyValues, true, options) < 0) return false;
    Resync(rmExact | rmCenter);
    DoAfterScroll();
    return true;
}

Variant TCustomMemDataSet::Lookup(const std::string& keyFields, const Variant& keyValues, const std::string& resultFields)
{
    Variant result;
    if (LocateRecord(keyFields, keyValues, false, 0) < 0) return result;
    TempState state(*this, dsFilter);
    std::uint8_t* previous = filterRecord_;
    filterRecord_ = TempBuffer();
    try {
        result = FieldValues(resultFields);
    } catch (...) {
        filterRecord_ = previous;
        throw;
    }
    filterRecord_ = previous;
    return result;
}

// ---- the data file

std::string TCustomMemDataSet::NextToken(std::string& text, char delimiter)
{
    auto at = text.find(delimiter);
    std::string token;
    if (at == std::string::npos) {
        token.swap(text);
    } else {
        token = text.substr(0, at);
        text.erase(0, at + 1);
    }
    return token;
}

void TCustomMemDataSet::ReadFieldDefinitionLine(TFieldDefs& definitions, const std::string& line)
{
    std::string rest = line;
    std::string name = NextToken(rest, ';');
    auto type = TryStrToInt64(NextToken(rest, ';'));
    auto size = TryStrToInt64(NextToken(rest, ';'));
    auto required = TryStrToInt64(NextToken(rest, ';'));
    auto asInt = [](const std::optional<std::int64_t>& v) {
        return v && *v >= INT32_MIN && *v <= INT32_MAX ? static_cast<int>(*v) : 1;
    };
    definitions.Add(name, static_cast<TFieldType>(asInt(type)), asInt(size), required && *required == 1);
}

std::string TCustomMemDataSet::WriteFieldDefinitionLine(const TFieldDef& definition, bool withCR)
{
    std::string line = definition.Name + ";" + std::to_string(static_cast<int>(definition.DataType)) + ";" +
                       std::to_string(definition.Size) + ";" + (definition.Required ? "1" : "0");
    if (withCR) line += kCR;
    return line;
}

void TCustomMemDataSet::ReadIndexDefinitionLine(TMemIndexDefs& indexes, const std::string& line)
{
    std::string rest = line;
    std::string name = NextToken(rest, ';');
    // The options are the number after the last ";"; the field list may hold ";" itself.
    std::string fields, options = rest;
    if (auto last = rest.rfind(';'); last != std::string::npos) {
        fields = rest.substr(0, last);
        options = rest.substr(last + 1);
    }
    auto value = TryStrToInt64(options);
    indexes.AddIndex(name, fields, value && *value >= 0 && *value <= 255 ? static_cast<TIndexOptions>(*value) : 0);
}

std::string TCustomMemDataSet::WriteIndexDefinitionLine(const TMemIndexDef& index, bool withCR)
{
    std::string line = index.Name() + ";" + index.Fields() + ";" + std::to_string(index.Options());
    if (withCR) line += kCR;
    return line;
}

void TCustomMemDataSet::DefineProperties(TFiler& filer)
{
    filer.DefineProperty(
        "FieldsDefinitionItems",
        [this](TReader& reader) {
            fieldsDefinition_.Clear();
            while (!reader.EndOfList()) ReadFieldDefinitionLine(fieldsDefinition_, reader.ReadString());
        },
        [this](TWriter& writer) {
            for (int i = 0; i < fieldsDefinition_.Count(); ++i)
                writer.WriteString(WriteFieldDefinitionLine(fieldsDefinition_[i], false));
        },
        fieldsDefinition_.Count() > 0);
}

void TCustomMemDataSet::SaveToStream(TStream& stream)
{
    CheckActive();
    std::string out = "[INFO]\rVersion=2\r[FIELD]\r";
    for (int i = 0; i < FieldDefs().Count(); ++i) out += WriteFieldDefinitionLine(FieldDefs()[i], true);
    out += "[INDEX]\r";
    for (int i = 0; i < indexes_->Count(); ++i)
        if (!IsReservedName((*indexes_)[i]->Name())) out += WriteIndexDefinitionLine(*(*indexes_)[i], true);
    out += "[DATA]\r";
    AppendInt32(out, static_cast<std::int32_t>(natural_.size()));
    // A record image holds the field slots; the calculated values, the blob references and
    // the cursor bytes have no meaning outside this table and are written in a fixed form.
    std::vector<std::uint8_t> image(static_cast<std::size_t>(layout_.bufferSize));
    for (std::size_t n = 0; n < natural_.size(); ++n) {
        std::fill(image.begin(), image.end(), std::uint8_t{0});
        std::memcpy(image.data(), natural_[n], static_cast<std::size_t>(layout_.dataSize));
        WriteInt32(image.data() + layout_.infoOffset, static_cast<std::int32_t>(n + 1));
        image[static_cast<std::size_t>(layout_.infoOffset + 4)] = bfCurrent;
        WriteInt32(image.data() + layout_.bookmarkOffset, static_cast<std::int32_t>(n + 1));
        out.append(reinterpret_cast<const char*>(image.data()), image.size());
    }
    out += "\r[BLOB]\r";
    {
        struct Suppress {
            bool& flag;
            bool saved;
            ~Suppress() { flag = saved; }
        } suppress{eventsSuppressed_, eventsSuppressed_};
        eventsSuppressed_ = true;
        // Values come from each stored record itself, whatever view is current.
        for (const std::uint8_t* record : natural_)
            for (int k = 0; k < static_cast<int>(layout_.blobDefs.size()); ++k) {
                const std::string& value = blobs_.Get(BlobRef(record, k));
                AppendInt32(out, static_cast<std::int32_t>(value.size()));
                out += value;
            }
    }
    stream.WriteBuffer(out.data(), static_cast<std::int64_t>(out.size()));
}

void TCustomMemDataSet::LoadFromStream(TStream& stream)
{
    CheckInactive();
    DropFilterIndex();

    std::string all(static_cast<std::size_t>(std::max<std::int64_t>(stream.Size() - stream.Position(), 0)), '\0');
    all.resize(static_cast<std::size_t>(std::max<std::int64_t>(stream.Read(all.data(), static_cast<std::int64_t>(all.size())), 0)));
    std::string_view rest(all);

    loading_ = true;
    try {
        LoadText(rest);
    } catch (...) {
        loading_ = false;
        if (Active()) {
            try {
                Resync(0);
            } catch (...) {
                // the load's own error is the one to report
            }
        }
        throw;
    }
    loading_ = false;
    if (Active()) Resync(0);
}

void TCustomMemDataSet::LoadText(std::string_view rest)
{
    TMemFieldDefs definitions;
    TMemIndexDefs prepared(this, nullptr);

    enum class Section { None, Info, Field, Index, Data, Blob } section = Section::None;
    int version = 1;
    bool lineFeeds = false;
    auto takeLine = [&rest]() {
        auto at = rest.find(kCR);
        std::string line(rest.substr(0, at));
        rest.remove_prefix(at == std::string_view::npos ? rest.size() : at + 1);
        return line;
    };
    auto skipLineFeed = [&]() {
        if (lineFeeds && !rest.empty() && rest.front() == '\n') rest.remove_prefix(1);
    };

    while (!rest.empty()) {
        std::string line = takeLine();
        auto has = [&line](const char* marker) { return line.find(marker) != std::string::npos; };
        if (has("[INFO]") && section == Section::None) {
            section = Section::Info;
            continue;
        }
        if (has("[FIELD]") && (section == Section::None || section == Section::Info)) {
            section = Section::Field;
            continue;
        }
        if (has("[INDEX]") && section == Section::Field) {
            section = Section::Index;
            continue;
        }
        bool header = false;
        if (has("[DATA]") && section == Section::Index) {
            section = Section::Data;
            header = true;
        } else if (has("[BLOB]") && section == Section::Data) {
            section = Section::Blob;
            header = true;
        }
        if (!line.empty() && line.front() == '\n') {
            line.erase(0, 1);
            lineFeeds = true;
        }
        if (line.empty() && !header) continue;

        switch (section) {
        case Section::Info: {
            std::string text = line;
            NextToken(text, '=');
            version = StrToInt(NextToken(text, ';'));
            break;
        }
        case Section::Field: ReadFieldDefinitionLine(definitions, line); break;
        case Section::Index: ReadIndexDefinitionLine(prepared, line); break;
        case Section::Data: {
            if (!header) break;
            InternalEmptyTable();
            SetOrderBy("");
            storedIndexes_->Assign(prepared);
            fieldsDefinition_.Assign(definitions);
            ComputeRecordLayout();
            FieldDefs().Assign(fieldsDefinition_);
            UpdateIndexDefs();
            RefreshDescriptor();
            Open();
            skipLineFeed();
            std::int64_t count = INT64_MAX;
            if (version >= 2) {
                if (rest.size() < 4) {
                    rest = {};
                    break;
                }
                count = ReadInt32(reinterpret_cast<const std::uint8_t*>(rest.data()));
                rest.remove_prefix(4);
            }
            const auto recordSize = static_cast<std::size_t>(layout_.bufferSize);
            for (std::int64_t n = 0; n < count; ++n) {
                if (rest.size() < recordSize) {
                    rest = {};
                    break;
                }
                std::uint8_t* record = AllocRecord();
                std::memcpy(record, rest.data(), recordSize);
                for (int k = 0; k < static_cast<int>(layout_.blobDefs.size()); ++k) SetBlobRef(record, k, 0);
                natural_.push_back(record);
                rest.remove_prefix(recordSize);
                indexes_->InsertRecord(record);
            }
            break;
        }
        case Section::Blob: {
            if (!header) break;
            skipLineFeed();
            bool complete = true;
            for (std::uint8_t* record : natural_) {
                for (int k = 0; complete && k < static_cast<int>(layout_.blobDefs.size()); ++k) {
                    if (rest.size() < 4) {
                        complete = false;
                        break;
                    }
                    std::int32_t length = ReadInt32(reinterpret_cast<const std::uint8_t*>(rest.data()));
                    rest.remove_prefix(4);
                    if (length > 0) {
                        if (static_cast<std::size_t>(length) > rest.size()) {
                            complete = false;
                            break;
                        }
                        SetBlobRef(record, k, blobs_.Add(std::string(rest.substr(0, static_cast<std::size_t>(length)))));
                        rest.remove_prefix(static_cast<std::size_t>(length));
                    }
                }
                if (!complete) break;
            }
            rest = {};
            break;
        }
        case Section::None: break;
        }
    }
}

void TCustomMemDataSet::SaveToFile(const std::string& fileName)
{
    // Checked before the file is truncated, so a closed table never empties an existing file.
    CheckActive();
    CheckBrowseMode();
    TMemoryStream image;
    SaveToStream(image);
    TFileStream file(fileName, fmCreate);
    file.WriteBuffer(image.Memory(), image.Size());
}

void TCustomMemDataSet::LoadFromFile(const std::string& fileName)
{
    TFileStream file(fileName, fmOpenRead);
    LoadFromStream(file);
}
