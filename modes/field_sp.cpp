/*
 * Earns SP in the frame step and spends it on a hero tap; both ways go through AddSP, which uses
 * the gauge when there is one and else changes the player's SP directly.
 */
#include "modes/field_sp.h"

#include "board/block_manager.h"
#include "combat/hero_controll.h"
#include "combat/sp_manager.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"

namespace {

void AddSP(PlayerData& player, float sp) {
    if (SPManager* gauge = SPManager::instance())
        gauge->AddStone(sp);
    else
        player.SetSP(player.SP() + sp);
}

}  // namespace

void StepFieldSP(PlayerData& player, const StageData& stage, BlockManager* board, bool castleStands) {
    const int high = board ? board->highValue : 0;
    // A highest tile of 8 gives a cap of 7, and the cap is not lowered here when that tile goes.
    if (player.maxSP < static_cast<float>(high - 1)) player.maxSP = static_cast<float>(high - 1);
    // Tower level 4 earns 1 SP a second.
    if (castleStands) AddSP(player, static_cast<float>(stage.towerLevel) * 0.25f * engine::Time::deltaTime());
    if (board) board->soulPoint = static_cast<int>(player.SP());
}

void SpendFieldSP(PlayerData& player, int tier) {
    AddSP(player, -static_cast<float>(tier));
}

void TapFieldHero(BlockManager& board, PlayerData& player, HeroControll* hero,
                  const std::function<bool(const std::string&, int)>& spawn) {
    if (!hero) {
        board.TapBlockHero(nullptr);  // cancels a skill that waits for a target
        return;
    }
    if (board.TapBlockHero(hero)) return;  // the tap served the board
    const int tier = hero->tier;
    if (tier < 2) {
        board.isSpawn = false;
        return;
    }
    if (board.isSpawn) {
        // Disarmed before the send, so a send that fails still uses up the skill.
        board.isSpawn = false;
        if (spawn(hero->key, hero->level)) board.Clear(hero);
        return;
    }
    if (static_cast<int>(player.SP()) < tier) return;
    // Sent before it is paid for, so a refused send costs nothing and keeps the tile.
    if (!spawn(hero->key, hero->level)) return;
    board.Clear(hero);
    SpendFieldSP(player, tier);
}
