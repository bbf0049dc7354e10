/*
 * Settles a finished arena duel on the result screen and runs the panel that shows info texts with
 * a shadow for the side concerned. Win or Defeat pays soul stones and moves the rank points, then
 * Refresh fills the labels from the duel and Animate sets the animator's flags. A friendly duel
 * skips the payment and the points. Each call pays, so a ranked duel must reach one of the two
 * once.
 */
#include "arena/arena_win_ui.h"

#include "arena/arena_battle_manager.h"
#include "engine/storage/preferences.h"
#include "foundation/engine_local.h"
#include "foundation/level_data.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"
#include "modes/mode_widgets.h"

namespace {

using mode_widgets::Row;
using mode_widgets::Show;

// A label that is not bound is skipped.
void Put(const engine::Ref<engine::Text>& text, const std::string& value) {
    if (engine::Text* t = text.get()) t->text = value;
}

}  // namespace

void ArenaWinUI::Awake() {
    RegisterMessage("DoClose", &ArenaWinUI::DoClose);
    if (!levelData) levelData = LevelData::Instance();
}

void ArenaWinUI::Win() {
    gameObject()->SetActive(true);
    Show(playerWinUI, true);
    Show(enemyWinUI, false);
    Show(winSpellUI, false);
    // Looked up again in case Awake has not run or found none.
    if (!levelData) levelData = LevelData::Instance();
    ArenaBattleManager* duel = manager.get();
    if (duel && !duel->isFriendlyBattle) {
        Put(finishText, Row(249));
        rewardCube = duel->playerScore * kWinStonesPerPoint;
        const BlockManager* board = duel->blockManager.get();
        // A highest value of 11 doubles the stones, 10 does not. This must come before the label
        // and the payment, which both use the final amount.
        if (board && board->highValue > 10) {
            Show(winSpellUI, true);
            rewardCube *= 2;
            Put(finishText, Row(250));
        }
        Put(winRewardText, std::to_string(rewardCube));
        if (PlayerData* player = duel->playerData) player->AddSoulStone(rewardCube, "아레나 승리 보상");
        // When the opponent left, the score decides the points: 4 to 2 gives 3, 2 to 2 gives 2, 1
        // to 2 still gives 1. The text replaces the one set above, but doubled stones stay
        // doubled.
        if (duel->isLeftOhterPlayer) {
            victoryPoint = duel->playerScore > duel->enemyScore    ? 3
                           : duel->playerScore == duel->enemyScore ? 2
                                                                   : 1;
            Put(finishText, Row(251));
        } else {
            victoryPoint = 3;
        }
        if (levelData) levelData->SetArenaRankPoint(levelData->ArenaRankPoint() + victoryPoint);
    }
    Refresh();
    Animate(true);
}

void ArenaWinUI::Defeat() {
    gameObject()->SetActive(true);
    Show(playerWinUI, false);
    Show(enemyWinUI, true);
    Show(winSpellUI, false);
    if (!levelData) levelData = LevelData::Instance();
    ArenaBattleManager* duel = manager.get();
    if (duel && !duel->isFriendlyBattle) {
        rewardCube = duel->playerScore * kDefeatStonesPerPoint;
        Put(defeatRewardText, std::to_string(rewardCube));
        if (PlayerData* player = duel->playerData) player->AddSoulStone(rewardCube, "아레나 패배 보상");
        // Kept for the label that Refresh writes; the same single point is taken from the stored
        // total below.
        victoryPoint = -1;
        if (levelData) levelData->SetArenaRankPoint(levelData->ArenaRankPoint() - 1);
    }
    Refresh();
    Animate(false);
}

// Runs after victoryPoint is settled, since it prints it. Without a manager the labels keep their
// texts.
void ArenaWinUI::Refresh() {
    ArenaBattleManager* duel = manager.get();
    if (!duel) return;
    if (PlayerData* player = duel->playerData) Put(playerName, player->NickName());
    // An empty name leaves the label as it was.
    if (std::string other = duel->OtherNickName(); !other.empty()) Put(enemyName, other);
    const std::string own = std::to_string(duel->playerScore);
    Put(playerWinPoint, own);
    Put(playerDefeatPoint, own);
    Put(playerScorePoint, own);
    Put(enemyScorePoint, std::to_string(duel->enemyScore));
    // Only a gain needs its sign added: 3 becomes "+3", while -1 already prints as "-1".
    Put(victoryPointText, (victoryPoint > 0 ? "+" : "") + std::to_string(victoryPoint));
}

void ArenaWinUI::DoClose() {
    // Stored before the room is left, and even when there is no manager.
    engine::Prefs::Encrypted().SetBool("IsArena", true);
    if (ArenaBattleManager* duel = manager.get()) duel->LeaveRoom();
}

void ArenaWinUI::Animate(bool win) {
    engine::Animator* a = animator.get();
    if (!a) return;
    a->SetBool("Finish", true);
    a->SetBool("Win", win);
    a->SetBool("Defeat", !win);
    ArenaBattleManager* duel = manager.get();
    // Without a manager the duel counts as not friendly.
    a->SetBool("Friendly", duel && duel->isFriendlyBattle);
}

// ---------------------------------------------------------------- info panel

namespace {

struct InfoState {
    engine::Ref<ArenaBattleInfo> instance;
};

}  // namespace

// Null until a panel of this engine has run Awake; a later panel's Awake replaces the earlier one.
ArenaBattleInfo* ArenaBattleInfo::instance() {
    return PerEngine<InfoState>().instance.get();
}

void ArenaBattleInfo::Awake() {
    PerEngine<InfoState>().instance = this;
    Show(playerShadow, false);
    Show(enemyShadow, false);
    Show(infoFrame, false);
}

void ArenaBattleInfo::OpenInfo(int index, Whos whos) {
    Show(infoFrame, true);
    Put(infoText, Row(index));
    switch (whos) {
        case Whos::Player:
            Show(playerShadow, true);
            Show(enemyShadow, false);
            break;
        case Whos::Enemy:
            Show(enemyShadow, true);
            Show(playerShadow, false);
            break;
        case Whos::NPC:
            Show(playerShadow, false);
            Show(enemyShadow, false);
            break;
        // Any other value leaves both shadows as the previous call set them.
        default:
            break;
    }
}

void ArenaBattleInfo::CloseInfo() {
    Show(infoFrame, false);
}
