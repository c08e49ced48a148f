// The exports that open, close and ask about saves. Failures travel as exceptions inside the
// library and become the documented results here; nothing escapes.
#include <brindlex/brindlex.h>

#include <cstring>

#include "api/HandleTable.h"

namespace {

// Only slot 1 is answered per player; slot 0 holds the barbarians, so a game with fewer than two
// slots answers no per-player query.
constexpr int32_t answeredPlayer = 1;

// Player 1's summary, or null when the game has no slot 1.
const PlayerInfo2* FirstPlayer(const GameByHandle& game) {
  return game.GetPlayerCount() > answeredPlayer ? &game.GetPlayer(answeredPlayer) : nullptr;
}

// An integer query: the integer code raised inside (-2 for a handle that is not open), else -1.
template <class Answer>
int IntegerQuery(Answer answer) {
  try {
    // A successful answer passes through as is; any int thrown inside, not only FindGameByHandle's
    // -2, becomes the result.
    return answer();
  } catch (int code) {
    return code;
  } catch (...) {
    return -1;
  }
}

// A per-player integer query: another player gives -1 before the handle is looked up.
template <class Answer>
int PlayerQuery(int32_t handle, int32_t player, Answer answer) {
  if (player != answeredPlayer) return -1;
  return IntegerQuery([&]() -> int {
    // An unknown handle throws -2 here, which IntegerQuery returns; a game without slot 1 gives
    // -1.
    const PlayerInfo2* first = FirstPlayer(*FindGameByHandle(handle));
    return first ? answer(*first) : -1;
  });
}

// A record query: fills the buffer from `fill`, or with zeros when it fails.
template <class Record, class Fill>
Record* RecordQuery(Record* buffer, Fill fill) {
  // A null buffer is handed back at once and fill never runs.
  if (!buffer) return buffer;
  try {
    // The same pointer is returned on success and on failure, so callers can tell a failed query
    // only by the zeroed fields.
    if (!fill(*buffer)) std::memset(buffer, 0, sizeof(Record));
  } catch (...) {
    // Errors raised by the lookup, -2 for an unknown handle included, are not passed on; they too
    // leave zeros.
    std::memset(buffer, 0, sizeof(Record));
  }
  return buffer;
}

}  // namespace

extern "C" BRINDLEX_API int BRINDLEX_CALL OpenSavFile(const char* path) {
  // Outside the library's loaded life the built-in rules sets do not exist either.
  if (!gamesByHandle) return -1;
  // Declared outside the try so the catch can free a game that was built but not loaded; if new
  // throws, it stays null and delete does nothing.
  GameByHandle* game = nullptr;
  try {
    // The constructor takes its handle before loading, so a failed open still uses up a number: if
    // the open that drew 3 fails, the next one gets 4.
    game = new GameByHandle();
    game->LoadFromSave(path);
    // A non-exact Find gives the slot that keeps the table ordered by handle, which the exact
    // lookups rely on; the table then owns the game.
    gamesByHandle->Insert(game, gamesByHandle->Find(game, false));
    return game->handle;
  } catch (...) {
    delete game;
    return -1;
  }
}

extern "C" BRINDLEX_API int BRINDLEX_CALL CloseSavFile(int32_t handle) {
  try {
    // Unlike the queries, an unloaded library and an unknown handle both give -1 here.
    if (!gamesByHandle) return -1;
    const GameByHandle key(handle);
    // The exact Find raises when no game has the handle, which lands in the catch; Detach takes
    // the game out of the table before it is freed.
    delete gamesByHandle->Detach(gamesByHandle->Find(&key, true));
    return 0;
  } catch (...) {
    return -1;
  }
}

extern "C" BRINDLEX_API int BRINDLEX_CALL GetDominationLimit(int32_t handle) {
  return IntegerQuery([&] { return FindGameByHandle(handle)->GetDominationLimit(); });
}

extern "C" BRINDLEX_API int BRINDLEX_CALL GetPlayerCount(int32_t handle) {
  return IntegerQuery([&] { return FindGameByHandle(handle)->GetPlayerCount(); });
}

extern "C" BRINDLEX_API int BRINDLEX_CALL GetFood(int32_t handle, int32_t player,
                                                  uint8_t despotism, int32_t level) {
  // Any nonzero despotism byte means true; level 0 sums the shown terrain, and other levels sum
  // the terrain underneath plus its bonus, added once at level 1 and twice from 2 up.
  return PlayerQuery(handle, player,
                     [&](const PlayerInfo2& p) { return p.SumFood(despotism != 0, level); });
}

extern "C" BRINDLEX_API int BRINDLEX_CALL GetShields(int32_t handle, int32_t player,
                                                     uint8_t despotism, int32_t level) {
  return PlayerQuery(handle, player,
                     [&](const PlayerInfo2& p) { return p.SumShields(despotism != 0, level); });
}

extern "C" BRINDLEX_API int BRINDLEX_CALL GetGold(int32_t handle, int32_t player,
                                                  uint8_t despotism, int32_t level) {
  return PlayerQuery(handle, player,
                     [&](const PlayerInfo2& p) { return p.SumCommerce(despotism != 0, level); });
}

extern "C" BRINDLEX_API int BRINDLEX_CALL GetRiverTileCount(int32_t handle, int32_t player) {
  return PlayerQuery(handle, player, [](const PlayerInfo2& p) { return p.CountRiverTiles(); });
}

extern "C" BRINDLEX_API int BRINDLEX_CALL GetVisibleTileCount(int32_t handle, int32_t player) {
  return PlayerQuery(handle, player, [](const PlayerInfo2& p) { return p.CountVisibleTiles(); });
}

extern "C" BRINDLEX_API TileInfo* BRINDLEX_CALL GetTileInfo(TileInfo* buffer, int32_t handle,
                                                            int32_t player, int32_t index) {
  return RecordQuery(buffer, [&](TileInfo& out) {
    if (player != answeredPlayer) return false;
    const PlayerInfo2* first = FirstPlayer(*FindGameByHandle(handle));
    // Valid indices run from 0 to the tile count minus one; anything else, or a game without slot
    // 1, leaves the record zeroed.
    if (!first || index < 0 || index >= first->CountVisibleTiles()) return false;
    out = first->GetTile(index);
    return true;
  });
}

extern "C" BRINDLEX_API int BRINDLEX_CALL GetCityCount(int32_t handle, int32_t player) {
  return PlayerQuery(handle, player, [](const PlayerInfo2& p) { return p.cities.Count(); });
}

extern "C" BRINDLEX_API CityInfo* BRINDLEX_CALL GetCityInfo(CityInfo* buffer, int32_t handle,
                                                            int32_t player, int32_t index) {
  return RecordQuery(buffer, [&](CityInfo& out) {
    if (player != answeredPlayer || index < 0) return false;
    const PlayerInfo2* first = FirstPlayer(*FindGameByHandle(handle));
    if (!first || index >= first->cities.Count()) return false;
    out = first->cities[index];
    return true;
  });
}

extern "C" BRINDLEX_API GameInfo* BRINDLEX_CALL GetGameInfo(GameInfo* buffer, int32_t handle) {
  return RecordQuery(buffer, [&](GameInfo& out) {
    // No player check: any open handle fills the record, and only the lookup can fail.
    out = FindGameByHandle(handle)->info;
    return true;
  });
}

extern "C" BRINDLEX_API PlayerSummary* BRINDLEX_CALL GetPlayerInfo(PlayerSummary* buffer,
                                                                   int32_t handle,
                                                                   int32_t player) {
  return RecordQuery(buffer, [&](PlayerSummary& out) {
    if (player != answeredPlayer) return false;
    const PlayerInfo2* first = FirstPlayer(*FindGameByHandle(handle));
    if (!first) return false;
    out = first->info;
    return true;
  });
}
