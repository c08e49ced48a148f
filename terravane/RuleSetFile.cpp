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

std::string DefectText(const TMemLoadCheck& check) {
    switch (check.Defect) {
    case TMemLoadDefect::None: break;
    case TMemLoadDefect::NoDataSection: return "its [DATA] section is missing";
    case TMemLoadDefect::CountCut: return "it ends inside its count of rules";
    case TMemLoadDefect::CountNegative: return "its count of rules is " + std::to_string(check.Expected);
    case TMemLoadDefect::RecordsMissing:
        return "it holds " + std::to_string(check.Found) + (check.Found == 1 ? " whole rule" : " whole rules") +
               " of the " + std::to_string(check.Expected) + " its count gives";
    case TMemLoadDefect::BytesBeyondCount:
        return "it holds " + std::to_string(check.Found) + " bytes beyond the " + std::to_string(check.Expected) +
               (check.Expected == 1 ? " rule" : " rules") + " its count gives";
    case TMemLoadDefect::BlobLineMissing:
        return "it ends before its [BLOB] line, and without a count of rules some may be missing from its end";
    case TMemLoadDefect::BlobsCut: return "its [BLOB] section is cut short";
    }
    return std::string();
}

// What keeps the loaded table from being a rule set: a field of the rule record missing, or of
// another type than the rule table writes (the evaluator reads the four by name, and would stop
// the search at its first map). Empty when it has them all.
std::string MissingRuleField(const TCustomMemDataSet& table) {
    const std::pair<const char*, platform::db::TFieldType> fields[] = {{kRuleOperatorField, platform::db::ftString},
                                                                       {kVariableField, platform::db::ftString},
                                                                       {kOperatorField, platform::db::ftString},
                                                                       {kValueField, platform::db::ftInteger}};
    for (const auto& [name, type] : fields) {
        const platform::db::TField* field = table.FindField(name);
        if (!field) return std::string("it has no field \"") + name + "\"";
        if (field->DataType() != type)
            return std::string("its field \"") + name + "\" is of type " + platform::db::FieldTypeName(field->DataType()) +
                   ", not " + platform::db::FieldTypeName(type);
    }
    return std::string();
}

// Refused, naming the file, when a rule set that is not plain is larger than such a one may be.
void CheckOtherRuleSetSize(std::string_view bytes, const std::string& what) {
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (size > kMaxOtherRuleSetBytes && !IsPlainRuleSet(bytes))
        throw ERuleSetError("The rule set " + what + std::to_string(size) + " bytes, more than the " +
                            DataFileLimitText(kMaxOtherRuleSetBytes) +
                            " a rule set with index lines or fields other than the rule record's may be.");
}

std::string_view View(TMemoryStream& stream) {
    return std::string_view(reinterpret_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
}

} // namespace

bool IsPlainRuleSet(std::string_view bytes) {
    // What the rule table writes before its count when it has no index.
    static const std::string plainHead = [] {
        TMemDataSet table;
        DefineRuleFields(table);
        table.Open();
        TMemoryStream stream;
        table.SaveToStream(stream);
        const std::string_view empty = View(stream);
        return std::string(empty.substr(0, empty.find("[DATA]\r") + 7));
    }();
    return bytes.starts_with(plainHead);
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
        // The fields first: a file without them has no rules to count.
        std::string wrong = whole.Active() ? MissingRuleField(whole) : std::string();
        if (wrong.empty()) wrong = DefectText(whole.LastLoadCheck());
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
