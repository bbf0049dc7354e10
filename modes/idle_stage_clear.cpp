// The ends of the idle fights and the edges of the scene: the stage clear after a boss has fallen, the
// boss failure, the board clear once in 12 hours, and leaving for the main menu.
#include <algorithm>

#include "board/block_manager.h"
#include "combat/hero_controll.h"
#include "engine/storage/preferences.h"
#include "engine/storage/settings.h"
#include "foundation/game_manager.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "kits/services.h"
#include "modes/idle_battle_manager.h"
#include "modes/idle_menu_ui.h"
#include "modes/idle_popups.h"
#include "modes/idle_quests.h"
#include "platform_services/halvex_rank_manager.h"
#include "screens/talk_manager.h"
#include "services/gpg_manager.h"

// The clear is settled and saved at the boss's fall, so that leaving within the 3 s keeps it; the field
// goes on to the next stage after them.
engine::Routine IdleBattleManager::PlayStageClear() {
    SettleStageClear();
    co_await engine::WaitForSeconds(3.0);
    boss = nullptr;
    isBossWaveClear = false;
    if (!isClose) GoToStage();
}

void IdleBattleManager::GoToStage() {
    const StageDBData* next = stageData ? stageData->FindIdleWave(stageIndex()) : nullptr;
    if (next && waveData && next->key == waveData->key) {
        SetStageWave(stageIndex(), waveIndex());
        SpawnEnemys();
        PlayBGM();
    } else {
        StopAllCoroutines();
        StartCoroutine(PlayNext());
    }
}

void IdleBattleManager::ClearStage() {
    SettleStageClear();
    boss = nullptr;
    isBossWaveClear = false;
    GoToStage();
}

void IdleBattleManager::SettleStageClear() {
    stageIndex() += 1;
    waveIndex() = 1;
    if (nextIdleQuest && nextIdleQuest->stage < stageIndex()) {
        if (QuestRewardUI* popup = questRewardUI.get()) popup->Open(*nextIdleQuest);
        nextIdleQuest = stageData ? stageData->FindNextIdleQuest(stageIndex()) : nullptr;
        if (playerData) playerData->SetBadge(CHECKBADGE::idleQuestMenu);
    }
    HalvexRankManager::Instance()->SetScore("Adventure", stageIndex(), playerTier());
    if (GPGManager* games = GPGManager::instance())
        games->PostLeaderboard(engine::Settings::Get().GetString("leaderboardBestStageId"), stageIndex());
    Save();
    kits::Services::Get().ratePrompt().CountCustomEvent();
}

void IdleBattleManager::PrevStage() {
    stageIndex() = std::max(1, stageIndex() - 1);
    waveIndex() = 1;
    GoToStage();
    boss = nullptr;
    isBossWaveClear = false;
    Save();
}

void IdleBattleManager::DoNext() {
    StartCoroutine(PlayNext());
}

engine::Routine IdleBattleManager::PlayNext() {
    // One frame first: the quest popup that the same stage clear opens after starting this must hold the
    // fade too.
    co_await engine::NextFrame();
    co_await engine::WaitWhile([this] {
        const QuestRewardUI* popup = questRewardUI.get();
        return popup && popup->gameObject()->activeInHierarchy();
    });
    GameManager* app = GameManager::instance();
    if (app) {
        app->Fade(FADE::IN);
        while (app->IsFading())
            co_await engine::NextFrame();
        app->Fade(FADE::OUT);
    }
    Save();
    StartCoroutine(PlayBattle());
}

void IdleBattleManager::LeaveBossWave() {
    // One failure a fight: none once the fight is over (fallen, being left, or waiting to be started).
    if (bossTimeMaxSec < 1) return;
    if (bossTimeSec > 0) StopCoroutine(bossTimer_);
    bossTimeMaxSec = 0;
    bossTimeSec = 0;
    StartCoroutine(PlayLeaveBossWave());
}

void IdleBattleManager::DoLeaveBoss() {
    const HeroControll* b = boss.get();
    // A boss that has fallen is won, even before the wave routine has seen it.
    if (bossTimeMaxSec < 1 || isBossWaveClear || (b && b->health <= 0)) return;
    // The countdown ends here; the wave routine then fails the fight on its expiry path, which sends the
    // field away and fights wave 1 again.
    if (bossTimeSec > 0) StopCoroutine(bossTimer_);
    bossTimeSec = 0;
}

engine::Routine IdleBattleManager::PlayLeaveBossWave() {
    LeaveUnitAll(Whos::Enemy);
    // A fight whose boss never came fails all the same, without waiting for it to leave.
    if (boss) {
        while (HeroControll* b = boss.get()) {
            if (b->charState == CharacterState::GoAway) break;
            b->SetState(CharacterState::GoAway);
            co_await engine::NextFrame();
        }
        co_await engine::WaitForSeconds(2.0);
    }
    boss = nullptr;
    if (DefeatUI* panel = defeatUI.get()) panel->Popup();
    // Wave 1 before the save: a run left now comes back to wave 1 with the boss pending, as it goes on.
    waveIndex() = 1;
    Save();
    PlayBGM();
    co_await engine::WaitForSeconds(1.0);
    if (isEventBoss) {
        isEventBoss = false;
        TalkManager::Instance()->DoEvent(29, false);
    }
}

void IdleBattleManager::ClearBlockAll() {
    engine::PreferenceStore& store = engine::Prefs::Encrypted();
    const double now = GameManager::GetCurrentTimeSec();
    // A lock further ahead than one delay means the clock was set back: it is held at one delay from now,
    // so that it still ends.
    const double lock = store.GetDouble("IdleClearDelayTime", 0);
    if (lock > now + kBoardClearDelay) {
        LogIfNotStored(store.SetDouble("IdleClearDelayTime", now + kBoardClearDelay), "IdleClearDelayTime");
        return;
    }
    if (lock > now) return;
    BlockManager* board = blockManager.get();
    if (!board) return;
    board->isPlay = false;
    board->RemoveAll();
    IdleMenuUI::Instance()->CloseMenu();
    LogIfNotStored(store.SetDouble("IdleClearDelayTime", now + kBoardClearDelay), "IdleClearDelayTime");
    LogIfNotStored(store.SetInt("IdleClearCount", store.GetInt("IdleClearCount", 0) + 1), "IdleClearCount");
    board->isPlay = true;
    Save();
}

void IdleBattleManager::DoClose() {
    if (isClose) return;
    isClose = true;
    if (SoundManager* sound = SoundManager::instance()) sound->PlayClose();
    Save();
    engine::PreferenceStore& store = engine::Prefs::Encrypted();
    const int c = store.GetInt("IdleCloseCount", 0);
    if (c > 0 && c % 2 == 0) LogIfNotStored(store.SetBool("IsMenuOpenAD", true), "IsMenuOpenAD");
    LogIfNotStored(store.SetInt("IdleCloseCount", c + 1), "IdleCloseCount");
    GameManager::LoadSceneAsync("MainMenuScene");
}

void IdleBattleManager::DoDebug() {
    LeaveUnitAll(Whos::Enemy);
    ClearStage();
}

void IdleBattleManager::DoDebug2() {
    LeaveUnitAll(Whos::Enemy);
    PrevStage();
}
