#pragma once
// The in-memory table that holds one rule set: every record is a fixed-size block kept in
// memory, presented in insertion order or through a sorted index or a filter view, and
// written to and read from the rule-set data file.

#include "platform/db/DataSet.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Options of a table (one byte).
using TMemDatasetOptions = std::uint8_t;
enum TMemDatasetOption : std::uint8_t {
    ReleaseAutoIndexes = 1,
    ValidateFieldsOnLoadDataset = 2,
    EmptyTableOnClose = 4,
    AddIndexOnLocate = 8,
    UseFieldMappingOnLoadDataset = 16,
    SetOrderByDescending = 32,
    SetOrderByCaseInsensitive = 64,
};

using TIndexOptions = std::uint8_t;
constexpr TIndexOptions ixPrimary = 1;
constexpr TIndexOptions ixUnique = 2;
constexpr TIndexOptions ixDescending = 4;
constexpr TIndexOptions ixCaseInsensitive = 8;
constexpr TIndexOptions ixExpression = 16;
constexpr TIndexOptions ixNonMaintained = 32;

class EMemDatasetError : public platform::db::Exception {
public:
    explicit EMemDatasetError(int code);
    int Code() const { return code_; }

private:
    int code_;
};
std::string MemDatasetErrorMessage(int code);
[[noreturn]] void RaiseMemDatasetError(int code);
// Raises only for a non-zero code.
void CheckMemDatasetError(int code);

// A data file larger than a table reads (TCustomMemDataSet::MaxDataFileBytes, or
// MaxIndexedDataFileBytes for one with index definitions): refused before it is read, and before
// anything of it is written.
class EDataFileTooLarge : public platform::db::EDatabaseError {
public:
    EDataFileTooLarge(std::int64_t bytes, bool writing, bool indexed);
    std::int64_t Bytes() const { return bytes_; }
    // The limit it passed.
    std::int64_t Limit() const { return limit_; }

private:
    std::int64_t bytes_;
    std::int64_t limit_;
};

// A data file's limit as messages give it: "1 MiB", "64 KiB".
std::string DataFileLimitText(std::int64_t bytes);

// What a load found missing or out of place in a data file whose readable part it took: the table
// keeps the whole records of a cut data part, and a caller that needs the file as the table wrote
// it refuses it by this.
enum class TMemLoadDefect {
    None,
    NoDataSection,       // the table stays closed
    HeaderDamaged,       // Found: the first header line not as the table writes it; Text: what is wrong
    CountCut,            // the file ends inside the record count
    CountNegative,       // Expected: the count
    RecordsMissing,      // Expected: the count, Found: the whole records there were
    BytesBeyondCount,    // Expected: the count, Found: the bytes after its records, before [BLOB]
    BytesBeforeBlobLine, // a file without a count: Found, the bytes after its records, before [BLOB]
    RecordsOverrun,      // the records run Found bytes into the line end before [BLOB]: bytes are
                         // missing from them
    BlobLineMissing,     // the file ends before the end of its [BLOB] line; Expected: the count,
                         // -1 for a file without one (a version below 2)
    BlobLineDamaged,     // the records are not followed by a line end, "[BLOB]" and a line end
    BlobsCut,            // the [BLOB] section of a table with blob fields is missing or cut short
    BytesAfterBlobs,     // Found: the bytes after the [BLOB] section
};
struct TMemLoadCheck {
    TMemLoadDefect Defect = TMemLoadDefect::None;
    std::int64_t Expected = 0;
    std::int64_t Found = 0;
    std::string Text;
};

// The header of a data file (its lines up to [DATA]) read as the table writes it: "[INFO]", the
// version 2 (or 1, of a file without a record count), "[FIELD]", the field definition lines,
// "[INDEX]", the index definition lines and "[DATA]", every line ended by the CR of the first
// line or, in a copy with converted line ends, by CR LF.
struct TMemDataFileHeader {
    bool Whole = false;                  // every line is one the table writes there
    int Line = 0;                        // not whole: the first line that is not, counted from 1
    std::string Wanted;                  // and what it should be, as a message says it
    int Version = 0;
    bool LineFeeds = false;              // its lines end in CR LF
    std::vector<std::string> FieldLines; // without their line ends
    std::vector<std::string> IndexLines;
};

class TMemFieldDefs : public platform::db::TFieldDefs {};

class TCustomMemDataSet;
class TMemIndexDefs;
using TMemRecordList = std::vector<std::uint8_t*>;

class TMemIndexDef {
public:
    TMemIndexDef(TCustomMemDataSet* table, TMemIndexDefs* owner, std::string name, std::string fields,
                 TIndexOptions options);

    const std::string& Name() const { return name_; }
    // The field names separated by ";"; empty for an expression index.
    std::string Fields() const { return (options_ & ixExpression) ? std::string() : fields_; }
    TIndexOptions Options() const { return options_; }
    bool IsFilter() const { return isFilter_; }
    bool OwnsRecords() const { return owned_ != nullptr; }
    TMemRecordList& Records() { return *records_; }
    const TMemRecordList& Records() const { return *records_; }
    TMemIndexDefs* Owner() const { return owner_; }

    bool ContainsField(const std::string& name) const;
    // Signed order of two records under this index.
    int Compare(const std::uint8_t* a, const std::uint8_t* b) const;
    void Sort();
    // Takes every record of the list the filter accepts, ordered as inserting them one by one
    // would order them (equal keys in list order), in one sort.
    void Fill(const TMemRecordList& records);
    int FindInsertPosition(const std::uint8_t* record) const;
    void InsertRecord(std::uint8_t* record);
    void DeleteRecord(const std::uint8_t* record);
    void MoveRecord(std::uint8_t* record);
    // Position of the first record equal to key on the given fields, or -1.
    int FindKey(bool binary, const std::uint8_t* key, const std::vector<int>& fields, unsigned flags) const;

private:
    friend class TMemIndexDefs;
    friend class TCustomMemDataSet;
    void QuickSort(const std::vector<int>& fields, int low, int high);
    int CompareWith(const std::vector<int>& fields, const std::uint8_t* a, const std::uint8_t* b, unsigned flags) const;

    TCustomMemDataSet* table_;
    TMemIndexDefs* owner_;
    std::string name_;
    std::string fields_;
    TIndexOptions options_;
    std::unique_ptr<TMemRecordList> owned_;
    TMemRecordList* records_;
    bool isFilter_ = false;
};

class TMemIndexDefs {
public:
    // natural: the table's record list; none for stored definitions, which hold no records.
    TMemIndexDefs(TCustomMemDataSet* table, TMemRecordList* natural) : table_(table), natural_(natural) {}
    ~TMemIndexDefs();
    TMemIndexDefs(const TMemIndexDefs&) = delete;
    TMemIndexDefs& operator=(const TMemIndexDefs&) = delete;

    // "Duplicate index name '%s'" when the name is taken (ignoring case).
    TMemIndexDef* AddIndex(const std::string& name, const std::string& fields, TIndexOptions options);
    void Assign(const TMemIndexDefs& other);
    int Count() const { return static_cast<int>(items_.size()); }
    TMemIndexDef* operator[](int index) const { return items_.at(static_cast<std::size_t>(index)).get(); }
    int IndexOf(const std::string& name) const;
    TMemIndexDef* Find(const std::string& name) const;
    void Delete(int index);
    void Clear();

    // Upkeep of every index's records.
    void InsertRecord(std::uint8_t* record);
    // Every index filled from the natural list at once, after a load.
    void FillRecords();
    void DeleteRecord(const std::uint8_t* record);
    void ClearRecords();

    int FilterIndex = -1;
    std::string FilterBaseName;
    bool Updated = false;

private:
    friend class TCustomMemDataSet;
    TMemIndexDef* AddFilterIndex(const std::string& fields, TIndexOptions options);

    TCustomMemDataSet* table_;
    TMemRecordList* natural_;
    std::vector<std::unique_ptr<TMemIndexDef>> items_;
};

// Descriptor of the current index: its case option and up to 16 key field numbers.
struct TMemIndexDescriptor {
    bool CaseInsensitive = false;
    int KeyCount = 0;
    std::array<std::int16_t, 16> KeyFields{};
};

// Stream over one blob value of the record buffer that was current when it was made.
class TMemBlobStream : public platform::db::TStream {
public:
    TMemBlobStream(TCustomMemDataSet* table, platform::db::TField* field, platform::db::TBlobStreamMode mode);
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, platform::db::TSeekOrigin origin) override;
    std::int64_t Size() override { return GetBlobSize(); }
    std::int64_t GetBlobSize() const;

private:
    TCustomMemDataSet* table_;
    platform::db::TField* field_;
    platform::db::TRecordBuffer buffer_ = nullptr;
    std::string data_;
    std::int64_t position_ = 0;
    bool opened_ = false;
};

class TCustomMemDataSet : public platform::db::TDataSet {
public:
    // A search reads its rule sets again for every map, so a data file larger than a rule set
    // needs is refused before the table changes, and so is a record layout when the table opens.
    // Index definitions sort the records again at every load, so a file that has them is held to
    // the smaller MaxIndexedDataFileBytes. The table writes no larger file than it reads: what it
    // writes loads again.
    static constexpr std::int64_t MaxDataFileBytes = std::int64_t{1} << 20;
    static constexpr std::int64_t MaxIndexedDataFileBytes = std::int64_t{64} << 10;
    // EDataFileTooLarge for a file of more bytes than the limit of its kind.
    static void CheckDataFileSize(std::int64_t bytes, bool writing, bool indexed = false);
    static constexpr int MaxFieldDefinitions = 1024;
    static constexpr int MaxIndexDefinitions = 16;
    static constexpr int MaxRecordBytes = 64 << 10; // a whole record buffer

    TCustomMemDataSet();
    ~TCustomMemDataSet() override;

    TMemFieldDefs& FieldsDefinition() { return fieldsDefinition_; }
    TMemDatasetOptions Options() const { return options_; }
    void SetOptions(TMemDatasetOptions options) { options_ = options; }

    // Records.
    void EmptyTable();
    int RecordDataSize() const { return layout_.dataSize; }
    int RecordBufferSize() const { return layout_.bufferSize; }

    // The rule-set data file.
    // Writes nothing and raises EDataFileTooLarge when the file would be larger than one loads.
    void SaveToStream(platform::db::TStream& stream);
    void LoadFromStream(platform::db::TStream& stream);
    // What the last load that did not raise left out.
    const TMemLoadCheck& LastLoadCheck() const { return lastLoad_; }
    // Replaces the file as a whole (platform::fs::WriteFileSafely, raising its EInOutError);
    // a closed table raises before the file is touched.
    void SaveToFile(const std::string& fileName);
    void LoadFromFile(const std::string& fileName);
    bool Loading() const { return loading_; }

    // Indexes and order.
    TMemIndexDefs& Indexes() { return *indexes_; }
    TMemIndexDefs& StoredIndexDefs() { return *storedIndexes_; }
    const std::string& IndexName() const { return indexName_; }
    void SetIndexName(const std::string& name);
    const std::string& OrderBy() const { return orderBy_; }
    void SetOrderBy(const std::string& value);
    void AddIndexIfMissing(const std::string& name, const std::string& fields);
    void DeleteIndex(const std::string& name);
    const TMemIndexDescriptor& IndexDescriptor() const { return descriptor_; }

    // Key comparison of two record buffers; flags bit 1 ignore case, bit 2 partial key.
    int CompareFieldValues(const std::uint8_t* a, const std::uint8_t* b, unsigned flags, int fieldIndex) const;
    int CompareRecordKeys(const std::uint8_t* a, const std::uint8_t* b, unsigned flags, const std::string& fieldList) const;

    bool Locate(const std::string& keyFields, const platform::db::Variant& keyValues,
                platform::db::TLocateOptions options) override;
    platform::db::Variant Lookup(const std::string& keyFields, const platform::db::Variant& keyValues,
                                 const std::string& resultFields) override;
    std::unique_ptr<platform::db::TStream> CreateBlobStream(platform::db::TField* field,
                                                            platform::db::TBlobStreamMode mode) override;
    bool GetFieldData(platform::db::TField* field, void* buffer) override;
    void SetFieldData(platform::db::TField* field, const void* buffer) override;
    bool GetCurrentRecord(platform::db::TRecordBuffer) override { return false; }
    void Post() override;
    void Cancel() override;
    void DefineProperties(platform::db::TFiler& filer) override;

    // Helpers of the file format.
    static std::string NextToken(std::string& text, char delimiter);
    static void ReadFieldDefinitionLine(platform::db::TFieldDefs& definitions, const std::string& line);
    static std::string WriteFieldDefinitionLine(const platform::db::TFieldDef& definition, bool withCR);
    static void ReadIndexDefinitionLine(TMemIndexDefs& indexes, const std::string& line);
    static std::string WriteIndexDefinitionLine(const TMemIndexDef& index, bool withCR);
    // The header of a data file's bytes; not whole at the first line that the table does not
    // write there, or when the bytes end before the [DATA] line. Without `lines`, the definition
    // lines are checked but not kept (every load checks its header).
    static TMemDataFileHeader ReadDataFileHeader(std::string_view bytes, bool lines = true);
    // Bytes of a field's slot in a record; "Field '%s' is of an unsupported type" otherwise.
    static int FieldSlotSize(const platform::db::TFieldDef& definition);
    // Bytes of a record buffer for these definitions (64-bit, however many there are).
    static std::int64_t RecordBufferBytes(const platform::db::TFieldDefs& definitions, int calcFieldsSize);
    int FieldSlotOffset(int fieldNo) const;

protected:
    virtual void OpenCurrentIndex() { SwitchToIndex(indexName_); }
    virtual void InternalEmptyTable();

    platform::db::TRecordBuffer AllocRecordBuffer() override;
    void FreeRecordBuffer(platform::db::TRecordBuffer& buffer) override;
    platform::db::TGetResult GetRecord(platform::db::TRecordBuffer buffer, platform::db::TGetMode mode, bool doCheck) override;
    int GetRecordSize() override { return layout_.dataSize; }
    void InternalAddRecord(platform::db::TRecordBuffer buffer, bool append) override;
    void InternalClose() override;
    void InternalDelete() override;
    void InternalFirst() override;
    void InternalGotoBookmark(const std::uint8_t* bookmark) override;
    void InternalInitFieldDefs() override;
    void InternalInitRecord(platform::db::TRecordBuffer buffer) override;
    void InternalLast() override;
    void InternalOpen() override;
    void InternalPost() override;
    void InternalSetToRecord(platform::db::TRecordBuffer buffer) override;
    bool IsCursorOpen() override { return cursorOpen_; }
    void GetBookmarkData(platform::db::TRecordBuffer buffer, std::uint8_t* data) override;
    void SetBookmarkData(platform::db::TRecordBuffer buffer, const std::uint8_t* data) override;
    platform::db::TBookmarkFlag GetBookmarkFlag(platform::db::TRecordBuffer buffer) override;
    void SetBookmarkFlag(platform::db::TRecordBuffer buffer, platform::db::TBookmarkFlag flag) override;
    void ClearCalcFields(platform::db::TRecordBuffer buffer) override;
    void RefreshInternalCalcFields(platform::db::TRecordBuffer buffer) override;
    bool GetCanModify() override { return true; }
    int GetRecordCount() override { return static_cast<int>(view_->size()); }
    int GetRecNo() override;
    void SetRecNoValue(int value) override;
    bool BookmarkValidData(const std::uint8_t* bookmark) override;
    int CompareBookmarkData(const std::uint8_t* a, const std::uint8_t* b) override;
    void SetFiltered(bool value) override;
    void SetOnFilterRecord(const platform::db::TFilterRecordEvent& handler) override;
    void UpdateIndexDefs() override;
    void DataEvent(platform::db::TDataEvent event, std::intptr_t info) override;

private:
    friend class TMemIndexDef;
    friend class TMemIndexDefs;
    friend class TMemBlobStream;

    struct Layout {
        std::vector<int> offsets, sizes;
        std::vector<platform::db::TFieldType> types;
        std::vector<int> blobDefs;   // definition index of each blob reference
        std::vector<int> blobSlotOf; // blob reference number of each definition, or -1
        int dataSize = 0, calcSize = 0, blobOffset = 0, infoOffset = 0, bookmarkOffset = 0;
        int bufferSize = 16;
    };

    // Blob values shared by reference between stored records and record buffers.
    class BlobStore {
    public:
        std::uint32_t Add(std::string value);
        void AddRef(std::uint32_t id);
        void Release(std::uint32_t id);
        const std::string& Get(std::uint32_t id) const;

    private:
        std::vector<std::string> values_;
        std::vector<std::uint32_t> counts_;
        std::vector<std::uint32_t> free_;
    };

    void ComputeRecordLayout();
    void LoadText(std::string_view text);
    // The indexes a data file keeps, in the table's order; raises when the named ones are more
    // than a file may hold.
    std::vector<const TMemIndexDef*> IndexesToWrite() const;
    std::uint8_t* AllocRecord() const;
    void FreeRecord(std::uint8_t*& record);
    void CopyRecord(std::uint8_t* target, const std::uint8_t* source);
    void ReleaseBlobs(std::uint8_t* buffer);
    std::uint32_t BlobRef(const std::uint8_t* buffer, int slot) const;
    void SetBlobRef(std::uint8_t* buffer, int slot, std::uint32_t id) const;
    int BlobSlot(const platform::db::TField* field) const;
    const std::string& BlobValue(const std::uint8_t* buffer, const platform::db::TField* field) const;
    void SetBlobValue(std::uint8_t* buffer, const platform::db::TField* field, std::string value);
    platform::db::TRecordBuffer GetActiveRecBuf();

    std::vector<int> ResolveFields(const std::string& fieldList) const;
    // The fields an index's order depends on: each once, none whose values always compare equal.
    std::vector<int> ResolveOrderFields(const std::string& fieldList) const;
    int CompareResolved(const std::uint8_t* a, const std::uint8_t* b, unsigned flags, const std::vector<int>& fields) const;
    // An unsigned 64-bit image of a field's value whose order agrees with CompareFieldValues
    // wherever two images differ; `exact` when equal images mean equal values.
    std::uint64_t SortPrefix(const std::uint8_t* record, int fieldIndex, unsigned flags, bool& exact) const;
    void ApplyOrderBy();
    void ChangeIndex(const std::string& name);
    void SwitchToIndex(const std::string& name);
    bool SelectView(const std::string& name);
    void RefreshDescriptor();
    void IndexRemoving(TMemIndexDef* index);
    bool FilterAcceptsRecord(std::uint8_t* record);
    void BuildFilterIndex();
    bool DropFilterIndex();
    int LocateRecord(const std::string& keyFields, const platform::db::Variant& keyValues, bool sync,
                     platform::db::TLocateOptions options);

    TMemFieldDefs fieldsDefinition_;
    TMemRecordList natural_;
    TMemRecordList* view_ = &natural_;
    int position_ = 0;
    std::unique_ptr<TMemIndexDefs> indexes_;
    std::unique_ptr<TMemIndexDefs> storedIndexes_;
    TMemIndexDef* currentIndex_ = nullptr;
    std::string indexName_;
    std::string orderBy_;
    Layout layout_;
    TMemIndexDescriptor descriptor_;
    std::int32_t autoIncCounter_ = 0;
    bool autoIncGiven_ = false;
    bool cursorOpen_ = false;
    bool eventsSuppressed_ = false;
    bool loading_ = false;
    TMemLoadCheck lastLoad_;
    std::uint8_t* filterRecord_ = nullptr;
    TMemDatasetOptions options_ = UseFieldMappingOnLoadDataset;
    BlobStore blobs_;
};

// The component placed on forms.
class TMemDataSet : public TCustomMemDataSet {
public:
    std::string About; // used by nothing
};
