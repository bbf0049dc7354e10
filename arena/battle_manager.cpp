/*
 * Takes a networked duel from loading to its result. Start marks this client as loaded; once two
 * active players are, the master writes a start time into the room, and its arrival sets the clock
 * and launches StartRoutine, which finds the opponent, moves the shared state in stageData to Play
 * and starts the own board. Remote calls are then sorted by sender: the opponent's attacks and
 * spells reach the own board through AfterSpellDelay, while board moves go straight to the mirror.
 * EndBattle or Walkover moves the state to Win or Defeat, after which scores and further endings
 * are ignored.
 */
#include "arena/battle_manager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "arena/photon_manager.h"
#include "board/board_network.h"
#include "combat/unit_network.h"
#include "foundation/engine_local.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "kits/services.h"

namespace {

// Kept through PerEngine and not as a plain static, so each engine has its own current duel.
struct DuelState {
    engine::Ref<BattleManager> instance;
};

kits::Realtime& Service() {
    return kits::Services::Get().realtime();
}

}  // namespace

BattleManager* BattleManager::instance() {
    return PerEngine<DuelState>().instance.get();
}

// Ties each message name to its handler. The strings are a contract between the two clients:
// SendEndBattle sends the same "EndBattle" that is registered here, so a name changed on one side
// only no longer reaches its handler.
BattleManager::BattleManager() {
    using Info = const kits::MessageInfo&;
    using B = BattleManager;
    RegisterRpc("EndBattle", &B::EndBattle);
    RegisterRpc("SetScore", &B::SetScore);
    RegisterRpc("AddScore", &B::AddScore);
    RegisterRpc("MoveEnemy", &B::MoveEnemy);
    RegisterRpc("AddEnemy", &B::AddEnemy);
    RegisterRpc("AddNew", &B::AddNew);
    RegisterRpc("RemoveEnemy", &B::RemoveEnemy);
    RegisterRpc("SetNumberEnemy", &B::SetNumberEnemy);
    RegisterRpc("AttackedEnemy", &B::AttackedEnemy);
    RegisterRpc("LockedEnemy", &B::LockedEnemy);
    RegisterRpc("FireBlockEnemy", &B::FireBlockEnemy);
    RegisterRpc("ShieldBlockFX", &B::ShieldBlockFX);
    RegisterRpc("AttackEnemy", &B::AttackEnemy);
    RegisterRpc("SwordEnemy", &B::SwordEnemy);
    RegisterRpc("ArrowEnemy", &B::ArrowEnemy);
    RegisterRpc("AttackRange", &B::AttackRange);
    RegisterRpc("FrozenHero", &B::FrozenHero);
    // FireBlock and ReverseTouch are overloaded, so a bare member pointer would be ambiguous; the
    // cast picks the overload. Both forms share one message name and differ only in whether they
    // carry the two cell indexes.
    RegisterRpc("FireBlock", static_cast<void (B::*)(int, int, Info)>(&B::FireBlock));
    RegisterRpc("FireBlock", static_cast<void (B::*)(Info)>(&B::FireBlock));
    RegisterRpc("ReverseTouch", static_cast<void (B::*)(int, int, Info)>(&B::ReverseTouch));
    RegisterRpc("ReverseTouch", static_cast<void (B::*)(Info)>(&B::ReverseTouch));
    RegisterRpc("BlackFog", &B::BlackFog);
    RegisterRpc("LockHero", &B::LockHero);
}

BattleManager::~BattleManager() {
    DuelState& duel = PerEngine<DuelState>();
    // A newer controller may already have put itself here in its Awake, so only the entry that
    // still points at this object is cleared.
    if (duel.instance.get() == this) duel.instance = nullptr;
}

// Resets what a former duel may have left: pooled objects, scores, clock and the left-player mark.
// References that are already set are kept; an empty one is filled from the GameManager first and
// from the type's own instance second. The boards must be resolved before the last step, which
// gives the own board its network.
void BattleManager::Awake() {
    if (ObjectPooler* pool = ObjectPooler::Instance()) pool->DespawnAll();
    PerEngine<DuelState>().instance = this;
    isLeftOhterPlayer = false;
    limitTime = limitTimeTotal;
    playerScore = enemyScore = 0;
    GameManager* manager = GameManager::instance();
    if (!playerData)
        playerData = manager && manager->playerData ? manager->playerData : PlayerData::Instance();
    if (!stageData) stageData = manager && manager->stageData ? manager->stageData : StageData::Instance();
    if (!herosData) herosData = manager && manager->herosData ? manager->herosData : HerosData::Instance();
    if (!blockManager) blockManager = BlockManager::instance();
    if (!blockEnemyManager) blockEnemyManager = BlockEnemyManager::instance();
    // The board's messages go out through this object's view, whose receivers are these.
    if (BlockManager* board = blockManager.get(); board && takesBoardSends)
        board->network = std::make_shared<ViewBoardNetwork>(gameObject());
}

void BattleManager::StartBattle() {
    if (BlockManager* board = blockManager.get()) board->OnStart(3);
}

// ---------------------------------------------------------------- start, clock and end

void BattleManager::Start() {
    kits::Realtime& rt = Service();
    // Start does not return after asking for the room scene; the name fields and the loaded mark
    // below are still set.
    if (!rt.IsConnected()) GameManager::LoadScene("RoomScene");
    if (engine::Text* name = playerNameText.get()) name->text = playerData ? playerData->NickName() : "";
    if (stageData && stageData->otherPlayer)
        if (engine::Text* name = enemyNameText.get()) name->text = stageData->otherPlayer->nickName;
    if (engine::Text* time = timeText.get()) time->color = engine::Color::white();
    readyCount = 0;
    // This is what gets the duel going: the change comes back through OnPlayerPropertiesUpdate,
    // where the master counts the loaded players.
    rt.SetLocalPlayerProperties({{BattleGameState::PLAYER_LOADED_LEVEL, true}});
}

double BattleManager::PlayTime() const {
    const PhotonManager* keeper = PhotonManager::instance();
    return keeper ? keeper->GetPlayTime() : 0.0;
}

std::string BattleManager::OwnUserId() {
    return Service().UserId();
}

std::string BattleManager::OtherUserId() const {
    return stageData && stageData->otherPlayer ? stageData->otherPlayer->userId : std::string();
}

bool BattleManager::IsEnded() const {
    return stageData && (stageData->state == BattleState::Win || stageData->state == BattleState::Defeat);
}

// Moves the state from Wait to Ready and draws the clock and scores. The steps fall through, so
// the frame that finds the second player also shows the full time. Play is not entered here but in
// StartRoutine.
void BattleManager::Update() {
    if (!stageData) return;
    kits::Realtime& rt = Service();
    if (stageData->state == BattleState::Wait && rt.InRoom() && rt.CurrentRoom()->PlayerCount() > 1) {
        stageData->state = BattleState::Ready;
        // Only the master closes the room, and only on the frame that leaves Wait, so the call is
        // made once for that change of state.
        if (rt.IsMasterClient()) rt.SetRoomOpen(false);
    }
    if (stageData->state == BattleState::Ready) {
        limitTime = limitTimeTotal;
        if (engine::Text* time = timeText.get()) time->text = std::to_string(limitTime);
    }
    if (stageData->state != BattleState::Play) return;
    if (engine::Text* score = playerScoreText.get()) score->text = std::to_string(playerScore);
    if (engine::Text* score = enemyScoreText.get()) score->text = std::to_string(enemyScore);
    // The scores above are still drawn after time has run out, but the clock stays at 0 even if
    // the play time were set back.
    if (limitTime <= 0) return;  // the clock has stopped
    // The time left is computed anew from the service's time and not counted down per frame, so
    // slow frames do not make it drift. With 180 seconds in total and a play time of 12.3,
    // floor(167.7) shows 167. Rounding down means 0 appears as soon as less than a full second is
    // left, at 179.5 for example. The clamp also keeps a negative play time from showing more than
    // the total.
    const double left = std::floor(static_cast<double>(limitTimeTotal) - PlayTime());
    limitTime = static_cast<int>(std::clamp(left, 0.0, static_cast<double>(limitTimeTotal)));
    if (engine::Text* time = timeText.get()) {
        time->text = std::to_string(limitTime);
        time->color = limitTime <= 0 ? engine::Color::red() : engine::Color::white();
    }
    // The divisor is fixed, so a duel of 90 seconds starts with the bar at 90 / 180, half full.
    if (engine::Image* bar = timeBar.get())
        bar->SetFillAmount(static_cast<float>(limitTime) / kTimeBarSeconds);
}

// The base only records the result in the shared state; IsEnded reads it, and it closes the Play
// checks in EndBattle and the score calls. Overrides that skip this step leave the duel open.
void BattleManager::Win() {
    if (stageData) stageData->state = BattleState::Win;
}

void BattleManager::Defeat() {
    if (stageData) stageData->state = BattleState::Defeat;
}

// Each client compares the named winner with its own id, so one message gives opposite results on
// the two sides. An empty name counts as a defeat for the receiver. The Play check makes the first
// result final: a second message changes nothing.
void BattleManager::EndBattle(std::string winnerUserId, const kits::MessageInfo& /*info*/) {
    if (!stageData || stageData->state != BattleState::Play) return;
    if (!winnerUserId.empty() && winnerUserId == OwnUserId())
        Win();
    else
        Defeat();
}

void BattleManager::SendEndBattle(const std::string& winnerUserId) {
    if (kits::NetworkView* view = networkView()) view->RPC("EndBattle", kits::RpcTarget::All, winnerUserId);
}

void BattleManager::SetScore(int score, const kits::MessageInfo& info) {
    // A score message that arrives before the start or after the end is dropped, not kept for
    // later. In play, the sender decides the side: the own echo sets playerScore, the opponent's
    // message sets enemyScore.
    if (!stageData || stageData->state != BattleState::Play) return;
    (FromLocalPlayer(info) ? playerScore : enemyScore) = score;
}

void BattleManager::AddScore(int score, const kits::MessageInfo& info) {
    if (!stageData || stageData->state != BattleState::Play) return;
    (FromLocalPlayer(info) ? playerScore : enemyScore) += score;
}

// With a live connection this only asks to leave the room; OnLeftRoom then closes the connection
// when the service reports the leave.
void BattleManager::LeaveRoom() {
    kits::Realtime& rt = Service();
    if (!rt.IsConnected() || rt.OfflineMode())
        GameManager::LoadSceneAsync("MainMenuScene");
    else
        rt.LeaveRoom(true);
}

void BattleManager::OnLeftRoom() {
    Service().Disconnect();
}

void BattleManager::OnRoomPropertiesUpdate(const kits::PropertyTable& changed) {
    auto it = changed.find(BattleGameState::START_TIME);
    // The table holds only what changed, so updates without a start time pass by, as does one that
    // removes it.
    if (it == changed.end() || it->second.IsNull()) return;
    // The room keeper holds the start, so the clock counts from it.
    if (PhotonManager* keeper = PhotonManager::instance()) keeper->ResetPlayTime(it->second.AsDouble());
    // Runs after the clock is set, so the play time already counts from the shared start when
    // StartRoutine enters Play.
    BeginStart();
}

void BattleManager::OnPlayerPropertiesUpdate(const kits::PlayerRef& /*player*/,
                                             const kits::PropertyTable& changed) {
    if (changed.contains(BattleGameState::PLAYER_LOADED_LEVEL)) CheckAllLoaded();
}

// Properties a player brings into the room arrive with its entry, not as a change.
void BattleManager::OnJoinedRoom() {
    CheckAllLoaded();
}

void BattleManager::OnPlayerEnteredRoom(const kits::PlayerRef& /*player*/) {
    CheckAllLoaded();
}

// Called whenever a player joins or a loaded mark changes, since either can complete the pair.
// Only the master goes on, so the two clients do not each write a start time of their own.
void BattleManager::CheckAllLoaded() {
    kits::Realtime& rt = Service();
    const kits::RealtimeRoom* room = rt.InRoom() ? rt.CurrentRoom() : nullptr;
    if (!room || !rt.IsMasterClient() || rt.OfflineMode() || startTimeSent_) return;
    // One start a duel: a second one would set both clocks back.
    if (room->customProperties.contains(BattleGameState::START_TIME)) return;
    int loaded = 0;
    for (const kits::PlayerRef& p : room->players) {
        // A player who dropped out but is still listed neither counts nor blocks: one loaded
        // active player and one inactive one give 1, and no start is written.
        if (!p || p->isInactive) continue;
        auto it = p->customProperties.find(BattleGameState::PLAYER_LOADED_LEVEL);
        // One active player without the mark stops the whole check; that player's own property
        // change will call it again.
        if (it == p->customProperties.end() || !it->second.AsBool()) return;
        ++loaded;
    }
    if (loaded < 2) return;  // a duel is two players
    // Covers the time between sending the property and seeing it in customProperties. The test on
    // the room covers the other case, a master that did not send the start itself.
    startTimeSent_ = true;
    rt.SetRoomProperties({{BattleGameState::START_TIME, rt.ServerTime()}});
}

void BattleManager::BeginStart() {
    StartCoroutine(StartRoutine());
}

// Looks for the opponent once per frame until the service lists one, then takes the first. The old
// otherPlayer is cleared first, so OtherUserId is empty while the search runs and no name from an
// earlier duel is used.
engine::Routine BattleManager::StartRoutine() {
    if (stageData) stageData->otherPlayer = nullptr;
    while (true) {
        kits::PlayerRef other;
        for (const kits::PlayerRef& p : Service().PlayerListOthers())
            if (p) {
                other = p;
                break;
            }
        if (other) {
            if (stageData) stageData->otherPlayer = other;
            break;
        }
        co_await engine::NextFrame();
    }
    ShowNames();
    // A repeated start notice runs this routine again; the check then refreshes the opponent and
    // names but does not start the board a second time or reopen a finished duel.
    if (stageData && stageData->state != BattleState::Play && !IsEnded()) {
        stageData->state = BattleState::Play;
        // The state is set to Play before the board starts, so anything the start triggers already
        // finds the duel in play.
        StartBattle();
    }
}

void BattleManager::ShowNames() {
    if (engine::Text* name = playerNameText.get()) name->text = Service().NickName();
    if (stageData && stageData->otherPlayer)
        if (engine::Text* name = enemyNameText.get()) name->text = stageData->otherPlayer->nickName;
}

void BattleManager::OnPlayerLeftRoom(const kits::PlayerRef& player) {
    if (player && player->isLocal) return;
    if (walkoverRunning_) return;  // the second notice of the same leave
    StartCoroutine(Walkover());
}

// Gives the win to this client ten seconds after the opponent left. The counter is raised before
// each wait, so it reads 1 at once and 10 at the start of the last second. walkoverRunning_ stays
// set for the whole count and keeps a second count from starting.
engine::Routine BattleManager::Walkover() {
    walkoverRunning_ = true;
    isLeftOhterPlayer = true;
    leftOtherTimer = 0;
    while (leftOtherTimer < kWalkoverSeconds) {
        ++leftOtherTimer;
        co_await engine::WaitForSeconds(1.0);
    }
    walkoverRunning_ = false;
    // The duel may have been decided during the count; that result stands and nothing is sent.
    if (IsEnded()) co_return;
    // Win runs first, so the state has left Play and this client's own copy of EndBattle is
    // ignored. In the other order, that copy would call Win and the direct call would repeat it.
    Win();
    SendEndBattle(OwnUserId());
}

bool BattleManager::IsMirrorShown() const {
    const BlockEnemyManager* mirror = blockEnemyManager.get();
    return mirror && mirror->gameObject()->activeInHierarchy();
}

// Both clients count from the send time on the service's clock, so they apply the effect at about
// the same moment however long the message took. Sent at 50.0 and received at 50.3, it runs on the
// first frame at or after 51.0.
void BattleManager::AfterSpellDelay(const kits::MessageInfo& info, std::function<void()> apply) {
    StartCoroutine(SpellDelay(info.sentServerTime + kSpellDelay, std::move(apply)));
}

// Both parameters are taken by value because the routine outlives the call that started it; a
// reference would dangle after the first wait.
engine::Routine BattleManager::SpellDelay(double dueTime, std::function<void()> apply) {
    // Tested before the first wait, so the frame of receipt counts.
    while (kits::Services::Get().realtime().ServerTime() < dueTime)
        co_await engine::NextFrame();
    apply();
}

// ---------------------------------------------------------------- board moves

void BattleManager::MoveEnemy(int value, std::string key, int fromIndex, int toIndex, int score,
                              const kits::MessageInfo& info) {
    // Moves that arrive while the mirror is hidden are dropped, not queued, here and in the calls
    // below. IsMirrorShown also covers a missing mirror, so the pointer can be used directly after
    // it.
    if (IsMirrorShown()) blockEnemyManager->MoveEnemy(value, std::move(key), fromIndex, toIndex, score, info);
}

void BattleManager::AddEnemy(int value, std::string key, int index, int fromIndex, int toIndex, int score,
                             const kits::MessageInfo& info) {
    if (IsMirrorShown())
        blockEnemyManager->AddEnemy(value, std::move(key), index, fromIndex, toIndex, score, info);
}

void BattleManager::AddNew(int value, std::string key, int index, const kits::MessageInfo& info) {
    if (IsMirrorShown()) blockEnemyManager->AddNew(value, std::move(key), index, info);
}

void BattleManager::RemoveEnemy(int index, const kits::MessageInfo& info) {
    if (IsMirrorShown()) blockEnemyManager->RemoveEnemy(index, info);
}

void BattleManager::SetNumberEnemy(int i, int j, int value, int score, const kits::MessageInfo& info) {
    if (IsMirrorShown()) blockEnemyManager->SetNumberEnemy(i, j, value, score, info);
}

void BattleManager::AttackedEnemy(int index, float health) {
    if (IsMirrorShown()) blockEnemyManager->AttackedEnemy(index, health);
}

void BattleManager::LockedEnemy(int index, float delayTime) {
    if (IsMirrorShown()) blockEnemyManager->LockedEnemy(index, delayTime);
}

void BattleManager::FireBlockEnemy(int index, int timeSec) {
    if (IsMirrorShown()) blockEnemyManager->FireBlock(index, timeSec);
}

void BattleManager::ShieldBlockFX(int index, const kits::MessageInfo& info) {
    // The shield effect belongs to the sender's board: the own echo plays on the own board, the
    // opponent's message on the mirror. Unlike the board moves, the mirror gets it without a check
    // that it is shown.
    if (FromLocalPlayer(info)) {
        if (BlockManager* board = blockManager.get()) board->ShieldBlockFX(index);
    } else if (BlockEnemyManager* mirror = blockEnemyManager.get()) {
        mirror->ShieldBlockFX(index);
    }
}

// Acts on the own board at once, with neither the sender check nor the one-second delay the other
// spells have.
void BattleManager::LockHero() {
    if (BlockManager* board = blockManager.get()) board->LockHero();
}

// ---------------------------------------------------------------- attacks

void BattleManager::IncomingAttack(int toIndex, int fromIndex, std::string key, int level, float health,
                                   float damage, const kits::MessageInfo& info, const char* marker) {
    // The attack is aimed at the receiver's board, so the own echo must not hit this client's
    // units.
    if (FromLocalPlayer(info)) return;
    // The shot starts at once and the damage lands when the delay is over, so the flight is seen
    // before the hit.
    if (BlockEnemyManager* mirror = blockEnemyManager.get()) mirror->ShootSpellFX(toIndex, fromIndex, marker);
    // The values are captured as copies because the handler has returned by the time this runs.
    // The board is fetched again inside, since it may be gone by then.
    AfterSpellDelay(info, [this, toIndex, key = std::move(key), level, health, damage] {
        if (BlockManager* board = blockManager.get()) board->AttackEnemy(toIndex, key, level, health, damage);
    });
}

void BattleManager::AttackEnemy(int toIndex, int fromIndex, std::string key, int level, float health,
                                float damage, const kits::MessageInfo& info) {
    // Uses the same "Sword" marker as SwordEnemy, so the two calls act alike.
    IncomingAttack(toIndex, fromIndex, std::move(key), level, health, damage, info, "Sword");
}

void BattleManager::SwordEnemy(int toIndex, int fromIndex, std::string key, int level, float health,
                               float damage, const kits::MessageInfo& info) {
    IncomingAttack(toIndex, fromIndex, std::move(key), level, health, damage, info, "Sword");
}

void BattleManager::ArrowEnemy(int toIndex, int fromIndex, std::string key, int level, float health,
                               float damage, const kits::MessageInfo& info) {
    IncomingAttack(toIndex, fromIndex, std::move(key), level, health, damage, info, "Arrow");
}

void BattleManager::AttackRange(std::string key, int level, float health, float damage,
                                const kits::MessageInfo& info) {
    if (FromLocalPlayer(info)) return;
    // No target cell is sent, so there is no shot to show; the own board's AttackRand gets the
    // unit's values without an index.
    AfterSpellDelay(info, [this, key = std::move(key), level, health, damage] {
        if (BlockManager* board = blockManager.get()) board->AttackRand(key, level, health, damage);
    });
}

// ---------------------------------------------------------------- spells

void BattleManager::SpellOnBoard(const kits::MessageInfo& info, int toIndex, int fromIndex,
                                 const char* marker, std::function<void(BlockManager&)> own,
                                 std::function<void(BlockEnemyManager&)> mirror) {
    // One message serves both clients. The receiver shows the marker and later applies `own` to
    // its board; the sender, on its echo, later applies `mirror`, so both views change at about
    // the same time. A null marker shows no shot, and an empty `mirror` leaves the sender's view
    // as it is.
    if (!FromLocalPlayer(info)) {
        if (marker)
            if (BlockEnemyManager* m = blockEnemyManager.get()) m->ShootSpellFX(toIndex, fromIndex, marker);
        AfterSpellDelay(info, [this, own = std::move(own)] {
            if (BlockManager* board = blockManager.get()) own(*board);
        });
    } else if (mirror) {
        AfterSpellDelay(info, [this, mirror = std::move(mirror)] {
            // Checked when the delay ends and not on receipt, so a mirror hidden in the meantime
            // is left alone.
            if (IsMirrorShown()) mirror(*blockEnemyManager);
        });
    }
}

// The lambdas copy the index and time, as they run after this call has returned. The mirror has no
// freeze of its own here; it shows the effect as a lock of the same length.
void BattleManager::FrozenHero(int toIndex, int fromIndex, float time, const kits::MessageInfo& info) {
    SpellOnBoard(
        info, toIndex, fromIndex, "Lock", [=](BlockManager& b) { b.FrozenHero(toIndex, time); },
        [=](BlockEnemyManager& m) { m.LockedEnemy(toIndex, time); });
}

void BattleManager::FireBlock(int toIndex, int fromIndex, const kits::MessageInfo& info) {
    SpellOnBoard(
        info, toIndex, fromIndex, "Fire", [=](BlockManager& b) { b.FireBlock(toIndex); },
        [=](BlockEnemyManager& m) { m.FireBlock(toIndex, kMirrorBurnTicks); });
}

void BattleManager::ReverseTouch(int toIndex, int fromIndex, const kits::MessageInfo& info) {
    SpellOnBoard(
        info, toIndex, fromIndex, "Reverse", [](BlockManager& b) { b.ReverseTouch(); },
        [](BlockEnemyManager& m) { m.ReverseTouch(); });
}

void BattleManager::BlackFog(int toIndex, int fromIndex, const kits::MessageInfo& info) {
    SpellOnBoard(
        info, toIndex, fromIndex, "Fog", [](BlockManager& b) { b.BlackFog(); },
        [](BlockEnemyManager& m) { m.BlackFog(); });
}

// The indexes are placeholders: with a null marker SpellOnBoard does not read them.
void BattleManager::FireBlock(const kits::MessageInfo& info) {
    SpellOnBoard(
        info, 0, 0, nullptr, [](BlockManager& b) { b.FireBlock(); }, nullptr);
}

void BattleManager::ReverseTouch(const kits::MessageInfo& info) {
    SpellOnBoard(
        info, 0, 0, nullptr, [](BlockManager& b) { b.ReverseTouch(); },
        [](BlockEnemyManager& m) { m.ReverseTouch(); });
}
