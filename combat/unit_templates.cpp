/*
 * Builds units and effects in code: registration stores a closure per template name, and the
 * closure fills the root object it is given with components and children. One builder serves both
 * versions of a unit, its `battle` argument deciding scale, lift and whether the board-only parts
 * are added. The prefab table feeds both lookups and registration, while the clips read from the
 * animator graph are cached and handed to each unit's animator.
 */
#include "combat/unit_templates.h"

#include <algorithm>
#include <string>
#include <vector>

#include "combat/effects.h"
#include "combat/hero_controll.h"
#include "combat/hit_boxes.h"
#include "combat/move_controll.h"
#include "combat/spine_animation_behaviour.h"
#include "combat/world_canvas.h"
#include "engine/animation/animation_system.h"
#include "engine/animation/hit_box_follower.h"
#include "engine/storage/content_json.h"
#include "engine/ui/ui.h"
#include "foundation/engine_local.h"
#include "kits/network_view.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

// Lookups return pointers into this table and the registered closures keep references to its
// entries, so it must outlive them all; a table local to a function would leave both dangling.
constexpr UnitPrefab kPrefabs[] = {
    {"Soul", "unit_soul", "Land", 0, false},     {"Hero", "unit_hero", "Land", 0, false},
    {"Knight", "unit_knight", "Land", 0, true},  {"Rhino", "unit_rhino", "Land", 0, false},
    {"Golem", "unit_golem", "Land", 0, true},    {"Flyer", "unit_flyer", "Air", 1.0f, false},
    {"Castle", "unit_castle", "Land", 0, false}, {"Tower", "unit_tower", "Land", 0, false},
    {"Gate", "unit_gate", "Land", 0, false},     {"Box", "unit_box", "Land", 0, false},
    {"Holy", "unit_holy", "Land", 0, false},     {"Skill", "unit_skill", "Land", 0, false},
};

constexpr const char* kUnitGraph = "unit";
// A board figure is drawn within this box (world units), a plain hero's height: every kind then stands on
// its own cell of the board (1.6 apart) without reaching into the next.
constexpr Vector2 kFigureBox = {1.3f, 1.3f};
constexpr int kUnitCanvasOrder = -100;  // unit bars and labels stay under every screen's UI

// What each state of the unit graph plays, read once per engine from the graph file.
struct StateClip {
    std::string state;
    std::string clip;
    bool loop = true;
    float timeScale = 1.0f;
};
// The flag is kept apart from the list because an empty list is also a valid result; testing the
// list alone would open a failed file again for each unit.
struct GraphClips {
    bool read = false;
    std::vector<StateClip> clips;
};

const std::vector<StateClip>& UnitGraphClips() {
    GraphClips& g = PerEngine<GraphClips>();
    if (g.read) return g.clips;
    // Set before the read, so a missing or malformed file is logged once per engine; later units
    // then get an empty list and no clip behaviours.
    g.read = true;
    std::string error;
    auto file = engine::Engine::Get().config().contentDir / "animators" / (std::string(kUnitGraph) + ".json");
    auto json = engine::ReadJsonFile(file, &error);
    if (!json) {
        engine::Log::Error("unit graph: " + error);
        return g.clips;
    }
    for (const auto& layer : json->value("layers", nlohmann::json::array()))
        for (const auto& state : layer.value("states", nlohmann::json::array())) {
            if (!state.contains("clip")) continue;
            StateClip c;
            c.state = state.value("name", "");
            c.clip = state.value("clip", "");
            // A state that sets neither value loops at normal speed. Only a clip with `loop` false
            // makes its behaviour fire the trigger at the end.
            c.loop = state.value("loop", true);
            c.timeScale = state.value("timeScale", 1.0f);
            g.clips.push_back(std::move(c));
        }
    return g.clips;
}

// The fallback of 1 by 1 lets a unit with an unknown skeleton still be built, and keeps the
// divisions of the board fit away from zero.
Vector2 SkeletonSize(std::string_view skeleton) {
    auto data = engine::Engine::Get().System<engine::AnimationSystem>().Skeleton(skeleton);
    return data ? data->size : Vector2{1, 1};
}

// ---------------------------------------------------------------- small builders

engine::SpriteRenderer* AddSprite(GameObject* parent, const char* name, const char* sprite, Vector3 at,
                                  Vector2 size, engine::Color color, int order) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->SetLocalPosition(at);
    auto* s = go->AddComponent<engine::SpriteRenderer>();
    s->sprite = sprite;
    s->size = size;
    s->color = color;
    s->sortingOrder = order;
    return s;
}

// A canvas hung below the unit, anchored `offset` world units from it.
GameObject* AddWorldCanvas(GameObject* parent, const char* name, Vector3 offset) {
    GameObject* go = GameObject::Create(name, parent);
    go->AddComponent<engine::RectTransform>();
    go->AddComponent<engine::Canvas>()->sortingOrder = kUnitCanvasOrder;
    go->GetComponent<engine::Canvas>()->CoverScreen();
    go->AddComponent<WorldCanvas>()->offset = offset;
    return go;
}

engine::Image* AddImage(GameObject* parent, const char* name, const char* sprite, Vector2 at, Vector2 size,
                        bool filled = false) {
    GameObject* go = engine::CreateUIObject(name, parent, at, size);
    auto* image = go->AddComponent<engine::Image>();
    image->sprite = engine::Sprite(sprite, size);
    image->raycastTarget = false;
    // Filling horizontally lets a bar shorten along its length while its size stays as laid out.
    if (filled) {
        image->type = engine::Image::Type::Filled;
        image->fillMethod = engine::FillMethod::Horizontal;
    }
    return image;
}

engine::Text* AddText(GameObject* parent, const char* name, Vector2 at, Vector2 size, int fontSize) {
    GameObject* go = engine::CreateUIObject(name, parent, at, size);
    auto* text = go->AddComponent<engine::Text>();
    text->fontSize = fontSize;
    text->alignment = engine::TextAlign::MiddleCenter;
    text->raycastTarget = false;
    return text;
}

// ---------------------------------------------------------------- units

void BuildUnit(GameObject& root, const UnitPrefab& prefab, bool battle) {
    const Vector2 full = SkeletonSize(prefab.skeleton);
    // Board figures stand on their cell, fliers too, and the big kinds are drawn smaller to fit on it.
    const float fit = battle ? 1.0f : std::min({1.0f, kFigureBox.x / full.x, kFigureBox.y / full.y});
    const float lift = battle ? prefab.lift : 0.0f;
    // On the board a skeleton of 2.6 by 2.0 takes the smallest of 1, 0.5 and 0.65, so it is drawn
    // at half size, 1.3 by 1.0. The 1 in that list keeps small figures from being enlarged. The
    // body, shadow, bars and frames below are laid out from this fitted size.
    const Vector2 size = full * fit;
    root.SetLayer(prefab.layer == "Air" ? kAirLayer : kLandLayer);
    // Every unit can be made known to a duel's room; off the network (view id 0) it is this player's.
    root.AddComponent<kits::NetworkView>();
    root.AddComponent<engine::Rigidbody2D>();
    auto* body = root.AddComponent<engine::BoxCollider2D>();
    body->size = size;
    // The root stands at the feet, so the box is raised by half its height plus the lift. A battle
    // flyer 1.2 high with a lift of 1.0 has its centre at 1.6 and spans 1.0 to 2.2.
    body->offset = {0, lift + size.y * 0.5f};
    root.AddComponent<MoveControll>();
    auto* animator = root.AddComponent<engine::Animator>();
    animator->controllerName = kUnitGraph;
    // Each state with a clip gets a behaviour of its own; the arguments after the state name
    // follow the order of the SpineAnimationBehaviour constructor.
    for (const StateClip& c : UnitGraphClips())
        animator->AddBehaviour<SpineAnimationBehaviour>(c.state, c.clip, c.loop, c.timeScale);

    auto* unit = root.AddComponent<HeroControll>();
    unit->shadow =
        AddSprite(&root, "Shadow", "fx_shadow", {0, 0.02f, 0}, {size.x * 0.9f, 0.28f}, {0, 0, 0, 1}, 0);
    unit->shadow->color.a = 1.0f;

    // The skeleton sits on a child so that lift and scale act on the drawing alone; on the root
    // they would also act on the collider and the bars, whose numbers already include them.
    GameObject* skeleton = GameObject::Create("Skeleton", &root);
    skeleton->transform()->SetLocalPosition({0, lift, 0});
    skeleton->transform()->SetLocalScale({fit, fit, 1});
    auto* skel = skeleton->AddComponent<engine::SkeletonAnimation>();
    skel->skeletonName = std::string(prefab.skeleton);
    skel->sortingOrder = 10;
    // The weapon hangs under the skeleton and so shares its lift and scale. Its collider is a
    // trigger, unlike the body's, and the follower ties it to the skeleton's box named "weapon".
    if (prefab.weapon) {
        GameObject* weapon = GameObject::Create("Weapon", skeleton);
        auto* follower = weapon->AddComponent<engine::HitBoxFollower>();
        follower->boxName = "weapon";
        auto* box = weapon->AddComponent<engine::BoxCollider2D>();
        box->isTrigger = true;
        follower->collider = box;
        follower->skeleton = skel;
        weapon->AddComponent<AttackWeapon>()->follower = follower;
    }

    // The panel above the head: a health bar of each side's colour and the player's power bar.
    GameObject* battleCanvas = AddWorldCanvas(&root, "BattleCanvas", {0, lift + size.y + 0.25f, 0});
    unit->battleCanvas = battleCanvas;
    GameObject* panel = engine::CreateUIObject("BattleUI", battleCanvas, {0, 0}, {96, 22});
    unit->battleUI = panel;
    AddImage(panel, "HealthBack", "bar_unit_back", {0, 2}, {96, 16});
    // Both bars lie in the same place over one back; the first is the player's, the second the
    // enemy's.
    unit->healthUI = {AddImage(panel, "HealthPlayer", "bar_hp_player", {0, 2}, {90, 10}, true),
                      AddImage(panel, "HealthEnemy", "bar_hp_enemy", {0, 2}, {90, 10}, true)};
    engine::Image* sp = AddImage(panel, "SP", "bar_unit_back", {0, -10}, {96, 8});
    unit->spUI = sp->gameObject();
    // The fill is a child of its back, so switching `spUI` off hides both. The cool-down and touch
    // bars below are nested the same way.
    unit->spBar = AddImage(sp->gameObject(), "SPBar", "bar_sp_fill", {0, 0}, {92, 5}, true);

    // The tier label at the feet, with the arena spell icon beside it.
    GameObject* tierCanvas = AddWorldCanvas(&root, "TierCanvas", {0, -0.2f, 0});
    unit->tierCanvas = tierCanvas;
    // The plate is drawn by the text's own object, so hiding the text hides its plate too.
    engine::Image* plate = AddImage(tierCanvas, "TierText", "tier_plate", {0, 0}, {44, 30});
    unit->tierText = plate->gameObject()->AddComponent<engine::Text>();
    unit->tierText->fontSize = 24;
    unit->tierText->alignment = engine::TextAlign::MiddleCenter;
    unit->tierText->raycastTarget = false;
    unit->spellIcon = AddImage(tierCanvas, "SpellIcon", "icon_spell", {40, 0}, {28, 28});
    unit->spellIcon->gameObject()->SetActive(false);

    // A battle unit ends here: its selection, frame, lock, cool-down and touch fields are not set
    // by this builder, so code that serves both kinds must not count on them.
    if (battle) return;
    // A board figure's highlights, cool-down bar and hold-to-act panel.
    unit->selectedShadow = AddSprite(&root, "SelectShadow", "fx_select_shadow", {0, 0.05f, 0},
                                     {size.x * 1.1f, 0.4f}, engine::Color::white(), 1);
    unit->selectedBlockUI = AddSprite(&root, "Afford", "frame_afford", {0, size.y * 0.5f, 0},
                                      {size.x * 1.2f, size.y * 1.15f}, engine::Color::white(), 20)
                                ->gameObject();
    unit->selectedBlockRedUI = AddSprite(&root, "RedFrame", "frame_red", {0, size.y * 0.5f, 0},
                                         {size.x * 1.2f, size.y * 1.15f}, engine::Color::white(), 20)
                                   ->gameObject();
    // The sorting orders form one stack: shadow 0, selection shadow 1, skeleton 10, frames 20, and
    // the lock at 21 so that a frame cannot cover it.
    unit->lockBlockUI =
        AddSprite(&root, "Lock", "icon_lock", {0, size.y * 0.5f, 0}, {0.5f, 0.5f}, engine::Color::white(), 21)
            ->gameObject();
    engine::Image* cool = AddImage(tierCanvas, "TimeUI", "bar_unit_back", {0, -22}, {70, 10});
    unit->timeUI = cool->gameObject();
    unit->timeBar = AddImage(cool->gameObject(), "TimeBar", "bar_cool_fill", {0, 0}, {66, 6}, true);
    engine::Image* touch = AddImage(battleCanvas, "TouchTime", "bar_unit_back", {0, 20}, {70, 12});
    unit->touchTimeUI = touch->gameObject();
    unit->touchTimeBar = AddImage(touch->gameObject(), "TouchBar", "bar_touch_fill", {0, 0}, {66, 8}, true);
    unit->touchTimeText = AddText(touch->gameObject(), "TouchText", {0, 16}, {40, 20}, 18);
}

// ---------------------------------------------------------------- effects

void BuildParticleEffect(GameObject& root, const char* sprite, float duration, bool loop, Vector2 size) {
    auto* p = root.AddComponent<engine::ParticleEffect>();
    p->sprite = sprite;
    p->duration = duration;
    p->loop = loop;
    p->size = size;
    // Draws above all sprites of a unit, whose highest order is 21.
    p->sortingOrder = 40;
    root.AddComponent<FXControll>();
}

// Three effects share the particle builder: stun and sick repeat a one-second cycle, while the
// explosion runs once for 0.4 seconds. The hit plays a skeleton clip, and the heal is a sprite
// with an animator.
void RegisterEffects(engine::Engine& e) {
    e.RegisterTemplate("FX_Stun", [](GameObject& root) {
        BuildParticleEffect(root, "fx_stun", 1, true, {0.7f, 0.3f});
    });
    e.RegisterTemplate("FX_EmojiSick", [](GameObject& root) {
        BuildParticleEffect(root, "fx_sick", 1, true, {0.4f, 0.4f});
    });
    e.RegisterTemplate("BulletFatExplosionBlue", [](GameObject& root) {
        BuildParticleEffect(root, "fx_explosion_blue", 0.4f, false, {0.6f, 0.6f});
    });
    e.RegisterTemplate("FX_Hit", [](GameObject& root) {
        auto* skel = root.AddComponent<engine::SkeletonAnimation>();
        skel->skeletonName = "fx_hit";
        skel->sortingOrder = 40;
        root.AddComponent<EffectControll>()->animName = "Play";
    });
    e.RegisterTemplate("FXHeal", [](GameObject& root) {
        root.AddComponent<engine::SpriteRenderer>()->sprite = "fx_heal";
        root.AddComponent<engine::Animator>();
        root.AddComponent<FXAnimControll>()->animTimeSec = 1.0f;
    });
}

}  // namespace

std::span<const UnitPrefab> UnitPrefabs() {
    return kPrefabs;
}

// Returns null for an unknown name, which callers must test. A found pointer leads into the static
// table and stays valid.
const UnitPrefab* FindUnitPrefab(std::string_view name) {
    for (const UnitPrefab& p : kPrefabs)
        if (p.name == name) return &p;
    return nullptr;
}

void RegisterUnitTemplates(engine::Engine& e) {
    e.SetLayerName(kLandLayer, "Land");
    e.SetLayerName(kAirLayer, "Air");
    // `prefab` refers to the table entry itself, so the closures may capture it by reference and
    // run long after this loop. The entry "Knight" yields the templates "Knight" and
    // "BattleKnight".
    for (const UnitPrefab& prefab : kPrefabs) {
        e.RegisterTemplate(std::string(prefab.name),
                           [&prefab](GameObject& root) { BuildUnit(root, prefab, false); });
        e.RegisterTemplate("Battle" + std::string(prefab.name),
                           [&prefab](GameObject& root) { BuildUnit(root, prefab, true); });
    }
    RegisterEffects(e);
}
