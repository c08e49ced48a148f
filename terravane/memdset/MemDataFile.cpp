// The rule-set data file: the table writes itself to a stream and reads itself back, and
// stores its field definitions in form resources.
#include "terravane/memdset/MemDataSet.h"
#include "terravane/memdset/MemDataSetInternal.h"

#include "platform/fs/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <memory>

using namespace platform::db;
using namespace memdset_detail;

namespace {

constexpr char kCR = '\r';

void AppendInt32(std::string& out, std::int32_t v)
{
    char bytes[4];
    std::memcpy(bytes, &v, 4);
    out.append(bytes, 4);
}

constexpr std::string_view kMarkers[] = {"[INFO]", "[FIELD]", "[INDEX]", "[DATA]", "[BLOB]"};

// A number as std::to_string writes a non-negative int: no sign, no leading zero.
bool IsWrittenNumber(std::string_view text, std::int64_t limit)
{
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text.front() == '0')) return false;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= limit;
}

// A line the loader reads as a definition, not as a section header.
bool HoldsNoMarker(std::string_view line)
{
    return line.find('[') == std::string_view::npos ||
           std::none_of(std::begin(kMarkers), std::end(kMarkers),
                        [line](std::string_view marker) { return line.find(marker) != std::string_view::npos; });
}

// "name;type;size;required", as WriteFieldDefinitionLine writes it.
bool IsFieldLine(std::string_view line)
{
    std::string_view parts[4];
    for (int i = 0; i < 3; ++i) {
        const std::size_t semicolon = line.find(';');
        if (semicolon == std::string_view::npos) return false;
        parts[i] = line.substr(0, semicolon);
        line.remove_prefix(semicolon + 1);
    }
    parts[3] = line;
    return !parts[0].empty() && IsWrittenNumber(parts[1], INT32_MAX) && IsWrittenNumber(parts[2], INT32_MAX) &&
           (parts[3] == "0" || parts[3] == "1");
}

// "name;fields;options", as WriteIndexDefinitionLine writes it (the fields may hold ";").
bool IsIndexLine(std::string_view line)
{
    const std::size_t first = line.find(';'), last = line.rfind(';');
    return first != std::string_view::npos && first > 0 && first != last && IsWrittenNumber(line.substr(last + 1), 255);
}

// What is wrong where the records end: the table writes a line end, "[BLOB]" and a line end right
// after them. `data` begins with the records, of which `end` bytes were read; `counted` is the
// record count, -1 for a file without one. Without blob fields, the [BLOB] line ends the file.
TMemLoadCheck RecordsEndCheck(std::string_view data, std::size_t end, bool lineFeeds, std::int64_t counted,
                              bool blobFields)
{
    const std::string_view eol = lineFeeds ? "\r\n" : "\r";
    const std::string blobLine = std::string(eol) + "[BLOB]" + std::string(eol);
    const std::string_view rest = data.substr(end);
    if (rest.starts_with(blobLine)) {
        if (blobFields || rest.size() == blobLine.size()) return {};
        return {TMemLoadDefect::BytesAfterBlobs, 0, static_cast<std::int64_t>(rest.size() - blobLine.size()), {}};
    }
    if (std::string_view(blobLine).starts_with(rest)) return {TMemLoadDefect::BlobLineMissing, counted, 0, {}}; // cut there
    const std::size_t blob = data.find("[BLOB]");
    const std::size_t expected = end + eol.size(); // where "[BLOB]" begins in a whole file
    const bool lineEndBefore =
        blob != std::string_view::npos && blob >= eol.size() && data.substr(blob - eol.size(), eol.size()) == eol;
    if (lineEndBefore && blob < expected)
        return {TMemLoadDefect::RecordsOverrun, 0, static_cast<std::int64_t>(expected - blob), {}};
    if (lineEndBefore && blob > expected) {
        const auto beyond = static_cast<std::int64_t>(blob - expected);
        if (counted < 0) return {TMemLoadDefect::BytesBeforeBlobLine, 0, beyond, {}};
        return {TMemLoadDefect::BytesBeyondCount, counted, beyond, {}};
    }
    if (blob == std::string_view::npos) {
        // Without a count, a file cut anywhere after its last whole record.
        if (counted < 0 && !rest.starts_with(eol)) return {TMemLoadDefect::BlobLineMissing, counted, 0, {}};
        if (!rest.starts_with(eol))
            return {TMemLoadDefect::BytesBeyondCount, counted, static_cast<std::int64_t>(rest.size()), {}};
    }
    return {TMemLoadDefect::BlobLineDamaged, 0, 0, {}};
}

} // namespace

// ---- the data file

std::string DataFileLimitText(std::int64_t bytes)
{
    return bytes % (1 << 20) == 0 ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes >> 10) + " KiB";
}

EDataFileTooLarge::EDataFileTooLarge(std::int64_t bytes, bool writing, bool indexed)
    : EDatabaseError(std::string(indexed ? "Data file with index definitions too large" : "Data file too large") +
                     (writing ? " to write (" : " (") + std::to_string(bytes) + " bytes; the limit is " +
                     DataFileLimitText(indexed ? TCustomMemDataSet::MaxIndexedDataFileBytes
                                      : TCustomMemDataSet::MaxDataFileBytes) +
                     (indexed ? " with index definitions)" : ")")),
      bytes_(bytes),
      limit_(indexed ? TCustomMemDataSet::MaxIndexedDataFileBytes : TCustomMemDataSet::MaxDataFileBytes)
{
}

void TCustomMemDataSet::CheckDataFileSize(std::int64_t bytes, bool writing, bool indexed)
{
    if (bytes > (indexed ? MaxIndexedDataFileBytes : MaxDataFileBytes)) throw EDataFileTooLarge(bytes, writing, indexed);
}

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

TMemDataFileHeader TCustomMemDataSet::ReadDataFileHeader(std::string_view bytes, bool lines)
{
    TMemDataFileHeader header;
    std::size_t at = 0;
    std::string_view line;
    // Takes the next line without its line end; what is wrong with it otherwise.
    auto take = [&]() -> std::string {
        ++header.Line;
        const std::size_t cr = bytes.find(kCR, at);
        if (cr == std::string_view::npos) return "is cut short: the file ends before its [DATA] line";
        line = bytes.substr(at, cr - at);
        at = cr + 1;
        const bool lineFeed = at < bytes.size() && bytes[at] == '\n';
        if (header.Line == 1) header.LineFeeds = lineFeed;
        if (header.LineFeeds) {
            if (!lineFeed) return "does not end in CR LF as its first line does";
            ++at;
        } else if (lineFeed && line != "[DATA]") { // the record count may begin with a line feed
            return "ends in CR LF, its first line in CR alone";
        }
        if (!line.empty() && line.front() == '\n') return "begins with a line feed";
        return {};
    };
    auto fail = [&header](std::string wanted) {
        header.Wanted = std::move(wanted);
        return header;
    };
    std::string wrong;
    if (!(wrong = take()).empty()) return fail(wrong);
    if (line != "[INFO]") return fail("is not \"[INFO]\"");
    if (!(wrong = take()).empty()) return fail(wrong);
    if (line == "Version=2") header.Version = 2;
    else if (line == "Version=1") header.Version = 1;
    else return fail("is not \"Version=2\" or \"Version=1\"");
    if (!(wrong = take()).empty()) return fail(wrong);
    if (line != "[FIELD]") return fail("is not \"[FIELD]\"");
    for (;;) {
        if (!(wrong = take()).empty()) return fail(wrong);
        if (line == "[INDEX]") break;
        if (!IsFieldLine(line) || !HoldsNoMarker(line)) return fail("is neither a field definition nor \"[INDEX]\"");
        if (lines) header.FieldLines.emplace_back(line);
    }
    for (;;) {
        if (!(wrong = take()).empty()) return fail(wrong);
        if (line == "[DATA]") break;
        if (!IsIndexLine(line) || !HoldsNoMarker(line)) return fail("is neither an index definition nor \"[DATA]\"");
        if (lines) header.IndexLines.emplace_back(line);
    }
    header.Whole = true;
    header.Line = 0;
    return header;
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

std::vector<const TMemIndexDef*> TCustomMemDataSet::IndexesToWrite() const
{
    // Every file the table writes must load again, so it holds no more indexes than a file may.
    // An index made for an order or a search is made again whenever it is asked for: the one in
    // use and the newest of the others fill the room the named ones leave.
    auto automatic = [](const TMemIndexDef* index) { return index->Name().starts_with(kOrderByPrefix); };
    std::vector<const TMemIndexDef*> named, made;
    for (int i = 0; i < indexes_->Count(); ++i) {
        const TMemIndexDef* index = (*indexes_)[i];
        if (IsReservedName(index->Name())) continue;
        (automatic(index) ? made : named).push_back(index);
    }
    if (named.size() > static_cast<std::size_t>(MaxIndexDefinitions))
        DatabaseError("Too many indexes to save (the limit is " + std::to_string(MaxIndexDefinitions) + ")");
    const std::size_t room = static_cast<std::size_t>(MaxIndexDefinitions) - named.size();
    std::vector<const TMemIndexDef*> kept;
    auto keep = [&](const TMemIndexDef* index) {
        if (kept.size() < room && std::find(kept.begin(), kept.end(), index) == kept.end()) kept.push_back(index);
    };
    for (const TMemIndexDef* index : made)
        if (SameText(index->Name(), indexName_)) keep(index);
    for (auto newest = made.rbegin(); newest != made.rend(); ++newest) keep(*newest);
    // In the table's order.
    std::vector<const TMemIndexDef*> chosen;
    for (int i = 0; i < indexes_->Count(); ++i) {
        const TMemIndexDef* index = (*indexes_)[i];
        if (std::find(named.begin(), named.end(), index) != named.end() ||
            std::find(kept.begin(), kept.end(), index) != kept.end())
            chosen.push_back(index);
    }
    return chosen;
}

void TCustomMemDataSet::SaveToStream(TStream& stream)
{
    CheckActive();
    std::string out = "[INFO]\rVersion=2\r[FIELD]\r";
    for (int i = 0; i < FieldDefs().Count(); ++i) out += WriteFieldDefinitionLine(FieldDefs()[i], true);
    out += "[INDEX]\r";
    const std::vector<const TMemIndexDef*> indexLines = IndexesToWrite();
    for (const TMemIndexDef* index : indexLines) out += WriteIndexDefinitionLine(*index, true);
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
    // A file the loader would refuse is never written.
    CheckDataFileSize(static_cast<std::int64_t>(out.size()), true, !indexLines.empty());
    stream.WriteBuffer(out.data(), static_cast<std::int64_t>(out.size()));
}

void TCustomMemDataSet::LoadFromStream(TStream& stream)
{
    CheckInactive();
    const std::int64_t length = std::max<std::int64_t>(stream.Size() - stream.Position(), 0);
    lastLoad_ = {};
    CheckDataFileSize(length, false);
    DropFilterIndex();

    std::unique_ptr<char[]> all;
    std::string_view rest;
    if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
        // A rule set kept in memory (each one, during a search) is read where it lies.
        if (length > 0)
            rest = std::string_view(reinterpret_cast<const char*>(memory->Memory()) + memory->Position(),
                                    static_cast<std::size_t>(length));
        memory->Seek(0, TSeekOrigin::soEnd);
    } else {
        all.reset(new char[static_cast<std::size_t>(length)]); // not zeroed: the read fills it
        const std::int64_t read = length > 0 ? std::max<std::int64_t>(stream.Read(all.get(), length), 0) : 0;
        rest = std::string_view(all.get(), static_cast<std::size_t>(read));
    }

    loading_ = true;
    try {
        LoadText(rest);
    } catch (...) {
        loading_ = false;
        // A file that fails part-way leaves the table closed and empty, as one that is no rule
        // set does: half a rule set must never be saved back over the whole one.
        if (Active()) {
            try {
                Close();
            } catch (...) {
                // the load's own error is the one to report
            }
        }
        InternalEmptyTable();
        throw;
    }
    loading_ = false;
    if (Active()) Resync(0);
}

void TCustomMemDataSet::LoadText(std::string_view rest)
{
    const auto fileBytes = static_cast<std::int64_t>(rest.size());
    // The loader reads more than the table writes; what it reads beyond that is reported.
    const TMemDataFileHeader header = ReadDataFileHeader(rest, false);
    TMemFieldDefs definitions;
    TMemIndexDefs prepared(this, nullptr);

    enum class Section { None, Info, Field, Index, Data, Blob } section = Section::None;
    int version = 1;
    bool blobsRead = false;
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
        case Section::Field:
            if (definitions.Count() == MaxFieldDefinitions)
                DatabaseError("Too many field definitions (the limit is " + std::to_string(MaxFieldDefinitions) + ")");
            ReadFieldDefinitionLine(definitions, line);
            break;
        case Section::Index:
            CheckDataFileSize(fileBytes, false, true);
            if (prepared.Count() == MaxIndexDefinitions)
                DatabaseError("Too many index definitions (the limit is " + std::to_string(MaxIndexDefinitions) + ")");
            ReadIndexDefinitionLine(prepared, line);
            break;
        case Section::Data: {
            if (!header) break;
            // Refused before the table changes.
            if (std::int64_t bytes = RecordBufferBytes(definitions, CalcFieldsSize()); bytes > MaxRecordBytes)
                DatabaseError("Record too large (" + std::to_string(bytes) + " bytes; the limit is 64 KiB)");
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
                    lastLoad_ = {TMemLoadDefect::CountCut, 0, 0, {}};
                    rest = {};
                    break;
                }
                count = ReadInt32(reinterpret_cast<const std::uint8_t*>(rest.data()));
                rest.remove_prefix(4);
                if (count < 0) lastLoad_ = {TMemLoadDefect::CountNegative, count, 0, {}};
            }
            const std::string_view data = rest; // the records and what follows them
            const auto recordSize = static_cast<std::size_t>(layout_.bufferSize);
            // Never more than the bytes left can hold, whatever the count says; a count they
            // cannot hold ends with a record cut short, which goes with the rest of the text.
            const auto whole = static_cast<std::int64_t>(rest.size() / recordSize);
            const bool cut = count > whole;
            // A file of the first version has no count: its records end where the bytes do.
            if (cut && version >= 2) lastLoad_ = {TMemLoadDefect::RecordsMissing, count, whole, {}};
            count = std::min(count, whole);
            natural_.reserve(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
            try {
                for (std::int64_t n = 0; n < count; ++n) {
                    auto* record = new std::uint8_t[recordSize]; // as AllocRecord, all overwritten
                    std::memcpy(record, rest.data(), recordSize);
                    for (int k = 0; k < static_cast<int>(layout_.blobDefs.size()); ++k) SetBlobRef(record, k, 0);
                    natural_.push_back(record);
                    rest.remove_prefix(recordSize);
                }
            } catch (...) {
                indexes_->FillRecords();
                throw;
            }
            // The table writes nothing but a line end between its records and the [BLOB] line:
            // more there means the count leaves records out, less that bytes are missing from
            // them; without a count, only the [BLOB] line shows that no record was cut off.
            if (lastLoad_.Defect == TMemLoadDefect::None)
                lastLoad_ = RecordsEndCheck(data, data.size() - rest.size(), lineFeeds, version >= 2 ? count : -1,
                                            !layout_.blobDefs.empty());
            if (cut) rest = {};
            // One sort per index instead of a sorted insertion per record.
            indexes_->FillRecords();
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
            blobsRead = complete;
            if (complete && !rest.empty() && lastLoad_.Defect == TMemLoadDefect::None)
                lastLoad_ = {TMemLoadDefect::BytesAfterBlobs, 0, static_cast<std::int64_t>(rest.size()), {}};
            rest = {};
            break;
        }
        case Section::None: break;
        }
    }
    if (section != Section::Data && section != Section::Blob) lastLoad_ = {TMemLoadDefect::NoDataSection, 0, 0, {}};
    // A header other than the table writes may have been read as another one: what the load
    // found after it says little.
    else if (!header.Whole) lastLoad_ = {TMemLoadDefect::HeaderDamaged, 0, header.Line, header.Wanted};
    else if (lastLoad_.Defect == TMemLoadDefect::None && version >= 2 && !layout_.blobDefs.empty() && !blobsRead)
        lastLoad_ = {TMemLoadDefect::BlobsCut, 0, 0, {}};
}

void TCustomMemDataSet::SaveToFile(const std::string& fileName)
{
    // Checked before the file is truncated, so a closed table never empties an existing file.
    CheckActive();
    CheckBrowseMode();
    TMemoryStream image;
    SaveToStream(image);
    // The whole file or none of it: a failed write leaves the rule set that was there.
    platform::fs::WriteFileSafely(fileName, image.Memory(), static_cast<std::size_t>(image.Size()));
}

void TCustomMemDataSet::LoadFromFile(const std::string& fileName)
{
    TFileStream file(fileName, fmOpenRead);
    LoadFromStream(file);
}
