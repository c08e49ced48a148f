#include "civ/Tile.h"

namespace CIV {

Tile::Tile() = default;
Tile::~Tile() = default;

}  // namespace CIV
