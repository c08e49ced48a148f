/*
 * Binds the save-file library at run time and keeps its entry points as function pointers. Bind
 * loads the library by name and resolves each pointer, Unbind unloads it and sets every pointer to
 * nil, and TileInfo wraps the tile query.
 */
#include "terravane/SaveLibrary.h"

#include "platform/ui/Dialogs.h"

#include <cstring>

bool SaveLibrary::Bind(const std::string& name) {
    // Unbinding first lets Bind be called again, and a failed load then leaves every pointer nil.
    Unbind();
    if (!library_.Load(name)) {
        platform::ui::ShowError("Unable to locate \"Brindlex.DLL\"!  Wrenfallow:(");
        return false;
    }
    OpenSavFile = library_.ResolveAs<TOpenSavFile>("OpenSavFile");
    CloseSavFile = library_.ResolveAs<TCloseSavFile>("CloseSavFile");
    GetDominationLimit = library_.ResolveAs<TGetDominationLimit>("GetDominationLimit");
    GetFood = library_.ResolveAs<TGetYield>("GetFood");
    GetShields = library_.ResolveAs<TGetYield>("GetShields");
    GetGold = library_.ResolveAs<TGetYield>("GetGold");
    GetRiverTileCount = library_.ResolveAs<TGetTileCount>("GetRiverTileCount");
    GetVisibleTileCount = library_.ResolveAs<TGetTileCount>("GetVisibleTileCount");
    GetTileInfo = library_.ResolveAs<TGetTileInfo>("GetTileInfo");
    return true;
}

void SaveLibrary::Unbind() {
    library_.Unload();
    OpenSavFile = nullptr;
    CloseSavFile = nullptr;
    GetDominationLimit = nullptr;
    GetFood = GetShields = GetGold = nullptr;
    GetRiverTileCount = GetVisibleTileCount = nullptr;
    GetTileInfo = nullptr;
}

void SaveLibrary::TileInfo(TTileInfo& record, std::int32_t h, std::int32_t p, std::int32_t index) const {
    // The record starts zeroed, so it stays all zeros when GetTileInfo is nil.
    std::memset(&record, 0, sizeof record);
    if (GetTileInfo) GetTileInfo(&record, h, p, index);
}
