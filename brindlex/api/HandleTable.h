// The process-wide table of open games and the library's load and unload steps. The library is
// single-threaded: callers make one call at a time.
#ifndef BRINDLEX_API_HANDLETABLE_H
#define BRINDLEX_API_HANDLETABLE_H

#include <cstdint>

#include "api/GameByHandle.h"
#include "quiv/ArrayByRef.h"

// Owns its games, ordered by handle; an exact search that finds nothing raises.
using GameTable = QUIV::ArrayByRef<GameByHandle, QUIV::NoMatch::Raise>;

// Null before the library is loaded and after it is unloaded.
extern GameTable* gamesByHandle;
// The handle the next GameByHandle takes; 1 when the library is loaded.
extern int32_t nextGameHandle;

// The open game with the handle; raises the integer -2 when there is none.
GameByHandle* FindGameByHandle(int32_t handle);

// Builds the empty table, the built-in rules sets and the random generator's state. Runs when
// the library is loaded, before any export can be called.
void LoadLibraryState();
// Frees the table with every game still open, and the built-in rules sets.
void UnloadLibraryState();

#endif
