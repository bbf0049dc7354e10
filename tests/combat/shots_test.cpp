/*
 * Launches projectiles and heals in a battle without a trace and checks where they go, whom they
 * touch and when they retire. Shots start through a unit's Shoot or an animation event and are
 * then found with LatestShot, or they come straight from the pool through Take and are sent off
 * with a MoveTo call. Frames are then stepped, and the outcome is read from hit counters, health
 * and the active flags of pooled copies. Those copies are reused, so a changed field or a shot
 * left active can carry over into a later part of the same test.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "combat/bullet_controll.h"
#include "combat/move_controll.h"
#include "foundation/object_pooler.h"
#include "tests/combat/combat_fixture.h"

using namespace combattest;

namespace {

engine::Vector3 At(float x, float y = 0) {
    return {x, y, 0};
}

// In C++17 the returned temporary is built directly in the caller's variable, so the harness is
// neither copied nor moved. Naming it in a local first would lose that guarantee.
BattleHarness Quiet() {
    BattleOptions o;
    o.trace = false;
    return BattleHarness(o);
}

// Units that take part in nothing by themselves.
HeroControll* Dummy(BattleHarness& h, Whos side, const char* key, engine::Vector3 at) {
    HeroControll* u = h.Spawn(side, key, 1, at);
    // The values are zeroed on the spawned unit, after the spawn has filled them in. Hits from
    // such a unit are still reported to onHit, so they can be counted without killing anyone; a
    // test that needs real damage sets it again.
    u->stat.damage = 0;
    u->stat.speed = 0;
    u->noDamageFrame = 0;
    return u;
}

// Gives null when the pool has no such object or the object carries no BulletControll. The shot
// comes out at the given place but has no flight until one of the MoveTo calls.
BulletControll* Take(const char* name, engine::Vector3 at) {
    engine::GameObject* obj =
        ObjectFastPooler::Instance()->SpawnFromPool(name, at, engine::Quaternion::identity());
    return obj ? obj->GetComponent<BulletControll>() : nullptr;
}

int Active(const char* tag) {
    int n = 0;
    for (const auto& copy : (*ObjectFastPooler::Instance()->poolDictionary)[tag])
        if (copy && copy->activeSelf()) ++n;
    return n;
}

// Returns the last active copy in pool order, which is sure to be the newest shot only while no
// older one is active. That is why the aiming test switches each shot off before it fires the
// next.
BulletControll* LatestShot(const char* tag) {
    BulletControll* latest = nullptr;
    for (const auto& copy : (*ObjectFastPooler::Instance()->poolDictionary)[tag])
        if (copy && copy->activeSelf()) latest = copy->GetComponent<BulletControll>();
    return latest;
}

// The handler keeps a pointer to this counter, so the counter must stay at its address, neither
// copied nor moved, for as long as its unit can be hit.
struct HitCounter {
    int n = 0;
    explicit HitCounter(HeroControll* u) {
        u->onHit = [this](const HitReport&) { ++n; };
    }
};

engine::SkeletonEventData Event(const char* name, int i = 0, const char* text = "") {
    engine::SkeletonEventData e;
    e.name = name;
    e.intValue = i;
    e.stringValue = text;
    return e;
}

}  // namespace

TEST(AnimationEvents, EachEventDoesItsOneThing) {
    BattleHarness h = Quiet();
    HeroControll* wizard = Dummy(h, Whos::Player, "WizardSheep", At(0));
    HeroControll* skull = Dummy(h, Whos::Enemy, "Skull", At(2));
    h.Step(2);
    wizard->stat.damage = 10;
    wizard->target = nullptr;
    wizard->OnSkeletonEvent(Event("Attack"));  // no target: nothing
    EXPECT_EQ(skull->health, skull->stat.maxHealth);
    // A target that is no unit must be tolerated too: the event finds nothing to hurt on the post
    // and goes on.
    engine::GameObject* post = engine::GameObject::Create("Post");  // no receiver: nothing fails
    wizard->target = post;
    wizard->OnSkeletonEvent(Event("Attack"));
    wizard->target = skull->gameObject();
    wizard->OnSkeletonEvent(Event("Attack"));
    EXPECT_LT(skull->health, skull->stat.maxHealth);

    wizard->OnSkeletonEvent(Event("NoHitFrame", 7));
    wizard->OnSkeletonEvent(Event("NoDamageFrame", 9));
    EXPECT_EQ(wizard->noHitFrame, 7);
    EXPECT_EQ(wizard->noDamageFrame, 9);

    // The attack above may already have brought out hit effects, so the check compares with a
    // count taken just before the event.
    const int hits = Active("FX_Hit");
    wizard->OnSkeletonEvent(Event("Effect", 0, "FX_Hit"));
    EXPECT_EQ(Active("FX_Hit"), hits + 1);
    wizard->OnSkeletonEvent(Event("Sound", 12));
    // The clip's name is made from the event's number: 12 plays sfx_12.
    EXPECT_EQ(SoundsPlayed(h).back(), "sfx_12");

    wizard->OnSkeletonEvent(Event("Shoot"));
    BulletControll* shot = LatestShot("FireBall");
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->tag(), "Player");
    EXPECT_EQ(shot->target.get(), skull->gameObject());
    EXPECT_FLOAT_EQ(shot->moveSpeed, wizard->stat.bulletSpeed);
    EXPECT_EQ(shot->bulletCount, 5);
    EXPECT_EQ(shot->stat.key, "WizardSheep");
}

TEST(Shots, AimAndPlacing) {
    BattleHarness h = Quiet();
    HeroControll* wizard = Dummy(h, Whos::Player, "WizardSheep", At(0));
    HeroControll* skull = Dummy(h, Whos::Enemy, "Skull", At(2.5f));
    h.Step(2);
    const float range = wizard->data->Range;
    const engine::Vector3 bone = wizard->runtimeSkeletonAnimation->BonePosition("ShootPos");
    // Without a target it aims `Range` ahead at the height of its shooting bone, by its facing.
    for (float facing : {1.0f, -1.0f}) {
        wizard->moveControll->SetFlip(facing);  // +1: its own facing, to the left
        // Read again after each turn, because mirroring the skeleton moves the bone to the other
        // side. Its height does not change, so bone.y from before the loop still serves for the
        // aim.
        const engine::Vector3 from = wizard->runtimeSkeletonAnimation->BonePosition("ShootPos");
        wizard->target = nullptr;
        wizard->Shoot("FireBall", wizard->stat, false);
        BulletControll* shot = LatestShot("FireBall");
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->transform()->position(), from);
        EXPECT_EQ(shot->targetPos, At(facing > 0 ? -range : range, bone.y));
        shot->gameObject()->SetActive(false);
    }
    // At a target: its body's height; a floor shot at its feet.
    wizard->target = skull->gameObject();
    // With a target, targetPos is an offset from that target and not a place in the world: the
    // skull stands at x 2.5, yet the expected x is 0. The skull's feet are at height 0, so the
    // bone's world height is also the offset.
    const float body = skull->runtimeSkeletonAnimation->BonePosition("Body").y;
    wizard->Shoot("FireBall", wizard->stat, false);
    EXPECT_EQ(LatestShot("FireBall")->targetPos, At(0, body));
    LatestShot("FireBall")->gameObject()->SetActive(false);
    wizard->Shoot("FireBall", wizard->stat, true);
    EXPECT_EQ(LatestShot("FireBall")->targetPos, At(0));
    LatestShot("FireBall")->gameObject()->SetActive(false);

    // A negative speed puts the shot on the target at once, where it hits.
    HitCounter hits(skull);
    // The speed is changed in a copy of the stats, which leaves the wizard's own untouched.
    HeroStat placed = wizard->stat;
    placed.bulletSpeed = -1;
    wizard->Shoot("FireBall", placed, false);
    BulletControll* shot = LatestShot("FireBall");
    // The shot is put at the target's own position, without the body height, and its speed is set
    // to 0. The two frames below give the contact time to register.
    EXPECT_EQ(shot->transform()->position(), skull->transform()->position());
    EXPECT_EQ(shot->moveSpeed, 0);
    h.Step(2);
    EXPECT_EQ(hits.n, 1);
    EXPECT_FALSE(shot->gameObject()->activeSelf());
}

TEST(Shots, FlightHitsAndRetirement) {
    BattleHarness h = Quiet();
    HeroControll* wizard = Dummy(h, Whos::Player, "WizardSheep", At(-2));
    HeroControll* onTheWay = Dummy(h, Whos::Enemy, "Skull", At(0.5f));
    HeroControll* target = Dummy(h, Whos::Enemy, "SkullKnight", At(3));
    HeroControll* friendly = Dummy(h, Whos::Player, "SheepFarmer", At(1.5f));
    engine::GameObject* wall = engine::GameObject::Create("Wall");  // the other side's, no unit
    wall->SetTag("Enemy");
    wall->transform()->SetPosition(At(2, 0.5f));
    wall->AddComponent<engine::BoxCollider2D>()->size = {0.3f, 2};
    h.Step(2);
    HitCounter wayHits(onTheWay), targetHits(target), friendHits(friendly);
    int blasts = 0;  // hit effects shown, counted as they come out
    std::vector<bool> was;
    // Runs frames one at a time and counts the moments when an effect copy goes from off to on.
    // Adding up the active copies instead would count a blast again in each frame it is shown. The
    // 0.5 rounds to the nearest frame, so 1.0 s is 60 frames, and the resize lets the pool grow
    // meanwhile.
    auto step = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
            h.Step();
            const auto& ring = (*ObjectFastPooler::Instance()->poolDictionary)["BulletFatExplosionBlue"];
            was.resize(ring.size());
            for (size_t k = 0; k < ring.size(); ++k) {
                const bool on = ring[k] && ring[k]->activeSelf();
                if (on && !was[k]) ++blasts;
                was[k] = on;
            }
        }
    };

    // Not retired at its hits: one for the unit on the way, two for the target (contact and arrival).
    BulletControll* shot = Take("FireBall", At(-2, 0.5f));
    shot->isHitAndRemove = false;
    // The way from -2 to 3 takes 5 / 8 = 0.625 s, so the 1.0 s below covers the arrival too.
    // Arrival retires the shot even with isHitAndRemove off.
    shot->MoveTo(*wizard, target->gameObject(), At(0, 0.5f), 8);
    step(1.0);
    EXPECT_EQ(wayHits.n, 1);
    EXPECT_EQ(targetHits.n, 2);
    EXPECT_EQ(friendHits.n, 0);
    EXPECT_EQ(blasts, 3);  // one per hit, none at the wall
    EXPECT_FALSE(shot->gameObject()->activeSelf());
    // Retiring also takes the side's tag off, so a copy waiting in the pool belongs to neither
    // side.
    EXPECT_EQ(shot->tag(), "Untagged");
    // Put back because the copy returns to the pool with its fields as they are, and the next Take
    // may hand out the same one.
    shot->isHitAndRemove = true;

    // A target gone mid-flight: the shot flies on to where it was, hits nothing there and is retired.
    onTheWay->gameObject()->SetActive(false);
    shot = Take("FireBall", At(-2, 0.5f));
    shot->MoveTo(*wizard, target->gameObject(), At(0, 0.5f), 2);
    // At speed 2 the shot covers 1 of its 5 units here. The other 4 need 2 s, well within the 3 s
    // that follow.
    h.StepSeconds(0.5);
    const engine::Vector3 last = target->transform()->position() + At(0, 0.5f);
    ObjectPooler::Instance()->Despawn(target->gameObject());
    // The despawned target is moved far off to show that the shot keeps to the last place it saw
    // and does not follow the object.
    target->transform()->SetPosition(At(9));
    h.StepSeconds(3.0);
    EXPECT_EQ(targetHits.n, 2);
    EXPECT_FALSE(shot->gameObject()->activeSelf());
    EXPECT_LT((shot->transform()->position() - last).magnitude(), 1e-4f);

    // Speed 0 never moves; without a target a zero destination is no flight at all.
    shot = Take("FireBall", At(-2, 3));
    shot->MoveTo(*wizard, At(5, 3), 0);
    BulletControll* nowhere = Take("FireBall", At(-2, 4));
    // A zero destination stands for none, so the shot stays where it is despite its speed of 5. It
    // is not retired either, as there is no arrival to end it.
    nowhere->MoveTo(*wizard, engine::Vector3::zero(), 5);
    h.StepSeconds(0.5);
    EXPECT_EQ(shot->transform()->position(), At(-2, 3));
    EXPECT_EQ(nowhere->transform()->position(), At(-2, 4));
    EXPECT_TRUE(nowhere->gameObject()->activeSelf());
}

TEST(Shots, TimedFlightsArriveTogetherWhateverTheDistance) {
    BattleHarness h = Quiet();
    HeroControll* wizard = Dummy(h, Whos::Player, "WizardSheep", At(-4));
    h.Step(2);
    struct Row {
        float distance, seconds;
        int frames;  // -1: stays
    } rows[] = {{1, 0.5f, 30}, {5, 0.5f, 30}, {3, 0, 1}, {3, -1, -1}};
    std::vector<BulletControll*> shots;
    for (size_t i = 0; i < std::size(rows); ++i) {
        // Each shot gets its own height, one unit apart, so the flights run side by side without
        // crossing.
        const float y = 2.0f + static_cast<float>(i);
        BulletControll* shot = Take("Bubble", At(-4, y));
        // The speed follows from the time: 1 unit in 0.5 s is 2 a second and 5 units are 10, so
        // both take 30 frames. A time of 0 arrives in the first frame, and a negative one never
        // sets off.
        shot->MoveToSec(*wizard, At(-4 + rows[i].distance, y), rows[i].seconds);
        shots.push_back(shot);
    }
    // Here -1 means still active, which matches the row that is expected to stay. Once a frame
    // number is stored it is not overwritten, so it remains the first frame in which the shot was
    // gone.
    std::vector<int> arrived(std::size(rows), -1);
    for (int frame = 1; frame <= 60; ++frame) {
        h.Step();
        for (size_t i = 0; i < shots.size(); ++i)
            if (arrived[i] < 0 && !shots[i]->gameObject()->activeSelf()) arrived[i] = frame;
    }
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(arrived[i], rows[i].frames) << rows[i].distance << " in " << rows[i].seconds;
}

TEST(Shots, AChainMakesAtMostFiveLinks) {
    BattleHarness h = Quiet();
    // A minimal skeleton for a link: the ShootPos bone lies 0.5 from the root, and halfway through
    // the 0.2 s animation a Chain event names the same template, so each link can bring out the
    // next.
    nlohmann::json link = {
        {"size", {0.3, 0.3}},
        {"bones", {{{"name", "root"}}, {{"name", "ShootPos"}, {"parent", "root"}, {"x", 0.5}, {"y", 0.2}}}},
        {"animations",
         {{{"name", "Link"},
           {"duration", 0.2},
           {"events", {{{"time", 0.1}, {"name", "Chain"}, {"string", "ChainLink"}}}}}}}};
    std::string error;
    auto data = engine::SkeletonData::FromJson(link, "chain_link", &error);
    ASSERT_TRUE(data) << error;
    h.engine().RegisterTemplate("ChainLink", [data](engine::GameObject& root) {
        auto* skel = root.AddComponent<engine::SkeletonAnimation>();
        skel->SetSkeletonData(data);
        auto* bullet = root.AddComponent<BulletControll>();
        bullet->animName = "Link";
        bullet->isAnimationFinishedAndRemove = true;
        root.AddComponent<SpineControll>()->isLoop = false;
    });
    auto& ring = (*ObjectFastPooler::Instance()->poolDictionary)["ChainLink"];
    // The pool gets its copies by hand, switched off so that they count as free. Ten are more than
    // the six in use at most, the first link and its five followers, so a short pool cannot be
    // what ends the chain.
    for (int i = 0; i < 10; ++i) {
        engine::GameObject* copy = engine::Instantiate("ChainLink");
        copy->SetActive(false);
        ring.emplace_back(copy);
    }
    int made = 0;
    std::vector<float> xs;
    BulletControll* first = Take("ChainLink", At(0, 1));
    first->gameObject()->SetTag("Player");
    first->bulletCount = 5;
    // The first link acts as its own shooter. Speed 0 keeps it in place, while the destination
    // still gives the direction that its followers are laid along.
    first->MoveTo(*first, At(1, 1), 0);  // a flight vector to the right
    // Two seconds are ample: with the next link starting 0.1 s into each animation of 0.2 s, six
    // in a row are over after about 0.7 s.
    for (int frame = 0; frame < 120; ++frame) {
        h.Step();
        for (const auto& copy : ring)
            if (copy->activeSelf() && copy.get() != first->gameObject()) {
                const float x = copy->transform()->position().x;
                // Links are told apart by their place and not by their copy, so one seen over many
                // frames counts once. Exact comparison works because the links stand still, at
                // -0.5, -1.0 and so on to -2.5.
                if (std::find(xs.begin(), xs.end(), x) == xs.end()) {
                    xs.push_back(x);
                    ++made;
                }
            }
    }
    EXPECT_EQ(made, 5);
    // Each link one bone's width back along the flight, with the parent's side.
    for (size_t i = 0; i < xs.size(); ++i)
        EXPECT_NEAR(xs[i], -0.5f * static_cast<float>(i + 1), 1e-5f);
    EXPECT_EQ(Active("ChainLink"), 0);
}

TEST(Skills, TheCastleHealTakesItsLayerAndTheSkillShotHealsTheWholeSide) {
    BattleHarness h = Quiet();
    // The table row is changed before the skill is cast, because SpawnSkill is given only a key
    // and a level and takes the heal's values from the table.
    for (SHeroDB& row : HerosData::Instance()->heroDB)
        if (row.Key == "Heal") {
            row.Skillvalue = 20;
            row.Targettype = "Air";
        }
    HeroControll* castle = h.SpawnCastle(Whos::Player, "Castle", 1, At(-5));
    HeroControll* flier = Dummy(h, Whos::Player, "FlyingSheep", At(-2));
    HeroControll* walker = Dummy(h, Whos::Player, "SheepFarmer", At(-1));
    HeroControll* enemy = Dummy(h, Whos::Enemy, "FlyingSheep", At(3));
    HeroControll* nearlyFull = Dummy(h, Whos::Player, "FlyingSheep", At(-3));
    h.Step(2);
    for (HeroControll* u : {flier, walker, enemy})
        u->health = u->stat.maxHealth * 0.5f;
    nearlyFull->health = nearlyFull->stat.maxHealth * 0.9f;
    EXPECT_EQ(Player().SpawnSkill(Whos::Player, "Heal", 1, castle), castle);
    // The skill value is a percentage of the maximum health: 20 lifts 0.5 to 0.7, and 0.9 stops at
    // 1.0 where the sum would be 1.1. The walker is left out by the Air target type, the enemy
    // flier by its side.
    EXPECT_FLOAT_EQ(flier->health, flier->stat.maxHealth * 0.7f);
    EXPECT_FLOAT_EQ(nearlyFull->health, nearlyFull->stat.maxHealth);  // never above the max
    EXPECT_FLOAT_EQ(walker->health, walker->stat.maxHealth * 0.5f);
    EXPECT_FLOAT_EQ(enemy->health, enemy->stat.maxHealth * 0.5f);
    // One effect for each unit healed, here the two fliers on the player's side.
    EXPECT_EQ(Active("FXHeal"), 2);

    HeroStat heal = h.Stat("Heal", 1);
    heal.skillValue = 20;
    BulletControll* shot =
        Player().Shoot(Whos::Player, "Ray", heal, At(0, 1), enemy->gameObject(), At(0), false);
    ASSERT_NE(shot, nullptr);
    // No frame has run since the call, so the heal happens inside Shoot itself and does not wait
    // for the projectile to land.
    EXPECT_FLOAT_EQ(walker->health, walker->stat.maxHealth * 0.7f);  // no layer filter
    EXPECT_FLOAT_EQ(enemy->health, enemy->stat.maxHealth * 0.5f);
    EXPECT_EQ(shot->target.get(), enemy->gameObject());
    // An untagged target gets no launch; an unknown projectile gives none.
    walker->gameObject()->SetTag("Untagged");
    HeroStat plain = h.Stat("SkullArcher", 1);
    BulletControll* idle =
        Player().Shoot(Whos::Enemy, "Arrow", plain, At(0, 2), walker->gameObject(), At(0), false);
    ASSERT_NE(idle, nullptr);
    // The shot still exists and carries its side's tag, so a result that is not null does not mean
    // it was launched.
    EXPECT_EQ(idle->moveSpeed, 0);
    EXPECT_EQ(idle->tag(), "Enemy");
    EXPECT_EQ(Player().Shoot(Whos::Enemy, "NoSuchShot", plain, At(0), nullptr, At(0), false), nullptr);
}

TEST(Shots, AShotWhoseParticlesDieIsRetiredWhenItSaysSo) {
    BattleHarness h = Quiet();
    h.engine().RegisterTemplate("Spark", [](engine::GameObject& root) {
        root.AddComponent<BulletControll>();
        engine::GameObject* glow = engine::GameObject::Create("Glow", &root);
        glow->AddComponent<engine::ParticleEffect>()->duration = 0.3f;
        // The particles sit on a child object, so BulletFX is given the root's bullet: the whole
        // shot has to be retired, not just the glow.
        glow->AddComponent<BulletFX>()->bulletControll = root.GetComponent<BulletControll>();
    });
    for (bool retire : {false, true}) {
        engine::GameObject* spark = engine::Instantiate("Spark");
        // The flag is set before the object is switched off and on, so it is in place when the
        // watch starts. With it off, the shot must outlive its particles.
        spark->GetComponent<BulletControll>()->isAnimationFinishedAndRemove = retire;
        spark->SetActive(false);
        spark->SetActive(true);  // taken: the watch starts
        h.StepSeconds(1.1);
        EXPECT_EQ(spark->activeSelf(), !retire);
    }
}
