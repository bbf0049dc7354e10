#include "modes/block_battle_manager.h"

#include <algorithm>
#include <filesystem>

#include "board/block_manager.h"
#include "board/tile_value.h"
#include "engine/codec/format.h"
#include "engine/core/input.h"
#include "engine/physics/physics2d.h"
#include "engine/storage/app_folders.h"
#include "engine/ui/ui_system.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "kits/services.h"
#include "screens/hero_info.h"
#include "screens/screen_entries.h"

namespace {

constexpr int kFrameRate = 40;
constexpr int kSkulls = 6;  // enemy tiles 200 to 205

}  // namespace

BlockBattleManager::BlockBattleManager() {
    RegisterMessage("Restart", &BlockBattleManager::Restart);
    RegisterMessage("Refresh", &BlockBattleManager::Refresh);
    RegisterMessage("DoClose", &BlockBattleManager::DoClose);
}

void BlockBattleManager::Awake() {
    engine::Time::SetTargetFrameRate(kFrameRate);
    if (!playerData) playerData = PlayerData::Instance();
    if (!herosData) herosData = HerosData::Instance();
}

void BlockBattleManager::Start() {
    GameManager* manager = GameManager::instance();
    stageData = manager && manager->stageData ? manager->stageData : StageData::Instance();
    if (stageData) {
        stageData->mode = StageMode::BlockBattle;
        stageData->state = BattleState::Play;
    }
    if (HeroInfoUI* info = heroInfoManager.get())
        if (engine::GameObject* popup = info->popup.get()) popup->SetActive(false);
    if (BoxInfoManager* box = boxInfoManager.get()) box->gameObject()->SetActive(false);
    kits::Services::Get().realtime().SetOfflineMode(true);
    SetWave();
    StartCoroutine(StartRoutine());
}

engine::Routine BlockBattleManager::StartRoutine() {
    playState = RESEARCHSTATE::Ready;
    co_await engine::WaitUntil([] {
        const ObjectPooler* pool = ObjectPooler::Instance();
        return pool && pool->isLoadComplete;
    });
    // The board is loaded here only, once a visit: every load adds the restored hero tiles to the score.
    DoStart();
    playState = RESEARCHSTATE::Play;
}

void BlockBattleManager::OnDestroy() {
    if (ObjectPooler* pool = ObjectPooler::Instance()) pool->DespawnAll();
}

// ---------------------------------------------------------------- squad, board and saves

void BlockBattleManager::SetWave() {
    if (!stageData) return;
    stageData->ResetEnemyList();
    for (int i = 0; i < kSkulls; ++i)
        stageData->AddEnemyList("Skull");
}

void BlockBattleManager::SetSquad() {
    if (!playerData || !herosData) return;
    // A tile of value v shows the squad's hero of tier v: no leading figure.
    const PlayerDec* squad = playerData->GetDec(playerData->selectedHeroDecIndex);
    herosData->SetHeroSlot(squad ? squad->slots : std::vector<PlayerSlot>{});
    if (BlockManager* board = blockManager.get()) board->maxValue = herosData->GetHeroSlotMaxTier();
}

bool BlockBattleManager::Load() {
    SetSquad();
    if (ObjectPooler* pool = ObjectPooler::Instance()) pool->DespawnAll();
    BlockManager* board = blockManager.get();
    return board && board->LoadBlocks(stageBattleBlocksFileName);
}

void BlockBattleManager::DoStart() {
    if (stageData) stageData->mode = StageMode::BlockBattle;
    if (playerData) playerData->Load();
    SetSquad();
    if (!Load())
        if (BlockManager* board = blockManager.get()) board->OnStart(0);
}

void BlockBattleManager::Save() {
    if (BlockManager* board = blockManager.get()) board->SaveBlocks(stageBattleBlocksFileName);
}

void BlockBattleManager::Delete() {
    const auto folder = engine::AppFolders::ForConfig(engine::Engine::Get().config()).persistentDataPath();
    if (auto path = engine::AppFolders::Join(folder, stageBattleSaveFileName)) {
        std::error_code ec;
        std::filesystem::remove(*path, ec);
    }
    if (BlockManager* board = blockManager.get()) {
        board->DeleteBlock(stageBattleBlocksFileName);
        board->DeleteBackUp(stageBattleBlocksFileName);
    }
    ResetWave();
}

void BlockBattleManager::ResetWave() {
    data = SaveData{};
}

void BlockBattleManager::DoClose() {
    if (isClose) return;
    isClose = true;
    if (SoundManager* sound = SoundManager::instance()) sound->PlayClose();
    // Before the board is loaded there is nothing new to keep, and saving would write the empty board over
    // the saved one.
    if (playState == RESEARCHSTATE::Play) Save();
    GameManager::LoadSceneAsync("MainMenuScene");
}

void BlockBattleManager::Restart() {
    BlockManager* board = blockManager.get();
    if (!board) return;
    Delete();
    board->ClearAll();
    Save();
    DoStart();
    board->OnStart(0);
    // The new board's move count 0 is no change from the last one seen: its first enemy comes with its
    // first move, as on any new board, not on the empty board during its intro.
    uMoveCount = 0;
}

// ---------------------------------------------------------------- every frame

void BlockBattleManager::Update() {
    BlockManager* board = blockManager.get();
    if (!board) return;
    GameManager::UpdateBackKey(gameObject(), "DoClose");
    if (playState == RESEARCHSTATE::Play) UpdateInput();
    UpdateSchedule();
    if (board->isMoveBlock) {
        board->isMoveBlock = false;
        Save();
    }
    UpdateTexts();
}

void BlockBattleManager::UpdateSchedule() {
    BlockManager* board = blockManager.get();
    const int n = board->data.moveCount;
    if (n != uMoveCount) {
        uMoveCount = n;
        if (n >= data.nextMoveCount) {
            data.count += 1;
            data.oldMoveCount = n;
            data.nextMoveCount = n + kEnemyEvery;
            board->AddEnemy(kEnemyTile);
        }
    }
    if (engine::Text* t = nextEnemyCountText.get()) t->text = std::to_string(data.nextMoveCount - n);
}

void BlockBattleManager::UpdateTexts() {
    const BlockManager* board = blockManager.get();
    if (engine::Text* t = playTimeText.get()) {
        // A board whose play has not begun (its intro) has played no time yet.
        const int start = board->data.playStartTime;
        const int seconds = start > 0 ? std::max(0, GameManager::GetCurrentTime() - start) : 0;
        t->text = GameManager::GetTimeString(seconds);
    }
    if (engine::Text* t = playCountText.get()) t->text = engine::FormatNumber(board->data.moveCount, "#,##0");
}

// ---------------------------------------------------------------- touches

void BlockBattleManager::UpdateInput() {
    if (engine::Input::touchCount() > 0) {
        const engine::Touch touch = engine::Input::GetTouch(0);
        if (engine::UISystem::Get().Raycast(touch.position)) return;
        switch (touch.phase) {
            case engine::TouchPhase::Began:
                touchStartPosition = touch.position;
                touchPosition = touch.position;
                gesture = engine::Vector2::zero();
                break;
            case engine::TouchPhase::Ended:
                if (engine::Vector2::Distance(touchStartPosition, touch.position) < kTapPixels)
                    TapAt(touch.position);
                touchStartPosition = engine::Vector2::zero();
                touchPosition = engine::Vector2::zero();
                break;
            default:
                break;
        }
        return;
    }
    // A touch whose end was never seen (it ended over an interface element) ends where it was last seen.
    if (gesture == engine::Vector2::zero() && touchStartPosition != engine::Vector2::zero()) {
        if (engine::Vector2::Distance(touchStartPosition, touchPosition) < kTapPixels) TapAt(touchPosition);
        touchStartPosition = engine::Vector2::zero();
        touchPosition = engine::Vector2::zero();
    }
}

void BlockBattleManager::TapAt(engine::Vector2 screen) {
    BlockManager* board = blockManager.get();
    engine::Camera* camera = mainCamera.get();
    if (!camera) camera = engine::Camera::main();
    if (!board || !camera) return;
    const engine::Vector3 world = camera->ScreenToWorldPoint({screen.x, screen.y, 0.0f});
    // The cell under the finger, wherever it is among the colliders there: the figure standing on it has
    // one too, and a ray's first answer would often be the figure.
    const BlockControll* cell = nullptr;
    for (engine::Collider2D* hit : engine::Physics2D::OverlapPointAll(world.xy())) {
        engine::GameObject* obj = hit->gameObject();
        if (obj->CompareTag("GroundBlock")) cell = obj->GetComponent<BlockControll>();
        if (cell) break;
    }
    if (!cell) return;
    HeroControll* unit = cell->hero.get();
    if (!board->TapBlockHero(unit) || !unit) return;
    if (unit->blockValue >= tile::kBoxFirst || unit->blockValue == 12)
        if (BoxInfoManager* box = boxInfoManager.get()) box->Open(unit);
}
