#include "tests/sandbox/combat_sandbox.h"

#include <string>
#include <vector>

#include "combat/hero_controll.h"
#include "engine/animation/sprite_renderer.h"
#include "engine/ui/ui.h"
#include "foundation/heros_data.h"
#include "foundation/object_pooler.h"
#include "foundation/stage_data.h"
#include "tests/support/battle/battle_field.h"

namespace {

using engine::GameObject;
using engine::Vector3;

struct Placed {
    const char* key;
    int level;
    Vector3 at;
    int row;  // 0 in front
};

// Each side in two rows, the back row drawn first.
const Placed kPlayers[] = {{"WizardSheep", 2, {-1.45f, 2.2f, 0}, 1},
                           {"FlyingSheep", 2, {-2.6f, 2.2f, 0}, 1},
                           {"SheepKnight", 3, {-0.95f, 0, 0}, 0},
                           {"SheepFarmer", 2, {-2.15f, 0, 0}, 0}};
const Placed kEnemies[] = {{"SkullShaman", 2, {1.45f, 2.2f, 0}, 1},
                           {"SkullArcher", 2, {2.6f, 2.2f, 0}, 1},
                           {"SkullKnight", 3, {0.95f, 0, 0}, 0},
                           {"Skull", 4, {2.15f, 0, 0}, 0}};

// The skills a round's hits carry, in turn.
struct Round {
    const char* name;
    const char* skill;
    float value;
};
const Round kRounds[] = {{"plain hits", "", 0}, {"poison", "Poison", 3}, {"freeze", "Freeze", 2},
                         {"burn", "Fired", 3},  {"stun", "Stun", 1.5f},  {"knock-back", "KnuckBack", 0.8f}};

class CombatSandbox : public engine::Component {
  public:
    engine::Ref<engine::Text> status;
    std::vector<engine::Ref<HeroControll>> units;
    int round = 0;
    bool spawned = false;

    engine::Ref<GameObject> canvas;
    std::vector<engine::Ref<engine::Text>> tags;  // a name and the clip playing, below each unit

    void Update() override {
        if (!spawned) {
            if (!testsupport::PoolsLoaded()) return;
            Spawn();
        }
        if (engine::Input::GetKeyDown(engine::KeyCode::Space)) Hits();
    }

    void LateUpdate() override {
        engine::Camera* camera = engine::Camera::main();
        for (size_t i = 0; i < tags.size() && i < units.size(); ++i) {
            HeroControll* unit = units[i].get();
            engine::Text* tag = tags[i].get();
            if (!unit || !tag || !camera) continue;
            tag->gameObject()->SetActive(unit->gameObject()->activeInHierarchy());
            const engine::Vector3 at =
                camera->WorldToScreenPoint(unit->transform()->position() - Vector3(0, 0.3f, 0));
            tag->transform()->SetPosition({at.x, at.y, 0});
            auto clip = unit->runtimeSkeletonAnimation->GetCurrent(0);
            tag->text = unit->key + (clip ? "\n" + clip->animationName() : std::string());
        }
    }

  private:
    HeroControll* Place(Whos side, const Placed& p, Vector3 toward) {
        const SHeroDB* row = HerosData::Instance()->FindByKey(p.key);
        GameObject* obj = ObjectPooler::Instance()->SpawnFromPool("Battle" + row->Prefab, p.at,
                                                                  engine::Quaternion::identity());
        if (!obj) return nullptr;
        auto* unit = obj->GetComponent<HeroControll>();
        unit->SetBattle(side, *row, p.level, 0, p.at, toward);
        unit->runtimeSkeletonAnimation->sortingOrder = 20 - 10 * p.row;
        units.emplace_back(unit);
        GameObject* tag =
            engine::CreateUIObject(std::string("Tag ") + p.key, canvas.get(), {0, 0}, {150, 48});
        auto* text = tag->AddComponent<engine::Text>();
        text->fontSize = 17;
        text->alignment = engine::TextAlign::MiddleCenter;
        text->raycastTarget = false;
        tags.emplace_back(text);
        return unit;
    }

    void Figure(const char* key, int tile, float x) {
        const SHeroDB* row = HerosData::Instance()->FindByKey(key);
        GameObject* obj = ObjectPooler::Instance()->SpawnFromPool(row->Prefab, {x, -2.6f, 0},
                                                                  engine::Quaternion::identity());
        if (!obj) return;
        auto* figure = obj->GetComponent<HeroControll>();
        figure->Set(Whos::Player, *row, tile);
        if (tile == 2) figure->SetDelayTime(600);  // a figure in its own cool-down
        if (tile == 11) figure->SetTouchTime(1.5f, 4);
    }

    void Spawn() {
        spawned = true;
        StageData* stage = StageData::Instance();
        stage->mode = StageMode::StageBattle;
        stage->state = BattleState::Play;
        for (const Placed& p : kPlayers)
            Place(Whos::Player, p, {p.at.x + 5, p.at.y, 0});
        for (const Placed& p : kEnemies)
            Place(Whos::Enemy, p, {p.at.x - 5, p.at.y, 0});
        Figure("Soul", 1, -2.4f);
        Figure("SheepFarmer", 2, -1.2f);
        Figure("SheepKnight", 4, 0.0f);
        Figure("SheepKing", 11, 1.2f);
        Figure("Box1", 100, 2.4f);
        if (engine::Text* t = status.get()) t->text = "Space: a round of scripted hits";
    }

    void Hits() {
        const Round& r = kRounds[round % std::size(kRounds)];
        ++round;
        const HerosData* heroes = HerosData::Instance();
        for (const auto& ref : units) {
            HeroControll* unit = ref.get();
            if (!unit || !unit->gameObject()->activeInHierarchy()) continue;
            // A hero of the other side's row at the same place hits it.
            const Placed* from = nullptr;
            for (size_t i = 0; i < std::size(kPlayers); ++i)
                if (unit->key == kPlayers[i].key)
                    from = &kEnemies[i];
                else if (unit->key == kEnemies[i].key)
                    from = &kPlayers[i];
            if (!from) continue;
            HeroStat stat = HerosData::GetStat(*heroes->FindByKey(from->key), from->level);
            stat.skillName = r.skill;
            stat.skillValue = r.value;
            unit->noDamageFrame = 0;
            unit->gameObject()->SendMessage("DamageHit", stat);
        }
        if (engine::Text* t = status.get())
            t->text = "Round " + std::to_string(round) + ": " + r.name + "   (Space: next round)";
    }
};

void BuildScene() {
    testsupport::BattleFieldLayout layout;
    layout.cameraSize = 6.0f;
    layout.cameraAt = {0, 2.6f, -10};
    layout.playerSpawn = {-2.5f, 0, 0};
    layout.enemySpawn = {2.5f, 0, 0};
    testsupport::BuildBattleField(layout);

    auto ground = [](const char* name, const char* sprite, float y, float height) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition({0, y, 0});
        auto* s = go->AddComponent<engine::SpriteRenderer>();
        s->sprite = sprite;
        s->size = {7.0f, height};
        s->sortingOrder = -100;
    };
    ground("Grass", "bg_field_grass", 1.15f, 3.9f);
    ground("Board", "bg_board", -2.45f, 3.3f);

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
    label("Title", 560, 40, "Combat sandbox");
    engine::Text* status = label("Status", 500, 26, "Filling the pools...");
    auto* sandbox = GameObject::Create("CombatSandbox")->AddComponent<CombatSandbox>();
    sandbox->status = status;
    sandbox->canvas = canvas;
}

}  // namespace

void RegisterCombatSandbox(engine::Engine& e) {
    e.RegisterScene(kCombatSandboxScene, [](engine::Scene) { BuildScene(); });
}
