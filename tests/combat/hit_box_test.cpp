/*
 * Checks who is hit when an attack's box touches a collider, for a weapon swing and for a
 * projectile. The attacker's stat travels in a "DamageHit" message to the touched object, where a
 * HitCount placed beside the unit's own handler counts it and keeps the stat. The swing runs
 * through the animation and physics over stepped frames, while the projectile's trigger is called
 * directly. In both, the object's tag decides its side.
 */
#include <gtest/gtest.h>

#include "combat/bullet_controll.h"
#include "combat/hit_boxes.h"
#include "foundation/object_pooler.h"
#include "tests/combat/combat_fixture.h"

using namespace combattest;

namespace {

// Looks at copies that are on now, so a test compares the count before and after an attack.
int ActiveEffects(const char* tag) {
    int n = 0;
    for (const auto& copy : (*ObjectFastPooler::Instance()->poolDictionary)[tag])
        if (copy && copy->activeSelf()) ++n;
    return n;
}

// Counts the hits its object is sent.
class HitCount : public engine::Component {
  public:
    // Counts messages sent, whether or not health was lost, which is how a hit on an object that
    // is no unit can be seen.
    int hits = 0;
    HeroStat last;
    HitCount() { RegisterMessage("DamageHit", &HitCount::Take); }
    void Take(HeroStat s) {
        ++hits;
        last = s;
    }
};

}  // namespace

// All four targets stand within reach of the knight at the origin, so distance cannot explain a
// miss: the friendly unit, between the two Skulls, is spared by its side alone. The box stays open
// for 0.2 s, about 12 frames, yet each enemy is hit once.
TEST(HitBoxes, OneWeaponSwingHitsEveryEnemyItTouchesAndNothingOfItsOwnSide) {
    BattleHarness h;
    HeroControll* knight = h.Spawn(Whos::Player, "SheepKnight", 1, {0, 0, 0}, {5, 0, 0});  // faces +x
    HeroControll* first = h.Spawn(Whos::Enemy, "Skull", 1, {1.2f, 0, 0});
    HeroControll* second = h.Spawn(Whos::Enemy, "Skull", 1, {1.35f, 0.1f, 0});
    HeroControll* friendly = h.Spawn(Whos::Player, "SheepFarmer", 1, {1.3f, -0.1f, 0});
    engine::GameObject* wall = engine::GameObject::Create("Wall");  // another side's object, no unit
    wall->SetTag("Enemy");
    wall->transform()->SetPosition({1.0f, 0.5f, 0});
    wall->AddComponent<engine::Rigidbody2D>();
    wall->AddComponent<engine::BoxCollider2D>()->size = {0.2f, 0.2f};
    auto* wallHits = wall->AddComponent<HitCount>();
    auto* firstHits = first->gameObject()->AddComponent<HitCount>();
    auto* secondHits = second->gameObject()->AddComponent<HitCount>();
    auto* friendlyHits = friendly->gameObject()->AddComponent<HitCount>();
    // Only the knight's one swing: the others take no part, and the knight chooses no target itself.
    for (HeroControll* u : {first, second, friendly})
        u->stat.damage = 0;
    knight->isBattle = false;
    h.StepSeconds(0.3);
    // Taken before the swing, so that the difference is the swing's own: two Skulls and the wall
    // make three effects.
    const int effects = ActiveEffects("BulletFatExplosionBlue");

    h.Attack(knight, first);
    knight->target = nullptr;  // one swing: its idle steps start no attack of their own
    knight->targetHero = nullptr;
    h.StepSeconds(0.55);  // the swing's box is open from 0.2 s to 0.4 s of the clip
    EXPECT_EQ(firstHits->hits, 1);
    EXPECT_EQ(secondHits->hits, 1);
    EXPECT_EQ(friendlyHits->hits, 0);
    EXPECT_EQ(wallHits->hits, 1);  // sent, though nothing there takes it
    EXPECT_EQ(firstHits->last.key, "SheepKnight");
    EXPECT_LT(first->health, first->stat.maxHealth);
    EXPECT_LT(second->health, second->stat.maxHealth);
    EXPECT_EQ(friendly->health, friendly->stat.maxHealth);
    EXPECT_EQ(knight->currentAttachmentName, "weapon");
    EXPECT_EQ(ActiveEffects("BulletFatExplosionBlue"), effects + 3);
    // At 0.55 s the box has closed again, so the idle knight cannot hurt what walks into its
    // weapon.
    EXPECT_FALSE(knight->GetComponentInChildren<engine::HitBoxFollower>()->collider->enabled());
}

TEST(HitBoxes, AProjectilesBoxHitsWithTheProjectilesStat) {
    BattleHarness h;
    HeroControll* target = h.Spawn(Whos::Enemy, "Skull", 1, {2, 0, 0});
    auto* hits = target->gameObject()->AddComponent<HitCount>();
    engine::GameObject* shot = engine::GameObject::Create("Shot");
    shot->SetTag("Player");
    auto* bullet = shot->AddComponent<BulletControll>();
    // The stat sits on the projectile and not on the box, which reaches it through bulletControll;
    // the key received below shows that path.
    bullet->stat = h.Stat("WizardSheep");
    engine::GameObject* boxObject = engine::GameObject::Create("Box", shot);
    auto* box = boxObject->AddComponent<AttackBullet>();
    box->bulletControll = bullet;
    auto* collider = boxObject->AddComponent<engine::BoxCollider2D>();
    collider->isTrigger = true;
    shot->AddComponent<engine::Rigidbody2D>();
    h.Step();
    box->OnTriggerEnter2D(target->collider2d.get());
    EXPECT_EQ(hits->hits, 1);
    EXPECT_EQ(hits->last.key, "WizardSheep");
    // Only the tag changes here; the unit was spawned as an enemy. Neither the shot's own tag nor
    // "Untagged", which a dead unit carries, lets a further hit through, so the count stays at 1.
    target->gameObject()->SetTag("Player");  // its own side
    box->OnTriggerEnter2D(target->collider2d.get());
    target->gameObject()->SetTag("Untagged");
    box->OnTriggerEnter2D(target->collider2d.get());
    EXPECT_EQ(hits->hits, 1);
}
