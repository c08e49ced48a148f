#include "terravane/RuleSetFile.h"

#include "platform/db/Stream.h"

#include <algorithm>
#include <exception>
#include <memory>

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
    case TMemLoadDefect::BlobsCut: return "its [BLOB] section is cut short";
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
        if (const TMemLoadCheck& check = whole.LastLoadCheck(); check.Defect != TMemLoadDefect::None)
            throw ERuleSetError("The rule set " + Quoted(path) + " is damaged: " + DefectText(check) + ".");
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
