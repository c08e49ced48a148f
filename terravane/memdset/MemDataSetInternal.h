#pragma once
// Helpers shared by the table's source files (records, indexes, data file); not part of the API.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace memdset_detail {

// Names of the table's own indexes, never stored in a file nor chosen by a caller.
inline constexpr const char* kFilterIndex = "@FILTER_INDEX";
inline constexpr const char* kRangeIndex = "@RANGE_INDEX";
// The names of the indexes made for an order or a search begin with it.
inline constexpr std::string_view kOrderByPrefix = "@ORDERBY_";

inline bool IsReservedName(const std::string& name) { return name == kFilterIndex || name == kRangeIndex; }

inline std::int32_t ReadInt32(const std::uint8_t* p)
{
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void WriteInt32(std::uint8_t* p, std::int32_t v) { std::memcpy(p, &v, 4); }

template <class T>
int CompareValues(T a, T b)
{
    return (a > b) - (a < b);
}

} // namespace memdset_detail
