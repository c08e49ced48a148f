/*
 * Player slots use defaulted construction and destruction; fields start from in-class
 * initialisers.
 */
#include "civ/Player.h"

namespace CIV {

Player::Player() = default;
Player::~Player() = default;

}  // namespace CIV
