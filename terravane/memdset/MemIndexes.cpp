// The table's indexes: sorted record lists, the order and index name, the filter view and
// the key search behind Locate and Lookup.
#include "terravane/memdset/MemDataSet.h"
#include "terravane/memdset/MemDataSetInternal.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

using namespace platform::db;
using namespace memdset_detail;

namespace {

// One pass over the list: each name is copied once, however long the list is.
std::vector<std::string> SplitNames(std::string_view list)
{
    // Splits a ';'-separated list and drops empty entries, so "A;;B;" yields A and B and an empty
    // list yields none. Names are neither trimmed nor case-changed.
    std::vector<std::string> names;
    while (!list.empty()) {
        // find gives npos when no ';' is left, and min turns that into the rest of the list.
        const std::size_t end = std::min(list.find(';'), list.size());
        if (end > 0) names.emplace_back(list.substr(0, end));
        // Removes the name and its separator. At the last name end equals size, so end+1 is capped
        // to the size.
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return names;
}

int Sign(int v) { return (v > 0) - (v < 0); }

// Types whose values every comparison finds equal.
bool AlwaysEqual(TFieldType type)
{
    // For these types both the sort prefix and the field comparison return 0, and
    // ResolveOrderFields leaves them out of any index order.
    switch (type) {
    case ftBlob:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftCursor: return true;
    default: return false;
    }
}

// Compares at most maxLength bytes and stops at the first NUL both values share, so a maxLength of
// 0 makes any two values equal. The first differing byte decides: "ab" against "aC" with
// ignoreCase gives 'b' < 'c', so -1.
int CompareText(const std::uint8_t* a, const std::uint8_t* b, std::size_t maxLength, bool ignoreCase)
{
    for (std::size_t i = 0; i < maxLength; ++i) {
        int x = a[i], y = b[i];
        if (ignoreCase) {
            x = std::tolower(x);
            y = std::tolower(y);
        }
        if (x != y) return x < y ? -1 : 1;
        // x equals y here, so both values end at this byte.
        if (x == 0) return 0;
    }
    return 0;
}

} // namespace

// ---- one index

TMemIndexDef::TMemIndexDef(TCustomMemDataSet* table, TMemIndexDefs* owner, std::string name, std::string fields,
                           TIndexOptions options)
    : table_(table), owner_(owner), name_(std::move(name)), fields_(std::move(fields)), options_(options),
      owned_(std::make_unique<TMemRecordList>()), records_(owned_.get())
{
}

// Matches case-insensitively against each name in the index's field list as written, without
// resolving any field.
bool TMemIndexDef::ContainsField(const std::string& name) const
{
    for (const std::string& n : SplitNames(Fields()))
        if (SameText(n, name)) return true;
    return false;
}

// The table's comparison over fields already resolved, negated for a descending index, so callers
// see the index's own order.
int TMemIndexDef::CompareWith(const std::vector<int>& fields, const std::uint8_t* a, const std::uint8_t* b,
                              unsigned flags) const
{
    int c = table_->CompareResolved(a, b, flags, fields);
    return (options_ & ixDescending) ? -c : c;
}

// Resolves the field list on every call. The sort, fill and search methods resolve once and call
// CompareWith instead.
int TMemIndexDef::Compare(const std::uint8_t* a, const std::uint8_t* b) const
{
    return CompareWith(table_->ResolveOrderFields(Fields()), a, b, (options_ & ixCaseInsensitive) ? 1u : 0u);
}

// Hoare partition around the middle record. The left part recurses and the right part loops as low
// moves to i. Unlike Fill, this sort is not stable.
void TMemIndexDef::QuickSort(const std::vector<int>& fields, int low, int high)
{
    const unsigned flags = (options_ & ixCaseInsensitive) ? 1u : 0u;
    TMemRecordList& list = *records_;
    while (low < high) {
        int i = low, j = high;
        // The pivot is a record pointer taken before any swap, so it stays the same record while
        // its slot moves.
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
    // Lists of 0 or 1 records are already ordered and need no field resolution.
    if (records_->size() < 2) return;
    QuickSort(table_->ResolveOrderFields(Fields()), 0, static_cast<int>(records_->size()) - 1);
}

// Rebuilds the index from the given records. For the filter view each record must first pass the
// handler.
void TMemIndexDef::Fill(const TMemRecordList& records)
{
    TMemRecordList& list = *records_;
    list.clear();
    const auto fields = table_->ResolveOrderFields(Fields());
    const unsigned flags = (options_ & ixCaseInsensitive) ? 1u : 0u;
    const bool descending = (options_ & ixDescending) != 0;
    // Each record goes with an image of its first key field, so that most comparisons of the
    // sort read no record: the records lie all over the heap.
    struct Keyed {
        std::uint64_t prefix;
        std::uint8_t* record;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(records.size());
    // Only a single key field can let the prefix decide alone. SortPrefix clears exact when the
    // prefix may not hold the whole value.
    bool exact = fields.size() == 1;
    for (std::uint8_t* record : records) {
        if (isFilter_ && !table_->FilterAcceptsRecord(record)) continue;
        std::uint64_t prefix = 0;
        // With no fields every prefix is 0 and every comparison equal, so the stable sort keeps
        // the source order.
        if (!fields.empty()) prefix = table_->SortPrefix(record, fields.front(), flags, exact);
        // Inverting the bits reverses unsigned order, matching the negation CompareWith applies
        // for a descending index. For example, prefixes 1 and 2 become ...FE and ...FD.
        keyed.push_back({descending ? ~prefix : prefix, record});
    }
    if (fields.size() != 1) exact = false;
    // Stable, as FindInsertPosition puts a record after those with an equal key. A comparison
    // that raises (a damaged value) leaves the index with its records unsorted (a filter view
    // with none).
    try {
        std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
            if (a.prefix != b.prefix) return a.prefix < b.prefix;
            // Equal prefixes fall back to the full comparison. When the prefix is exact the
            // records count as equal and keep their source order.
            return !exact && CompareWith(fields, a.record, b.record, flags) < 0;
        });
    } catch (...) {
        // The list was cleared above. A regular index gets back the unsorted records so it still
        // holds each one, while the filter view stays empty.
        if (!isFilter_) list = records;
        throw;
    }
    list.reserve(keyed.size());
    for (const Keyed& k : keyed) list.push_back(k.record);
}

// Upper-bound binary search that returns the first slot whose record compares greater. For keys
// 1,2,2,3 a new 2 gets slot 3. With no key fields everything is equal and the record goes at the
// end.
int TMemIndexDef::FindInsertPosition(const std::uint8_t* record) const
{
    const auto fields = table_->ResolveOrderFields(Fields());
    const unsigned flags = (options_ & ixCaseInsensitive) ? 1u : 0u;
    int low = 0, high = static_cast<int>(records_->size());
    while (low < high) {
        int mid = (low + high) / 2;
        if (CompareWith(fields, record, (*records_)[static_cast<std::size_t>(mid)], flags) < 0) high = mid;
        else low = mid + 1; // equal keys: after them
    }
    return low;
}

// A filter view takes only records its handler accepts.
void TMemIndexDef::InsertRecord(std::uint8_t* record)
{
    if (isFilter_ && !table_->FilterAcceptsRecord(record)) return;
    records_->insert(records_->begin() + FindInsertPosition(record), record);
}

// Searches linearly by pointer, since many records can share a key. A record absent from this
// index is ignored.
void TMemIndexDef::DeleteRecord(const std::uint8_t* record)
{
    auto it = std::find(records_->begin(), records_->end(), record);
    if (it != records_->end()) records_->erase(it);
}

// After a record's key changes it is removed by pointer and inserted at the slot its new key calls
// for.
void TMemIndexDef::MoveRecord(std::uint8_t* record)
{
    DeleteRecord(record);
    InsertRecord(record);
}

// Returns the 0-based position in this index, or -1. Linear mode tests each record in list order
// under the caller's flags, for a list whose order does not follow the key.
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
    // Compares the key with a record as the index is sorted, so the binary search moves the right
    // way even when the caller's case flag differs.
    auto order = [&](int i) {
        int c = table_->CompareResolved(key, list[static_cast<std::size_t>(i)], orderFlags, fields);
        return (options_ & ixDescending) ? -c : c;
    };
    // The loop stops at any equal record, not necessarily the first of its run.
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
    // After a hit, the loops below walk back to the start of the equal run and then forward
    // through it.
    if (hit < 0) return -1;
    while (hit > 0 && order(hit - 1) == 0) --hit;
    // Within the run the caller's flags decide. A case-sensitive search for "Ab" in a
    // case-insensitive index passes over "ab" and "AB" and returns the first "Ab", or -1.
    for (int i = hit; i < count && order(i) == 0; ++i)
        if (table_->CompareResolved(key, list[static_cast<std::size_t>(i)], flags, fields) == 0) return i;
    return -1;
}

// ---- index lists

TMemIndexDefs::~TMemIndexDefs() = default;

// Raises on a name already present in any case. When the list is bound to the natural list, the
// new index copies it and is sorted at once; otherwise it starts empty.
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

// The filter view starts empty and BuildFilterIndex fills it. Its slot is kept in FilterIndex,
// which Delete keeps current.
TMemIndexDef* TMemIndexDefs::AddFilterIndex(const std::string& fields, TIndexOptions options)
{
    auto index = std::make_unique<TMemIndexDef>(table_, this, kFilterIndex, fields, options);
    index->isFilter_ = true;
    items_.push_back(std::move(index));
    FilterIndex = Count() - 1;
    return items_.back().get();
}

// Copies each index's name, fields and options. Records come only from AddIndex when natural_ is
// set.
void TMemIndexDefs::Assign(const TMemIndexDefs& other)
{
    Clear();
    for (const auto& index : other.items_) AddIndex(index->Name(), index->fields_, index->Options());
}

// Case-insensitive linear lookup by name, returning -1 when absent.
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

// Out-of-range slots are ignored, including the -1 from a failed lookup. The table is told first
// so its view can leave the index before it is destroyed.
void TMemIndexDefs::Delete(int index)
{
    if (index < 0 || index >= Count()) return;
    if (natural_ && table_) table_->IndexRemoving(items_[static_cast<std::size_t>(index)].get());
    items_.erase(items_.begin() + index);
    // Later entries shift down one slot, so FilterIndex follows its entry. It is cleared, together
    // with its base name, when the filter view itself goes.
    if (index == FilterIndex) {
        FilterIndex = -1;
        FilterBaseName.clear();
    } else if (index < FilterIndex) {
        --FilterIndex;
    }
}

// Deletes from the end so no entry shifts while the list empties.
void TMemIndexDefs::Clear()
{
    while (Count() > 0) Delete(Count() - 1);
}

// Gives the record to each index; the filter view tests it with its handler.
void TMemIndexDefs::InsertRecord(std::uint8_t* record)
{
    for (auto& index : items_) index->InsertRecord(record);
}

// Every index refills from the natural list, so natural_ must be set.
void TMemIndexDefs::FillRecords()
{
    for (auto& index : items_) index->Fill(*natural_);
}

void TMemIndexDefs::DeleteRecord(const std::uint8_t* record)
{
    for (auto& index : items_) index->DeleteRecord(record);
}

void TMemIndexDefs::ClearRecords()
{
    // Only the pointers are dropped; no record is freed here.
    for (auto& index : items_) index->Records().clear();
}

// ---- indexes, order and views

std::vector<int> TCustomMemDataSet::ResolveFields(const std::string& fieldList) const
{
    // Maps names to field numbers, keeping their order and any duplicates. Raises on a name that
    // is not defined or lies beyond the record layout.
    std::vector<int> result;
    for (const std::string& name : SplitNames(fieldList)) {
        int i = fieldsDefinition_.IndexOf(name);
        if (i < 0 || i >= static_cast<int>(layout_.offsets.size())) DatabaseErrorFmt("Field '%s' not found", name);
        result.push_back(i);
    }
    return result;
}

// For example, "Name;Id;Name;Photo" with Photo a blob resolves to Name and Id only.
std::vector<int> TCustomMemDataSet::ResolveOrderFields(const std::string& fieldList) const
{
    std::vector<int> fields = ResolveFields(fieldList);
    // A field named again, or one whose values always compare equal, cannot change an order: an
    // index compares the other fields once each, so a long list costs no more than the record.
    std::vector<bool> seen(layout_.offsets.size());
    std::erase_if(fields, [&](int i) {
        const auto at = static_cast<std::size_t>(i);
        // The first occurrence is kept and marked seen; later ones are dropped.
        const bool skip = seen[at] || AlwaysEqual(layout_.types[at]);
        seen[at] = true;
        return skip;
    });
    return fields;
}

// Returns below, at or above 0 for one field. In a search a is the key, since the partial length
// is taken from it.
int TCustomMemDataSet::CompareFieldValues(const std::uint8_t* a, const std::uint8_t* b, unsigned flags, int fieldIndex) const
{
    const auto i = static_cast<std::size_t>(fieldIndex);
    const int offset = layout_.offsets.at(i);
    const std::uint8_t* x = a + offset;
    const std::uint8_t* y = b + offset;
    // A value occupies size-1 bytes of its slot; a size of 0 gives no bytes.
    const auto valueBytes = static_cast<std::size_t>(std::max(layout_.sizes[i] - 1, 0));
    if (AlwaysEqual(layout_.types[i])) return 0;
    switch (layout_.types[i]) {
    case ftString:
    case ftBytes:
    case ftMemo: {
        std::size_t n = valueBytes;
        // With a partial key only the key's own characters are compared, so key "Sm" matches
        // "Smith" and an empty key matches any value.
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
        // Only truth counts, so stored values 1 and -1 are equal.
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
        // BCD values are compared through their scaled currency form.
        return CompareValues(BcdToCurr(p).scaled, BcdToCurr(q).scaled);
    }
    // Any type not listed above raises.
    default: DatabaseErrorFmt("Field '%s' is of an unsupported type", fieldsDefinition_[fieldIndex].Name);
    }
}

// Gives a 64-bit value whose unsigned order agrees with CompareFieldValues on this field. exact is
// cleared when equal prefixes may still hide different values.
std::uint64_t TCustomMemDataSet::SortPrefix(const std::uint8_t* record, int fieldIndex, unsigned flags, bool& exact) const
{
    const auto i = static_cast<std::size_t>(fieldIndex);
    const std::uint8_t* x = record + layout_.offsets.at(i);
    const auto valueBytes = static_cast<std::size_t>(std::max(layout_.sizes[i] - 1, 0));
    // Flipping the top bit maps signed order onto unsigned order: -1 becomes 0x7FFF...FF and 0
    // becomes 0x8000...00.
    auto asSigned = [](std::int64_t v) { return static_cast<std::uint64_t>(v) ^ (std::uint64_t{1} << 63); };
    if (AlwaysEqual(layout_.types[i])) return 0;
    switch (layout_.types[i]) {
    case ftString:
    case ftBytes:
    case ftMemo: {
        // The first eight characters, folded as CompareText folds them, nothing after the end.
        std::uint64_t prefix = 0;
        bool ended = false;
        for (std::size_t k = 0; k < 8; ++k) {
            // Bytes past the value's size or past its NUL count as 0, so "ab" and "ab\0x" give the
            // same prefix, as CompareText also finds them equal.
            int c = k < valueBytes && !ended ? x[k] : 0;
            if (flags & loCaseInsensitive) c = std::tolower(c);
            ended = ended || c == 0;
            prefix = prefix << 8 | static_cast<std::uint8_t>(c);
        }
        // Values of up to eight bytes fit whole, so their prefix stays exact.
        if (valueBytes > 8) exact = false;
        return prefix;
    }
    case ftSmallint: {
        std::int16_t v;
        std::memcpy(&v, x, 2);
        return asSigned(v);
    }
    case ftWord: {
        std::uint16_t v;
        std::memcpy(&v, x, 2);
        return v;
    }
    case ftBoolean: {
        std::int16_t v;
        std::memcpy(&v, x, 2);
        // Gives 0 or 1, matching the truth test in CompareFieldValues.
        return v != 0;
    }
    case ftInteger:
    case ftDate:
    case ftTime:
    case ftAutoInc: return asSigned(ReadInt32(x));
    default:
        // Floats (NaN equals everything, -0 equals 0) and BCD compare by value only.
        exact = false;
        return 0;
    }
}

// The first field that differs decides, and the result is always -1, 0 or 1. An empty field list
// makes all records equal.
int TCustomMemDataSet::CompareResolved(const std::uint8_t* a, const std::uint8_t* b, unsigned flags,
                                       const std::vector<int>& fields) const
{
    for (int i : fields)
        if (int c = CompareFieldValues(a, b, flags, i)) return Sign(c);
    return 0;
}

// Resolves fields keeping duplicates and every type, unlike an index order.
int TCustomMemDataSet::CompareRecordKeys(const std::uint8_t* a, const std::uint8_t* b, unsigned flags,
                                         const std::string& fieldList) const
{
    return CompareResolved(a, b, flags, ResolveFields(fieldList));
}

// Options come from the table. Case-insensitive wins over descending, and an index never gets
// both.
void TCustomMemDataSet::AddIndexIfMissing(const std::string& name, const std::string& fields)
{
    if (indexes_->IndexOf(name) >= 0) return;
    TIndexOptions options = 0;
    if (options_ & SetOrderByCaseInsensitive) options = ixCaseInsensitive;
    else if (options_ & SetOrderByDescending) options = ixDescending;
    indexes_->AddIndex(name, fields, options);
}

// Leaving the current index first moves the cursor to the natural list. Resync runs only if the
// view changed, such as when a filter view stood on the deleted index.
void TCustomMemDataSet::DeleteIndex(const std::string& name)
{
    if (SameText(name, indexName_)) SetIndexName("");
    TMemRecordList* before = view_;
    indexes_->Delete(indexes_->IndexOf(name));
    if (Active() && view_ != before) Resync(0);
}

// Called by TMemIndexDefs::Delete before the index is destroyed, so the view is moved off its list
// first.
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
    // position_ is 1-based, with 0 for no record. The same record takes its natural position, or 0
    // if there was no current record.
    position_ = record && it != natural_.end() ? static_cast<int>(it - natural_.begin()) + 1 : 0;
    RefreshDescriptor();
}

void TCustomMemDataSet::UpdateIndexDefs()
{
    // Stored definitions are copied in only when the table has no indexes yet.
    if (indexes_->Count() == 0) indexes_->Assign(*storedIndexes_);
    indexes_->Updated = true;
}

// Rebuilds the key description of the current index: its case option and up to 16 1-based field
// numbers. It stops at the first name that is not defined.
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
    // Setting the same text again does nothing.
    if (value == orderBy_) return;
    std::string previous = orderBy_;
    orderBy_ = value;
    try {
        ApplyOrderBy();
    } catch (...) {
        // On failure the old order text is restored before the error propagates.
        orderBy_ = previous;
        throw;
    }
}

// Turns the order text into an index and selects it, or selects the natural list for empty text.
// With ReleaseAutoIndexes it then deletes every index except the current one and the filter view,
// walking down so deletions shift no entry still to be visited.
void TCustomMemDataSet::ApplyOrderBy()
{
    // While reading, the text is only stored.
    if (Reading()) return;
    if (!orderBy_.empty()) {
        // All names are checked first, so a bad field raises before any index is made.
        for (const std::string& name : SplitNames(orderBy_))
            if (fieldsDefinition_.IndexOf(name) < 0) DatabaseErrorFmt("Field '%s' not found", name);
        // "Name;Id" becomes the index "@ORDERBY_Name_Id", which the next identical order reuses.
        std::string name = std::string(kOrderByPrefix) + orderBy_;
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
    // The table's own index names cannot be chosen by a caller.
    if (SameText(name, kRangeIndex) || SameText(name, kFilterIndex)) RaiseMemDatasetError(9);
    // For an existing index the order text follows its fields. For an unknown name it is left as
    // is, and the switch below raises.
    if (TMemIndexDef* index = indexes_->Find(name)) orderBy_ = index->Fields();
    ChangeIndex(name);
}

void TCustomMemDataSet::ChangeIndex(const std::string& name)
{
    // Pending edits are settled before the name check, so even the same name posts them.
    if (Active()) CheckBrowseMode();
    if (name == indexName_) return;
    if (Active()) {
        // Reserved names and the filter's base index are switched to without touching the filter
        // view.
        if (IsReservedName(name) || (indexes_->FilterIndex >= 0 && name == indexes_->FilterBaseName)) {
            SwitchToIndex(name);
        } else {
            // A regular switch removes the filter view, switches, then rebuilds the filter over
            // the new index so filtered records take the new order.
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
            // The name is set before the filter is rebuilt, since the rebuild switches views
            // itself.
            if (!IsReservedName(name)) indexName_ = name;
            if (hadFilter) BuildFilterIndex();
        }
    }
    if (!IsReservedName(name)) indexName_ = name;
    if (Active()) Resync(0);
}

// Points view_ at the named index's records, or at the natural list for an empty name, carrying
// the current record across by pointer. Returns false for an unknown name, which leaves the
// natural list selected.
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
    // A record missing from the new view, such as one the filter rejects, leaves no current
    // record.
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
    // Buffers are released before the layout is recomputed, then reallocated with one extra. If
    // the allocation fails, the table is closed and the error propagates.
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
    // Runs the handler on one record with the table in dsFilter state and filterRecord_ set to it,
    // so the handler's field reads see that record. With no handler every record is accepted.
    bool accept = true;
    if (!OnFilterRecord()) return accept;
    TempState state(*this, dsFilter);
    std::uint8_t* previous = filterRecord_;
    filterRecord_ = record;
    try {
        OnFilterRecord()(*this, accept);
    } catch (...) {
        // An exception from the handler goes to the table's handler, and accept keeps whatever
        // value it had.
        InternalHandleException(std::current_exception());
    }
    // The previous record is restored, so a nested call leaves the outer one intact.
    filterRecord_ = previous;
    return accept;
}

void TCustomMemDataSet::BuildFilterIndex()
{
    // The filter view takes the current index's fields and options, so its records keep that order
    // and later inserts land in it. With no index, it follows the natural list.
    if (!OnFilterRecord()) return;
    // A new handler rebuilds from the view the filter stood on, not from the filtered one.
    if (DropFilterIndex()) SwitchToIndex(indexName_);
    const std::string fields = currentIndex_ ? currentIndex_->fields_ : std::string();
    const TIndexOptions options = currentIndex_ ? currentIndex_->Options() : 0;
    const std::string base = currentIndex_ ? currentIndex_->Name() : std::string();
    // Records are taken in the view's order, so the filter list needs no sort.
    TMemRecordList source = *view_;
    TMemIndexDef* filter = indexes_->AddFilterIndex(fields, options);
    indexes_->FilterBaseName = base;
    for (std::uint8_t* record : source)
        if (FilterAcceptsRecord(record)) filter->Records().push_back(record);
    // ChangeIndex on an inactive table only stores the name, so here the view is switched
    // directly.
    if (Active()) ChangeIndex(kFilterIndex);
    else SwitchToIndex(kFilterIndex); // while opening
}

// Returns whether a filter view existed. Deleting it moves the view to the natural list if that
// view was current.
bool TCustomMemDataSet::DropFilterIndex()
{
    if (indexes_->FilterIndex < 0) return false;
    indexes_->Delete(indexes_->FilterIndex);
    return true;
}

void TCustomMemDataSet::SetFiltered(bool value)
{
    // On an inactive table only the flag is stored.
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
        // Returns to the index the filter stood on, by name.
        SwitchToIndex(indexName_);
    }
    // The cursor goes to the first record of the new view.
    First();
}

void TCustomMemDataSet::SetOnFilterRecord(const TFilterRecordEvent& handler)
{
    // The same handler is stored again without a rebuild.
    if (handler == OnFilterRecord()) {
        SetOnFilterRecordValue(handler);
        return;
    }
    SetOnFilterRecordValue(handler);
    if (!Active()) return;
    CheckBrowseMode();
    // A new handler while filtering rebuilds the view. Clearing the handler removes the view even
    // though Filtered stays set.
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
    // Returns the 0-based position of the first match in the current view, or -1. With sync the
    // cursor moves there.
    CheckBrowseMode();
    CursorPosChanged();
    TRecordBuffer key = TempBuffer();
    if (!key) return -1;
    std::vector<TField*> fields = GetFieldList(keyFields);
    const std::vector<int> keyDefs = ResolveFields(keyFields);
    {
        // Field writes go into the key buffer: the dsFilter state with filterRecord_ pointing at
        // it is the same route the filter handler reads through.
        TempState state(*this, dsFilter);
        std::uint8_t* previous = filterRecord_;
        filterRecord_ = key;
        try {
            ReleaseBlobs(key);
            // The buffer is zeroed so fields outside the key carry no earlier values.
            std::memset(key, 0, static_cast<std::size_t>(layout_.bufferSize));
            // One key field takes the whole variant; several take one element each, in list order.
            for (std::size_t i = 0; i < fields.size(); ++i)
                fields[i]->SetAsVariant(fields.size() == 1 ? keyValues : keyValues[i]);
        } catch (...) {
            filterRecord_ = previous;
            throw;
        }
        filterRecord_ = previous;
    }

    const bool ignoreCase = (options & loCaseInsensitive) != 0;
    // A case-sensitive search can use any index, since FindKey rechecks with the caller's flags. A
    // case-insensitive search needs an index sorted without case, or equal keys would not lie
    // together.
    auto caseFits = [&](const TMemIndexDef* index) { return !ignoreCase || (index->Options() & ixCaseInsensitive); };
    int found = -1;
    // The key fields must be the leading fields of the current index, in the same order. Index
    // "Name;Id" serves keys "Name" or "Name;Id" but not "Id".
    bool leading = currentIndex_ && static_cast<int>(keyDefs.size()) <= descriptor_.KeyCount;
    for (std::size_t i = 0; leading && i < keyDefs.size(); ++i)
        leading = descriptor_.KeyFields[i] == keyDefs[i] + 1;
    if (leading && caseFits(currentIndex_)) {
        found = currentIndex_->FindKey(true, key, keyDefs, options);
    } else {
        // Otherwise any regular index with exactly the key fields is searched, and its hit is
        // found in the view by pointer. A record the view lacks counts as not found.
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
            // As a last resort, a temporary index drops its own list, borrows the view's list and
            // scans it linearly.
            TMemIndexDef scan(this, nullptr, std::string(kOrderByPrefix) + keyFields, keyFields, 0);
            scan.owned_.reset();
            scan.records_ = view_; // borrowed
            found = scan.FindKey(false, key, keyDefs, options);
        }
    }
    if (found >= 0) {
        // The found record is copied into the key buffer, which Lookup then reads.
        CopyRecord(key, (*view_)[static_cast<std::size_t>(found)]);
        // position_ is 1-based, hence the +1.
        if (sync) position_ = found + 1;
    }
    return found;
}

bool TCustomMemDataSet::Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    DoBeforeScroll();
    // The fields are fetched first, then an index on them is added if missing, so this search and
    // later ones can be binary.
    if (options_ & AddIndexOnLocate) {
        GetFieldList(keyFields);
        AddIndexIfMissing(std::string(kOrderByPrefix) + keyFields, keyFields);
    }
    // A miss returns false without Resync or DoAfterScroll.
    if (LocateRecord(keyFields, keyValues, true, options) < 0) return false;
    Resync(rmExact | rmCenter);
    DoAfterScroll();
    return true;
}

// Leaves the cursor in place and reads the match from the temp buffer LocateRecord copied it into.
// An empty Variant means no match.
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
