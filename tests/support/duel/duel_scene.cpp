/*
 * Sets up the arena duel for two engines in one room and gives tests short ways to act on it. Each
 * engine builds the same scene: field, battle state, squad, then the arena itself. A test waits
 * for both pools, joins the room and waits for play, after which the boards are emptied and the
 * outbox cleared for a known start. The helpers for boards, units and controllers look up the
 * current engine's objects, so for a pair they run inside its In call.
 */
#include "tests/support/duel/duel_scene.h"

#include "app/register_game.h"
#include "arena/arena_battle_manager.h"
#include "arena/arena_battle_scene.h"
#include "board/block_enemy_manager.h"
#include "board/block_manager.h"
#include "board/board.h"
#include "combat/camera_manager.h"
#include "engine/storage/preferences.h"
#include "engine/ui/ui_system.h"
#include "foundation/device.h"
#include "foundation/heros_data.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "kits/services.h"
#include "tests/support/battle/battle_field.h"

namespace testsupport {

namespace {

// The practice duel's board is started by its dialogue event in the game; the test scene starts it itself.
class PracticeStart final : public engine::Component {
  public:
    // Start runs after the scene is built, when the controller can be found; without a controller
    // it does nothing.
    void Start() override {
        if (ArenaBattleManager* duel = DuelController()) duel->StartBattle();
    }
};

}  // namespace

// The order counts: the field brings the app manager whose stage, player and hero data are filled
// next, and the arena is built last over that finished state.
void BuildDuelScene(bool practice, bool setPracticeFlag) {
    BattleFieldLayout field;
    field.cameraAt = {0, 0, -10};
    field.cameraSize = 8.0f;
    BuildBattleField(field);
    StageData* stage = StageData::Instance();
    stage->mode = StageMode::ArenaBattle;
    stage->state = BattleState::Wait;
    // The arena squad the controller puts on the board.
    PlayerData* player = PlayerData::Instance();
    // Entry 0 of the squad is left out here, and the rest move down by one: entry 1 goes to deck
    // slot 0, entry 2 to slot 1.
    for (size_t slot = 1; slot < std::size(kDuelSquad); ++slot)
        player->SetDecSlot(ArenaBattleManager::kArenaSquad, static_cast<int>(slot) - 1, kDuelSquad[slot], 1);
    // The hero slots take the full list, entry 0 included, so their indexes match the squad's own.
    HerosData::Instance()->SetHeroSlot(
        std::vector<std::string>(std::begin(kDuelSquad), std::end(kDuelSquad)));
    // Skipped for the scene that has to run with whatever flag is already stored.
    if (setPracticeFlag) engine::Prefs::Encrypted().SetBool("IsPractics", practice);
    ArenaBattleLayout layout;
    layout.own = {{0, -4.0f, 0}, 0};
    layout.mirror = {{0, 4.0f, 0}, 0};
    BuildArenaBattle(layout);
    if (practice) engine::GameObject::Create("PracticeStart")->AddComponent<PracticeStart>();
}

void SetUpDuelGame(Driver& d) {
    RegisterGame(d.engine());
    Device::SetLanguage(engine::SystemLanguage::English);
    d.RegisterScene(kDuelScene, [](engine::Scene) { BuildDuelScene(false); });
    d.RegisterScene(kPracticeScene, [](engine::Scene) { BuildDuelScene(true); });
    d.RegisterScene(kStoredFlagsScene, [](engine::Scene) { BuildDuelScene(false, false); });
    d.RegisterScene(kLobbyScene, [](engine::Scene) { engine::GameObject::Create("Lobby"); });
}

DuelInPlay::DuelInPlay() {
    pair.Start(kDuelScene);
    // Stops at the first stage that fails: without full pools no room is joined, and without a
    // room there is no wait for play. The boards are then left untouched.
    ready = WaitForPools(pair) && pair.JoinOneRoom() && WaitForPlay(pair);
    if (!ready) return;
    for (Driver* d : {&pair.a(), &pair.b()})
        pair.In(*d, [] { ClearBoards(); });
    // Cleared after both boards are emptied, so a later count covers only what the test itself
    // causes.
    pair.hub->ClearOutbox();
}

// Counts remote calls of one name in the outbox since it was last cleared. An empty sender counts
// those of both peers.
int Sent(const DuelPair& pair, std::string_view name, std::string_view sender) {
    int n = 0;
    for (const kits::OutboxEntry& e : pair.hub->outbox())
        if (e.what == kits::OutboxEntry::What::Rpc && e.name == name &&
            (sender.empty() || e.sender == sender))
            ++n;
    return n;
}

bool WaitForPools(DuelPair& pair) {
    return pair.StepUntil([&] {
        // Each check runs inside its own engine, because the pool lookup answers for the engine
        // that is current.
        return pair.In(pair.a(), [] { return PoolsLoaded(); }) &&
               pair.In(pair.b(), [] { return PoolsLoaded(); });
    });
}

ArenaBattleManager* DuelController() {
    return engine::FindObjectOfType<ArenaBattleManager>();
}

BlockManager* OwnBoard() {
    return BlockManager::instance();
}

BlockEnemyManager* Mirror() {
    return BlockEnemyManager::instance();
}

bool WaitForPlay(DuelPair& pair) {
    // In play once the board's first pass has brought the tile of its empty start.
    auto playing = [] {
        const BlockManager* board = OwnBoard();
        return board && board->isPlay && board->GetHeroCount() > 0 && TouchesReachTheBoards();
    };
    // Both sides must be in play at the same check; one being ready early isn't enough. The limit
    // is 1200 frames, not the driver's default.
    return pair.StepUntil([&] { return pair.In(pair.a(), playing) && pair.In(pair.b(), playing); }, 1200);
}

void ClearBoards() {
    // The own board must exist, while the mirror and each of its cells may be absent and are then
    // passed over.
    BlockManager* board = OwnBoard();
    board->ClearAll();
    board->InitItems();
    if (BlockEnemyManager* mirror = Mirror())
        for (int i = 0; i < kBoardCells; ++i)
            if (BlockControll* cell = mirror->Cell(i)) cell->Clear();
}

HeroControll* Place(int index, std::string_view key) {
    for (size_t slot = 0; slot < std::size(kDuelSquad); ++slot)
        if (kDuelSquad[slot] == key) {
            BlockManager* board = OwnBoard();
            // Tile numbers start at 1 while squad entries start at 0, so a key at entry 2 is
            // placed as number 3. The hero is read back from the cell afterwards, and a key
            // outside the squad returns null without touching the board.
            board->SetNumber(index, static_cast<int>(slot) + 1, 1);
            return board->Cell(index)->hero.get();
        }
    return nullptr;
}

engine::Vector2 ScreenOf(engine::Vector2 world) {
    engine::Camera* camera = CameraManager::mainCamera().get();
    // The battle camera's main camera is preferred; the engine's main camera stands in when that
    // reference is empty.
    if (!camera) camera = engine::Camera::main();
    return camera->WorldToScreenPoint(world).xy();
}

bool TouchesReachTheBoards() {
    // Probes one screen point, 360 across and 640 up: true when no UI element there would take the
    // touch.
    return !engine::UISystem::Get().Raycast({360, 640});
}

namespace {

// Accepts a null object and an unknown key, and returns null for either, so the spawners below
// need no checks of their own. Units start at level 1 and rank 0, headed for the place they stand
// on.
HeroControll* SetUp(engine::GameObject* obj, Whos side, std::string_view key, engine::Vector3 pos) {
    const SHeroDB* row = obj ? HerosData::Instance()->FindByKey(key) : nullptr;
    auto* unit = row ? obj->GetComponent<HeroControll>() : nullptr;
    if (unit) unit->SetBattle(side, *row, 1, 0, pos, pos);
    return unit;
}

std::string BattleTemplate(std::string_view key) {
    const SHeroDB* row = HerosData::Instance()->FindByKey(key);
    return row ? "Battle" + row->Prefab : std::string();
}

}  // namespace

// The new unit is set up on this engine as the player's. The peer's counterpart is looked up
// separately by its view id.
HeroControll* SpawnNetworked(std::string_view key, engine::Vector3 pos) {
    engine::GameObject* obj = kits::Services::Get().realtime().NetworkInstantiate(
        BattleTemplate(key), pos, engine::Quaternion::identity());
    return SetUp(obj, Whos::Player, key, pos);
}

// Takes the unit straight from this engine's pool, with no network call, so it can stand for
// either side; a missing pool gives null.
HeroControll* SpawnLocal(Whos side, std::string_view key, engine::Vector3 pos) {
    ObjectPooler* pool = ObjectPooler::Instance();
    engine::GameObject* obj =
        pool ? pool->SpawnFromPool(BattleTemplate(key), pos, engine::Quaternion::identity()) : nullptr;
    return SetUp(obj, side, key, pos);
}

// Null when this engine knows no view with that id, or when the view's object has no hero unit.
HeroControll* CopyOf(int viewId) {
    kits::NetworkView* view = kits::Services::Get().realtime().FindView(viewId);
    return view ? view->GetComponent<HeroControll>() : nullptr;
}

}  // namespace testsupport
