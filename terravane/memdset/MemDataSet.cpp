// The table and its records: record layout, buffers, cursor, field access, editing and blob values.
#include "terravane/memdset/MemDataSet.h"
#include "terravane/memdset/MemDataSetInternal.h"

#include <algorithm>
#include <cstring>

using namespace platform::db;
using namespace memdset_detail;

// ---- errors

std::string MemDatasetErrorMessage(int code)
{
    // Codes without a case, such as 0 and 2, fall to "Undefined error". Code 5 is raised by
    // ComputeRecordLayout when stored records no longer fit the field slots. Code 1 is raised for
    // the new-value and old-value states.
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

// The message is fixed from the code at construction, and Code() returns the number.
EMemDatasetError::EMemDatasetError(int code) : Exception(MemDatasetErrorMessage(code)), code_(code) {}

void RaiseMemDatasetError(int code) { throw EMemDatasetError(code); }

void CheckMemDatasetError(int code)
{
    if (code != 0) RaiseMemDatasetError(code);
}

// ---- blob values

std::uint32_t TCustomMemDataSet::BlobStore::Add(std::string value)
{
    // Ids are 1-based and 0 means no value, so an empty string takes no entry and reads back as
    // empty through Get.
    if (value.empty()) return 0;
    std::uint32_t id;
    // A released id is reused before the vectors grow.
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
    // Id 0 and unknown ids are ignored, so callers can pass every slot's reference without
    // checking it first.
    if (id != 0 && id <= counts_.size()) ++counts_[id - 1];
}

void TCustomMemDataSet::BlobStore::Release(std::uint32_t id)
{
    if (id == 0 || id > counts_.size() || counts_[id - 1] == 0) return;
    // At zero the string's memory is freed by swapping it with an empty one, and the id goes to
    // the free list for Add to reuse.
    if (--counts_[id - 1] == 0) {
        std::string().swap(values_[id - 1]);
        free_.push_back(id);
    }
}

const std::string& TCustomMemDataSet::BlobStore::Get(std::uint32_t id) const
{
    static const std::string empty;
    // Id 0, unknown ids and released ids all read as the shared empty value.
    if (id == 0 || id > values_.size() || counts_[id - 1] == 0) return empty;
    return values_[id - 1];
}

// ---- blob stream

TMemBlobStream::TMemBlobStream(TCustomMemDataSet* table, TField* field, TBlobStreamMode mode)
    : table_(table), field_(field)
{
    if (!field->IsBlob()) DatabaseErrorFmt("Field '%s' is not a blob field", field->DisplayName());
    buffer_ = table->GetActiveRecBuf();
    // Without an active record, or with a field that has no blob reference, the stream stays
    // unopened and reads, writes and size all give 0.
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
        // A write on a blob not yet modified in this edit first replaces its value with empty, so
        // writing starts from nothing. After the first write the field counts as modified, so a
        // later stream keeps the value and extends it.
        if (!blob->Modified()) table->SetBlobValue(buffer_, field, std::string());
    }
    // data_ is the stream's own copy of the value at open; Write changes it and copies it back
    // whole.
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
    // The count is clamped to the bytes left: a 10-byte value at position 8 with count 5 reads 2
    // bytes, and at or past the end it reads nothing.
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
    // Writing past the end grows the copy with zero bytes. For example, "abc" written at position
    // 5 with "xy" becomes "abc", two zero bytes and "xy", 7 bytes in all.
    if (static_cast<std::int64_t>(data_.size()) < position_ + count) data_.resize(static_cast<std::size_t>(position_ + count));
    std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
    // The value goes back to the table only while the stream's buffer is still the active record
    // buffer. Otherwise only the stream's copy changes, yet the count is still returned.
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
    // Any position is accepted, including negative ones, at which Read and Write return 0. soEnd
    // counts from the table's current value size.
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
    // Records are freed before the index definitions are destroyed, because InternalEmptyTable
    // clears the indexes' record lists through indexes_.
    Close();
    InternalEmptyTable();
    indexes_.reset();
    storedIndexes_.reset();
}

int TCustomMemDataSet::FieldSlotSize(const TFieldDef& definition)
{
    const int size = definition.Size;
    // Only the variable-size types take their size from the definition, so only they are
    // range-checked. For example, a string of size 20 gets 22 bytes.
    auto sized = [&](int extra) {
        // A size from a file must keep the record layout sane.
        if (size < 0 || size > 8192) DatabaseError("Invalid field size");
        return size + extra;
    };
    // Each slot holds the value bytes followed by one byte that is non-zero when the field has a
    // value; Get/SetFieldData use the last slot byte as that flag. An Integer takes 4 + 1 = 5
    // bytes.
    switch (definition.DataType) {
    case ftString: case ftBytes: case ftMemo: return sized(2);
    case ftSmallint: case ftWord: case ftBoolean: return 3;
    case ftInteger: case ftDate: case ftTime: case ftAutoInc: return 5;
    case ftFloat: case ftCurrency: case ftDateTime: return 9;
    case ftBCD: return 35;
    // A blob's slot is its size plus the flag byte. Its value lives in the BlobStore, reached
    // through a 4-byte reference placed after the calculated fields.
    case ftBlob: case ftGraphic: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle: return sized(1);
    // A cursor field gets no slot, and GetFieldData reports no value for it.
    case ftCursor: return 0;
    default: DatabaseErrorFmt("Field '%s' is of an unsupported type", definition.Name);
    }
}

int TCustomMemDataSet::FieldSlotOffset(int fieldNo) const
{
    // fieldNo is 1-based; numbers outside the layout give -1.
    if (fieldNo < 1 || fieldNo > static_cast<int>(layout_.offsets.size())) return -1;
    return layout_.offsets[static_cast<std::size_t>(fieldNo - 1)];
}

std::int64_t TCustomMemDataSet::RecordBufferBytes(const TFieldDefs& definitions, int calcFieldsSize)
{
    // This total must agree with ComputeRecordLayout's bufferSize: slots, calculated fields, 4
    // bytes per blob reference, 12 info bytes and a 4-byte bookmark. It is 64-bit so that 1024
    // slots of up to 8194 bytes each (over 8 MB) add up without overflow before the limit check.
    std::int64_t bytes = calcFieldsSize + 16; // record information and bookmark
    for (int i = 0; i < definitions.Count(); ++i)
        bytes += FieldSlotSize(definitions[i]) + (IsBlobType(definitions[i].DataType) ? 4 : 0);
    return bytes;
}

void TCustomMemDataSet::ComputeRecordLayout()
{
    // Checked first, so that the offsets below stay far from overflowing.
    if (std::int64_t bytes = RecordBufferBytes(fieldsDefinition_, CalcFieldsSize()); bytes > MaxRecordBytes)
        DatabaseError("Record too large (" + std::to_string(bytes) + " bytes; the limit is 64 KiB)");
    // Worked layout: an Integer and a Blob of size 0 with no calculated fields give offsets 0 and
    // 5, dataSize 6, blobOffset 6, infoOffset 10, bookmarkOffset 22 and bufferSize 26. That
    // matches RecordBufferBytes: 16 + 5 + 1 + 4.
    Layout next;
    int offset = 0;
    for (int i = 0; i < fieldsDefinition_.Count(); ++i) {
        const TFieldDef& def = fieldsDefinition_[i];
        int size = FieldSlotSize(def);
        next.offsets.push_back(offset);
        next.sizes.push_back(size);
        next.types.push_back(def.DataType);
        // blobSlotOf and blobDefs map a definition to its reference number and back; non-blob
        // fields get -1.
        next.blobSlotOf.push_back(IsBlobType(def.DataType) ? static_cast<int>(next.blobDefs.size()) : -1);
        if (IsBlobType(def.DataType)) next.blobDefs.push_back(i);
        offset += size;
    }
    next.dataSize = offset;
    next.calcSize = CalcFieldsSize();
    next.blobOffset = next.dataSize + next.calcSize;
    next.infoOffset = next.blobOffset + 4 * static_cast<int>(next.blobDefs.size());
    // The info area holds the 1-based record number at its start and the bookmark flag at byte 4;
    // the 4-byte bookmark follows the info area.
    next.bookmarkOffset = next.infoOffset + 12;
    next.bufferSize = next.bookmarkOffset + 4;
    SetBookmarkSize(4);

    // Stored records are rebuilt only when the buffer size changes, for example when the
    // calculated-field size differs from the previous layout.
    if (!natural_.empty() && next.bufferSize != layout_.bufferSize) {
        // Stored records outlive the layout; their field slots must stay where they were.
        if (next.sizes != layout_.sizes || next.types != layout_.types) RaiseMemDatasetError(5);
        // Each record is copied into a zeroed buffer of the new size. Field data, blob references
        // and the 16 info and bookmark bytes keep their values, while the calculated area starts
        // zeroed.
        for (std::uint8_t*& record : natural_) {
            auto* moved = new std::uint8_t[static_cast<std::size_t>(next.bufferSize)]();
            std::memcpy(moved, record, static_cast<std::size_t>(next.dataSize));
            std::memcpy(moved + next.blobOffset, record + layout_.blobOffset, 4 * next.blobDefs.size());
            std::memcpy(moved + next.infoOffset, record + layout_.infoOffset, 16);
            // Every index list holds the same pointers as natural_, so each list is repointed
            // before the old buffer is freed.
            for (int i = 0; i < indexes_->Count(); ++i)
                std::replace((*indexes_)[i]->Records().begin(), (*indexes_)[i]->Records().end(), record, moved);
            // delete[] is used rather than FreeRecord because the blob references now belong to
            // the moved record; releasing them here would drop values it still uses.
            delete[] record;
            record = moved;
        }
    }
    layout_ = std::move(next);
}

std::uint8_t* TCustomMemDataSet::AllocRecord() const
{
    // The buffer is zero-filled, so every field starts without a value and every blob reference is
    // 0.
    return new std::uint8_t[static_cast<std::size_t>(layout_.bufferSize)]();
}

void TCustomMemDataSet::FreeRecord(std::uint8_t*& record)
{
    // References are released before the memory goes, and the caller's pointer is set to null.
    ReleaseBlobs(record);
    delete[] record;
    record = nullptr;
}

std::uint32_t TCustomMemDataSet::BlobRef(const std::uint8_t* buffer, int slot) const
{
    std::uint32_t id;
    // memcpy is used rather than a cast because the reference may sit at any byte offset.
    std::memcpy(&id, buffer + layout_.blobOffset + 4 * slot, 4);
    return id;
}

void TCustomMemDataSet::SetBlobRef(std::uint8_t* buffer, int slot, std::uint32_t id) const
{
    std::memcpy(buffer + layout_.blobOffset + 4 * slot, &id, 4);
}

void TCustomMemDataSet::ReleaseBlobs(std::uint8_t* buffer)
{
    // Each reference is zeroed after release, so the buffer can be reused or released again
    // without counting twice.
    for (int k = 0; k < static_cast<int>(layout_.blobDefs.size()); ++k) {
        blobs_.Release(BlobRef(buffer, k));
        SetBlobRef(buffer, k, 0);
    }
}

void TCustomMemDataSet::CopyRecord(std::uint8_t* target, const std::uint8_t* source)
{
    if (target == source) return;
    // Source references gain a count before the target's are released, so a value both records
    // share never drops to zero in between. The whole buffer, info and bookmark included, is then
    // copied.
    for (int k = 0; k < static_cast<int>(layout_.blobDefs.size()); ++k) blobs_.AddRef(BlobRef(source, k));
    ReleaseBlobs(target);
    std::memcpy(target, source, static_cast<std::size_t>(layout_.bufferSize));
}

int TCustomMemDataSet::BlobSlot(const TField* field) const
{
    // Calculated fields and numbers outside the layout give -1, which callers treat as "not a
    // blob".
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
    // Releasing before adding lets the old id be reused at once; an empty value stores reference
    // 0.
    SetBlobRef(buffer, slot, blobs_.Add(std::move(value)));
}

// ---- framework overrides: buffers, records, cursor

TRecordBuffer TCustomMemDataSet::AllocRecordBuffer() { return AllocRecord(); }

void TCustomMemDataSet::FreeRecordBuffer(TRecordBuffer& buffer) { FreeRecord(buffer); }

TGetResult TCustomMemDataSet::GetRecord(TRecordBuffer buffer, TGetMode mode, bool)
{
    // position_ is 1-based in the current view, with 0 before the first record and size + 1 after
    // the last. From position 1, gmPrior asks for 0 and returns grBOF, leaving position_
    // unchanged.
    int wanted = mode == gmCurrent ? position_ : mode == gmNext ? position_ + 1 : position_ - 1;
    if (wanted < 1) return grBOF;
    if (wanted > static_cast<int>(view_->size())) return grEOF;
    CopyRecord(buffer, (*view_)[static_cast<std::size_t>(wanted - 1)]);
    position_ = wanted;
    // The record number and the bookmark are both the position in the current view, so a bookmark
    // names a given record only while that view's order stays the same.
    WriteInt32(buffer + layout_.infoOffset, wanted);
    buffer[layout_.infoOffset + 4] = bfCurrent;
    WriteInt32(buffer + layout_.bookmarkOffset, wanted);
    return grOK;
}

void TCustomMemDataSet::InternalFirst()
{
    // With an empty view the position is left alone; otherwise the next gmNext reads record 1.
    if (!view_->empty()) position_ = 0;
}

void TCustomMemDataSet::InternalLast()
{
    // The position is set to size + 1, so the next gmPrior reads the last record.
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
    // A missing bookmark sorts after any present one.
    if (!a && !b) return 0;
    if (!a) return 1;
    if (!b) return -1;
    return CompareValues(ReadInt32(a), ReadInt32(b));
}

int TCustomMemDataSet::GetRecNo()
{
    TRecordBuffer buffer = GetActiveRecBuf();
    // The number is read from the active buffer's info area, not from position_, so it reports the
    // record shown. It is 0 with no active buffer, as in an empty browse.
    return buffer ? ReadInt32(buffer + layout_.infoOffset) : 0;
}

void TCustomMemDataSet::SetRecNoValue(int value)
{
    CheckBrowseMode();
    if (value == GetRecNo()) return;
    // Out-of-range numbers are clamped to the crack positions: 50 in a 10-record view becomes 11,
    // after the last record.
    position_ = std::clamp(value, 0, static_cast<int>(view_->size()) + 1);
    Resync(rmCenter);
}

void TCustomMemDataSet::ClearCalcFields(TRecordBuffer buffer)
{
    // The calculated area lies between the field slots and the blob references.
    std::memset(buffer + layout_.dataSize, 0, static_cast<std::size_t>(layout_.calcSize));
}

void TCustomMemDataSet::RefreshInternalCalcFields(TRecordBuffer buffer)
{
    // CalculateFields runs in the dsInternalCalc state, which is one of the states SetFieldData
    // accepts.
    TempState state(*this, dsInternalCalc);
    CalculateFields(buffer);
}

void TCustomMemDataSet::DataEvent(TDataEvent event, std::intptr_t info)
{
    // While eventsSuppressed_ is set, no notification reaches the base class.
    if (!eventsSuppressed_) TDataSet::DataEvent(event, info);
}

// ---- field access

TRecordBuffer TCustomMemDataSet::GetActiveRecBuf()
{
    switch (State()) {
    // An empty table in browse mode has no current record, so field reads report no value.
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert: return ActiveBuffer();
    case dsCalcFields: return CalcBuffer();
    case dsFilter: return filterRecord_;
    case dsNewValue:
    // RaiseMemDatasetError does not return, so these states never fall through to the default.
    case dsOldValue: RaiseMemDatasetError(1);
    default: return nullptr;
    }
}

bool TCustomMemDataSet::GetFieldData(TField* field, void* buffer)
{
    TRecordBuffer record = GetActiveRecBuf();
    if (!record) return false;
    // Stored fields, which have 1-based numbers, read from their slot; other fields read from the
    // calculated area.
    if (field->FieldNo() >= 1) {
        int i = field->FieldNo() - 1;
        if (i >= static_cast<int>(layout_.offsets.size())) return false;
        const std::uint8_t* slot = record + layout_.offsets[static_cast<std::size_t>(i)];
        const int slotSize = layout_.sizes[static_cast<std::size_t>(i)];
        if (slotSize == 0) return false;
        // At most slotSize - 1 bytes are copied, so the flag byte never becomes part of the value.
        // A null buffer only asks whether the field has a value.
        if (buffer) std::memcpy(buffer, slot, static_cast<std::size_t>(std::min(field->DataSize(), slotSize - 1)));
        return slot[slotSize - 1] != 0;
    }
    TDataSetState s = State();
    if (s != dsBrowse && s != dsEdit && s != dsInsert && s != dsCalcFields) return false;
    // Each calculated field's bytes start with a flag byte followed by its value, at its Offset
    // past the field slots.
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
            // A null value clears both the flag and the value bytes.
            value[0] = buffer ? 1 : 0;
            if (buffer) std::memcpy(value + 1, buffer, static_cast<std::size_t>(field->DataSize()));
            else std::memset(value + 1, 0, static_cast<std::size_t>(field->DataSize()));
        }
    } else {
        // Validation runs before any byte changes, so a rejected value leaves the record as it
        // was.
        field->Validate(buffer);
        int i = field->FieldNo() - 1;
        // Internal-calc fields that have a field number are not written into a slot.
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
    // Writes made while calculating, filtering or setting new values raise no field-change event.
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
    // The buffer may be reused from an earlier record, so its blob references are released before
    // it is zeroed.
    ReleaseBlobs(buffer);
    std::memset(buffer, 0, static_cast<std::size_t>(layout_.bufferSize));
    autoIncGiven_ = false;
    for (int i = 0; i < fieldsDefinition_.Count(); ++i) {
        if (fieldsDefinition_[i].DataType != ftAutoInc || i >= static_cast<int>(layout_.offsets.size())) continue;
        // Each AutoInc field takes the next counter value and is marked as having a value: with
        // the counter at 7, the new record gets 8.
        ++autoIncCounter_;
        std::uint8_t* slot = buffer + layout_.offsets[static_cast<std::size_t>(i)];
        WriteInt32(slot, autoIncCounter_);
        slot[4] = 1;
        autoIncGiven_ = true;
    }
}

void TCustomMemDataSet::Cancel()
{
    // Only an insert that took an autoincrement number gives one back.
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
        // An edit writes back to the record under the cursor in the current view.
        if (position_ < 1 || position_ > static_cast<int>(view_->size())) DatabaseError("Record not found");
        record = (*view_)[static_cast<std::size_t>(position_ - 1)];
        std::vector<std::string> changed;
        // Only value bytes are compared, not the flag byte, to collect the names of changed
        // fields.
        for (int i = 0; i < static_cast<int>(layout_.offsets.size()); ++i) {
            const int offset = layout_.offsets[static_cast<std::size_t>(i)];
            const int valueBytes = std::max(layout_.sizes[static_cast<std::size_t>(i)] - 1, 0);
            if (std::memcmp(record + offset, ActiveBuffer() + offset, static_cast<std::size_t>(valueBytes)) != 0)
                changed.push_back(fieldsDefinition_[i].Name);
        }
        CopyRecord(record, ActiveBuffer());
        // Only indexes whose order can depend on a changed field are reordered; the others keep
        // their positions.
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
        std::size_t at = natural_.size();
        // A new record goes before the current one: at position 3 it lands at index 2 and becomes
        // record 3. At position 0, or after the last record, it is appended.
        if (position_ != 0) at = std::min(static_cast<std::size_t>(position_ - 1), natural_.size());
        natural_.insert(natural_.begin() + static_cast<std::ptrdiff_t>(at), record);
        // The record is in natural_ and in each index list before the cursor is placed.
        indexes_->InsertRecord(record);
        if (view_ == &natural_) {
            position_ = static_cast<int>(at) + 1; // no search: appending rules one by one stays linear
            return;
        }
    }
    if (view_ == &natural_ && State() == dsEdit) return; // an edit leaves the record where it was
    // In an index or filter view, the new or edited record is looked up; the position is 0 when
    // the view does not hold it, as when a filter rejects it.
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
        // The record goes before the current one, or at the front when position_ is 0; unlike
        // InternalPost, the cursor does not move.
        auto at = std::min(static_cast<std::size_t>(std::max(position_ - 1, 0)), natural_.size());
        natural_.insert(natural_.begin() + static_cast<std::ptrdiff_t>(at), record);
    }
    indexes_->InsertRecord(record);
}

void TCustomMemDataSet::InternalDelete()
{
    // Without a current record in the view, nothing is deleted.
    if (position_ < 1 || position_ > static_cast<int>(view_->size())) return;
    std::uint8_t* record = (*view_)[static_cast<std::size_t>(position_ - 1)];
    // The record is taken out of every list while its pointer is still held; FreeRecord then
    // releases its blobs and sets the local pointer to null.
    natural_.erase(std::find(natural_.begin(), natural_.end(), record));
    indexes_->DeleteRecord(record);
    FreeRecord(record);
}

void TCustomMemDataSet::InternalEmptyTable()
{
    // Every stored record's blob references are released along with it.
    for (std::uint8_t*& record : natural_) FreeRecord(record);
    natural_.clear();
    if (indexes_) indexes_->ClearRecords();
    position_ = 0;
    ClearBuffers();
}

void TCustomMemDataSet::EmptyTable()
{
    if (Active()) {
        // The dataset is brought back to browse mode before any record is freed.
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
    // Definitions held by the table take precedence and are copied into FieldDefs; only a table
    // with no definitions takes them from FieldDefs.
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
    // ComputeRecordLayout reads CalcFieldsSize, so it comes after the fields are created and
    // bound.
    ComputeRecordLayout();
    ApplyOrderBy();
    OpenCurrentIndex();
    cursorOpen_ = true;
    // A filter index that already exists becomes the view directly.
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
    // Closing returns the cursor to the natural list; stored records stay unless EmptyTableOnClose
    // is set.
    position_ = 0;
    currentIndex_ = nullptr;
    view_ = &natural_;
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    cursorOpen_ = false;
    if (options_ & EmptyTableOnClose) InternalEmptyTable();
}
