/* Brindlex: reads the game's save files and answers questions about them.
 * The C interface of the shared library. Every function returns an integer result;
 * nothing is thrown across this boundary. Callers make one call at a time. */
#ifndef BRINDLEX_BRINDLEX_H
#define BRINDLEX_BRINDLEX_H

#include <stddef.h>
#include <stdint.h>

/* The standard calling convention of the platform's system libraries: on 32-bit Windows
 * the callee cleans up its arguments; elsewhere the platform's default. */
#if defined(_WIN32) && !defined(_WIN64)
#  define BRINDLEX_CALL __stdcall
#else
#  define BRINDLEX_CALL
#endif

/* The DLL's export table comes from its module-definition file alone (plain names, fixed
 * ordinals); marking the functions for export as well would add their decorated names. */
#if defined(_WIN32)
#  if defined(BRINDLEX_BUILDING)
#    define BRINDLEX_API
#  else
#    define BRINDLEX_API __declspec(dllimport)
#  endif
#else
#  define BRINDLEX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The exports are declared below, in the order of their ordinals (1 to 17). On 32-bit Windows
 * they are exported under their plain names with the callee cleaning up its arguments; every
 * argument takes one 32-bit stack slot. */

/* --- Boundary records ------------------------------------------------------------------------
 * Fixed little-endian layouts, identical on 32- and 64-bit builds. A flag byte holds 0 or 1. A
 * text field holds a NUL-terminated text in the game's 8-bit character set, cut to the field's
 * width minus one. Reserved bytes and the bytes after a text's NUL are cleared, but callers must
 * not rely on them. A function that returns a record fills the whole buffer the caller passes
 * first and returns that pointer; on any failure the buffer is all zero bytes. */

/* The yields of one terrain on one tile. */
typedef struct TileYield {
  int32_t food;          /* the terrain's food, +1 on a lake, + the visible resource's bonus */
  int32_t shields;       /* the terrain's shields, +1 with bonusShield, + the resource's bonus */
  int32_t commerce;      /* the terrain's commerce, +1 with a river, + the resource's bonus */
  int32_t foodBonus;     /* the terrain's extra food of irrigation */
  int32_t shieldsBonus;  /* the terrain's extra shields of a mine */
  int32_t commerceBonus; /* the terrain's extra commerce of a road */
  char name[32];         /* the terrain's name */
} TileYield;

/* One tile explored by a player. */
typedef struct TileInfo {
  int32_t x; /* column on the diamond grid; x has the parity of y */
  int32_t y; /* row */
  uint8_t river;
  uint8_t lake;        /* part of a body of water of at most 20 tiles */
  uint8_t hut;         /* overlay bit 0x20 */
  uint8_t overlay80;   /* overlay bit 0x80 */
  uint8_t bonusShield; /* the extra shield of bonus grassland */
  uint8_t settler;     /* a unit of a settling type stands on the tile */
  uint8_t reserved[2];
  TileYield terrain;     /* the terrain shown on the map */
  TileYield baseTerrain; /* the terrain under forest and jungle (codes 7, 8, 14, 15), else the
                            same as terrain */
  char resource[24];     /* the natural resource when visible, else empty */
} TileInfo;

/* One city of a player. */
typedef struct CityInfo {
  char name[32];
  int32_t x;
  int32_t y;
  uint8_t palace; /* holds a palace built by its owner */
  uint8_t reserved[3];
  int32_t year;
  int32_t shieldsPerTurn;
  int32_t goldPerTurn;          /* uncorrupt plus corrupt gold */
  int32_t improvementBit8Count; /* buildings of its owner with improvement bit 8 */
  int32_t smallWonderBit5Count; /* buildings of its owner with small-wonder bit 5 */
  uint8_t cityFlag2;            /* city flag bit 1 */
  uint8_t capitalNetwork;       /* on the owner's trade network of its capital */
  uint8_t cityFlag1;            /* city flag bit 0 */
  uint8_t foundedByOwner;       /* no other player's founding or capture event under its name */
  int32_t militaryUnits;        /* its owner's units on its tile with attack or defense */
  int32_t culture;              /* its culture for its owner */
  int32_t radiusOwners[32];     /* per player slot: tiles of its 21-tile radius owned */
  int32_t capitalDistance[32];  /* per player slot: distance to that player's capital, or -1;
                                   a capital counts only when player 1 has explored its tile */
  int32_t citizensType3[32];    /* per nationality: citizens of type 3 */
  int32_t citizensOther[32];    /* per nationality: the other citizens */
} CityInfo;

/* The game as a whole. */
typedef struct GameInfo {
  char worldSize[40];
  int32_t width;
  int32_t height;
  char difficulty[72]; /* player 1's difficulty level */
} GameInfo;

/* One player. */
typedef struct PlayerSummary {
  char country[50];
  char government[70];
  /* floor(culture / r + 0.5) with r = player 1's culture / 600 (single precision): the player's
     culture relative to player 1's, player 1 giving 600; 0 when player 1 has no culture. */
  int32_t cultureValue;
} PlayerSummary;

#ifdef __cplusplus
#  define BRINDLEX_LAYOUT(condition) static_assert(condition, #condition)
#else
#  define BRINDLEX_LAYOUT(condition) _Static_assert(condition, #condition)
#endif
BRINDLEX_LAYOUT(sizeof(TileYield) == 56 && offsetof(TileYield, commerceBonus) == 20 &&
                offsetof(TileYield, name) == 24);
BRINDLEX_LAYOUT(sizeof(TileInfo) == 152 && offsetof(TileInfo, river) == 8 &&
                offsetof(TileInfo, settler) == 13 && offsetof(TileInfo, terrain) == 16 &&
                offsetof(TileInfo, baseTerrain) == 72 && offsetof(TileInfo, resource) == 128);
BRINDLEX_LAYOUT(sizeof(CityInfo) == 588 && offsetof(CityInfo, x) == 32 &&
                offsetof(CityInfo, palace) == 40 && offsetof(CityInfo, year) == 44 &&
                offsetof(CityInfo, smallWonderBit5Count) == 60 &&
                offsetof(CityInfo, cityFlag2) == 64 && offsetof(CityInfo, foundedByOwner) == 67 &&
                offsetof(CityInfo, militaryUnits) == 68 && offsetof(CityInfo, culture) == 72 &&
                offsetof(CityInfo, radiusOwners) == 76 &&
                offsetof(CityInfo, capitalDistance) == 204 &&
                offsetof(CityInfo, citizensType3) == 332 &&
                offsetof(CityInfo, citizensOther) == 460);
BRINDLEX_LAYOUT(sizeof(GameInfo) == 120 && offsetof(GameInfo, width) == 40 &&
                offsetof(GameInfo, height) == 44 && offsetof(GameInfo, difficulty) == 48);
BRINDLEX_LAYOUT(sizeof(PlayerSummary) == 124 && offsetof(PlayerSummary, government) == 50 &&
                offsetof(PlayerSummary, cultureValue) == 120);
#undef BRINDLEX_LAYOUT

/* --- Opening and closing saves (ordinals 1 and 2) -------------------------------------------
 * A save (plain or compressed) is read completely and condensed into summary records; only the
 * summary stays behind the handle. Handles are 1, 2, 3, ... in the order of the OpenSavFile
 * calls, a failed call included, and are never given out twice while the library is loaded.
 * Games still open when the library is unloaded are freed then. */

/* The new handle, or -1 for any failure: the file cannot be opened or is not a regular file (a
 * folder, pipe or device is refused without being opened), is a rules file or anything else that
 * is not a game save, has an unsupported version, is damaged or short, decodes to more than
 * 256 MiB (a compressed save; far beyond any the game writes), or memory runs out. Nothing is
 * kept on failure. */
BRINDLEX_API int BRINDLEX_CALL OpenSavFile(const char* path);

/* 0, or -1 when no open game has the handle (closing twice included). */
BRINDLEX_API int BRINDLEX_CALL CloseSavFile(int32_t handle);

/* --- Queries (ordinals 3 to 14) -------------------------------------------------------------
 * The integer queries return their value (0 or more), -2 for a handle that no open game has and
 * -1 for any other failure. The per-player ones answer for player 1 only, the human player of
 * the save: they test the player first, so another player gives -1 without the handle being
 * looked up (a handle that is not open gives -1 with player 2 but -2 with player 1). A game
 * without a player slot 1 answers as for another player.
 *
 * Choices made for this library where the game leaves them open:
 * - A natural resource that needs a technology is visible when player 1 knows that technology,
 *   the player whose view the library answers for; one needing a technology outside the game's
 *   technology table is never visible.
 * - CityInfo.capitalDistance counts a capital only when player 1 has explored its tile.
 * - The yield sums take each tile's block value as it stands: the block already holds the +1 of
 *   a lake (food), the bonus shield (shields) and a river (commerce), and that +1 is not added a
 *   second time. */

/* The map's domination limit: floor(land x 66 / 100) + 1 for saves of major version 24 and up,
 * floor(land x 2 / 3) + 1 before; land is every tile of the map, explored or not, that is not
 * Sea or Ocean. */
BRINDLEX_API int BRINDLEX_CALL GetDominationLimit(int32_t handle);

/* The save's player count, barbarians included (an 8-civilisation game gives 9). */
BRINDLEX_API int BRINDLEX_CALL GetPlayerCount(int32_t handle);

/* Yield sums over player 1's explored tiles. Per tile: level 0 takes the tile's own terrain,
 * any other level the base terrain under forest and jungle; level 1 adds the block's irrigation
 * (mine, road) bonus once, level 2 and up twice, a level below 0 nothing. With despotism
 * (non-zero low byte) a tile value above 2 loses 1. */
BRINDLEX_API int BRINDLEX_CALL GetFood(int32_t handle, int32_t player, uint8_t despotism,
                                       int32_t level);
BRINDLEX_API int BRINDLEX_CALL GetShields(int32_t handle, int32_t player, uint8_t despotism,
                                          int32_t level);
BRINDLEX_API int BRINDLEX_CALL GetGold(int32_t handle, int32_t player, uint8_t despotism,
                                       int32_t level);

/* Player 1's explored tiles with a river, and all of them. */
BRINDLEX_API int BRINDLEX_CALL GetRiverTileCount(int32_t handle, int32_t player);
BRINDLEX_API int BRINDLEX_CALL GetVisibleTileCount(int32_t handle, int32_t player);

/* Entry `index` of player 1's explored tiles, in map order (row by row, left to right); zeros
 * for another player, a handle that is not open or an index outside 0 .. count - 1. */
BRINDLEX_API TileInfo* BRINDLEX_CALL GetTileInfo(TileInfo* buffer, int32_t handle,
                                                 int32_t player, int32_t index);

/* The number of player 1's cities. */
BRINDLEX_API int BRINDLEX_CALL GetCityCount(int32_t handle, int32_t player);

/* Entry `index` of player 1's cities, by city ID; zeros as for GetTileInfo. */
BRINDLEX_API CityInfo* BRINDLEX_CALL GetCityInfo(CityInfo* buffer, int32_t handle,
                                                 int32_t player, int32_t index);

/* The world size, map size and player 1's difficulty; zeros for a handle that is not open. */
BRINDLEX_API GameInfo* BRINDLEX_CALL GetGameInfo(GameInfo* buffer, int32_t handle);

/* Player 1's country, government and culture value; zeros for another player or a handle that
 * is not open. */
BRINDLEX_API PlayerSummary* BRINDLEX_CALL GetPlayerInfo(PlayerSummary* buffer, int32_t handle,
                                                        int32_t player);

/* --- Compressed files (ordinals 15 to 17) ---------------------------------------------------
 * The game's compressed saves and rules files are PKWARE DCL "implode" streams. Paths are
 * NUL-terminated 8-bit texts; files are read and written as raw bytes. Sources are read only when
 * they are regular files: a path naming a folder, pipe or device is refused without being
 * opened, so that no call waits on it.
 *
 * A destination that exists is overwritten, and stays the file it was: the new content is made
 * whole first and the destination changes only then, so a damaged source or a failed write
 * leaves it as it was. The new content usually takes the destination's name (its permissions and
 * owner kept; a link is written through to the file it leads to); where that would make another
 * file of it (other hard links to it, an owner the caller cannot give, a folder the caller may not
 * write), it is written over the destination in place once whole, from a temporary file, its
 * room reserved first (only an error of the disk itself while it is copied over can then leave
 * the destination partly written). A character device such as /dev/null is written in place
 * without waiting on it; a folder, pipe, socket or block device as destination is refused and
 * left as it is. */

/* 1 when the file begins with a stream that the decoder accepts with plain literals (first byte
 * 0, second byte 4, 5 or 6); 0 otherwise, a file shorter than two bytes and a pipe or a device
 * included; -1 when the file cannot be opened for reading, a folder included. */
BRINDLEX_API int BRINDLEX_CALL IsFileCompressed(const char* path);

/* Writes a compressed copy of the source (plain literals, 4096-byte dictionary). The source is
 * compressed as it is read, holding a few blocks of it whatever its size.
 *   1  done
 *  -1  the source cannot be opened or read, or is not a regular file (also when memory runs out)
 *  -2  the source is empty; no destination is created
 *  -3  the destination cannot be created or written, or is a folder, pipe, socket or block
 *      device; it is left as it was */
BRINDLEX_API int BRINDLEX_CALL Compress(const char* sourcePath, const char* destinationPath);

/* Writes the decoded copy of a compressed source. The stream must begin at the source's first
 * byte. The decoding has no size limit: it is written as it comes, holding a few blocks whatever
 * the stream decodes to.
 *   1  done: the stream ended with its end token and every decoded byte was written
 *  -1  the source cannot be opened or read, or is not a regular file (also when memory runs out)
 *  -2  the source is empty, or it is damaged: a bad header, a copy reaching back before the
 *      first byte, or data that ends before the end token. Nothing is written then and no
 *      destination is created, even when some bytes decoded before the damage.
 *  -3  the destination cannot be created or written, or is a folder, pipe, socket or block
 *      device; it is left as it was */
BRINDLEX_API int BRINDLEX_CALL Uncompress(const char* sourcePath, const char* destinationPath);

#ifdef __cplusplus
}
#endif

#endif
