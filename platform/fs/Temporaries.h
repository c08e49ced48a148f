#pragma once
// The temporary files that the safe writes make beside their targets, as a later process finds
// them when the one that made them ended first.
#include <string>
#include <vector>

namespace platform::fs {

// The temporary files of WriteBeside, WriteFileSafely and the copies that a process left in the
// folder when it ended before finishing: the path of each, and the name of the file it stood for
// (shortened as the temporary name was, where that name was long).
struct LeftTemporary {
    std::string path;
    std::string name;
};
std::vector<LeftTemporary> LeftTemporaries(const std::string& folder);

} // namespace platform::fs
