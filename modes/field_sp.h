#pragma once
// The SP of the field modes that send heroes for SP: the per-frame step while a battle is in play, the
// price of a send, and the tap gate that pays it.
#include <functional>
#include <string>

class BlockManager;
class HeroControll;
class PlayerData;
class StageData;

// The cap follows the board's highest tile up (less one), the player's castle earns tower level x 0.25 SP a
// second of game time while it stands, and the board shows the whole SP.
void StepFieldSP(PlayerData& player, const StageData& stage, BlockManager* board, bool castleStands);
// The tier's SP off the gauge (the gauge animates the points spent).
void SpendFieldSP(PlayerData& player, int tier);

// A tapped hero tile (null: none): an armed board skill takes the tap first; a hero below tier 2 disarms the
// Spawn skill; an armed Spawn sends the hero free, else its tier in SP pays for it; a sent hero's tile is
// cleared. `spawn` sends (key, level) and tells whether it did.
void TapFieldHero(BlockManager& board, PlayerData& player, HeroControll* hero,
                  const std::function<bool(const std::string&, int)>& spawn);
