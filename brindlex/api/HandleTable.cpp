#include "api/HandleTable.h"

#include "quiv/Random.h"
#include "rules/BuiltInRules.h"

GameTable* gamesByHandle = nullptr;
int32_t nextGameHandle = 1;

namespace {

bool tableBuilt = false;
bool rulesBuilt = false;

// Loading and unloading follow the life of the program or shared library that holds this
// object: static construction runs before the loader returns (and, on Windows, before the DLL
// entry notification), destruction at unload or exit.
struct LibraryLifetime {
  LibraryLifetime() { LoadLibraryState(); }
  ~LibraryLifetime() { UnloadLibraryState(); }
  LibraryLifetime(const LibraryLifetime&) = delete;
  LibraryLifetime& operator=(const LibraryLifetime&) = delete;
};

const LibraryLifetime lifetime;

}  // namespace

void LoadLibraryState() {
  if (!tableBuilt) {
    gamesByHandle = new GameTable(0, 16, 32);
    gamesByHandle->SetCompare(&GameByHandle::CompareHandles);
    tableBuilt = true;
  }
  nextGameHandle = 1;
  if (!rulesBuilt) {
    BuildRulesSetA();
    BuildRulesSetB();
    BuildRulesSetC();
    rulesBuilt = true;
  }
  QUIV::InitRandomGenerator();
}

void UnloadLibraryState() {
  if (tableBuilt) {
    delete gamesByHandle;
    gamesByHandle = nullptr;
    tableBuilt = false;
  }
  if (rulesBuilt) {
    FreeRulesSetA();
    FreeRulesSetB();
    FreeRulesSetC();
    rulesBuilt = false;
  }
}

GameByHandle* FindGameByHandle(int32_t handle) {
  try {
    if (!gamesByHandle) throw -2;
    const GameByHandle key(handle);
    return gamesByHandle->At(gamesByHandle->Find(&key, true));
  } catch (...) {
    throw -2;
  }
}
