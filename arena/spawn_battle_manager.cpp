/*
 * Runs one device's half of the spawn-lane duel. PlayBattle moves the local battleState from Wait
 * through Ready to Play by watching the shared stageData->state, while Update acts on that shared
 * state each frame and starts Win or Defeat when the two differ. SpawnPlayer places a unit here
 * and raises an event, from which ReceiveSpawn builds the mirrored enemy on the other device. Each
 * device sees itself as Whos::Player, so a side named in a message has to be translated by its
 * sender.
 */
#include "arena/spawn_battle_manager.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "arena/photon_manager.h"
#include "board/block_manager.h"
#include "combat/camera_manager.h"
#include "combat/hero_controll.h"
#include "combat/unit_network.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/physics2d.h"
#include "engine/ui/ui_system.h"
#include "foundation/engine_local.h"
#include "foundation/game_hooks.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/level_data.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "kits/network_view.h"
#include "kits/services.h"
#include "modes/field_sp.h"
#include "modes/win_ui.h"
#include "screens/box_data.h"

namespace {

struct LaneState {
    engine::Ref<SpawnBattleManager> instance;
};

kits::Realtime& Service() {
    return kits::Services::Get().realtime();
}

void Show(const engine::Ref<engine::GameObject>& obj, bool show) {
    if (engine::GameObject* go = obj.get()) go->SetActive(show);
}

void ShowPanel(const engine::Ref<WinUI>& panel, bool show) {
    if (WinUI* ui = panel.get()) ui->gameObject()->SetActive(show);
}

Whos Opposite(Whos side) {
    return side == Whos::Player ? Whos::Enemy : Whos::Player;
}

// The opponent is gone from the room, or away in it.
bool OpponentLeft(const kits::PlayerRef& other) {
    // While no opponent is known, nobody counts as having left, so an unfilled otherPlayer cannot
    // decide the duel.
    if (!other) return false;
    const kits::RealtimeRoom* room = Service().InRoom() ? Service().CurrentRoom() : nullptr;
    const kits::PlayerRef now = room ? room->Player(other->actorNumber) : nullptr;
    return !now || now->isInactive;
}

// The six values of a spawn event, checked: a message of another shape is no spawn.
struct SpawnContent {
    std::string tag;
    // Position as the sender sees it; ReceiveSpawn mirrors it.
    engine::Vector3 position;
    engine::Quaternion rotation;
    int viewId = 0;
    std::string key;
    int level = 0;
};

bool ReadSpawn(const kits::NetArray& c, SpawnContent& out) {
    // The count, order and types must match the array SpawnPlayer raises. A change on one side
    // alone makes the other drop the spawns.
    if (c.size() != 6) return false;
    const auto* tag = c[0].Get<std::string>();
    const auto* position = c[1].Get<engine::Vector3>();
    const auto* rotation = c[2].Get<engine::Quaternion>();
    const auto* viewId = c[3].Get<int32_t>();
    const auto* key = c[4].Get<std::string>();
    const auto* level = c[5].Get<int32_t>();
    if (!tag || !position || !rotation || !viewId || !key || !level) return false;
    out = {*tag, *position, *rotation, *viewId, *key, *level};
    return true;
}

}  // namespace

SpawnBattleManager* SpawnBattleManager::instance() {
    return PerEngine<LaneState>().instance.get();
}

SpawnBattleManager::SpawnBattleManager() {
    // The newest controller takes the slot. The destructor clears it only while it is still its
    // own, so an older controller that dies later does not unregister its successor.
    PerEngine<LaneState>().instance = this;
    RegisterRpc("SpawnSkill", &SpawnBattleManager::SpawnSkill);
    RegisterRpc("DestoryCastle", &SpawnBattleManager::DestoryCastle);
    // Update starts these two by name, so the strings must stay equal to the ones it passes to
    // StartCoroutine.
    RegisterRoutine("Win", &SpawnBattleManager::Win);
    RegisterRoutine("Defeat", &SpawnBattleManager::Defeat);
}

SpawnBattleManager::~SpawnBattleManager() {
    LaneState& lane = PerEngine<LaneState>();
    if (lane.instance.get() == this) lane.instance = nullptr;
}

void SpawnBattleManager::Awake() {
    GameManager* manager = GameManager::instance();
    // A reference set beforehand wins, then the game manager's, then the global instance. The same
    // order holds for the stage and hero data below.
    if (!playerData)
        playerData = manager && manager->playerData ? manager->playerData : PlayerData::Instance();
    if (!stageData) stageData = manager && manager->stageData ? manager->stageData : StageData::Instance();
    if (!herosData) herosData = manager && manager->herosData ? manager->herosData : HerosData::Instance();
    if (!blockManager) blockManager = BlockManager::instance();
}

void SpawnBattleManager::Start() {
    // As in the arena duel, the banner would cover the board's bottom row.
    GameHooks::Get().hideBanner();
    ShowPanel(winUI, false);
    ShowPanel(defeatUI, false);
    for (auto* marks : {&playerStars, &enemyStars})
        for (const auto& star : *marks)
            Show(star, false);
    engine::Time::SetTargetFrameRate(kFrameRate);
    if (playerData && herosData) {
        if (const PlayerDec* dec = playerData->GetDec(playerData->selectedHeroDecIndex))
            herosData->SetHeroSlot(dec->slots);
        // Must follow SetHeroSlot, because the highest tier is read from the slots just filled
        // from the selected squad.
        if (BlockManager* board = blockManager.get()) board->maxValue = herosData->GetHeroSlotMaxTier();
    }
    // PlayBattle's first loop runs only in Wait, so this has to be set before the routine starts.
    battleState = BattleState::Wait;
    StartCoroutine(PlayBattle());
}

// ---------------------------------------------------------------- the duel

engine::Routine SpawnBattleManager::PlayBattle() {
    InitData();
    if (!stageData) co_return;
    while (battleState == BattleState::Wait) {
        if (stageData->state == BattleState::Play) {
            battleState = BattleState::Ready;
            SetCastles();
            // Started while still in Ready; the routine itself holds the wide view until the local
            // state becomes Play.
            StartCoroutine(UpdateCamera());
            break;
        }
        co_await engine::NextFrame();
    }
    while (battleState == BattleState::Ready) {
        // The opponent's castle exists here only once its spawn event has been received, so this
        // device stays in Ready until both castles stand.
        if (stageData->state == BattleState::Play && Castle(userWhos) && Castle(otherWhos)) {
            battleState = BattleState::Play;
            // The start time is the duel base's: a copy from each client would move the clock.
            Service().SetRoomProperties({{"State", static_cast<int>(BattleState::Play)}});
            break;
        }
        co_await engine::NextFrame();
    }
}

void SpawnBattleManager::SetCastles() {
    userWhos = Whos::Player;
    otherWhos = Whos::Enemy;
    StageManager* stage = stageManager.get();
    // Point 0 is the own end of the lane and point 1 the enemy's; SpawnPlayer relies on the same
    // order.
    if (stage && stage->spawnPoints.size() >= 2) {
        playerSpawnPos = stage->spawnPoints[0];
        camerTransform = playerSpawnPos;
        enemySpawnPos = stage->spawnPoints[1];
    }
    // The castle earns SP from the first level on, as in the other field modes; the board's tower skill
    // raises it.
    if (stageData) stageData->towerLevel = 1;
    SpawnPlayer("Castle", 1, 0);
    if (stageData && stageData->mode == StageMode::SpawnBattle)
        for (float x : kTowerX)
            SpawnPlayer("Tower", 1, x);
}

const engine::Transform* SpawnBattleManager::OwnPoint() const {
    // Before SetCastles has stored the own point, the stage's first spawn point serves, so a spawn
    // event that arrives early still gets a target. Null when neither exists.
    if (const engine::Transform* own = playerSpawnPos.get()) return own;
    const StageManager* stage = stageManager.get();
    return stage && !stage->spawnPoints.empty() ? stage->spawnPoints[0].get() : nullptr;
}

void SpawnBattleManager::SendToAll(const char* method, kits::NetArray args) {
    // The call reaches the sender as well, so callers leave the effect to the RPC method and do
    // not apply it themselves. Without a network view nothing happens on either device.
    if (kits::NetworkView* view = networkView()) view->SendRpc(method, kits::RpcTarget::All, std::move(args));
}

bool SpawnBattleManager::SpawnPlayer(std::string_view key, int level, float spawnPosX) {
    const SHeroDB* row = herosData ? herosData->FindByKey(key) : nullptr;
    if (!row) return false;
    // A skill has no unit to place: it goes out as an RPC and takes effect in SpawnSkill on both
    // devices. True here means only that it was handed on.
    if (row->Category == "Skill") {
        SendToAll("SpawnSkill", {std::string(key), level});
        return true;
    }
    StageManager* stage = stageManager.get();
    ObjectPooler* pool = ObjectPooler::Instance();
    if (!pool || !stage || stage->spawnPoints.size() < 2) return false;
    const std::string tag = "Battle" + row->Prefab;
    engine::GameObject* obj = pool->SpawnFromPool(tag);
    HeroControll* unit = obj ? obj->GetComponent<HeroControll>() : nullptr;
    kits::NetworkView* view = obj ? obj->GetComponent<kits::NetworkView>() : nullptr;
    // The view id is sent along with the spawn so that both copies share it; a unit without one
    // cannot be matched on the other device. Whatever was taken from the pool goes back on
    // failure.
    if (!unit || !view || !Service().AllocateViewID(*view)) {
        if (obj) pool->Despawn(obj);
        return false;
    }
    engine::Vector3 from = stage->spawnPoints[0]->position();
    engine::Vector3 to = stage->spawnPoints[1]->position();
    if (row->Category != "Castle") {
        // A draw of 0 gives -0.15 and each further step adds 0.05. Start and goal shift by the
        // same amount, so the unit walks level and units do not all share one line. Castles keep
        // the exact height.
        const float d = static_cast<float>(engine::Random::Range(0, 6) - 3) * 0.05f;
        from.y += d;
        to.y += d;
        if (HeroControll* castle = Castle(userWhos))
            if (engine::Animator* a = castle->anim.get()) a->SetTrigger("Spawn");
    }
    unit->SetBattle(userWhos, *row, level, 1, {from.x + spawnPosX, from.y, from.z}, to);
    StartCoroutine(WideCamera());
    // Read after SetBattle, so the event carries the place the unit really has, with the tower
    // offset and the height shift in it.
    const engine::Transform* placed = unit->transform();
    kits::RaiseEventOptions options;
    // The own unit already stands here, so only the others get the event. The room cache also
    // delivers it to a player who joins later.
    options.receivers = kits::EventReceivers::Others;
    options.caching = kits::EventCaching::AddToRoomCache;
    Service().RaiseEvent(
        CustomManualInstantiationEventCode,
        kits::NetArray{tag, placed->position(), placed->rotation(), view->ViewID(), std::string(key), level},
        options);
    return true;
}

void SpawnBattleManager::OnEvent(const kits::RealtimeEvent& event) {
    if (event.code != CustomManualInstantiationEventCode) return;
    const kits::NetArray* content = event.content.Get<kits::NetArray>();
    if (!content || !ReceiveSpawn(*content)) engine::Log::Warning("spawn lane: a spawn event was dropped");
}

bool SpawnBattleManager::ReceiveSpawn(const kits::NetArray& content) {
    SpawnContent spawn;
    const SHeroDB* row = nullptr;
    // All of this is checked before the pool is touched, so a refused message takes no object out
    // of it.
    if (!ReadSpawn(content, spawn) || spawn.viewId <= 0 || !herosData ||
        !(row = herosData->FindByKey(spawn.key)))
        return false;
    ObjectPooler* pool = ObjectPooler::Instance();
    // Each device has its own end on the same side, so x is mirrored about 0: a unit at x = 3 on
    // the sender appears at x = -3 here. Height and depth stay.
    const engine::Vector3 at{-spawn.position.x, spawn.position.y, spawn.position.z};
    engine::GameObject* obj = pool ? pool->SpawnFromPool(spawn.tag, at, spawn.rotation) : nullptr;
    HeroControll* unit = obj ? obj->GetComponent<HeroControll>() : nullptr;
    kits::NetworkView* view = obj ? obj->GetComponent<kits::NetworkView>() : nullptr;
    if (!unit || !view) {
        if (obj) pool->Despawn(obj);
        return false;
    }
    // The sender's id, not a new one: it ties this copy to the sender's unit for later network
    // messages.
    view->SetViewID(spawn.viewId);
    const engine::Transform* own = OwnPoint();
    const engine::Vector3 home = own ? own->position() : engine::Vector3::zero();
    // The goal is the own spawn point, but at the sender's height, so the small lane shift chosen
    // there holds for the whole walk.
    unit->SetBattle(otherWhos, *row, spawn.level, 1, at, {home.x, spawn.position.y, home.z});
    // Spawns that arrive before the local Play, such as the opening castle, leave the camera
    // alone.
    if (battleState == BattleState::Play) StartCoroutine(WideOtherCamera());
    return true;
}

void SpawnBattleManager::SpawnSkill(std::string key, int level, const kits::MessageInfo& info) {
    if (!playerData) return;
    // The same call runs on both devices: the caster counts as Player on its own and as Enemy on
    // the other.
    const Whos side = FromLocalPlayer(info) ? Whos::Player : Whos::Enemy;
    playerData->SpawnSkill(side, key, level, Castle(side));
}

void SpawnBattleManager::DestoryCastle(Whos side, const kits::MessageInfo& info) {
    // The value comes from a message, and Opposite would turn anything that is not Player into
    // Player, so other values are dropped first.
    if (side != Whos::Player && side != Whos::Enemy) return;
    // If the master reports its own castle as Player, the master keeps Player and the other device
    // turns it into Enemy.
    const Whos here = FromLocalPlayer(info) ? side : Opposite(side);
    if (HeroControll* castle = Castle(here)) castle->SetHealth(0);
    (here == userWhos ? userHealth : otherHealth) = 0;
}

// ---------------------------------------------------------------- each frame

int SpawnBattleManager::TimeLeft() const {
    const PhotonManager* keeper = PhotonManager::instance();
    // Without a keeper the play time counts as 0, which leaves the full 180 seconds.
    const double played = keeper ? keeper->GetPlayTime() : 0.0;
    // The cast drops the fraction: 179.5 s played leaves 0.5, which reads as 0, and 200.5 s played
    // gives -20.
    return static_cast<int>(static_cast<double>(kLimitSeconds) - played);
}

void SpawnBattleManager::Update() {
    if (!stageData) return;
    if (stageData->state == BattleState::Play) {
        UpdateTouch();
        if (playerData) StepFieldSP(*playerData, *stageData, blockManager.get(), Castle(userWhos) != nullptr);
        // Both health values are refreshed before MasterDecisions, which judges by them in the
        // same frame.
        userHealth = stageData->GetTotalHealth(userWhos);
        otherHealth = stageData->GetTotalHealth(otherWhos);
        MasterDecisions();
    }
    // The local state is set together with the start of the routine, so the comparison fails from
    // the next frame on and the rewards are given once.
    if (stageData->state == BattleState::Win && battleState != BattleState::Win) {
        battleState = BattleState::Win;
        StartCoroutine("Win");
    } else if (stageData->state == BattleState::Defeat && battleState != BattleState::Defeat) {
        battleState = BattleState::Defeat;
        StartCoroutine("Defeat");
    }
    // The HUD keeps refreshing after the end, so the last health and stars still reach the screen.
    const BattleState shared = stageData->state;
    if (shared == BattleState::Play || shared == BattleState::Win || shared == BattleState::Defeat)
        RefreshHud();
}

void SpawnBattleManager::MasterDecisions() {
    kits::Realtime& rt = Service();
    // Local Play is reached only after both castles were found, so a side whose castle has not
    // arrived yet is not taken for a fallen one.
    if (!rt.IsMasterClient() || battleState != BattleState::Play) return;
    if (userHealth <= 0)
        SendToAll("DestoryCastle", {userWhos});
    else if (otherHealth <= 0)
        SendToAll("DestoryCastle", {otherWhos});
    const std::string own = rt.UserId();
    const std::string other = stageData->otherPlayer ? stageData->otherPlayer->userId : std::string();
    const int ownStars = stageData->stars[static_cast<size_t>(userWhos)];
    const int otherStars = stageData->stars[static_cast<size_t>(otherWhos)];
    // Holds a user id and not a side, because Player means someone else on each device. It stays
    // empty while nothing is decided, and then no result is sent.
    std::string winner;
    if (TimeLeft() <= 0) {
        // Equal stars play on until a further tower or castle falls.
        if (ownStars > otherStars)
            winner = own;
        else if (ownStars < otherStars)
            winner = other;
    } else if (OpponentLeft(stageData->otherPlayer) || otherHealth <= 0) {
        winner = own;
    } else if (userHealth <= 0) {
        winner = other;
    }
    if (!winner.empty() && stageData->state == BattleState::Play) SendToAll("EndBattle", {winner});
}

void SpawnBattleManager::RefreshHud() {
    struct SideHud {
        Whos side;
        engine::Image* bar;
        engine::Text* text;
        float health;
        std::vector<engine::Ref<engine::GameObject>>& stars;
    };
    SideHud sides[] = {{userWhos, blueHealthSlider.get(), blueHealthText.get(), userHealth, playerStars},
                       {otherWhos, redHealthSlider.get(), redHealthText.get(), otherHealth, enemyStars}};
    for (SideHud& s : sides) {
        // The bar and number wait for the side's castle and keep their earlier look until it
        // stands.
        if (s.bar && s.text && Castle(s.side)) {
            const float full = stageData->GetMaxHealth(s.side);
            // 150 of 600 health fills a quarter of the bar; a maximum of 0 would divide by zero,
            // so it shows an empty one.
            s.bar->SetFillAmount(full > 0 ? s.health / full : 0);
            const std::string number = std::to_string(static_cast<int>(s.health));
            if (s.text->text != number) s.text->text = number;
        }
        const int earned = stageData->stars[static_cast<size_t>(s.side)];
        for (size_t i = 0; i < s.stars.size(); ++i)
            if (engine::GameObject* star = s.stars[i].get()) {
                // With 2 stars earned, marks 0 and 1 are on and the rest off. Marks are switched
                // only when their state differs.
                const bool on = static_cast<int>(i) < earned;
                if (star->activeSelf() != on) star->SetActive(on);
            }
    }
}

// ---------------------------------------------------------------- the end

int SpawnBattleManager::ResultStars() const {
    // A felled enemy castle is worth the full three stars, however many were counted before.
    if (otherHealth <= 0) return 3;
    return stageData ? stageData->stars[static_cast<size_t>(userWhos)] : 0;
}

engine::Routine SpawnBattleManager::Win() {
    ChangeCamera(static_cast<int>(CameraFocus::Wide));
    co_await engine::WaitForSeconds(1.0);
    // Read after the pause, so a star or health change that arrives within that second still
    // counts. The same number goes to experience, rank points and the panel.
    const int stars = ResultStars();
    if (playerData) playerData->SetExp(playerData->Exp() + stars);
    if (LevelData* levels = LevelData::Instance())
        levels->SetArenaRankPoint(levels->ArenaRankPoint() + stars);
    if (WinUI* panel = winUI.get()) panel->SetBattle(true, 0, stars);
    ShowPanel(defeatUI, false);
}

engine::Routine SpawnBattleManager::Defeat() {
    ChangeCamera(static_cast<int>(CameraFocus::Wide));
    // The loser's box is added before the pause; the stars below are only shown and add neither
    // experience nor rank points.
    if (BoxData* boxes = BoxData::Instance()) boxes->AddRewardBox("Box1");
    co_await engine::WaitForSeconds(1.0);
    const int stars = ResultStars();
    ShowPanel(winUI, false);
    if (WinUI* panel = defeatUI.get()) panel->SetBattle(false, 0, stars);
}

// ---------------------------------------------------------------- cameras

void SpawnBattleManager::ChangeCamera(int index) {
    if (CameraManager* cameras = cameraManager.get()) cameras->ChangeCamera(index);
}

engine::Routine SpawnBattleManager::WideCamera() {
    // The camera index is the side's value plus one, so the order of the cameras and of Whos must
    // stay in step.
    ChangeCamera(static_cast<int>(userWhos) + 1);
    co_await engine::WaitForSeconds(2.0);
    ChangeCamera(static_cast<int>(CameraFocus::Unit));
}

engine::Routine SpawnBattleManager::WideOtherCamera() {
    ChangeCamera(static_cast<int>(otherWhos) + 1);
    co_await engine::WaitForSeconds(2.0);
    ChangeCamera(static_cast<int>(CameraFocus::Unit));
}

engine::Routine SpawnBattleManager::UpdateCamera() {
    ChangeCamera(static_cast<int>(CameraFocus::Wide));
    // Opening sequence: the wide view until Play and 2 s beyond, the own castle for 2 s, then the
    // unit camera, whose target WatchFront picks.
    co_await engine::WaitUntil([this] { return battleState == BattleState::Play; });
    co_await engine::WaitForSeconds(2.0);
    ChangeCamera(static_cast<int>(CameraFocus::PlayerCastle));
    co_await engine::WaitForSeconds(2.0);
    ChangeCamera(static_cast<int>(CameraFocus::Unit));
    bool decided = false;
    while (!decided) {
        co_await engine::WaitForSeconds(kCameraStepSeconds);
        // Tested after the pause and before the look, so the camera target stays put once the
        // outcome is known.
        decided =
            stageData && (stageData->state == BattleState::Win || stageData->state == BattleState::Defeat);
        if (!decided) WatchFront();
    }
}

void SpawnBattleManager::WatchFront() {
    const engine::Transform* home = OwnPoint();
    auto distance = [home](const engine::GameObject* obj) {
        return engine::Vector2::Distance(obj->transform()->position().xy(), home->position().xy());
    };
    const std::vector<engine::GameObject*> players = engine::GameObject::FindGameObjectsWithTag("Player");
    const std::vector<engine::GameObject*> enemies = engine::GameObject::FindGameObjectsWithTag("Enemy");
    if (stageData) {
        // The counts take in everything with the tag, towers too, and are written before the check
        // for a home point, so they stay current without one.
        stageData->playersCount = static_cast<int>(players.size());
        stageData->enemysCount = static_cast<int>(enemies.size());
    }
    if (!home) return;
    engine::Transform* ownFront = nullptr;
    float ownDistance = 0;
    for (engine::GameObject* obj : players) {
        if (!obj->activeInHierarchy() || obj->name() == "BattleTower") continue;
        // The own front is the unit farthest from home. The first candidate is taken whatever its
        // distance, so one standing exactly at home can still be followed.
        if (const float d = distance(obj); !ownFront || d > ownDistance) {
            ownFront = obj->transform();
            ownDistance = d;
        }
    }
    engine::Transform* enemyFront = nullptr;
    float enemyDistance = 999;
    for (engine::GameObject* obj : enemies) {
        if (!obj->activeInHierarchy() || obj->name() == "BattleTower") continue;
        // The enemy front is the unit nearest to the own home. Units farther than 999 are passed
        // over, and of two at equal distance the later one wins.
        if (const float d = distance(obj); d <= enemyDistance) {
            enemyFront = obj->transform();
            enemyDistance = d;
        }
    }
    engine::VirtualCamera* view = virtualCamera.get();
    if (!view) return;
    // The side closer to the own home is followed. With the own front at 6, an enemy at 4 has
    // broken through and takes the camera, while one at 9 leaves it on the own unit. With nobody
    // out, the own spawn point is the target.
    engine::Transform* follow = playerSpawnPos.get();
    if (enemyFront && (!ownFront || enemyDistance < ownDistance))
        follow = enemyFront;
    else if (ownFront)
        follow = ownFront;
    if (view->follow.get() != follow) view->follow = follow;
}

// ---------------------------------------------------------------- input

void SpawnBattleManager::UpdateMouse() {
    const engine::Vector3 at = engine::Input::mousePosition();
    // A pointer over the UI is left to the UI and starts no touch on the field.
    if (engine::UISystem::Get().Raycast(at.xy())) return;
    if (engine::Input::GetMouseButtonDown(0)) {
        mouseDown_ = true;
        TouchBegan(at);
    } else if (engine::Input::GetMouseButtonUp(0)) {
        mouseDown_ = false;
        TouchRelease(at);
    } else if (mouseDown_ && engine::Input::GetMouseButton(0)) {
        TouchMove(at.xy());
    }
}

void SpawnBattleManager::TouchSpawnHero(HeroControll* hero) {
    BlockManager* board = blockManager.get();
    if (!board || !playerData) return;
    // The callback places the tapped hero at the own spawn point, without an x offset, and reports
    // whether that worked.
    TapFieldHero(*board, *playerData, hero,
                 [this](const std::string& key, int level) { return SpawnPlayer(key, level, 0); });
}

// ---------------------------------------------------------------- geometry

float SpawnBattleManager::CalculateAngle(engine::Vector3 from, engine::Vector3 to) {
    const float dx = to.x - from.x, dy = to.y - from.y;
    // Negating dx makes the angle grow counter-clockwise from up: straight up gives 0, left gives
    // 90, and right gives -90, which the next step turns into 270.
    float degrees = std::atan2(-dx, dy) * 180.0f / std::numbers::pi_v<float>;
    if (degrees < 0) degrees += 360.0f;
    return degrees;
}

engine::GameObject* SpawnBattleManager::CastRay3D(engine::Vector2 screenPoint) {
    engine::Camera* camera = engine::Camera::main();
    if (!camera) return nullptr;
    // The battlefield is flat and the camera orthographic: a ray through the point meets what stands there.
    const engine::Vector3 world = camera->ScreenToWorldPoint({screenPoint.x, screenPoint.y, 0.0f});
    // A zero direction makes the cast a test of that single point.
    const engine::RaycastHit2D hit = engine::Physics2D::Raycast(world.xy(), engine::Vector2::zero());
    return hit.collider ? hit.collider->gameObject() : nullptr;
}
