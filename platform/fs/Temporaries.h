#pragma once
// The temporary files that the safe writes make beside their targets, as a later process finds
// them when the one that made them ended first.
#include <string>
#include <vector>

namespace platform::fs {

// The temporary files of WriteBeside, WriteFileSafely and the copies that a process left in the
// folder when it ended before finishing: the path of each, the name of the file it stood for
// (shortened as the temporary name was, where that name was long), and whether it is a staged file
// of WriteBeside, which waits whole for the move that puts it in place.
struct LeftTemporary {
    std::string path;
    std::string name;
    bool staged = false;
};
// Whose temporary files are taken as left.
enum class TemporaryOwners {
    ended,      // those of processes that no longer run
    anyProcess, // all of them: for a folder whose lock shows that no writer works in it, where the
                // process id in a name may belong to another process since (after a restart)
};
std::vector<LeftTemporary> LeftTemporaries(const std::string& folder,
                                           TemporaryOwners owners = TemporaryOwners::ended);

} // namespace platform::fs
