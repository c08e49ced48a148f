/*
 * Reads a map's statistics record and turns it into grid values: rule-set names split from one
 * fixed text field with their extensions dropped, and number cells parsed back into integers.
 */
#include "quenmoril/MapList.h"

#include "terravane/memdset/MemDataSet.h"

#include "platform/fs/FileSystem.h"

#include <charconv>
#include <cstring>

TMapStatistics ReadMapStatistics(const std::string& path) {
    TMapStatistics statistics;
    platform::fs::ReadRecordFile(path, &statistics, sizeof statistics);
    return statistics;
}

std::string WithoutExtension(const std::string& name) {
    // rfind finds the last dot, so "a.b.dat" gives "a.b".
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::vector<std::string> RuleSetNamesOf(const TMapStatistics& statistics) {
    // strnlen stops at the field's size, so a field filled without a NUL is never read past its
    // end.
    std::string names(statistics.RuleSetNames,
                      strnlen(statistics.RuleSetNames, sizeof statistics.RuleSetNames));
    std::vector<std::string> out{WithoutExtension(TCustomMemDataSet::NextToken(names, '\t'))};
    while (!names.empty()) out.push_back(WithoutExtension(TCustomMemDataSet::NextToken(names, '\t')));
    return out;
}

std::optional<std::int64_t> CellNumber(std::string_view text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value);
    // Text after the digits, as in "12x", leaves at short of end, so the cell counts as no number.
    if (error != std::errc() || at != end || text.empty()) return std::nullopt;
    return value;
}
