/*
 * Registers the builders that fill an empty root object for each projectile, drop, effect and
 * battle background. RegisterBattleTemplates hands the engine one callback per name, and the
 * engine runs it on a root. Projectiles and drops both hang their skeleton on a child through
 * AddArt, which leaves the root free for the collider and the behaviour. The two backgrounds share
 * BuildBackground and differ only in how far the spawn points and the camera outline reach.
 * Registration also takes the drop layer out of collisions.
 */
#include "combat/battle_templates.h"

#include <string>

#include "combat/bullet_controll.h"
#include "combat/drop_item_controll.h"
#include "combat/effects.h"
#include "combat/play_battle_manager.h"
#include "engine/animation/animation_system.h"
#include "engine/animation/sprite_renderer.h"
#include "engine/physics/physics2d.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

// The templates registered below keep references to these rows, so the table has to last as long
// as they do. A row's name serves both as the template's name and as the skin of its skeleton.
constexpr ProjectileKind kProjectiles[] = {
    {"Arrow", "bullet_long", true},      {"Feather", "bullet_long", true},
    {"Bolt", "bullet_long", true},       {"Ray", "bullet_long", true},
    {"FireBall", "bullet_round", false}, {"Bubble", "bullet_round", false},
    {"Boulder", "bullet_round", false},  {"Gust", "bullet_round", false},
    {"Meteor", "bullet_round", false},
};

// Only a starting order: SpineControll::SetAnimation replaces it with one reckoned from the
// projectile's height when the object is enabled.
constexpr int kProjectileOrder = 30;
constexpr int kDropOrder = 25;

// An unknown skeleton counts as half a unit each way, so AddArt can still place its child: it then
// sits 0.25 below the root.
Vector2 SkeletonSize(std::string_view name) {
    auto data = engine::Engine::Get().System<engine::AnimationSystem>().Skeleton(name);
    return data ? data->size : Vector2{0.5f, 0.5f};
}

// A skeleton on a child, centred on the root.
engine::SkeletonAnimation* AddArt(GameObject& root, std::string_view skeleton, std::string_view skin,
                                  int order) {
    GameObject* art = GameObject::Create("Art", &root);
    const Vector2 size = SkeletonSize(skeleton);
    art->transform()->SetLocalPosition({0, -size.y * 0.5f, 0});
    auto* skel = art->AddComponent<engine::SkeletonAnimation>();
    skel->skeletonName = std::string(skeleton);
    skel->sortingOrder = order;
    // With no skin given, the skeleton keeps the one it starts with.
    if (!skin.empty()) skel->SetSkin(skin);
    return skel;
}

// BulletControll gets the art child as `bullet`, so turning the art round by its scale leaves the
// collider on the root alone. SpineControll gets the same skeleton, and reads the animation's name
// from the bullet.
void BuildProjectile(GameObject& root, const ProjectileKind& kind) {
    root.AddComponent<engine::Rigidbody2D>();
    auto* body = root.AddComponent<engine::CircleCollider2D>();
    // A trigger, so that a contact arrives at BulletControll::OnTriggerEnter2D.
    body->isTrigger = true;
    body->radius = 0.2f;
    engine::SkeletonAnimation* skel = AddArt(root, kind.skeleton, kind.name, kProjectileOrder);
    auto* bullet = root.AddComponent<BulletControll>();
    bullet->bullet = skel->gameObject();
    bullet->animName = "Fly";
    bullet->isRotate = kind.rotate;
    auto* driver = root.AddComponent<SpineControll>();
    driver->bulletControll = bullet;
    driver->skeletonAnimation = skel;
}

// The drops differ in their skin alone; layer, collider and skeleton are common to them.
void BuildDrop(GameObject& root, std::string_view skin) {
    root.SetLayer(kDropLayer);
    auto* box = root.AddComponent<engine::BoxCollider2D>();
    box->isTrigger = true;
    box->size = {0.6f, 0.6f};
    engine::SkeletonAnimation* skel = AddArt(root, "drop", skin, kDropOrder);
    auto* drop = root.AddComponent<DropItemControll>();
    drop->skeletonAnimation = skel;
}

// ---------------------------------------------------------------- the battle background

engine::Transform* Point(GameObject* parent, const std::string& name, Vector3 at) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->SetLocalPosition(at);
    return go->transform();
}

void Backdrop(GameObject* parent, const char* name, const char* sprite, Vector3 at, Vector2 size, int order) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->SetLocalPosition(at);
    auto* s = go->AddComponent<engine::SpriteRenderer>();
    s->sprite = sprite;
    s->size = size;
    s->sortingOrder = order;
}

// `spawnX`: the spawn points stand at -spawnX and spawnX; the camera may look `reach` to either side.
void BuildBackground(GameObject& root, float spawnX, float reach) {
    auto* stage = root.AddComponent<StageManager>();
    Backdrop(&root, "Sky", "bg_stage_sky", {0, 7.0f, 0}, {24, 14}, -300);
    Backdrop(&root, "Mountains", "bg_stage_mountains", {-2.5f, 2.6f, 0}, {9, 4.5f}, -296);
    Backdrop(&root, "Mountains2", "bg_stage_mountains", {4.0f, 2.2f, 0}, {8, 3.6f}, -295);
    // The remainders stagger the clouds: cloud 0 is at (-6, 6.8) and 2.6 wide, cloud 1 at (-1.8,
    // 5.7) and 2.2 wide. Order -298 keeps them in front of the sky and behind the mountains.
    for (int i = 0; i < 4; ++i)
        Backdrop(&root, ("Cloud" + std::to_string(i)).c_str(), "bg_stage_cloud",
                 {-6.0f + 4.2f * static_cast<float>(i), 6.8f - 1.1f * static_cast<float>(i % 2), 0},
                 {2.6f - 0.4f * static_cast<float>(i % 3), 0.9f}, -298);
    Backdrop(&root, "Hills", "bg_stage_hills", {0, 1.3f, 0}, {24, 2.2f}, -290);
    Backdrop(&root, "Ground", "bg_stage_ground", {0, -4.5f, 0}, {24, 9.4f}, -280);
    Backdrop(&root, "Path", "bg_stage_path", {0, -0.45f, 0}, {24, 2.1f}, -270);

    GameObject* points = GameObject::Create("SpawnPoints", &root);
    // The player's point comes first and the enemy's second, the same order
    // CameraManager::SetSpawnPoints expects.
    stage->spawnPoints = {Point(points, "PlayerSpawn", {-spawnX, 0, 0}),
                          Point(points, "EnemySpawn", {spawnX, 0, 0})};

    GameObject* boundary = GameObject::Create("Boundary", &root);
    auto* shape = boundary->AddComponent<engine::PolygonCollider2D>();
    // Only the width follows `reach`: 9 gives an outline 18 wide, while the height stays 20.5.
    shape->points = {{-reach, -7.5f}, {reach, -7.5f}, {reach, 13}, {-reach, 13}};
    // The camera reads the outline; nothing should touch it.
    shape->SetEnabled(false);
    stage->polygonCollider = shape;

    GameObject* squads = GameObject::Create("Squads", &root);
    stage->squadGroupPos = {Point(squads, "PlayerSquad", {-2, 0, 0}), Point(squads, "EnemySquad", {2, 0, 0})};
    // Sixteen slots a side: the squad's places (an idle stage has up to 16 enemies), a boss at 3 or 6, a
    // castle hero at 12; shortest reach in front.
    for (int i = 0; i < 16; ++i) {
        // Seven columns 0.55 apart. Slot 9 falls in column 2 of the second row: x = 0.6 + 1.1 =
        // 1.7, y = 0.9 + 0.25 = 1.15.
        const float x = 0.6f + 0.55f * static_cast<float>(i % 7);
        // The division must stay in integers, as it picks the row; odd slots are raised by 0.25 so
        // that neighbours do not stand level.
        const float y = (i / 7) * 0.9f + (i % 2) * 0.25f;
        // The player's side is the enemy's mirrored about x = 0. The slots hang on Squads itself,
        // not on the PlayerSquad or EnemySquad point.
        stage->playerSquadPos.emplace_back(Point(squads, "PlayerSlot" + std::to_string(i), {-x, y, 0}));
        stage->enemySquadPos.emplace_back(Point(squads, "EnemySlot" + std::to_string(i), {x, y, 0}));
    }
    stage->bgm = engine::AudioClip::Find("bgm_battle");
    stage->bossBgm = engine::AudioClip::Find("bgm_boss");
}

}  // namespace

std::span<const ProjectileKind> ProjectileKinds() {
    return kProjectiles;
}

void RegisterBattleTemplates(engine::Engine& e) {
    // `kind` refers to the row in the static table, so the captured reference stays valid after
    // the loop. Iterating by value would leave it dangling.
    for (const ProjectileKind& kind : kProjectiles)
        e.RegisterTemplate(std::string(kind.name),
                           [&kind](GameObject& root) { BuildProjectile(root, kind); });
    e.RegisterTemplate("DropGold", [](GameObject& root) { BuildDrop(root, "Gold"); });
    e.RegisterTemplate("DropBox", [](GameObject& root) { BuildDrop(root, "Box"); });
    e.RegisterTemplate("DropSoulToken", [](GameObject& root) { BuildDrop(root, "SoulToken"); });
    e.RegisterTemplate("EffectStar", [](GameObject& root) {
        auto* skel = root.AddComponent<engine::SkeletonAnimation>();
        skel->skeletonName = "fx_star";
        skel->sortingOrder = 45;
        root.AddComponent<EffectControll>()->animName = "Play";
    });
    e.RegisterTemplate("ExplosionRoundFire", [](GameObject& root) {
        auto* p = root.AddComponent<engine::ParticleEffect>();
        p->sprite = "fx_explosion_fire";
        p->duration = 0.6f;
        p->size = {0.9f, 0.9f};
        p->sortingOrder = 42;
        root.AddComponent<FXControll>();
    });
    e.RegisterTemplate(kBattleBackground, [](GameObject& root) { BuildBackground(root, 3.6f, 9); });
    e.RegisterTemplate(kLaneBackground, [](GameObject& root) { BuildBackground(root, 8, 11); });

    e.SetLayerName(kDropLayer, "DropItem");
    auto& physics = e.System<engine::Physics2DSystem>();
    // The loop takes in the drop layer itself, so drops do not touch one another either.
    for (int layer = 0; layer < 32; ++layer)
        physics.IgnoreLayerCollision(kDropLayer, layer, true);
}
