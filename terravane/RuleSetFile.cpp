#include "terravane/RuleSetFile.h"

#include "terravane/RuleRecord.h"

#include "platform/db/Stream.h"
#include "platform/fs/FileSystem.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

using platform::db::TMemoryStream;

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string Bytes(std::int64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

std::string Rules(std::int64_t n) { return std::to_string(n) + (n == 1 ? " rule" : " rules"); }

std::string DefectText(const TMemLoadCheck& check) {
    switch (check.Defect) {
    case TMemLoadDefect::None: break;
    case TMemLoadDefect::NoDataSection: return "its [DATA] section is missing";
    case TMemLoadDefect::HeaderDamaged: return "its line " + std::to_string(check.Found) + " " + check.Text;
    case TMemLoadDefect::CountCut: return "it ends inside its count of rules";
    case TMemLoadDefect::CountNegative: return "its count of rules is " + std::to_string(check.Expected);
    case TMemLoadDefect::RecordsMissing:
        return "it holds " + std::to_string(check.Found) + (check.Found == 1 ? " whole rule" : " whole rules") +
               " of the " + std::to_string(check.Expected) + " its count gives";
    case TMemLoadDefect::BytesBeyondCount:
        return "it holds " + Bytes(check.Found) + " beyond the " + Rules(check.Expected) + " its count gives";
    case TMemLoadDefect::BytesBeforeBlobLine:
        return "it holds " + Bytes(check.Found) + " between its last whole rule and its [BLOB] line";
    case TMemLoadDefect::RecordsOverrun:
        return (check.Found == 1 ? std::string("a byte is") : Bytes(check.Found) + " are") +
               " missing from its rules: they run past the line end before its [BLOB] line";
    case TMemLoadDefect::BlobLineMissing:
        if (check.Expected < 0)
            return "it ends before its [BLOB] line, and without a count of rules some may be missing from its end";
        return "it ends before the end of its [BLOB] line";
    case TMemLoadDefect::BlobLineDamaged: return "its rules are not followed by a line end and its [BLOB] line";
    case TMemLoadDefect::BlobsCut: return "its [BLOB] section is cut short";
    case TMemLoadDefect::BytesAfterBlobs: return "it holds " + Bytes(check.Found) + " after its [BLOB] section";
    }
    return std::string();
}

// The rule table's fields, as DefineRuleFields gives them.
const platform::db::TFieldDefs& RuleFieldDefinitions() {
    static const platform::db::TFieldDefs definitions = [] {
        TMemDataSet table;
        DefineRuleFields(table);
        table.Open();
        return table.FieldDefs();
    }();
    return definitions;
}

// What keeps the loaded table from being a rule set: a field of the rule record missing, or of
// another type or size than the rule table writes (the evaluator reads the four by name, and would
// stop the search at its first map; a size changes where every later field and rule lies). Empty
// when it has them all.
std::string MissingRuleField(const TCustomMemDataSet& table) {
    const platform::db::TFieldDefs& rule = RuleFieldDefinitions();
    for (int i = 0; i < rule.Count(); ++i) {
        const platform::db::TFieldDef& wanted = rule[i];
        const platform::db::TField* field = table.FindField(wanted.Name);
        if (!field) return "it has no field \"" + wanted.Name + "\"";
        if (field->DataType() != wanted.DataType)
            return "its field \"" + wanted.Name + "\" is of type " + platform::db::FieldTypeName(field->DataType()) +
                   ", not " + platform::db::FieldTypeName(wanted.DataType);
        if (field->Size() != wanted.Size)
            return "its field \"" + wanted.Name + "\" is of size " + std::to_string(field->Size()) + ", not " +
                   std::to_string(wanted.Size);
    }
    return std::string();
}

// The header of a plain rule set: the rule record's four field lines and no index line.
bool IsPlain(const TMemDataFileHeader& header) {
    static const std::vector<std::string> fieldLines = [] {
        std::vector<std::string> lines;
        const platform::db::TFieldDefs& rule = RuleFieldDefinitions();
        for (int i = 0; i < rule.Count(); ++i) lines.push_back(TCustomMemDataSet::WriteFieldDefinitionLine(rule[i], false));
        return lines;
    }();
    return header.FieldLines == fieldLines && header.IndexLines.empty();
}

// Refused, naming the file, when a rule set that is not plain is larger than such a one may be.
// One whose header the table cannot have written is refused as damaged when it is loaded.
void CheckOtherRuleSetSize(std::string_view bytes, const std::string& what) {
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (size <= kMaxOtherRuleSetBytes) return;
    const TMemDataFileHeader header = TCustomMemDataSet::ReadDataFileHeader(bytes);
    if (header.Whole && !IsPlain(header))
        throw ERuleSetError("The rule set " + what + std::to_string(size) + " bytes, more than the " +
                            DataFileLimitText(kMaxOtherRuleSetBytes) +
                            " a rule set with index lines or fields other than the rule record's may be.");
}

std::string_view View(TMemoryStream& stream) {
    return std::string_view(reinterpret_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
}

} // namespace

bool IsPlainRuleSet(std::string_view bytes) {
    const TMemDataFileHeader header = TCustomMemDataSet::ReadDataFileHeader(bytes);
    return header.Whole && IsPlain(header);
}

std::string AsSentence(const std::string& text) {
    if (!text.empty() && (text.back() == '.' || text.back() == '!' || text.back() == '?')) return text;
    return text + ".";
}

void LoadRuleSetFile(TCustomMemDataSet& table, const std::string& path) {
    TMemoryStream bytes;
    std::unique_ptr<platform::db::TFileStream> file;
    try {
        file = std::make_unique<platform::db::TFileStream>(path, platform::db::fmOpenRead);
    } catch (const std::exception& e) {
        throw ERuleSetError(AsSentence(e.what())); // names the file and why it cannot be opened
    }
    try {
        TCustomMemDataSet::CheckDataFileSize(file->Size(), false);
        bytes.CopyFrom(*file, 0);
        file.reset();
        CheckOtherRuleSetSize(View(bytes), Quoted(path) + " cannot be read: it is ");
        TMemDataSet whole;
        bytes.SetPosition(0);
        whole.LoadFromStream(bytes);
        // A header the table cannot have written first: the rest was read through it. Then the
        // fields: a file without them has no rules to count.
        const TMemLoadCheck& check = whole.LastLoadCheck();
        std::string wrong;
        if (check.Defect != TMemLoadDefect::NoDataSection && check.Defect != TMemLoadDefect::HeaderDamaged)
            wrong = MissingRuleField(whole);
        if (wrong.empty()) wrong = DefectText(check);
        if (!wrong.empty()) throw ERuleSetError("The rule set " + Quoted(path) + " is damaged: " + wrong + ".");
        table.Close();
        bytes.SetPosition(0);
        table.LoadFromStream(bytes);
    } catch (const ERuleSetError&) {
        throw;
    } catch (const std::exception& e) {
        throw ERuleSetError("The rule set " + Quoted(path) + " cannot be read: " + AsSentence(e.what()));
    }
}

void SaveRuleSetFile(TCustomMemDataSet& table, const std::string& path) {
    // As the table saves itself (SaveToStream refuses a closed table), with the limit of a rule
    // set that is not plain besides.
    table.CheckBrowseMode();
    TMemoryStream image;
    std::int64_t bytes = 0, limit = 0;
    try {
        table.SaveToStream(image);
        if (image.Size() > kMaxOtherRuleSetBytes && !IsPlainRuleSet(View(image)))
            bytes = image.Size(), limit = kMaxOtherRuleSetBytes;
    } catch (const EDataFileTooLarge& e) {
        bytes = e.Bytes(), limit = e.Limit();
    }
    if (limit > 0) {
        // What the rules leave of the file's room, in whole rules.
        const std::int64_t rules = table.RecordCount();
        const std::int64_t size = std::max(table.RecordBufferSize(), 1);
        const std::int64_t fit = std::max<std::int64_t>((limit - (bytes - rules * size)) / size, 0);
        throw ERuleSetError("The rule set holds " + std::to_string(rules) + " rules, more than the " +
                            std::to_string(fit) + " a rule-set file" +
                            (limit < TCustomMemDataSet::MaxDataFileBytes ? " with index lines or other fields" : "") +
                            " can hold (" + DataFileLimitText(limit) + "): nothing was written to " + Quoted(path) + ".");
    }
    // The whole file or none of it: a failed write leaves the rule set that was there.
    platform::fs::WriteFileSafely(path, image.Memory(), static_cast<std::size_t>(image.Size()));
}
