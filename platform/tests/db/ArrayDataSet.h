/*
 * Serves an in-memory table to the framework through TDataSet's overrides, so tests can drive
 * navigation, editing and filtering. InternalOpen lays out each record from the field definitions
 * and must run before any buffer is used. GetRecord copies a row into a framework buffer and
 * stamps it with its row index, which then serves as bookmark, record number and cursor restore.
 * cursor_ is the one position shared by fetching, inserting, deleting and posting, with -1 and
 * rows.size() standing before the first and after the last row.
 */
#pragma once
// A minimal descendant for testing the framework: rows of field values in a vector, one
// cursor index, filtering through OnFilterRecord. Each field slot is the value bytes followed
// by a not-null byte; then the calculated-field area, a bookmark flag and the row index.

#include "platform/db/DataSet.h"

#include <cstring>
#include <vector>

namespace dbtest {

using namespace platform::db;

class ArrayDataSet : public TDataSet {
public:
    // Closing here, while the object is still an ArrayDataSet, lets Close reach these overrides;
    // inside TDataSet's destructor they would no longer be called.
    ~ArrayDataSet() override { Close(); }
    std::vector<std::vector<std::uint8_t>> rows;
    int fetches = 0; // records copied into a buffer

    // Data fields (FieldNo above 0) keep their not-null byte after the value, calculated ones
    // before it. Returns that flag; a null buffer only asks whether a value exists, and with no
    // record the field reads as null.
    bool GetFieldData(TField* field, void* buffer) override
    {
        TRecordBuffer record = RecordOfState();
        if (!record) return false;
        const std::uint8_t* slot = field->FieldNo() > 0 ? record + offsets_[field->FieldNo() - 1]
                                                        : record + dataSize_ + field->Offset() + 1;
        bool notNull = field->FieldNo() > 0 ? slot[field->DataSize()] != 0 : slot[-1] != 0;
        if (notNull && buffer) std::memcpy(buffer, slot, static_cast<std::size_t>(field->DataSize()));
        return notNull;
    }

    // Only data fields run Validate, and they run it before anything is written, so a refused
    // value leaves the record unchanged. A null buffer zeroes the value and clears its flag. No
    // field-change event is raised while calculated fields are being filled.
    void SetFieldData(TField* field, const void* buffer) override
    {
        if (State() != dsEdit && State() != dsInsert && State() != dsCalcFields)
            DatabaseError("Dataset not in edit or insert mode");
        TRecordBuffer record = RecordOfState();
        std::uint8_t* slot;
        std::uint8_t* flag;
        if (field->FieldNo() > 0) {
            field->Validate(buffer);
            slot = record + offsets_[field->FieldNo() - 1];
            flag = slot + field->DataSize();
        } else {
            flag = record + dataSize_ + field->Offset();
            slot = flag + 1;
        }
        if (buffer) std::memcpy(slot, buffer, static_cast<std::size_t>(field->DataSize()));
        else std::memset(slot, 0, static_cast<std::size_t>(field->DataSize()));
        *flag = buffer ? 1 : 0;
        if (State() != dsCalcFields) DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
    }

protected:
    // Picks the buffer that field access goes to in each state; browsing an empty set gives none.
    TRecordBuffer RecordOfState()
    {
        switch (State()) {
        case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
        case dsEdit:
        case dsInsert: return ActiveBuffer();
        case dsCalcFields: return CalcBuffer();
        case dsFilter: return filterRecord_;
        default: return nullptr;
        }
    }

    // Zero-filled, so every field of a new buffer starts null; bufferSize_ stays 8 until
    // InternalOpen sizes it.
    TRecordBuffer AllocRecordBuffer() override { return new std::uint8_t[static_cast<std::size_t>(bufferSize_)](); }
    void FreeRecordBuffer(TRecordBuffer& buffer) override
    {
        delete[] buffer;
        buffer = nullptr;
    }

    // The handler reads fields through the usual accessors, so the row's data is copied into a
    // zeroed full-size buffer and the state is switched to dsFilter, making RecordOfState return
    // that copy. TempState restores the state when it leaves scope.
    bool Accepts(int row)
    {
        if (!Filtered() || !OnFilterRecord()) return true;
        std::vector<std::uint8_t> record(static_cast<std::size_t>(bufferSize_));
        std::memcpy(record.data(), rows[static_cast<std::size_t>(row)].data(), static_cast<std::size_t>(dataSize_));
        bool accept = true;
        TempState state(*this, dsFilter);
        filterRecord_ = record.data();
        OnFilterRecord()(*this, accept);
        filterRecord_ = nullptr;
        return accept;
    }

    // gmCurrent fails with grError if the filter rejects the cursor's row; gmNext and gmPrior step
    // past rejected rows. cursor_ moves only on grOK. E.g. values 1..6 with odd ones rejected and
    // cursor_ at row 1 (value 2): gmNext rejects row 2 and takes row 3 (value 4).
    TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool) override
    {
        int row = cursor_;
        const int count = static_cast<int>(rows.size());
        if (mode == gmCurrent) {
            if (row < 0) return grBOF;
            if (row >= count) return grEOF;
            if (!Accepts(row)) return grError;
        } else {
            int step = mode == gmNext ? 1 : -1;
            do {
                row += step;
            } while (row >= 0 && row < count && !Accepts(row));
            if (row < 0) return grBOF;
            if (row >= count) return grEOF;
        }
        cursor_ = row;
        ++fetches;
        std::memcpy(buffer, rows[static_cast<std::size_t>(row)].data(), static_cast<std::size_t>(dataSize_));
        buffer[infoOffset_] = bfCurrent;
        std::memcpy(buffer + infoOffset_ + 1, &row, 4);
        return grOK;
    }

    int GetRecordSize() override { return dataSize_; }
    // Clamping turns the before-first position -1 into 0, so an insert there becomes the first
    // row; the cursor is left on the new row.
    void StoreAt(TRecordBuffer buffer, bool append)
    {
        std::vector<std::uint8_t> row(buffer, buffer + dataSize_);
        int at = append ? static_cast<int>(rows.size()) : std::clamp(cursor_, 0, static_cast<int>(rows.size()));
        rows.insert(rows.begin() + at, row);
        cursor_ = at;
    }
    void InternalAddRecord(TRecordBuffer buffer, bool append) override { StoreAt(buffer, append); }
    // Only fields the dataset made itself are destroyed; persistent ones survive for the next
    // Open.
    void InternalClose() override
    {
        BindFields(false);
        if (DefaultFields()) DestroyFields();
        open_ = false;
    }
    void InternalDelete() override { rows.erase(rows.begin() + cursor_); }
    // Both positions sit just outside the rows, so the next gmNext or gmPrior lands on the first
    // or last row.
    void InternalFirst() override { cursor_ = -1; }
    void InternalLast() override { cursor_ = static_cast<int>(rows.size()); }
    void InternalGotoBookmark(const std::uint8_t* bookmark) override { std::memcpy(&cursor_, bookmark, 4); }
    void InternalInitFieldDefs() override {}
    void InternalInitRecord(TRecordBuffer buffer) override { std::memset(buffer, 0, static_cast<std::size_t>(bufferSize_)); }
    // A throwaway field of each definition's type and size yields its DataSize, plus one not-null
    // byte per slot. E.g. data sizes 4 and 8 give offsets 0 and 5 and dataSize_ 14; calculated
    // fields follow, then 1 flag byte and 4 index bytes.
    void InternalOpen() override
    {
        if (Fields().Count() == 0) CreateFields();
        BindFields(true);
        offsets_.clear();
        dataSize_ = 0;
        for (int i = 0; i < FieldDefs().Count(); ++i) {
            offsets_.push_back(dataSize_);
            auto probe = CreateDefaultField(FieldDefs()[i].DataType);
            probe->SetSize(FieldDefs()[i].Size);
            dataSize_ += probe->DataSize() + 1;
        }
        infoOffset_ = dataSize_ + CalcFieldsSize();
        bufferSize_ = infoOffset_ + 5;
        SetBookmarkSize(4);
        cursor_ = -1;
        open_ = true;
    }
    // An edit writes the data part back over its row; an insert is appended when the cursor is
    // past the last row, as after InternalLast.
    void InternalPost() override
    {
        if (State() == dsEdit) std::memcpy(rows[static_cast<std::size_t>(cursor_)].data(), ActiveBuffer(), static_cast<std::size_t>(dataSize_));
        else StoreAt(ActiveBuffer(), cursor_ >= static_cast<int>(rows.size()));
    }
    void InternalSetToRecord(TRecordBuffer buffer) override { std::memcpy(&cursor_, buffer + infoOffset_ + 1, 4); }
    bool IsCursorOpen() override { return open_; }
    void GetBookmarkData(TRecordBuffer buffer, std::uint8_t* data) override { std::memcpy(data, buffer + infoOffset_ + 1, 4); }
    void SetBookmarkData(TRecordBuffer buffer, const std::uint8_t* data) override { std::memcpy(buffer + infoOffset_ + 1, data, 4); }
    TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override { return static_cast<TBookmarkFlag>(buffer[infoOffset_]); }
    void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override { buffer[infoOffset_] = flag; }
    // Zeroing clears each calculated field's flag too, so it reads as null until computed.
    void ClearCalcFields(TRecordBuffer buffer) override { std::memset(buffer + dataSize_, 0, static_cast<std::size_t>(CalcFieldsSize())); }
    int GetRecordCount() override { return static_cast<int>(rows.size()); }
    int GetRecNo() override
    {
        if (IsEmpty()) return 0;
        int row;
        std::memcpy(&row, ActiveBuffer() + infoOffset_ + 1, 4);
        return row + 1;
    }

private:
    std::vector<int> offsets_;
    int dataSize_ = 0, infoOffset_ = 0, bufferSize_ = 8;
    int cursor_ = -1;
    bool open_ = false;
    std::uint8_t* filterRecord_ = nullptr;
};

// A link that records what the framework tells a control.
class RecordingLink : public TDataLink {
public:
    std::vector<std::string> log;
    int scrolled = 0;

protected:
    void ActiveChanged() override { log.push_back(Active() ? "active" : "inactive"); }
    void DataSetChanged() override { log.push_back("changed"); }
    void DataSetScrolled(int distance) override
    {
        scrolled += distance;
        log.push_back("scrolled");
    }
    void EditingChanged() override { log.push_back(Editing() ? "editing" : "browsing"); }
    void RecordChanged(TField* field) override { log.push_back(field ? "field " + field->FieldName() : "record"); }
};

} // namespace dbtest
