#pragma once
// Rule-set files as Terravane reads and writes them: whole or not at all. A file is refused,
// naming it and what is wrong, when it cannot be read, lacks part of its rules or holds more than
// its count gives (a rule set missing some of its "And" rules would accept maps that no rule
// chose), has a byte of its structure out of place (a header the rule table cannot have written,
// which is read as another version, or rules that do not end at the line end before [BLOB]: read
// shifted, every rule would be garbled), or lacks the rule fields with the types and sizes the
// rule table writes (the search reads them for every map). A copy with CR LF line ends, and a
// file of the first version (without a count of rules, ended by its [BLOB] line), are read as the
// file itself. The values are not checked: they are the user's. A rule set is written only as a
// file that loads again.

#include "terravane/memdset/MemDataSet.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// The bytes of a rule-set file without rules (its header lines for the four fields of the rule
// record and no index line, the record count and the empty [BLOB] section), and of each rule.
inline constexpr std::int64_t kRuleSetHeaderBytes = 114;
inline constexpr std::int64_t kRuleBytes = 63;
// The rules one rule-set file holds: a plain one, as Setup writes it (or a copy of it with CR LF
// line ends, or of the first version).
inline constexpr int kMaxRules = int((TCustomMemDataSet::MaxDataFileBytes - kRuleSetHeaderBytes) / kRuleBytes);
static_assert(kMaxRules == 16642);
// A rule set that is not plain (with index lines, whose sorts every load makes again, or with
// fields beyond the rule record's four) holds no more bytes
// than this; written or read, and in a search's Rules folder together.
inline constexpr std::int64_t kMaxOtherRuleSetBytes = TCustomMemDataSet::MaxIndexedDataFileBytes;

// The bytes of a rule-set file have the header of a plain rule set: the rule record's field lines
// and no index line, whatever its line ends or version.
bool IsPlainRuleSet(std::string_view bytes);

// A rule-set file refused; the text names the file.
class ERuleSetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Loads the file into the table (which need not be closed). The file is tried on a table of its
// own first, so that one refused as unreadable or damaged leaves the table as it was.
void LoadRuleSetFile(TCustomMemDataSet& table, const std::string& path);

// Writes the open table to the file, replacing it as a whole. A rule set larger than a rule-set
// file may be is refused before anything is written, saying how many rules fit; a failed write
// raises the file system's error, which names the file, and leaves the old file.
void SaveRuleSetFile(TCustomMemDataSet& table, const std::string& path);

// The text of an error ending a sentence: with a period unless it ends in one.
std::string AsSentence(const std::string& text);
