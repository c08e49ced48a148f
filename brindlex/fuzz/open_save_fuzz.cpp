// Fuzz target of opening a save: arbitrary bytes are opened as a save file through the exports.
// Every input gives a handle or -1; an opened game is asked everything and closed, so that a
// summary record read out of bounds or a game left behind shows.
#include <brindlex/brindlex.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The input as a file in memory, named through /proc: no disk traffic per input.
class MemoryFile {
public:
  MemoryFile(const uint8_t* data, size_t size) : fd(memfd_create("brindlex-fuzz", 0)) {
    if (fd < 0) std::abort();
    for (size_t done = 0; done < size;) {
      const ssize_t n = write(fd, data + done, size - done);
      if (n <= 0) std::abort();
      done += size_t(n);
    }
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  }
  ~MemoryFile() { close(fd); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  const int fd;
  char path[64];
};

void QueryAndClose(int handle) {
  GetDominationLimit(handle);
  GetPlayerCount(handle);
  for (int level = -1; level <= 2; ++level) {
    GetFood(handle, 1, 1, level);
    GetShields(handle, 1, 0, level);
    GetGold(handle, 1, 1, level);
  }
  GetRiverTileCount(handle, 1);
  const int tiles = GetVisibleTileCount(handle, 1);
  for (int i = -1; i <= tiles; ++i) {
    TileInfo tile;
    GetTileInfo(&tile, handle, 1, i);
  }
  const int cities = GetCityCount(handle, 1);
  for (int i = -1; i <= cities; ++i) {
    CityInfo city;
    GetCityInfo(&city, handle, 1, i);
  }
  GameInfo game;
  GetGameInfo(&game, handle);
  PlayerSummary player;
  GetPlayerInfo(&player, handle, 1);
  if (CloseSavFile(handle) != 0 || CloseSavFile(handle) != -1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFile file(data, size);
  const int handle = OpenSavFile(file.path);
  if (handle == -1) return 0;
  if (handle < 1) std::abort();
  QueryAndClose(handle);
  return 0;
}
