#include "terravane/RuleSetFile.h"

#include "terravane/RuleRecord.h"

#include "platform/db/Stream.h"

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

} // namespace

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
    try {
        table.SaveToFile(path);
    } catch (const EDataFileTooLarge& e) {
        // What the rules leave of the file's room, in whole rules.
        const std::int64_t rules = table.RecordCount();
        const std::int64_t size = std::max(table.RecordBufferSize(), 1);
        const std::int64_t fit =
            std::max<std::int64_t>((TCustomMemDataSet::MaxDataFileBytes - (e.Bytes() - rules * size)) / size, 0);
        throw ERuleSetError("The rule set holds " + std::to_string(rules) + " rules, more than the " +
                            std::to_string(fit) + " a rule-set file can hold (" +
                            std::to_string(TCustomMemDataSet::MaxDataFileBytes >> 10) +
                            " KiB): nothing was written to " + Quoted(path) + ".");
    }
}
