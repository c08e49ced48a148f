/*
 * Builds either a record that draws the next handle or a search key that reuses a given one, each
 * with a zeroed summary; CompareHandles orders the handle table by handle.
 */
#include "api/GameByHandle.h"

#include <cstring>

#include "api/HandleTable.h"

GameByHandle::GameByHandle()
    : handle(nextGameHandle++), players(0, 16, 32), dominationLimit(0) {
  std::memset(&info, 0, sizeof info);
}

GameByHandle::GameByHandle(int32_t searchHandle)
    : handle(searchHandle), players(0, 16, 32), dominationLimit(0) {
  std::memset(&info, 0, sizeof info);
}

int32_t GameByHandle::CompareHandles(const GameByHandle* a, const GameByHandle* b) {
  if (a->handle < b->handle) return -1;
  return a->handle > b->handle ? 1 : 0;
}
