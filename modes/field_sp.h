#pragma once
// The SP of the field modes that send heroes for SP: the per-frame step while a battle is in play, and the
// price of a send.
class BlockManager;
class PlayerData;
class StageData;

// The cap follows the board's highest tile up (less one), the player's castle earns tower level x 0.25 SP a
// second of game time while it stands, and the board shows the whole SP.
void StepFieldSP(PlayerData& player, const StageData& stage, BlockManager* board, bool castleStands);
// The tier's SP off the gauge (the gauge animates the points spent).
void SpendFieldSP(PlayerData& player, int tier);
