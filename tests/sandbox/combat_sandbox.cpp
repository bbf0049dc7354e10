/*
 * Runs a small battle that needs no menu: two castles with a tower each, and units sent from both
 * sides until a castle falls. The scene builder lays out the field, the labels and the SP gauge
 * and wires them to one component derived from the battle manager. Once the pools are loaded, that
 * component places the buildings and then, frame by frame, gains SP, pays for heroes, sends
 * enemies on a timer, recounts the field and checks the castles. The battle state in the stage
 * data steers it all: when it leaves Play, the updates stop and the last status line stays.
 */
#include "tests/sandbox/combat_sandbox.h"

#include <string>
#include <vector>

#include "combat/camera_manager.h"
#include "combat/hero_controll.h"
#include "combat/play_battle_manager.h"
#include "combat/sp_manager.h"
#include "engine/ui/ui.h"
#include "foundation/heros_data.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "tests/support/battle/battle_field.h"

namespace {

using engine::GameObject;
using engine::Vector3;

// The key has to name a row of the hero data, because the lookups below use the row they get
// without a test.
struct Sent {
    const char* key;
    int level;
};
// Who each side sends, in turn.
const Sent kPlayers[] = {{"SheepMilita", 2}, {"WizardSheep", 1}, {"SheepFootman", 2}, {"TideSheep", 2},
                         {"FlyingSheep", 1}, {"SheepKnight", 1}, {"EmberSheep", 2},   {"SheepPike", 1}};
const Sent kEnemies[] = {{"Skull", 3},       {"SkullArcher", 3}, {"SkullKnight", 2}, {"Skull", 3},
                         {"SkullShaman", 2}, {"SkullRhino", 2},  {"SkullArcher", 3}, {"SkullKnight", 3}};
constexpr float kEnemyEvery = 2.4f;
// Tier is the price of a hero, so from an empty gauge a hero of tier 3 is ready after 3 / 1.6 =
// 1.875 seconds.
constexpr float kSPPerSecond = 1.6f;
constexpr int kMaxSP = 8;

// The data pointers it works with are filled in Begin, so nothing else may run before started is
// true.
class Skirmish : public PlayBattleManager {
  public:
    engine::Ref<engine::Text> status;
    engine::Ref<SPManager> gauge;
    bool started = false;
    int nextPlayer = 0;
    int nextEnemy = 0;
    // The first enemy comes after one second, later ones every kEnemyEvery seconds.
    float enemyTimer = 1.0f;
    engine::Ref<HeroControll> castles[2];

    void Update() override {
        if (!started) {
            if (!testsupport::PoolsLoaded()) return;
            Begin();
        }
        // Also ends the updates after a win or defeat. The frame that sets the result still
        // reaches Show, so the verdict is on screen before this line stops the rest.
        if (stageData->state != BattleState::Play) return;
        SPManager* sp = gauge.get();
        if (sp) sp->AddStone(kSPPerSecond * engine::Time::deltaTime());
        // The index only grows and the remainder wraps it, so after the eighth entry the list
        // starts over.
        const Sent& hero = kPlayers[nextPlayer % std::size(kPlayers)];
        const int tier = herosData->FindByKey(hero.key)->Tier;
        // The next hero in line waits until it can be paid; a cheaper one behind it does not pass.
        // The limit uses the count taken at the end of the previous frame.
        if (sp && playerData->SP() >= static_cast<float>(tier) && stageData->playersCount < 20) {
            if (Send(Whos::Player, hero)) sp->AddStone(-static_cast<float>(tier));
            // Moves on even when no unit could be spawned. That failed turn costs no SP and does
            // not hold up the queue.
            ++nextPlayer;
        }
        // Keeps falling below zero while 20 enemies are out, so the next one comes as soon as
        // there is room. The timer is then set anew and not added to, so a long wait does not lead
        // to a burst.
        enemyTimer -= engine::Time::deltaTime();
        if (enemyTimer <= 0 && stageData->enemysCount < 20) {
            enemyTimer = kEnemyEvery;
            Send(Whos::Enemy, kEnemies[nextEnemy++ % std::size(kEnemies)]);
        }
        if (engine::Input::GetKeyDown(engine::KeyCode::Space))
            playerData->SpawnSkill(Whos::Player, "Meteor", 3, castles[0].get());
        Count();
        // A castle that no longer exists counts as fallen, like one without health. Both sides are
        // tested, so if both fall in one frame, side 0 sets Defeat and side 1 then replaces it
        // with Win.
        for (int side = 0; side < 2; ++side)
            if (HeroControll* castle = castles[side].get(); !castle || castle->health <= 0) {
                stageData->state = side == 0 ? BattleState::Defeat : BattleState::Win;
                if (CameraManager* camera = cameraManager.get()) camera->FocusCamera(CameraFocus::Wide);
            }
        Show();
    }

  private:
    // The order matters: the data pointers come first, the SP limit before the starting 3 SP and
    // the gauge's refresh, and the background before the spawn points that the buildings stand on.
    void Begin() {
        started = true;
        playerData = PlayerData::Instance();
        herosData = HerosData::Instance();
        stageData = StageData::Instance();
        // Outside the campaign fallen skulls scatter gold.
        stageData->mode = StageMode::SpawnBattle;
        stageData->state = BattleState::Play;
        InitData();
        playerData->maxSP = kMaxSP;
        playerData->SetSP(3);
        LoadStageBG("Meadow");
        if (SPManager* sp = gauge.get()) sp->Refresh();
        StageManager* bg = stageManager.get();
        for (int side = 0; side < 2; ++side) {
            const Whos whos = side == 0 ? Whos::Player : Whos::Enemy;
            const Vector3 at = bg->spawnPoints[static_cast<size_t>(side)]->position();
            // Mirrors the layout, since it points from each spawn point to the middle. With spawns
            // at x -3.2 and 3.2, the towers stand at -1.6 and 1.6, raised by 0.6.
            const float facing = side == 0 ? 1.0f : -1.0f;
            HeroControll* castle = Place(whos, "Castle", 1, at, at + Vector3(facing, 0, 0));
            // Replaces the order Place worked out from the height. The tower gets 45, in front of
            // its castle at 40.
            castle->runtimeSkeletonAnimation->sortingOrder = 40;  // buildings stand behind the fight
            stageData->AddCastle(whos, castle);
            if (side == 1) castle->runtimeSkeletonAnimation->SetSkin("CastleR");
            castles[side] = castle;
            HeroControll* tower = Place(whos, "Tower", 1, at + Vector3(facing * 1.6f, 0.6f, 0), at);
            tower->runtimeSkeletonAnimation->sortingOrder = 45;
        }
    }

    HeroControll* Place(Whos whos, const char* key, int level, Vector3 at, Vector3 toward) {
        const SHeroDB* row = herosData->FindByKey(key);
        GameObject* obj = ObjectPooler::Instance()->SpawnFromPool("Battle" + row->Prefab, at,
                                                                  engine::Quaternion::identity());
        // The pool may have nothing to give; Send passes this on as false, and the player's side
        // then pays nothing.
        if (!obj) return nullptr;
        auto* unit = obj->GetComponent<HeroControll>();
        unit->SetBattle(whos, *row, level, 0, at, toward);
        // Lower units draw in front.
        unit->runtimeSkeletonAnimation->sortingOrder = 100 - static_cast<int>(at.y * 20);
        return unit;
    }

    bool Send(Whos whos, const Sent& hero) {
        StageManager* bg = stageManager.get();
        const size_t side = whos == Whos::Player ? 0 : 1;
        Vector3 at = bg->spawnPoints[side]->position();
        // Spreads the units over several heights so that they do not walk in one line. With the
        // spawn at height 0, Place turns this into draw orders from 92 at the top to 124 at the
        // bottom, all in front of the buildings.
        at.y += engine::Random::Cosmetic().Range(-1.2f, 0.4f);
        at.x += whos == Whos::Player ? 0.8f : -0.8f;
        // Only the x of the other side's spawn is used. The unit keeps its own height and so heads
        // straight across.
        const Vector3 toward = bg->spawnPoints[1 - side]->position();
        return Place(whos, hero.key, hero.level, at, {toward.x, at.y, 0}) != nullptr;
    }

    // Units on the field, buildings left out.
    void Count() {
        // Counts afresh from the tagged objects each frame instead of adding and subtracting, so
        // units that are gone drop out by themselves. Without the test for castle and tower, the
        // buildings would use up part of the 20 places.
        auto count = [](const char* tag) {
            int n = 0;
            for (GameObject* obj : engine::GameObject::FindGameObjectsWithTag(tag))
                if (HeroControll* u = obj->GetComponent<HeroControll>())
                    if (u->stat.category != Category::Castle && u->stat.category != Category::Tower) ++n;
            return n;
        };
        stageData->playersCount = count("Player");
        stageData->enemysCount = count("Enemy");
    }

    void Show() {
        engine::Text* t = status.get();
        if (!t) return;
        std::string line;
        if (stageData->state == BattleState::Win)
            line = "Victory: the enemy castle fell";
        else if (stageData->state == BattleState::Defeat)
            line = "Defeat: our castle fell";
        else
            line = "Heroes " + std::to_string(stageData->playersCount) + "   Skulls " +
                   std::to_string(stageData->enemysCount) + "   Stars " +
                   std::to_string(stageData->stars[0]) + "   Gold " + std::to_string(stageData->rewardGold);
        t->text = line;
    }
};

// The status label shows the loading text until the first Show replaces it. The component is
// created last, when the label, gauge and camera manager it is given exist.
void BuildScene() {
    testsupport::BattleFieldLayout layout;
    layout.cameraSize = 8.0f;
    layout.cameraAt = {0, 2.6f, -10};
    layout.playerSpawn = {-3.2f, 0, 0};
    layout.enemySpawn = {3.2f, 0, 0};
    CameraManager* cameras = testsupport::BuildBattleField(layout);

    GameObject* canvas = engine::CreateCanvas("SandboxCanvas", 10);
    auto label = [&](const char* name, float y, int size, const char* text) {
        GameObject* go = engine::CreateUIObject(name, canvas, {0, y}, {700, 60});
        auto* t = go->AddComponent<engine::Text>();
        t->text = text;
        t->fontSize = size;
        t->alignment = engine::TextAlign::MiddleCenter;
        t->raycastTarget = false;
        return t;
    };
    label("Title", 570, 40, "Combat sandbox: skirmish");
    engine::Text* status = label("Status", 515, 26, "Filling the pools...");
    label("Hint", -590, 22, "Space: the castle's meteor");
    // The gauge is built with the same limit that Begin gives the player, so a full gauge and full
    // SP mean the same.
    SPManager* gauge = BuildSPGauge(canvas, {0, -500}, kMaxSP);

    auto* skirmish = GameObject::Create("Skirmish")->AddComponent<Skirmish>();
    skirmish->status = status;
    skirmish->gauge = gauge;
    skirmish->cameraManager = cameras;
}

}  // namespace

void RegisterCombatSandbox(engine::Engine& e) {
    e.RegisterScene(kCombatSandboxScene, [](engine::Scene) { BuildScene(); });
}
