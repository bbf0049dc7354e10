/*
 * Follows what a death gives, from the sums to the payment. DeathRewards::For turns side,
 * category, tier, level and mode into counts and values; the dying unit then takes drops from the
 * object pool, and each drop pays into the player or stage data when touched or when its own timer
 * ends. Apart from the pure reward table, the tests build a BattleHarness first, step it frame by
 * frame and read results from the pool's own lists, so the expected numbers are frame counts at 60
 * a second.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "combat/battle_rewards.h"
#include "combat/drop_item_controll.h"
#include "foundation/object_pooler.h"
#include "modes/idle_battle_manager.h"
#include "tests/combat/combat_fixture.h"

using namespace combattest;

namespace {

engine::Vector3 At(float x, float y = 0) {
    return {x, y, 0};
}

BattleHarness Quiet(StageMode mode = StageMode::StageBattle) {
    BattleOptions o;
    o.trace = false;
    o.mode = mode;
    return BattleHarness(o);
}

// Hands back the pool's own list by reference, not a copy, so a test can also empty it to starve a
// tag.
ObjectFastPooler::Copies& Ring(const char* tag) {
    return (*ObjectFastPooler::Instance()->poolDictionary)[tag];
}

// Counts the copies switched on at this moment, not how many were ever spawned: one that has gone
// back to the pool no longer counts.
int Active(const char* tag) {
    int n = 0;
    for (const auto& copy : Ring(tag))
        if (copy && copy->activeSelf()) ++n;
    return n;
}

// Skips the death and gives one drop a chosen type and value at the origin. The pool must still
// hold a copy for the tag, since the result is used at once.
DropItemControll* TakeDrop(const char* tag, ResType type, int value) {
    engine::GameObject* obj =
        ObjectFastPooler::Instance()->SpawnFromPool(tag, At(0), engine::Quaternion::identity());
    auto* drop = obj->GetComponent<DropItemControll>();
    drop->Set(type, value);
    return drop;
}

}  // namespace

// Ordinary gold is tier x 10 x level, split over the coins in whole numbers: tier 7 at level 1
// gives 70 over 3 coins, 23 each, and the odd 1 is lost. A boss starts from 400 at tier 3, doubles
// with each tier and gains a tenth per level. The total is held at 2147483647 before the split, so
// tier 90 pays 214748364 on each of ten coins.
TEST(Rewards, GoldCoinsSoulTokensAndTheBossBox) {
    const StageMode kIdle = StageMode::IdleBattle, kStage = StageMode::StageBattle;
    struct Case {
        const char* name;
        Whos whos;
        Category category;
        bool boss;
        int tier, level;
        StageMode mode;
        int coins, perCoin, tokens;
        bool box;
    };
    const Case cases[] = {
        {"tier 5, level 3: nothing lost", Whos::Enemy, Category::Unit, false, 5, 3, kIdle, 2, 75, 0, false},
        {"tier 7, level 1: 69 of 70", Whos::Enemy, Category::Farmer, false, 7, 1, kIdle, 3, 23, 0, false},
        {"tier 1", Whos::Enemy, Category::Unit, false, 1, 4, kIdle, 1, 40, 0, false},
        {"tier 12", Whos::Enemy, Category::Unit, false, 12, 1, kIdle, 5, 24, 0, false},
        {"tier 20", Whos::Enemy, Category::Unit, false, 20, 1, kIdle, 5, 40, 0, false},
        {"boss tier 3, level 2: 400, 440, 484", Whos::Enemy, Category::Unit, true, 3, 2, kIdle, 1, 484, 0,
         true},
        {"boss tier 4, level 0", Whos::Enemy, Category::Farmer, true, 4, 0, kIdle, 2, 400, 0, true},
        {"boss tier 22: ten coins", Whos::Enemy, Category::Unit, true, 22, 0, kIdle, 10, 20971520, 0, true},
        {"boss of level 300: held at the 32-bit top", Whos::Enemy, Category::Unit, true, 3, 300, kIdle, 1,
         2147483647, 0, true},
        {"a boss of a huge tier", Whos::Enemy, Category::Unit, true, 90, 0, kIdle, 10, 214748364, 0, true},
        {"campaign: tokens for the tier, no gold", Whos::Enemy, Category::Unit, false, 6, 5, kStage, 0, 0, 6,
         false},
        {"campaign boss: no box", Whos::Enemy, Category::Unit, true, 6, 5, kStage, 0, 0, 6, false},
        {"campaign tower", Whos::Enemy, Category::Tower, false, 2, 1, kStage, 0, 0, 2, false},
        {"a tower elsewhere drops nothing", Whos::Enemy, Category::Tower, false, 2, 1, kIdle, 0, 0, 0, false},
        {"a player unit drops nothing", Whos::Player, Category::Unit, true, 6, 5, kIdle, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DeathRewards r = DeathRewards::For(c.whos, c.category, c.boss, c.tier, c.level, c.mode);
        EXPECT_EQ(r.goldCount, c.coins);
        EXPECT_EQ(r.goldValue, c.perCoin);
        EXPECT_EQ(r.soulValue, c.tokens);
        EXPECT_EQ(r.box, c.box);
    }
}

// The star goes to the side that did not own the building, and the star effect shows only when the
// player earns it. The Gate row shows that a building without a star has no explosions either.
TEST(Dead, BuildingsGiveTheOtherSideAStarAndExplode) {
    struct Case {
        const char* key;
        Whos side;
        int playerStars, enemyStars, starEffects;
    };
    const Case cases[] = {{"Tower", Whos::Enemy, 1, 0, 1},
                          {"Tower", Whos::Player, 0, 1, 0},
                          {"Castle", Whos::Enemy, 1, 0, 1},
                          {"Gate", Whos::Enemy, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.side == Whos::Enemy ? " of the enemy" : " of the player"));
        BattleHarness h = Quiet(StageMode::SpawnBattle);
        HeroControll* building = h.Spawn(c.side, c.key, 1, At(2));
        h.StepSeconds(3.2);  // a tower's Create plays out first
        building->health = 0;
        // Writing zero health kills nothing by itself; the unit's tick has to find it, so at least
        // one frame must pass before Dead starts.
        ASSERT_GT(FramesUntilStart(h, building, CharacterState::Dead), 0);
        EXPECT_TRUE(building->CompareTag("Untagged"));
        EXPECT_EQ(Stage().stars[0], c.playerStars);
        EXPECT_EQ(Stage().stars[1], c.enemyStars);
        EXPECT_EQ(Active("EffectStar"), c.starEffects);
        // Twelve explosions, each 0.125 s after the one before (8 frames at 60 a second).
        std::vector<int> at;
        // Remembers which copies were on in the previous frame, so an explosion is noted once, in
        // the frame it switches on, and not again while it plays. The 120 frames run past the
        // twelfth at 96, so a thirteenth at 104 would be caught too.
        std::vector<bool> was(Ring("ExplosionRoundFire").size());
        for (int frame = 1; frame <= 120; ++frame) {
            h.Step();
            const auto& ring = Ring("ExplosionRoundFire");
            for (size_t k = 0; k < ring.size(); ++k) {
                const bool on = ring[k]->activeSelf();
                if (on && !was[k]) at.push_back(frame);
                was[k] = on;
            }
        }
        // 0.125 s is 7.5 frames, and each wait ends on the next whole frame and restarts there.
        // The half frame is not carried over, so the steps stay at 8 instead of alternating
        // between 8 and 7.
        if (c.playerStars + c.enemyStars > 0)
            EXPECT_EQ(at, (std::vector<int>{8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96}));
        else
            EXPECT_TRUE(at.empty());
        EXPECT_FALSE(building->battleUI->activeSelf());
    }
}

TEST(Dead, OneDropAFrameThenBackToThePoolThreeSecondsLater) {
    BattleHarness h = Quiet(StageMode::StageBattle);
    HeroControll* enemy = h.Spawn(Whos::Enemy, "SkullGolem", 1, At(2));  // tier 6: six soul tokens
    h.Step(2);
    enemy->health = 0;
    ASSERT_GT(FramesUntilStart(h, enemy, CharacterState::Dead), 0);
    std::vector<int> out{Active("DropSoulToken")};  // the first in the frame of the fall
    for (int frame = 0; frame < 7; ++frame) {
        h.Step();
        out.push_back(Active("DropSoulToken"));
    }
    EXPECT_EQ(out, (std::vector<int>{1, 2, 3, 4, 5, 6, 6, 6}));
    EXPECT_EQ(Active("DropGold"), 0);
    // Counting from the fall as frame 0, the sixth token comes at frame 5 and the loop ends at
    // frame 7, two frames later. These 177 steps reach frame 184, one short of 5 + 180, and the
    // single step after them crosses the limit.
    h.Step(180 - 2 - 1);  // three seconds from the frame of the last drop
    EXPECT_TRUE(enemy->gameObject()->activeSelf());
    h.Step();
    EXPECT_FALSE(enemy->gameObject()->activeSelf());
    EXPECT_EQ(enemy->shadow->color, engine::Color::black());
}

TEST(Dead, ADropThePoolCannotSupplyIsSkipped) {
    BattleHarness h = Quiet(StageMode::IdleBattle);
    // Emptied after the harness has filled the pool and before the death, so every gold spawn
    // comes back without a coin. The box must still drop and the body must still return to the
    // pool.
    Ring("DropGold").clear();
    HeroControll* enemy = h.Spawn(Whos::Enemy, "SkullShaman", 2, At(2));
    enemy->isBoss = true;
    h.Step(2);
    enemy->health = 0;
    h.StepSeconds(0.5);
    EXPECT_EQ(Active("DropBox"), 1);
    h.StepSeconds(3.0);
    EXPECT_FALSE(enemy->gameObject()->activeSelf());
}

TEST(Drops, PaidOnceOnlyDuringPlayAndTheBoxByTheIdleStage) {
    BattleHarness h = Quiet(StageMode::StageBattle);
    const int gold = Player().gold;
    DropItemControll* coin = TakeDrop("DropGold", ResType::Gold, 75);
    EXPECT_TRUE(coin->CompareTag("DropItem"));
    coin->Touch();
    // The touch has already collected the coin; running past the five-second timer proves that the
    // timer does not pay the 75 a second time.
    h.StepSeconds(5.2);  // its own timer comes too
    EXPECT_EQ(Player().gold, gold + 75);
    EXPECT_EQ(Stage().rewardGold, 75);
    EXPECT_FALSE(coin->gameObject()->activeSelf());  // its collect clip ends in "Remove"

    DropItemControll* token = TakeDrop("DropSoulToken", ResType::SP, 1);
    EXPECT_TRUE(token->CompareTag("Untagged"));  // no tap collects it
    Player().maxSP = 5;
    // Zeroed after the token is out, with a maximum of 5, so the cap cannot hide the gain. The
    // token pays by timer between 4.9 and 5.1 s, and its value of 1 is worth a tenth of a point.
    Player().SetSP(0);
    h.StepSeconds(4.9);
    EXPECT_FLOAT_EQ(Player().SP(), 0);
    h.StepSeconds(0.2);
    EXPECT_FLOAT_EQ(Player().SP(), 0.1f);

    struct Box {
        StageMode mode;
        int level;
    } boxes[] = {{StageMode::IdleBattle, 12}, {StageMode::StageBattle, 1}};
    IdleBattleManager::stageIndex() = 12;
    for (const Box& b : boxes) {
        Stage().mode = b.mode;
        // Clears the previous box's item, so index 0 is the one just collected. The drop's value
        // of 100 becomes the item's id, while its level is the idle stage index in idle mode and 1
        // in the campaign.
        Stage().RemoveRewardItemAll();
        TakeDrop("DropBox", ResType::Box, 100)->Touch();
        ASSERT_EQ(Stage().GetRewardItemCount(), 1);
        EXPECT_EQ(Stage().GetRewardItem(0)->id, 100);
        EXPECT_EQ(Stage().GetRewardItem(0)->value, b.level);
    }

    Stage().state = BattleState::Win;  // after the battle: no pay, but it still goes away
    DropItemControll* late = TakeDrop("DropGold", ResType::Gold, 50);
    late->Touch();
    h.StepSeconds(0.5);
    EXPECT_EQ(Player().gold, gold + 75);
    EXPECT_FALSE(late->gameObject()->activeSelf());
}

TEST(Drops, TheStopEventEndsTheFlight) {
    BattleHarness h = Quiet();
    DropItemControll* coin = TakeDrop("DropGold", ResType::Gold, 10);
    // Own clips put the Stop event at a known 0.3 s, well before the clip's end at 1.0 s, so the
    // halt can only come from the event.
    nlohmann::json clips = {
        {"animations",
         {{{"name", "Drop"}, {"duration", 1.0}, {"events", {{{"time", 0.3}, {"name", "Stop"}}}}},
          {{"name", "Collect"}, {"duration", 0.4}}}}};
    std::string error;
    auto data = engine::SkeletonData::FromJson(clips, "stopping_drop", &error);
    ASSERT_TRUE(data) << error;
    coin->skeletonAnimation->SetSkeletonData(data);
    coin->skeletonAnimation->SetAnimation(0, "Drop", false);
    coin->MoveTo(At(4), 2);
    h.StepSeconds(0.2);
    EXPECT_GT(coin->moveSpeed, 0);
    h.StepSeconds(0.2);
    EXPECT_EQ(coin->moveSpeed, 0);
    const engine::Vector3 stopped = coin->transform()->position();
    // At 2 units a second for 0.3 s the coin covers 0.6. The tolerance of 0.05 allows for about
    // one frame, which is 0.033 of travel.
    EXPECT_NEAR(stopped.x, 0.6f, 0.05f);
    // Runs beyond the end of the Drop clip, to show that nothing sets the coin moving again.
    h.StepSeconds(1.0);
    EXPECT_EQ(coin->transform()->position(), stopped);
}
