#include "arena/arena_battle_manager.h"

#include "foundation/game_manager.h"
#include "foundation/inven_data.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "kits/services.h"

void ArenaBattleManager::Awake() {
    BattleManager::Awake();
    GameManager* manager = GameManager::instance();
    if (!playerData)
        playerData = manager && manager->playerData ? manager->playerData : PlayerData::Instance();
    if (!stageData) stageData = manager && manager->stageData ? manager->stageData : StageData::Instance();
}

void ArenaBattleManager::Start() {
    if (isPractice) kits::Services::Get().realtime().SetOfflineMode(true);
    StartBattle();
    BlockManager* board = blockManager.get();
    if (!board) return;
    board->isUseSpell = true;
    // Starting the board clears its highest value; the practice duel's is set afterwards.
    if (isPractice) board->highValue = kPracticeHighValue;
    seenMoves_ = board->data.moveCount;
}

void ArenaBattleManager::LateUpdate() {
    BlockManager* board = blockManager.get();
    if (!board || !board->isPlay) return;
    if (playerData) board->soulPoint = playerData->AP();
    if (board->data.moveCount == seenMoves_) return;
    seenMoves_ = board->data.moveCount;
    if (isMergeSpell) MergeSpells();
}

void ArenaBattleManager::MergeSpells() {
    BlockManager* board = blockManager.get();
    if (!board) return;
    std::vector<engine::Ref<HeroControll>> made = std::move(board->mergeHeros);
    board->mergeHeros.clear();
    for (const auto& ref : made) {
        HeroControll* figure = ref.get();
        if (!figure) continue;
        const std::string& spell = figure->stat.spellName;
        if (spell == "Attack") {
            if (playerData) {
                playerData->AddAP(1);
                InvenData::Set("Attack", playerData->AP());
            }
        } else if (spell == "TierUp") {
            InvenData::Add("TierUp", 1);
        } else if (spell == "Sword") {
            board->Attack(figure, false);
        } else if (spell == "Arrow") {
            board->AttackRange(figure, false);
        } else if (spell == "ShieldBlock") {
            board->ShieldBlock(figure, nullptr);
        } else if (spell == "Lock") {
            board->DoLockEnemy();
        } else if (spell == "Fire") {
            board->DoFireBlock();
        } else if (spell == "Fog") {
            board->DoBlackFog();
        } else if (spell == "Reverse") {
            board->DoReverse();
        } else {
            continue;  // the other spells are cast by a tap
        }
        if (engine::Image* icon = figure->spellIcon.get()) icon->gameObject()->SetActive(false);
    }
}

void ArenaBattleManager::Win() {
    if (BlockManager* board = blockManager.get()) board->Light();
    if (BlockEnemyManager* mirror = blockEnemyManager.get()) mirror->Dead();
}

void ArenaBattleManager::Defeat() {
    if (BlockManager* board = blockManager.get()) board->Dead();
    if (BlockEnemyManager* mirror = blockEnemyManager.get()) mirror->Light();
}
