#pragma once
// The save-file library, bound by name at run time as any caller of "Brindlex.DLL" binds it:
// Terravane declares the records and entry points it uses and never links the library.

#include "platform/process/Process.h"

#include <cstddef>
#include <cstdint>
#include <string>

#if defined(_WIN32) && !defined(_WIN64)
#  define TV_STDCALL __stdcall
#else
#  define TV_STDCALL
#endif

// The library's yields of one terrain on one tile.
struct TTileYield {
    std::int32_t food;
    std::int32_t shields;
    std::int32_t commerce;
    std::int32_t foodBonus;
    std::int32_t shieldsBonus;
    std::int32_t commerceBonus;
    char name[32];
};

// The library's record of one tile explored by player 1 (152 bytes).
struct TTileInfo {
    std::int32_t x;
    std::int32_t y;
    std::uint8_t river;
    std::uint8_t lake;
    std::uint8_t hut;
    std::uint8_t overlay80;
    std::uint8_t bonusShield;
    std::uint8_t settler;
    std::uint8_t reserved[2];
    TTileYield terrain;
    TTileYield baseTerrain;
    char resource[24];
};
static_assert(sizeof(TTileYield) == 56 && offsetof(TTileYield, name) == 24);
static_assert(sizeof(TTileInfo) == 152 && offsetof(TTileInfo, lake) == 9 && offsetof(TTileInfo, hut) == 10 &&
              offsetof(TTileInfo, bonusShield) == 12 && offsetof(TTileInfo, terrain) == 16 &&
              offsetof(TTileInfo, terrain) + offsetof(TTileYield, name) == 40 &&
              offsetof(TTileInfo, baseTerrain) == 72 && offsetof(TTileInfo, baseTerrain) + offsetof(TTileYield, foodBonus) == 84 &&
              offsetof(TTileInfo, baseTerrain) + offsetof(TTileYield, name) == 96 &&
              offsetof(TTileInfo, resource) == 128);

using TOpenSavFile = int(TV_STDCALL*)(const char* path);
using TCloseSavFile = int(TV_STDCALL*)(std::int32_t handle);
using TGetDominationLimit = int(TV_STDCALL*)(std::int32_t handle);
using TGetYield = int(TV_STDCALL*)(std::int32_t handle, std::int32_t player, std::uint8_t despotism, std::int32_t level);
using TGetTileCount = int(TV_STDCALL*)(std::int32_t handle, std::int32_t player);
using TGetTileInfo = TTileInfo*(TV_STDCALL*)(TTileInfo* buffer, std::int32_t handle, std::int32_t player, std::int32_t index);

// The library file's Windows name; the platform finds "libBrindlex.so" beside the program first.
inline constexpr const char* kSaveLibraryName = "Brindlex.DLL";

class SaveLibrary {
public:
    SaveLibrary() = default;
    ~SaveLibrary() { Unbind(); }
    SaveLibrary(const SaveLibrary&) = delete;
    SaveLibrary& operator=(const SaveLibrary&) = delete;

    // Loads the library and looks up the nine entry points by name. A library that is missing or
    // cannot be loaded leaves every entry point nil and shows the error once; an entry point the
    // library lacks stays nil.
    bool Bind(const std::string& name = kSaveLibraryName);
    // Unloads the library when it is loaded; the entry points become nil.
    void Unbind();
    bool Loaded() const { return library_.IsLoaded(); }

    // The entry points, nil when not bound.
    TOpenSavFile OpenSavFile = nullptr;
    TCloseSavFile CloseSavFile = nullptr;
    TGetDominationLimit GetDominationLimit = nullptr;
    TGetYield GetFood = nullptr;
    TGetYield GetShields = nullptr;
    TGetYield GetGold = nullptr;
    TGetTileCount GetRiverTileCount = nullptr;
    TGetTileCount GetVisibleTileCount = nullptr;
    TGetTileInfo GetTileInfo = nullptr;

    // Calls that check their entry point: a query whose entry point is nil reads as -1 (a
    // failure, as the library itself reports one); a record query leaves the buffer zeroed.
    int OpenSave(const std::string& path) const { return OpenSavFile ? OpenSavFile(path.c_str()) : -1; }
    int CloseSave(std::int32_t handle) const { return CloseSavFile ? CloseSavFile(handle) : -1; }
    int DominationLimit(std::int32_t handle) const { return GetDominationLimit ? GetDominationLimit(handle) : -1; }
    int Food(std::int32_t h, std::int32_t p, std::uint8_t d, std::int32_t l) const { return GetFood ? GetFood(h, p, d, l) : -1; }
    int Shields(std::int32_t h, std::int32_t p, std::uint8_t d, std::int32_t l) const { return GetShields ? GetShields(h, p, d, l) : -1; }
    int Gold(std::int32_t h, std::int32_t p, std::uint8_t d, std::int32_t l) const { return GetGold ? GetGold(h, p, d, l) : -1; }
    int RiverTileCount(std::int32_t h, std::int32_t p) const { return GetRiverTileCount ? GetRiverTileCount(h, p) : -1; }
    int VisibleTileCount(std::int32_t h, std::int32_t p) const { return GetVisibleTileCount ? GetVisibleTileCount(h, p) : -1; }
    void TileInfo(TTileInfo& record, std::int32_t h, std::int32_t p, std::int32_t index) const;

private:
    platform::process::DynamicLibrary library_;
};
