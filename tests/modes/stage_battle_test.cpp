// The stage campaign in its own scene: set-up by stage, the enemy countdowns and their stops, the tick's
// verdict, the SP step, the tap gate over the play modes, the field gesture, the win panel's stars and
// payments, the reward box, the pause panel and the battle screen; the road from the stage map through the
// squad editor into a battle won and on into the next wave, a defeat, and a battle against its recorded
// trace (tests/modes/golden; run with UPDATE_GOLDEN=1 to record it again after a change meant to alter it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "board/block_controll.h"
#include "combat/hero_controll.h"
#include "engine/storage/preferences.h"
#include "engine/ui/ui_rect_transform.h"
#include "engine/ui/ui_scroll.h"
#include "foundation/game_hooks.h"
#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/localization.h"
#include "foundation/stage_data.h"
#include "modes/stage_battle_manager.h"
#include "modes/stage_battle_ui.h"
#include "modes/stage_map.h"
#include "modes/win_ui.h"
#include "screens/box_data.h"
#include "screens/heros_dec.h"
#include "screens/talk_manager.h"
#include "tests/foundation/player_fixture.h"
#include "tests/modes/stage_fixture.h"
#include "tests/support/dying_store.h"
#include "tests/support/golden.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::Vector2;

using CurrencyLog = testgame::CurrencyLog;

// Fixture of these tests: a stage scene whose player holds squad 0, has come to idle stage 12, and
// whose currency payments land in `logs`. Set-up of a battle later switches to squad 1, so squad 0
// is just the starting state. MainMenu builds on it for the tests that start at the map.
class StageBattle : public stagetest::StageScene {
  public:
    explicit StageBattle(uint64_t seed = 1) : StageScene(seed) {
        SelectSquad(0);
        SetHighStage(12);
        // Payments are appended to `logs` from here on. Tests that check exact payments clear it
        // just before the step they measure, so that earlier payments don't mix in.
        testgame::RecordCurrencyLogs(logs);
    }

    // Read it a frame or two after a payment, as the tests do with Step(2), and match label and
    // value together.
    std::vector<CurrencyLog> logs;

    // How far the idle run has come (saved: scenes load the player state again).
    void SetHighStage(int stage) {
        player().highStage = stage;
        player().SaveRes();
    }
    // Holds the enemy countdowns, so that a test ticks them itself.
    void HoldEnemies() { manager().isDebug = true; }

    // A tile of `value` on cell `index`, its figure in place.
    HeroControll* Tile(int index, int value) {
        // The number is on the cell at once, but its figure arrives some frames later, so the game
        // is stepped until it does. Countdowns, income and timers run during those frames: call
        // HoldEnemies before and GiveSP after. A figure's tier is its value less one, so 5 gives
        // tier 4. If no figure comes, the check fails and null is returned.
        board().SetNumber(index, value, 1);
        EXPECT_TRUE(StepUntil([&] { return board().Cell(index)->hero.get() != nullptr; }));
        return board().Cell(index)->hero.get();
    }
    void GiveSP(float sp) {
        // The cap goes up first, to at least a point above the amount, so the amount set lies
        // under it and a little income still fits. GiveSP(3.9) makes the cap at least 4.9. A
        // higher cap is left as it is.
        player().maxSP = std::max(player().maxSP, sp + 1);
        player().SetSP(sp);
    }
    // The tag covers more than the units sent by taps, the castle among them, so tests compare the
    // count before and after a tap instead of expecting a fixed figure.
    static int Active(const char* tag) {
        return static_cast<int>(engine::GameObject::FindGameObjectsWithTag(tag).size());
    }
    // The screen point (pixels) of a cell's middle, through the board's camera.
    Vector2 CellOnScreen(int index) {
        // The collider's middle is used, so the point lies well inside what a tap has to hit, and
        // the battle's own board camera turns it into pixels, the unit the input queue takes.
        const engine::Vector2 world =
            board().Cell(index)->GetComponent<engine::Collider2D>()->bounds().center();
        return manager().blockCamera->WorldToScreenPoint({world.x, world.y, 0}).xy();
    }
};

// ---------------------------------------------------------------- set-up

TEST(StageBattle, SetUpByStageLevelsTheEnemiesAndTheCastleAndPlacesTheSpawnPointsAndTheBoss) {
    // Both span figures follow from the template's 7.2: two points further out on either side give
    // 7.2 + 4 = 11.2, and a boss pushes each side one more, 11.2 + 2 = 13.2.
    struct Case {
        int stage, wave;
        int enemyLevel, castleLevel;
        bool boss;
        float spawnSpan;  // between the two spawn points: 7.2 in the template, 2 further out each, 1 more
                          // with a boss
    };
    for (const Case c : {Case{1, 1, 0, 1, false, 11.2f}, Case{3, 1, 20, 20, false, 11.2f},
                         Case{3, 3, 20, 20, true, 13.2f}}) {
        SCOPED_TRACE("stage " + std::to_string(c.stage) + " wave " + std::to_string(c.wave));
        // Each case builds its own game, so levels, castles and the boss of one stage can't leak
        // into the next.
        StageBattle g;
        g.Enter(c.stage, c.wave);
        StageBattleManager& m = g.manager();
        EXPECT_EQ(m.enemyLevel, c.enemyLevel);
        ASSERT_TRUE(g.Castle(Whos::Player) && g.Castle(Whos::Enemy));
        EXPECT_EQ(g.Castle(Whos::Player)->level, c.castleLevel);
        EXPECT_EQ(g.Castle(Whos::Enemy)->level, c.enemyLevel);
        EXPECT_NEAR(m.enemySpawnPos->position().x - m.playerSpawnPos->position().x, c.spawnSpan, 1e-4);
        // The table holds the wave's time in minutes and the battle counts seconds: three minutes
        // become 180.
        EXPECT_EQ(m.playMaxTimer, g.stages().FindWave(c.stage, c.wave)->targettime * 60);
        // The stage battle always fights with squad 1, led by the "Soul" figure.
        EXPECT_EQ(g.player().selectedHeroDecIndex, 1);
        // The fixture chose squad 0, so finding squad 1's heroes in these slots shows that the
        // battle made the switch itself.
        EXPECT_EQ(HerosData::Instance()->GetHeroSlotKey(0), "Soul");
        EXPECT_EQ(HerosData::Instance()->GetHeroSlotKey(4), "SheepKnight");
        EXPECT_EQ(g.board().maxValue, 12);
        HeroControll* boss = m.boss.get();
        // Checked in both directions: a boss must stand on wave 3-3 and must be absent on the
        // other two, where the block below is skipped.
        EXPECT_EQ(boss != nullptr, c.boss);
        if (boss) {
            const SHeroDB* row = HerosData::Instance()->FindByKey("SkullLord");
            EXPECT_TRUE(boss->isBoss);
            EXPECT_EQ(boss->transform()->localScale(), engine::Vector3(2, 2, 2));
            EXPECT_FLOAT_EQ(boss->stat.speed, 0.12f);
            // A lower bound, about ten times the table's health, with one point of slack for
            // rounding. The next check then wants the boss to start with full health.
            EXPECT_GT(boss->stat.maxHealth, 10.0f * row->Health - 1);
            EXPECT_FLOAT_EQ(boss->health, boss->stat.maxHealth);
        }
    }
}

// Without this record, stage 1 gives the player's castle level 1, as the set-up test expects. The
// level is therefore written and saved before Enter, the moment at which set-up works out the
// castle's level.
TEST(StageBattle, ThePlayersCastleTakesItsInventoryLevelOnStageOne) {
    StageBattle g;
    InvenData::Add("Castle", 1, "test");
    InvenData::Find("Castle")->level = 7;
    InvenData::Save();
    g.Enter(1, 1);
    EXPECT_EQ(g.Castle(Whos::Player)->level, 7);
}

// ---------------------------------------------------------------- enemy countdowns

// The ticks (1-based) on which each tier slot's countdown ran out, over `ticks` ticks.
std::map<int, std::vector<int>> SpawnTicks(StageBattleManager& m, int ticks) {
    // A countdown goes down by one a tick and jumps back up when it runs out, so a value higher
    // than before the tick marks a spawn. Tiers without a unit in this wave are skipped, and a
    // tier that never ran out gets no entry, which makes at() throw for it.
    std::map<int, std::vector<int>> out;
    for (int tick = 1; tick <= ticks; ++tick) {
        // This has to be a copy: EnemyTick changes the countdowns, and the comparison below needs
        // the values from before it.
        const std::array<int, StageBattleManager::kTiers> before = m.countdowns();
        m.EnemyTick();
        for (int t = 1; t <= StageBattleManager::kTiers; ++t)
            if (!m.waveUnits[static_cast<size_t>(t - 1)].empty() &&
                m.countdowns()[static_cast<size_t>(t - 1)] > before[static_cast<size_t>(t - 1)])
                out[t].push_back(tick);
    }
    return out;
}

TEST(StageBattle, EnemyCountdownsSendTierOneEverySixthTickAndTierTwoEveryNinthOrTenth) {
    StageBattle g;
    // A later key of a tier replaces an earlier one; keys beyond tier 12 are left out.
    g.stages().stageDb.dataArray[0].units = {"SkullArcher", "Skull", "SheepMilita", "Castle"};
    // The row is changed before Enter because set-up sorts its units into the tier slots. Enemies
    // are held right after, with no frame between, so the countdowns still read their starting
    // values 6, 9 and 149.
    g.Enter(1, 1);
    g.HoldEnemies();
    StageBattleManager& m = g.manager();
    // Slots count from 0 and tiers from 1, so slot 0 is tier 1 and slot 11 is tier 12.
    // "SheepMilita" stands in slot 1 because it comes after "SkullArcher" in the list and both are
    // tier 2.
    EXPECT_EQ(m.waveUnits[0], "Skull");
    EXPECT_EQ(m.waveUnits[1], "SheepMilita");
    EXPECT_EQ(m.waveUnits[11], "Castle");
    EXPECT_EQ(m.countdowns()[0], 6);
    EXPECT_EQ(m.countdowns()[1], 9);
    EXPECT_EQ(m.countdowns()[11], 149);
    const int enemiesBefore = StageBattle::Active("Enemy");
    const auto ticks = SpawnTicks(m, 60);
    // Tier one starts at 6 and goes back to 6, so 60 ticks give exactly ten spawns, the last on
    // tick 60 itself.
    EXPECT_EQ(ticks.at(1), (std::vector<int>{6, 12, 18, 24, 30, 36, 42, 48, 54, 60}));
    ASSERT_GE(ticks.at(2).size(), 5u);
    EXPECT_EQ(ticks.at(2)[0], 9);
    for (size_t i = 1; i < ticks.at(2).size(); ++i) {
        const int gap = ticks.at(2)[i] - ticks.at(2)[i - 1];
        EXPECT_TRUE(gap == 9 || gap == 10) << "gap " << gap;
    }
    // Tier 12 starts at 149, far beyond the 60 ticks run here, so it has no entry at all.
    EXPECT_EQ(ticks.count(12), 0u);
    // Every spawn brought a unit: the counts are only taken by the field watch, which has not run.
    EXPECT_EQ(StageBattle::Active("Enemy") - enemiesBefore,
              static_cast<int>(ticks.at(1).size() + ticks.at(2).size()));
}

TEST(StageBattle, EnemyCountdownsStandStillWhileTheEnemyCastleIsDownOrMissingOrTwentyEnemiesStand) {
    enum class Stop { CastleDead, CastleMissing, TwentyEnemies };
    for (Stop stop : {Stop::CastleDead, Stop::CastleMissing, Stop::TwentyEnemies}) {
        SCOPED_TRACE(static_cast<int>(stop));
        StageBattle g;
        g.Enter(1, 1);
        g.HoldEnemies();
        StageBattleManager& m = g.manager();
        // Health is set directly and no frame is stepped afterwards, so the battle can't reach its
        // verdict and the enemy tick alone is tested. In `castles`, index 0 is the player's and
        // index 1 the enemy's.
        if (stop == Stop::CastleDead) g.Castle(Whos::Enemy)->health = 0;
        if (stop == Stop::CastleMissing) g.stages().castles[1] = nullptr;
        if (stop == Stop::TwentyEnemies) m.enemyBattleCount = 20;
        // The whole array is compared, not one slot: after 12 ticks a slot of six could be back at
        // its starting value and look as if it had stood still, while slots with other lengths
        // would have moved.
        const auto before = m.countdowns();
        for (int i = 0; i < 12; ++i)
            m.EnemyTick();
        EXPECT_EQ(m.countdowns(), before);
        if (stop == Stop::TwentyEnemies) {
            // The limit is exactly twenty: with 19 enemies standing the very next tick counts down
            // by one again.
            m.enemyBattleCount = 19;
            m.EnemyTick();
            EXPECT_EQ(m.countdowns()[0], before[0] - 1);
        }
    }
}

TEST(StageBattle, TheCountdownsTickEveryOneAndAHalfSecondsOrEveryTwoPointFourWithABossAndHoldWhileDebugging) {
    for (const auto& [stage, wave, period] : {std::tuple{1, 1, 1.5}, std::tuple{3, 3, 2.4}}) {
        SCOPED_TRACE(stage * 10 + wave);
        StageBattle g;
        g.Enter(stage, wave);
        StageBattleManager& m = g.manager();
        // Watching one slot is enough, since its value changes on every tick that counts. Three
        // changes from 9 don't reach the end of its countdown.
        constexpr size_t kSlot = 1;  // both rows send "SkullArcher", tier 2
        // Ticks are seen as the slot's countdown going down; the first may come early (the routine
        // started with the battle), the later ones come one period apart.
        std::vector<double> at;
        int last = m.countdowns()[kSlot];
        g.StepUntil(
            [&] {
                if (m.countdowns()[kSlot] != last) {
                    last = m.countdowns()[kSlot];
                    at.push_back(engine::Time::time());
                }
                return at.size() >= 3;
            },
            1200);
        ASSERT_EQ(at.size(), 3u);
        // The gap between the second and third tick is measured, because the first may come at any
        // point of a period. The routine can act only on a frame, hence a tolerance of one
        // sixtieth of a second.
        EXPECT_NEAR(at[2] - at[1], period, 1.0 / 60 + 1e-6);
        m.isDebug = true;
        const int held = m.countdowns()[kSlot];
        // 600 frames are ten seconds, more than four of the longer 2.4 second periods, so a tick
        // that ignored the hold would be seen. After release, 200 frames leave room for one full
        // period of 144.
        g.Step(600);
        EXPECT_EQ(m.countdowns()[kSlot], held);
        m.isDebug = false;
        EXPECT_TRUE(g.StepUntil([&] { return m.countdowns()[kSlot] != held; }, 200));
    }
}

// ---------------------------------------------------------------- the tick and the SP step

TEST(StageBattle, TheTickFindsDefeatBeforeWinAndNothingWhileADialogueEventPlays) {
    struct Case {
        const char* name;
        int stage, wave;
        bool ownDown, enemyDown, bossDown, talking;
        BattleState want;
    };
    // The first row sets the order: with both castles down the battle counts as lost. With a boss,
    // either the boss or the enemy castle falling is a win. A running dialogue puts off the
    // verdict but doesn't cancel it.
    const Case cases[] = {
        {"both castles down", 1, 1, true, true, false, false, BattleState::Defeat},
        {"own castle down", 1, 1, true, false, false, false, BattleState::Defeat},
        {"enemy castle down", 1, 1, false, true, false, false, BattleState::Win},
        {"boss down, enemy castle standing", 3, 3, false, false, true, false, BattleState::Win},
        {"enemy castle down with a boss standing", 3, 3, false, true, false, false, BattleState::Win},
        {"nothing down", 1, 1, false, false, false, false, BattleState::Play},
        {"enemy castle down while a dialogue plays", 1, 1, false, true, false, true, BattleState::Play},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageBattle g;
        g.Enter(c.stage, c.wave);
        if (c.ownDown) g.Castle(Whos::Player)->health = 0;
        if (c.enemyDown) g.Castle(Whos::Enemy)->health = 0;
        if (c.bossDown) g.manager().boss->health = 0;
        TalkManager::isPlay() = c.talking;
        // Tick is called by hand with no frame stepped since the castles were changed, so its
        // answer comes from this one call. It returns true while the battle goes on, and that must
        // agree with the state it leaves.
        const bool goesOn = g.manager().Tick();
        EXPECT_EQ(g.stages().state, c.want);
        EXPECT_EQ(goesOn, c.want == BattleState::Play);
        if (c.talking) {
            // Recognised at the first tick after the event.
            TalkManager::isPlay() = false;
            // These ticks come from the battle's own routine, which shows that a verdict held back
            // by dialogue is found without help.
            g.Step(3);
            EXPECT_EQ(g.stages().state, BattleState::Win);
        }
    }
}

TEST(StageBattle, TheSPCapFollowsTheBoardUpwardsAndIncomeIsATowerLevelQuarterASecondOfGameTime) {
    StageBattle g;
    g.Enter(1, 1);
    // The cap is the board's highest value less one: 7 gives 6. Dropping back to 3 leaves it at 6,
    // so SP already earned can't end up above a shrunken cap.
    g.board().highValue = 7;
    g.Step();
    EXPECT_FLOAT_EQ(g.player().maxSP, 6);
    g.board().highValue = 3;
    g.Step();
    EXPECT_FLOAT_EQ(g.player().maxSP, 6);

    g.player().SetSP(1);
    // Level 2 earns 2 x 0.25 = 0.5 a second, so 60 frames lift SP from 1 to 1.5. The board is
    // given the whole points, here still 1.
    g.stages().towerLevel = 2;
    g.Step(60);
    EXPECT_NEAR(g.player().SP(), 1.5f, 0.01f);
    EXPECT_EQ(g.board().soulPoint, 1);
    // A paused game earns nothing.
    g.manager().DoPause();
    g.Step(120);
    EXPECT_NEAR(g.player().SP(), 1.5f, 0.01f);
    g.manager().pause->DoResume();
    // 66 frames are 1.1 seconds and bring 0.55, so SP goes from 1.5 to about 2.05 and the board's
    // whole points step from 1 to 2. Income made up for the pause would show as a full point more.
    g.Step(66);
    EXPECT_NEAR(g.player().SP(), 2.05f, 0.01f);
    EXPECT_EQ(g.board().soulPoint, 2);
}

// ---------------------------------------------------------------- the tap gate

TEST(StageBattle, TheStageGateByPlayMode) {
    enum class Setting { Send, FreeSpawn, TooLittleSP, CoolDown, NoRoom };
    struct Want {
        bool sent;
        float sp;  // after the tap, from 5 (3.9 for too little)
        bool tileStays;
    };
    struct Case {
        PLAYMODE mode;
        Setting setting;
        Want want;
    };
    using P = PLAYMODE;
    using S = Setting;
    // All rows tap the same tier-4 hero, which costs 4 SP: from 5 SP a paid send leaves 1, a free
    // or refused one leaves 5. Only TOUCH_SPAWN_REMOVE empties the cell, and only when the hero
    // was really sent.
    const Case cases[] = {
        {P::TOUCH_SPAWN_REMOVE, S::Send, {true, 1, false}},
        {P::TOUCH_SPAWN, S::Send, {true, 1, true}},
        {P::TOUCH_SPAWN_DELAYTIME, S::Send, {true, 1, true}},
        {P::TOUCH_DELAYTIME_ALL, S::Send, {true, 1, true}},
        {P::AUTO_SPAWN, S::Send, {true, 1, true}},
        // A pending free spawn sends without the SP test: TOUCH_SPAWN still pays, TOUCH_SPAWN_REMOVE empties.
        {P::TOUCH_SPAWN_REMOVE, S::FreeSpawn, {true, 5, false}},
        {P::TOUCH_SPAWN, S::FreeSpawn, {true, 1, true}},
        {P::TOUCH_SPAWN_DELAYTIME, S::FreeSpawn, {true, 5, true}},
        {P::TOUCH_DELAYTIME_ALL, S::FreeSpawn, {true, 5, true}},
        {P::AUTO_SPAWN, S::FreeSpawn, {true, 5, true}},
        // 3.9 SP is 3: a tier-4 hero stays.
        {P::TOUCH_SPAWN_REMOVE, S::TooLittleSP, {false, 3.9f, true}},
        {P::TOUCH_SPAWN, S::TooLittleSP, {false, 3.9f, true}},
        {P::TOUCH_SPAWN_DELAYTIME, S::TooLittleSP, {false, 3.9f, true}},
        {P::TOUCH_DELAYTIME_ALL, S::TooLittleSP, {false, 3.9f, true}},
        {P::AUTO_SPAWN, S::TooLittleSP, {false, 3.9f, true}},
        // The unit's own delay holds TOUCH_SPAWN_DELAYTIME, the tier's squad cool-down TOUCH_DELAYTIME_ALL.
        {P::TOUCH_SPAWN_REMOVE, S::CoolDown, {true, 1, false}},
        {P::TOUCH_SPAWN, S::CoolDown, {true, 1, true}},
        {P::TOUCH_SPAWN_DELAYTIME, S::CoolDown, {false, 5, true}},
        {P::TOUCH_DELAYTIME_ALL, S::CoolDown, {false, 5, true}},
        {P::AUTO_SPAWN, S::CoolDown, {true, 1, true}},
        // A full side: nothing sent, nothing spent.
        {P::TOUCH_SPAWN_REMOVE, S::NoRoom, {false, 5, true}},
        {P::TOUCH_SPAWN, S::NoRoom, {false, 5, true}},
        {P::TOUCH_SPAWN_DELAYTIME, S::NoRoom, {false, 5, true}},
        {P::TOUCH_DELAYTIME_ALL, S::NoRoom, {false, 5, true}},
        {P::AUTO_SPAWN, S::NoRoom, {false, 5, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(static_cast<int>(c.mode)) + " setting " +
                     std::to_string(static_cast<int>(c.setting)));
        StageBattle g;
        g.Enter(1, 1);
        g.HoldEnemies();
        StageBattleManager& m = g.manager();
        // The mode is set after Enter and before the tile is laid, so the figure's frames already
        // run in the mode under test.
        m.playMode = c.mode;
        HeroControll* hero = g.Tile(5, 5);  // tier 4
        ASSERT_TRUE(hero);
        ASSERT_EQ(hero->tier, 4);
        // SP is given after Tile, because Tile steps frames and income would add to it. The later
        // check allows just 1e-4, less than a single frame's income of 0.25 / 60.
        g.GiveSP(c.setting == S::TooLittleSP ? 3.9f : 5.0f);
        if (c.setting == S::FreeSpawn) g.board().isSpawn = true;
        // Both cool-downs are set together, the tier's slot and the hero's own, so one setting
        // serves all five modes and each shows which of the two it looks at.
        if (c.setting == S::CoolDown) {
            HerosData::Instance()->SetSlotDelayTime(4);
            hero->SetDelayTime(3);
        }
        // The count is raised directly, with no frame between it and the tap, so the field can't
        // count its units again and free the side.
        if (c.setting == S::NoRoom) g.stages().playersCount = g.stages().playersMaxCount;
        const int playersBefore = StageBattle::Active("Player");
        m.TouchSpawnHero(hero);
        EXPECT_EQ(StageBattle::Active("Player") - playersBefore, c.want.sent ? 1 : 0);
        EXPECT_NEAR(g.player().SP(), c.want.sp, 1e-4);
        // Holds in every row: a pending free spawn is used up when the hero is sent, and the other
        // rows never had one.
        EXPECT_FALSE(g.board().isSpawn);
        // A tier-4 send starts a delay of 8. TOUCH_SPAWN_DELAYTIME puts it on the hero, while
        // TOUCH_DELAYTIME_ALL puts it on the tier's slot and leaves the hero's own at 0.
        if (c.want.sent && c.setting == S::Send) {
            if (c.mode == P::TOUCH_SPAWN_DELAYTIME) EXPECT_FLOAT_EQ(hero->delayTime, 8);
            if (c.mode == P::TOUCH_DELAYTIME_ALL) {
                EXPECT_FLOAT_EQ(HerosData::Instance()->GetSlotDelayTime(4), 8);
                EXPECT_FLOAT_EQ(hero->delayTime, 0);
            }
        }
        // Two frames let the board finish emptying the cell before its value is read.
        g.Step(2);
        EXPECT_EQ(g.board().Cell(5)->value != 0, c.want.tileStays);
    }
}

// Two taps that send nobody. A tier-0 figure can't be sent, but it still uses up the free spawn. A
// tap on nothing passes null, which counts as calling off the remove skill waiting for its target.
TEST(StageBattle, ATapOnNoFigureCancelsAWaitingBoardSkillAndATierZeroFigureClearsAFreeSpawn) {
    StageBattle g;
    g.Enter(1, 1);
    g.HoldEnemies();
    HeroControll* soul = g.Tile(3, 1);
    ASSERT_EQ(soul->tier, 0);
    g.board().isSpawn = true;
    g.GiveSP(5);
    const int playersBefore = StageBattle::Active("Player");
    g.manager().TouchSpawnHero(soul);
    EXPECT_FALSE(g.board().isSpawn);
    EXPECT_EQ(StageBattle::Active("Player"), playersBefore);
    g.board().isRemove = true;  // the remove skill waits for a target
    g.manager().TouchSpawnHero(nullptr);
    EXPECT_FALSE(g.board().isRemove);
}

// The dialogue's spawn step reaches the battle's own tap through the game's hook.
TEST(StageBattle, TheDialoguesSpawnTapSendsTheHeroAsATapDoes) {
    StageBattle g;
    g.Enter(1, 1);
    g.HoldEnemies();
    g.manager().playMode = PLAYMODE::TOUCH_SPAWN;
    HeroControll* hero = g.Tile(5, 5);  // tier 4
    ASSERT_TRUE(hero);
    g.GiveSP(5);
    const int playersBefore = StageBattle::Active("Player");
    // The call goes through the hook instead of the manager, so this fails if the battle hasn't
    // put its tap there. The result matches a direct tap in TOUCH_SPAWN: one unit more, and 5 - 4
    // = 1 SP left.
    GameHooks::Get().stageTouchSpawnHero(hero);
    EXPECT_EQ(StageBattle::Active("Player"), playersBefore + 1);
    EXPECT_NEAR(g.player().SP(), 1, 1e-4);
}

TEST(StageBattle, TheSquadCoolDownRunsDownInTenthsOnlyInTheAllTiersMode) {
    for (PLAYMODE mode : {PLAYMODE::TOUCH_DELAYTIME_ALL, PLAYMODE::TOUCH_SPAWN}) {
        StageBattle g;
        g.Enter(1, 1);
        g.manager().playMode = mode;
        // Slot 3 starts at 6 seconds. One second later it stands near 5 in the all-tiers mode and
        // is still 6 in the other. It falls a tenth at a time, so it may be one tenth off after 60
        // frames, hence 0.11.
        HerosData::Instance()->SetSlotDelayTime(3);
        g.Step(60);
        EXPECT_NEAR(HerosData::Instance()->GetSlotDelayTime(3), mode == PLAYMODE::TOUCH_SPAWN ? 6.0 : 5.0,
                    0.11);
    }
}

// ---------------------------------------------------------------- the gesture

TEST(StageBattle, TheFieldGestureTapsUnderTwentyPixelsAndReleasesAGestureEndedOverTheInterfaceAtItsStart) {
    struct Case {
        const char* name;
        Vector2 by;         // from the tile to the release
        bool endOverHud;    // released over the battle screen's top band
        bool beginOverHud;  // pressed over the battle screen
        bool sent;
    };
    const Case cases[] = {
        {"a tap", {0, 0}, false, false, true},
        {"19 pixels", {19, 0}, false, false, true},
        {"a drag of 20 pixels", {20, 0}, false, false, false},
        {"a drag ended over the interface", {}, true, false, true},
        {"pressed over the interface", {}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageBattle g;
        g.Enter(1, 1);
        g.HoldEnemies();
        StageBattleManager& m = g.manager();
        m.playMode = PLAYMODE::TOUCH_SPAWN;
        ASSERT_TRUE(g.Tile(6, 2));  // tier 1
        g.GiveSP(5);
        const Vector2 tile = g.CellOnScreen(6);
        // The same point serves as a press and as a release over the interface, so in the last two
        // cases `by` plays no part.
        const Vector2 hud{60, 1245};  // the battle screen's hero card button
        const int playersBefore = StageBattle::Active("Player");
        auto& input = g.engine().input();
        // Press, move and release each get a frame of their own, so the gesture code sees three
        // separate states and not just the last one.
        input.QueuePointerDown(c.beginOverHud ? hud : tile);
        g.Step();
        if (!c.beginOverHud) EXPECT_EQ(m.touchStartPosition, tile);
        const Vector2 end = c.endOverHud ? hud : c.beginOverHud ? hud : tile + c.by;
        input.QueuePointerMove(end);
        g.Step();
        input.QueuePointerUp(end);
        g.Step();
        if (c.endOverHud) {
            // The end was over the interface; the next frame without a finger releases at the start.
            g.Step();
        }
        EXPECT_EQ(m.touchStartPosition, Vector2::zero());
        // Twenty pixels is the first distance that counts as a drag; 19 is still a tap. A drag
        // that ends over the interface sends the hero although the finger is far away, because it
        // is released at its starting point, which was the tile.
        EXPECT_EQ(StageBattle::Active("Player") - playersBefore, c.sent ? 1 : 0);
        EXPECT_FALSE(m.pause->isPause);
    }
}

// ---------------------------------------------------------------- win panel and reward box

TEST(StageBattle, TheWinPanelsStarsTimeAndCastleWithTheirTexts) {
    struct Case {
        int left;
        float castleShare;
        std::vector<uint8_t> stars;
        std::string timeText, castleText;
    };
    const Case cases[] = {
        {90,
         1.0f,
         {1, 1, 1},
         "90<color=#FFC90B>/</color>90<color=#FFC90B>s</color>",
         "100<color=#FFC90B>/</color>100<color=#FFC90B>%</color>"},
        {89,
         0.999f,
         {1, 0, 0},
         "<color=#FF8D8F>89</color><color=#FFC90B>/</color>90<color=#FFC90B>s</color>",
         "<color=#FF8D8F>99</color><color=#FFC90B>/</color>100<color=#FFC90B>%</color>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        StageBattle g;
        g.Enter(1, 1);
        StageBattleManager& m = g.manager();
        // The timer and the castle's health are set by hand and SetStage follows without a frame,
        // so the second count can't move the limits being tested.
        m.playMaxTimer = 180;
        m.playTimer = c.left;
        HeroControll* castle = g.Castle(Whos::Player);
        // The percentage is cut, not rounded: 0.999 reads as 99, is shown in red and earns no
        // star. The time goal is half of the 180 seconds, so 90 left earns the star and 89
        // doesn't.
        castle->health = castle->stat.maxHealth * c.castleShare;
        const int before = g.player().SoulStone();
        WinUI& win = *m.winUI;
        win.SetStage();
        EXPECT_EQ(win.rewardStars, c.stars);
        EXPECT_EQ(win.starsText[1]->text, c.timeText);
        EXPECT_EQ(win.starsText[2]->text, c.castleText);
        const int earned = static_cast<int>(std::count(c.stars.begin(), c.stars.end(), 1));
        // The first star is for the win itself, so the second case still earns 100, while the
        // first case earns 300.
        EXPECT_EQ(win.rewardCubes, 100 * earned);
        EXPECT_EQ(g.player().SoulStone() - before, 100 * earned);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(win.stars[i]->gameObject()->activeSelf(), c.stars[i] == 1);
            // A check marks a star already earned in an earlier battle, so on a first win none is
            // shown.
            EXPECT_FALSE(win.checks[i]->gameObject()->activeSelf());
        }
        const std::array<int, 3> saved{c.stars[0], c.stars[1], c.stars[2]};
        EXPECT_EQ(g.stages().GetStageState(1, 1).stars, saved);
    }
}

TEST(StageBattle, WithoutACastleOrWithNoMaximumHealthTheCastleStarReadsZeroOnBothPanels) {
    // Both ways of having no usable health are tried: no castle to ask, and a castle whose maximum
    // is 0, where a plain division would have no meaningful result.
    for (const bool missing : {true, false}) {
        StageBattle g;
        g.Enter(1, 1);
        StageBattleManager& m = g.manager();
        if (missing)
            g.stages().castles[0] = nullptr;
        else
            g.Castle(Whos::Player)->stat.maxHealth = 0;
        const std::string zero =
            "<color=#FF8D8F>0</color><color=#FFC90B>/</color>100<color=#FFC90B>%</color>";
        // The pause panel and the win panel work out the castle's share separately, so both are
        // asked and must show the same text.
        m.pause->Refresh();
        EXPECT_EQ(m.pause->healthText->text, zero);
        m.winUI->SetStage();
        EXPECT_EQ(m.winUI->starsText[2]->text, zero);
        EXPECT_EQ(m.winUI->rewardStars[2], 0);
    }
}

TEST(StageBattle, TheBattleMenusCloseReturnsThePooledUnitsBeforeTheMenu) {
    StageBattle g;
    g.Enter(1, 1);
    g.GiveSP(3);
    // One unit is sent first, so that there is something to return. More than one object must then
    // carry the tag, since the castle has it as well.
    g.manager().TouchSpawnHero(g.Tile(0, 2));
    ASSERT_GT(StageBattle::Active("Player"), 1);
    engine::FindObjectOfType<StageBattleMenu>()->DoClose();
    ASSERT_TRUE(g.StepUntil([] { return engine::SceneManager::GetActiveScene().name() == "MainMenuScene"; }));
    // No unit of either side may still be active in the menu scene.
    EXPECT_EQ(StageBattle::Active("Player"), 0);
    EXPECT_EQ(StageBattle::Active("Enemy"), 0);
}

TEST(StageBattle, AReplayPaysOnlyTheNewStarsAndTheAdvertPaysTheSameAgainOnce) {
    StageBattle g;
    g.Enter(1, 1);
    StageBattleManager& m = g.manager();
    const uint8_t before[] = {1, 0, 1};
    // Stars one and three are recorded as earned. With 120 of 180 seconds left and a whole castle,
    // this battle earns all three, so only the middle star is new and 100 is paid.
    g.stages().SetReward(1, 1, before);
    m.playMaxTimer = 180;
    m.playTimer = 120;
    WinUI& win = *m.winUI;
    const int soul = g.player().SoulStone();
    g.logs.clear();
    win.SetStage();
    EXPECT_EQ(win.rewardCubes, 100);
    EXPECT_EQ(win.totalCubeText->text, "100");
    EXPECT_TRUE(win.checks[0]->gameObject()->activeSelf());
    EXPECT_FALSE(win.checks[1]->gameObject()->activeSelf());
    EXPECT_TRUE(win.checks[2]->gameObject()->activeSelf());
    win.BuySuccess();
    win.BuySuccess();  // a second message pays nothing
    EXPECT_EQ(win.rewardCubes, 200);
    EXPECT_EQ(win.totalCubeText->text, "200");
    EXPECT_FALSE(win.adButton->activeSelf());
    EXPECT_EQ(g.player().SoulStone() - soul, 200);
    // The log is read two frames later. It must hold two separate payments of 100 with their own
    // labels, not one of 200, and none for the second message.
    g.Step(2);
    std::vector<std::pair<std::string, int>> paid;
    for (const CurrencyLog& log : g.logs)
        paid.emplace_back(log.label, log.value);
    EXPECT_EQ(paid, (std::vector<std::pair<std::string, int>>{{"승리 보상", 100}, {"승리 2배 보상", 100}}));

    // All three earned before: nothing paid, three checks.
    win.gameObject()->SetActive(false);
    // The same panel is set again for the same wave. SetStage has just recorded all three stars,
    // so nothing is left to pay, and the doubled amount of the last time must not stay on the
    // panel either.
    win.SetStage();
    EXPECT_EQ(win.rewardCubes, 0);
    EXPECT_EQ(win.totalCubeText->text, "0");
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(win.checks[i]->gameObject()->activeSelf());
}

TEST(StageBattle, TheDuelPanelPaysFiftyAStarAndShowsThatManyStars) {
    StageBattle g;
    g.Enter(1, 1);
    WinUI& win = *g.manager().winUI;
    // Pay depends on the stars alone, so a lost duel with three still pays 150. On a win the first
    // `stars` stars show and the rest are hidden; on a loss the panel leaves the stars as they
    // were.
    for (const auto& [isWin, stars] : {std::pair{true, 0}, std::pair{true, 2}, std::pair{false, 3}}) {
        const int soul = g.player().SoulStone();
        // All three are switched on first, so a hidden star proves that the panel hid it, and the
        // lost duel shows that it touched none.
        for (size_t i = 0; i < 3; ++i)
            win.stars[i]->gameObject()->SetActive(true);
        win.SetBattle(isWin, 999, stars);
        EXPECT_EQ(g.player().SoulStone() - soul, 50 * stars);
        EXPECT_EQ(win.totalCubeText->text, std::to_string(50 * stars));
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(win.stars[i]->gameObject()->activeSelf(), !isWin || static_cast<int>(i) < stars);
    }
}

TEST(StageBattle, TheRewardBoxDeckHoldsEachNumberOnceAndRepeatsAndABoxIsQueuedByTheResult) {
    StageBattle g;
    g.Enter(1, 1);
    // The win panel's box wakes with the panel and picks its box.
    g.manager().winUI->gameObject()->SetActive(true);
    RewardBox& box = *RewardBox::instance();
    ASSERT_EQ(&box, engine::FindObjectOfType<RewardBox>());
    std::vector<int> first, second;
    // The first hundred draws must be the numbers 0 to 99, each once. The next hundred come in the
    // same order, so the deck is dealt again without a new shuffle.
    for (int i = 0; i < 100; ++i)
        first.push_back(box.GetRand());
    for (int i = 0; i < 100; ++i)
        second.push_back(box.GetRand());
    EXPECT_EQ(std::set<int>(first.begin(), first.end()).size(), 100u);
    EXPECT_EQ(*std::min_element(first.begin(), first.end()), 0);
    EXPECT_EQ(*std::max_element(first.begin(), first.end()), 99);
    EXPECT_EQ(first, second);

    BoxData& boxes = *BoxData::Instance();
    // The list is emptied first because the box may have queued a reward when it woke. After that,
    // two calls must leave exactly two entries in the order they were made.
    boxes.RewardList().clear();
    box.Set(false);
    EXPECT_EQ(box.rewardBoxIndex, 0);
    box.Set(true);
    EXPECT_TRUE(box.rewardBoxIndex == 1 || box.rewardBoxIndex == 2);
    ASSERT_EQ(boxes.RewardList().size(), 2u);
    EXPECT_EQ(boxes.RewardList()[0].key, boxes.FindByIndex(0)->Key);
    EXPECT_EQ(boxes.RewardList()[1].key, boxes.FindByIndex(box.rewardBoxIndex)->Key);
    // Without a row at the position, nothing is queued.
    boxes.boxDB.resize(1);
    // One row is left, at position 0, but a win asks for position 1 or 2. The box must then hold
    // no data and leave the list at two, rather than queue a wrong reward.
    box.Set(true);
    EXPECT_EQ(box.data, nullptr);
    EXPECT_EQ(boxes.RewardList().size(), 2u);
}

// ---------------------------------------------------------------- pause and battle screen

TEST(StageBattle, ThePausePanelsGoalsForThreeMinutesAndAPausedMinuteCostsNoSecond) {
    StageBattle g;
    g.Enter(1, 1);  // three minutes
    StageBattleManager& m = g.manager();
    PauseManager& pause = *m.pause;
    // For a battle of 180 seconds the goals are 45 and 90, a quarter and a half of the time. One
    // second under the first turns its text red and its star black; at exactly 45 it counts as
    // met.
    m.playTimer = 44;
    pause.Refresh();
    EXPECT_EQ(pause.timeText->text,
              "<color=#FF8D8F>44</color><color=#FFC90B>/</color>45<color=#FFC90B>s</color>");
    EXPECT_EQ(pause.tierText->text,
              "<color=#FF8D8F>44</color><color=#FFC90B>/</color>90<color=#FFC90B>s</color>");
    EXPECT_EQ(pause.healthText->text, "100<color=#FFC90B>/</color>100<color=#FFC90B>%</color>");
    EXPECT_EQ(pause.stars[0]->color, engine::Color::black());
    m.playTimer = 45;
    pause.Refresh();
    EXPECT_EQ(pause.timeText->text, "45<color=#FFC90B>/</color>45<color=#FFC90B>s</color>");
    EXPECT_EQ(pause.stars[0]->color, engine::Color::white());

    // The timer starts from a round value well inside the battle, so one second more or less is
    // easy to see.
    m.playTimer = 150;
    m.DoPause();
    EXPECT_TRUE(pause.pauseUI->activeSelf());
    // 3600 frames are a whole minute at sixty a second, and the timer must not lose even one
    // second of it.
    g.Step(3600);
    EXPECT_EQ(m.playTimer, 150);
    pause.DoResume();
    EXPECT_FALSE(pause.pauseUI->activeSelf());
    // One second and a frame to spare. The count must go down by exactly one, so the paused minute
    // isn't made up afterwards.
    g.Step(61);
    EXPECT_EQ(m.playTimer, 149);
    // A dialogue event stops the timer too, without the panel.
    TalkManager::isPlay() = true;
    g.Step(600);
    EXPECT_EQ(m.playTimer, 149);
    TalkManager::isPlay() = false;
}

TEST(StageBattle, TheBattleScreenShowsTheCastlesOrTheBossAndItsRedBarNeverPassesHalf) {
    StageBattle g;
    g.Enter(3, 3);
    StageBattleUI& screen = *engine::FindObjectOfType<StageBattleUI>();
    g.Step(3);
    EXPECT_FALSE(screen.towerUI->activeSelf());
    EXPECT_TRUE(screen.bossUI->activeSelf());
    EXPECT_EQ(screen.stageName->text, "Stage 3-3");
    EXPECT_EQ(screen.playerLevelText->text, "1");
    // CountSecond takes a second off before it draws. From the full time the share left is just
    // under 1, but the red bar stops at a half.
    g.manager().playTimer = g.manager().playMaxTimer;
    screen.CountSecond();
    EXPECT_FLOAT_EQ(screen.bossTimeBarRed->fillAmount(), 0.5f);
    // One above a quarter, so after the second is taken off exactly a quarter remains: the bar
    // reads 0.25 and the text shows that number of seconds.
    g.manager().playTimer = g.manager().playMaxTimer / 4 + 1;
    screen.CountSecond();
    EXPECT_FLOAT_EQ(screen.bossTimeBarRed->fillAmount(), 0.25f);
    EXPECT_EQ(screen.bossTimeText->text, std::to_string(g.manager().playMaxTimer / 4));

    StageBattleMenu& menu = *engine::FindObjectOfType<StageBattleMenu>();
    // The same call opens and closes the cards, so the second one must bring the panel back to
    // where it was.
    menu.OpenCards();
    EXPECT_TRUE(menu.heroCards->activeSelf());
    menu.OpenCards();
    EXPECT_FALSE(menu.heroCards->activeSelf());
    EXPECT_FALSE(menu.heroCardsOn->activeSelf());
}

TEST(StageBattle, TheUnitCounterNeverShowsBelowNone) {
    StageBattle g;
    g.Enter(1, 1);
    StageBattleUI& screen = *engine::FindObjectOfType<StageBattleUI>();
    struct Case {
        int count;
        const char* shown;
    };
    // -1: the count leaves out a castle that does not stand (not yet placed, or fallen).
    for (const Case& c : {Case{-1, "0/20"}, Case{0, "0/20"}, Case{7, "7/20"}, Case{20, "20/20"}}) {
        g.stages().playersCount = c.count;
        // The frame is refreshed by hand straight after the count is set, before the field can
        // count again and replace it.
        screen.RefreshFrame();
        EXPECT_EQ(screen.playerCountText->text, c.shown) << c.count;
    }
    // With the player's castle down, the field counts no castle.
    g.Castle(Whos::Player)->SetHealth(0);
    ASSERT_TRUE(g.StepUntil([&g] { return g.stages().state == BattleState::Defeat; }, 10));
    // A second of frames lets the fallen castle leave the count; the text must still read 0 even
    // if the count has gone below it.
    g.Step(60);
    EXPECT_EQ(screen.playerCountText->text, "0/20") << g.stages().playersCount;
}

// ---------------------------------------------------------------- stage map and mode chooser

TEST(StageMap, TheScrollBarFollowsTheLastWavePlayed) {
    // The points fit (index - 5) / 100 held between 0 and 1: 53 gives 0.48 and 105 gives exactly
    // 1. Smaller and larger indexes stay at the ends of the bar.
    for (const auto& [index, value] : {std::pair{1, 0.0f}, std::pair{0, 0.0f}, std::pair{53, 0.48f},
                                       std::pair{105, 1.0f}, std::pair{300, 1.0f}})
        EXPECT_FLOAT_EQ(StageMapManager::ScrollValue(index), value) << index;
}

// The same fixture seen from the main menu, for the tests that begin at the stage map or the mode
// chooser. Anything a test wants the menu to start with has to be set and saved before EnterMenu.
class MainMenu : public StageBattle {
  public:
    void EnterMenu() {
        Load("MainMenuScene");
        // chooser() uses the manager without asking whether it exists, so it is waited for here. A
        // failed ASSERT leaves only this method, and the test that called it goes on.
        ASSERT_TRUE(StepUntil([] { return engine::FindObjectOfType<StageModeManager>() != nullptr; }));
        Step(2);
    }
    // Opens the stage map window, whose chapters set up their icons as they start.
    void OpenMap() {
        // The window starts switched off, so the search has to include inactive objects. The two
        // frames after it let the chapters start.
        engine::FindObjectOfType<StageMapManager>(true)->gameObject()->SetActive(true);
        Step(2);
    }
    StageIcon* Icon(int stage, int wave) {
        // Inactive chapters are searched too, since not all need be on screen. Waves count from 1
        // and the icons from 0; a stage or wave without an icon gives null.
        for (StageMap* chapter : engine::FindObjectsOfType<StageMap>(true))
            if (chapter->stageIndex == stage && wave >= 1 && wave <= static_cast<int>(chapter->icons.size()))
                return chapter->icons[static_cast<size_t>(wave - 1)].get();
        return nullptr;
    }
    StageModeManager& chooser() { return *engine::FindObjectOfType<StageModeManager>(); }
};

TEST(StageMap, IconsAreOpenLockedOrHiddenAndShowTheirStars) {
    MainMenu g;
    g.stages().OpenStage(1, 2);
    const uint8_t stars[] = {1, 0, 1};
    g.stages().SetReward(1, 1, stars);
    // Saved before the menu is entered, so the opened wave and the stars are there for the scene
    // to load.
    g.stages().Save();
    g.SetHighStage(1);  // below wave 2's running number
    g.EnterMenu();
    g.OpenMap();
    StageIcon* first = g.Icon(1, 1);
    ASSERT_TRUE(first);
    first->Set(1, 1, nullptr);
    EXPECT_FALSE(first->lockIcon->activeSelf());
    EXPECT_EQ(first->waveText->text, "1");
    EXPECT_TRUE(first->stars[0]->activeSelf());
    EXPECT_FALSE(first->stars[1]->activeSelf());
    EXPECT_TRUE(first->stars[2]->activeSelf());
    // The play mark stands on the current wave, here 1. Wave 2 doesn't get it even after it is
    // unlocked further down.
    EXPECT_TRUE(first->playIcon->activeSelf());

    StageIcon* second = g.Icon(1, 2);
    ASSERT_TRUE(second);
    second->Set(1, 2, nullptr);
    EXPECT_NE(g.stages().GetStageState(1, 2).state, STAGESTATE::LOCK);
    EXPECT_TRUE(second->lockIcon->activeSelf());  // open, but the idle run has not come so far
    // Wave 2 needs two things: to be opened in the campaign, and the idle run to have come as far
    // as its running number. Going from 1 to 2 meets the second, and the icon shows it when it is
    // set again.
    g.SetHighStage(2);
    second->Set(1, 2, nullptr);
    EXPECT_FALSE(second->lockIcon->activeSelf());
    EXPECT_FALSE(second->playIcon->activeSelf());
    StageIcon* third = g.Icon(1, 3);
    third->Set(1, 3, nullptr);
    EXPECT_TRUE(third->lockIcon->activeSelf());  // never opened
    // A wave the stage does not have hides its icon.
    third->Set(1, 4, nullptr);
    EXPECT_FALSE(third->gameObject()->activeSelf());
}

TEST(StageMap, TheChooserShowsProgressLocksBelowAdventureStageTwoAndStepsWithinTheTable) {
    MainMenu g;
    g.SetHighStage(1);
    g.EnterMenu();
    StageModeManager& c = g.chooser();
    EXPECT_TRUE(c.fullLock->activeSelf());
    EXPECT_EQ(c.fullLockText->text, Localization::Instance()->GetString("Adventure") + " " +
                                        Localization::Instance()->GetString("Stage") + " 2");
    EXPECT_EQ(c.stageText->text, Localization::Instance()->GetString(52));
    g.SetHighStage(2);
    // The chooser works out its lock when its list is set, so after the idle run's stage changes
    // it has to be told.
    c.SetList();
    EXPECT_FALSE(c.fullLock->activeSelf());

    // 12 open waves of 100 rows.
    std::vector<StageDBData>& rows = g.stages().stageDb.dataArray;
    // The last row is copied with its wave and index raised by one until there are 100, so the
    // progress can be read as a percentage. `extra` is a copy of its own, because adding to the
    // vector may move the rows.
    while (rows.size() < 100) {
        StageDBData extra = rows.back();
        extra.wave += 1;
        extra.index += 1;
        rows.push_back(extra);
    }
    for (int wave = 1; wave <= 3; ++wave)
        for (int stage = 1; stage <= 4; ++stage)
            g.stages().OpenStage(stage, wave);
    c.SetList();
    EXPECT_EQ(c.stageProgressText->text, "12/100");
    EXPECT_FLOAT_EQ(c.stageProgressBar->fillAmount(), 0.12f);
    // The added rows go again, so that stage 4 is the end of the table for the stepping below.
    rows.resize(12);

    // Stepping stays within the stages the table has, at both ends.
    g.stages().SetStageIndex(1);
    // Stepping back from stage 1 stays there instead of reaching 0. The title keys run from 52 for
    // stage 1, so stage 2 reads key 53.
    c.PrevStage();
    EXPECT_EQ(g.stages().StageIndex(), 1);
    c.NextStage();
    EXPECT_EQ(g.stages().StageIndex(), 2);
    EXPECT_EQ(c.stageText->text, Localization::Instance()->GetString(53));
    EXPECT_EQ(c.stageBG->sprite.name, "StageForest");
    g.stages().SetStageIndex(4);
    c.NextStage();
    EXPECT_EQ(g.stages().StageIndex(), 4);
    // The stage chosen is also in the store, not just in memory.
    EXPECT_EQ(engine::Prefs::Encrypted().GetInt("StageIndex", 0), 4);
}

// ---------------------------------------------------------------- the road through a battle

// Sends every sendable hero on the board through screen taps, SP given.
void TapEveryHero(StageBattle& g) {
    // Cells without a figure and tier-0 figures are passed over, since a tap couldn't send them.
    // Press and release are at the same point, which makes it a tap and not a drag. The hero is
    // looked up again for each cell, as earlier taps may have changed the board.
    for (int i = 0; i < kBoardCells; ++i) {
        HeroControll* hero = g.board().Cell(i)->hero.get();
        if (!hero || hero->tier < 1) continue;
        g.Touch(g.CellOnScreen(i), g.CellOnScreen(i));
    }
}

TEST(StageBattle, FromTheMapThroughTheSquadStepIntoABattleWonAndOnIntoTheNextWave) {
    MainMenu g;
    g.EnterMenu();
    g.OpenMap();
    StageIcon* icon = g.Icon(1, 1);
    ASSERT_TRUE(icon);
    icon->DoStart();
    g.Step(2);
    HerosDecManager* editor = HerosDecManager::Instance();
    // The icon only leads to the squad editor; it is the editor's start that loads the battle
    // scene. The wait therefore also asks for the manager and for a battle in play.
    editor->DoStart();
    ASSERT_TRUE(g.StepUntil([&g] {
        return engine::SceneManager::GetActiveScene().name() == "StageBattleScene" &&
               StageBattleManager::instance() && g.stages().state == BattleState::Play;
    }));
    // The taps below go through the screen, so the fade has to be over first.
    ASSERT_TRUE(g.StepUntil([] { return !GameManager::instance()->IsFading(); }));
    EXPECT_EQ(engine::Prefs::Encrypted().GetInt("StageModeCurrentIndex", 0), 1);
    EXPECT_EQ(engine::Prefs::Encrypted().GetString("StageMode", ""), "StageBattle");
    StageBattleManager& m = g.manager();
    g.HoldEnemies();
    // Heroes sent by taps walk to the enemy castle, weakened so that a few of them take it.
    HeroControll* enemyCastle = g.Castle(Whos::Enemy);
    enemyCastle->SetHealth(40);
    // Values 2 to 5 go on cells 0, 5, 10 and 15, one diagonal of the board. That makes tiers 1 to
    // 4, which cost 1 + 2 + 3 + 4 = 10 SP, so the 12 given below cover all four.
    for (int i = 0; i < 4; ++i)
        g.Tile(i * 5, 2 + i);
    g.GiveSP(12);
    const int playersBefore = StageBattle::Active("Player");
    TapEveryHero(g);
    EXPECT_EQ(StageBattle::Active("Player") - playersBefore, 4);
    const int soul = g.player().SoulStone();
    // At most a minute of game time for the four heroes to walk over and take the weakened castle.
    ASSERT_TRUE(g.StepUntil([&g] { return g.stages().state == BattleState::Win; }, 60 * 60));
    // The enemies left on the field fall within half a second.
    g.Step(31);
    for (engine::GameObject* enemy : engine::GameObject::FindGameObjectsWithTag("Enemy"))
        if (HeroControll* unit = enemy->GetComponent<HeroControll>())
            EXPECT_EQ(unit->charState, CharacterState::Dead);
    ASSERT_TRUE(g.StepUntil([&m] { return m.winUI->gameObject()->activeSelf(); }, 400));
    EXPECT_EQ(m.winUI->rewardStars[0], 1);
    EXPECT_EQ(g.stages().GetStageState(1, 1).stars[0], 1);
    EXPECT_EQ(g.player().SoulStone() - soul, m.winUI->rewardCubes);
    // The star for winning is certain, so at least 100 is paid. How many more there are depends on
    // the walk, which is why the exact sum is compared with the panel and not with a number.
    EXPECT_GE(m.winUI->rewardCubes, 100);
    EXPECT_NE(g.stages().GetStageState(1, 2).state, STAGESTATE::LOCK);
    g.Step(2);
    ASSERT_FALSE(g.logs.empty());
    EXPECT_EQ(g.logs.back().label, "승리 보상");
    EXPECT_EQ(g.logs.back().value, m.winUI->rewardCubes);
    // The reward box of the win panel is queued for the menu.
    EXPECT_FALSE(BoxData::Instance()->RewardList().empty());

    // Going on from the win panel must move both the wave in memory and the saved running index
    // from 1 to 2.
    m.Next();
    ASSERT_TRUE(g.StepUntil([&g] {
        return engine::SceneManager::GetActiveScene().name() == "StageBattleScene" &&
               StageBattleManager::instance() && g.stages().state == BattleState::Play;
    }));
    EXPECT_EQ(g.stages().WaveIndex(), 2);
    EXPECT_EQ(engine::Prefs::Encrypted().GetInt("StageModeCurrentIndex", 0), 2);
}

TEST(StageBattle, ADefeatShowsTheDefeatPanelAndPutsThePlayersUnitsDown) {
    StageBattle g;
    g.Enter(1, 1);
    StageBattleManager& m = g.manager();
    g.GiveSP(3);
    g.manager().TouchSpawnHero(g.Tile(0, 2));
    g.Castle(Whos::Player)->SetHealth(0);
    ASSERT_TRUE(g.StepUntil([&g] { return g.stages().state == BattleState::Defeat; }, 10));
    // Half a second and a frame: the player's units must be down by then, while the panel waits
    // longer, so the order is units first and panel second.
    g.Step(31);
    for (engine::GameObject* own : engine::GameObject::FindGameObjectsWithTag("Player"))
        if (HeroControll* unit = own->GetComponent<HeroControll>())
            EXPECT_EQ(unit->charState, CharacterState::Dead);
    EXPECT_FALSE(m.defeatUI->activeSelf());
    ASSERT_TRUE(g.StepUntil([&m] { return m.defeatUI->activeSelf(); }, 200));
    EXPECT_FALSE(m.winUI->gameObject()->activeSelf());
    // Losing opens nothing.
    EXPECT_EQ(g.stages().GetStageState(1, 2).state, STAGESTATE::LOCK);
    // Restart goes to Wait at once and comes back to Play when the scene is up again, still on
    // wave 1.
    m.Restart();
    EXPECT_EQ(g.stages().state, BattleState::Wait);
    ASSERT_TRUE(g.StepUntil([&g] { return g.stages().state == BattleState::Play; }));
    EXPECT_EQ(g.stages().WaveIndex(), 1);
}

TEST(StageBattle, AWinOnAStagesLastWaveOpensTheNextStageAndOnTheTablesLastOpensNothing) {
    // Wave 1-3 ends a stage that has another after it; 4-3 is the last row of the table, with
    // nothing behind it to open.
    for (const auto& [stage, wave] : {std::pair{1, 3}, std::pair{4, 3}}) {
        SCOPED_TRACE(stage);
        StageBattle g;
        g.Enter(stage, wave);
        g.Castle(Whos::Enemy)->health = 0;
        ASSERT_TRUE(g.StepUntil([&g] { return g.manager().winUI->gameObject()->activeSelf(); }, 400));
        g.Step();
        // Only the wave won and (after stage 1) wave 1 of stage 2 are open.
        for (const StageDBData& row : g.stages().stageDb.dataArray) {
            // Every row is checked, so a wave opened by mistake anywhere in the table is found.
            // The wave just won counts as open too, because its stars are recorded.
            const bool open =
                (row.stage == stage && row.wave == wave) || (stage == 1 && row.stage == 2 && row.wave == 1);
            EXPECT_EQ(g.stages().GetStageState(row.stage, row.wave).state != STAGESTATE::LOCK, open)
                << row.stage << "-" << row.wave;
        }
        // The current stage and wave stay until the player goes on.
        EXPECT_EQ(g.stages().StageIndex(), stage);
        EXPECT_EQ(g.stages().WaveIndex(), wave);
    }
}

TEST(StageBattle, TheTickThatAsksForTalkEventElevenLooksAtNoCastle) {
    StageBattle g;
    g.Enter(1, 1);
    g.HoldEnemies();
    // The board's pass finds a sendable hero and SP is there, both between two ticks; the castle falls then.
    HeroControll* hero = g.Tile(0, 2);
    g.GiveSP(2);
    g.board().spawnAbleHero = hero;
    g.Castle(Whos::Enemy)->health = 0;
    // The enemy castle is already down, yet this tick goes on: it spends its turn on the talk
    // event. The next tick, with no dialogue playing, finds the win.
    EXPECT_TRUE(g.manager().Tick());
    EXPECT_EQ(g.stages().state, BattleState::Play);
    TalkManager::isPlay() = false;  // whether or not the event played
    EXPECT_FALSE(g.manager().Tick());
    EXPECT_EQ(g.stages().state, BattleState::Win);
}

// ---------------------------------------------------------------- a win is kept at once

// Stage 1 wave 1 won with the castle whole and most of the time left: three stars, 300 soul stones, wave 2.
void ExpectWinKept(StageData& stages, int soulPaid) {
    // Three stars at 100 each make 300. It takes the state as an argument, so the same check
    // serves the running game and one loaded afresh from the store.
    EXPECT_EQ(stages.GetStageState(1, 1).stars, (std::array<int, 3>{1, 1, 1}));
    EXPECT_NE(stages.GetStageState(1, 2).state, STAGESTATE::LOCK);
    EXPECT_EQ(soulPaid, 300);
}

TEST(StageBattle, AWinIsPaidAndSavedWhenItIsWonAndThePanelOnlyWaits) {
    StageBattle g;
    g.Enter(1, 1);
    StageBattleManager& m = g.manager();
    const int soul = g.player().SoulStone();
    g.Castle(Whos::Enemy)->health = 0;
    ASSERT_TRUE(g.StepUntil([&g] { return g.stages().state == BattleState::Win; }, 10));
    // One frame after the win everything is already paid and recorded, though the panel is still
    // hidden. This keeps the reward independent of whether the panel ever appears.
    g.Step();
    EXPECT_FALSE(m.winUI->gameObject()->activeSelf());
    ExpectWinKept(g.stages(), g.player().SoulStone() - soul);
    // What the store holds, as the next start of the app reads it.
    StageData& stages = g.stages();
    // Loading replaces the state in memory with what was saved, so the check after it fails if the
    // win had not reached the store.
    stages.Load();
    ExpectWinKept(stages, g.player().SoulStone() - soul);
    ASSERT_TRUE(g.StepUntil([&m] { return m.winUI->gameObject()->activeSelf(); }, 200));
    // The panel shows what was paid, and pays nothing more.
    EXPECT_EQ(m.winUI->rewardCubes, 300);
    EXPECT_EQ(m.winUI->totalCubeText->text, "300");
    // Measured from before the win, so a second payment made when the panel opens would show here
    // as 600.
    EXPECT_EQ(g.player().SoulStone() - soul, 300);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(m.winUI->stars[i]->gameObject()->activeSelf());
}

TEST(StageBattle, NeitherThePauseButtonNorTheBackKeyPausesTheWaitAfterAWin) {
    StageBattle g;
    g.Enter(1, 1);
    StageBattleManager& m = g.manager();
    // The press goes through the screen at the middle of the real button, so anything that covers
    // or disables it counts as well.
    const engine::Rect r = engine::GetRectTransform(engine::GameObject::Find("PauseButton"))->worldRect();
    const Vector2 button{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    // In play, the button pauses.
    g.Touch(button, button);
    // This shows that the point really hits the button; otherwise the refusal after the win would
    // prove nothing. Pausing also stops the game's clock, so it has to be resumed before the
    // battle can go on.
    EXPECT_TRUE(m.pause->isPause);
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    m.pause->DoResume();

    g.Castle(Whos::Enemy)->health = 0;
    ASSERT_TRUE(g.StepUntil([&g] { return g.stages().state == BattleState::Win; }, 10));
    g.Touch(button, button);
    // Key down and key up each get a frame, so the press is seen as a whole and not lost between
    // two frames.
    g.engine().input().QueueKeyDown(engine::KeyCode::Escape);
    g.Step();
    g.engine().input().QueueKeyUp(engine::KeyCode::Escape);
    g.Step();
    EXPECT_FALSE(m.pause->isPause);
    EXPECT_FALSE(m.pause->pauseUI->activeSelf());
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    // The panel still comes in its time. A pause here would have stopped the clock that the wait
    // runs on.
    EXPECT_TRUE(g.StepUntil([&m] { return m.winUI->gameObject()->activeSelf(); }, 200));
}

TEST(StageBattle, ASceneChangeOrAQuitDuringTheWaitAfterAWinKeepsWhatItEarned) {
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "scene change");
        testsupport::TempDir dir;
        int paid = 0;
        int soulAfter = 0;
        {
            // Both games use the same folder. The inner block ends the first one before the second
            // opens, as closing and starting the app would.
            stagetest::StageScene g(1, dir.path());
            g.Enter(1, 1);
            const int soul = g.player().SoulStone();
            g.Castle(Whos::Enemy)->health = 0;
            ASSERT_TRUE(g.StepUntil([&g] { return g.stages().state == BattleState::Win; }, 10));
            g.Step();
            if (!quit) {
                // Leaving for another scene and running four seconds there outlasts the wait for
                // the panel. The sum is taken after that, so a late second payment would raise it
                // above 300.
                g.Load("Elsewhere");
                g.Step(240);
            }
            paid = g.player().SoulStone() - soul;
            soulAfter = g.player().SoulStone();
        }
        stagetest::StageScene again(1, dir.path());
        StageData& stages = again.stages();
        stages.Load();
        ExpectWinKept(stages, paid);
        // The purse as the second start reads it must match what the first run had at its end.
        EXPECT_EQ(again.player().SoulStone(), soulAfter);
    }
}

TEST(StageBattle, NextAfterTheTablesLastWaveReturnsToTheMainMenu) {
    StageBattle g;
    g.Enter(4, 3);
    // There is no row after 4-3, so going on leads to the menu and leaves the stage and wave where
    // they are.
    g.manager().Next();
    EXPECT_TRUE(g.StepUntil([] { return engine::SceneManager::GetActiveScene().name() == "MainMenuScene"; }));
    EXPECT_EQ(g.stages().StageIndex(), 4);
    EXPECT_EQ(g.stages().WaveIndex(), 3);
}

// ---------------------------------------------------------------- recorded trace

std::string Hp(HeroControll* unit) {
    // Rounded up, so a castle with 0.2 health left still reads 1 and isn't taken for a fallen one.
    // A missing castle is written as a dash.
    return unit ? std::to_string(static_cast<int>(std::ceil(unit->health))) : std::string("-");
}

// Stage 1 wave 1 from seed 1: a drag over the board a second in a fixed round of directions, and every three
// seconds a tap on each sendable hero; a line every half second until the battle is decided or three
// minutes have passed.
TEST(StageBattle, ABattleFromAFixedSeedFollowsItsRecordedTrace) {
    StageBattle g(1);
    g.Enter(1, 1);
    StageBattleManager& m = g.manager();
    std::ostringstream trace;
    const char* ways = "LDRDLURD";
    // Halfway between cells 5 and 10, which is the middle of the four-by-four board, so a drag of
    // 60 pixels has room in all four directions.
    const Vector2 middle = (g.CellOnScreen(5) + g.CellOnScreen(10)) * 0.5f;
    // Two rounds make a second, so 360 rounds are the three minutes. The drags fall on even rounds
    // and take the next letter of the eight, starting again after eight seconds.
    for (int half = 0; half < 360 && g.stages().state == BattleState::Play; ++half) {
        if (half % 2 == 0) {
            // A drag of 60 pixels over the board from its middle.
            const char way = ways[(half / 2) % 8];
            // The drag is made in two legs of 30 pixels. Its 60 in all are well past the 20 at
            // which a press stops being a tap, so it moves the board and sends no hero.
            const Vector2 by = way == 'L'   ? Vector2(-30, 0)
                               : way == 'R' ? Vector2(30, 0)
                               : way == 'U' ? Vector2(0, 30)
                                            : Vector2(0, -30);
            auto& input = g.engine().input();
            input.QueuePointerDown(middle);
            g.Step();
            input.QueuePointerMove(middle + by);
            g.Step();
            input.QueuePointerMove(middle + by * 2);
            g.Step();
            input.QueuePointerUp(middle + by * 2);
            g.Step();
        }
        // Rounds 5, 11, 17 and so on, three seconds apart, and on odd rounds, so the taps don't
        // fall into a drag.
        if (half % 6 == 5) TapEveryHero(g);
        // The drag above has used four frames, so 26 more fill its half second to 30. The taps add
        // frames of their own, so `t` counts rounds and isn't an exact clock.
        g.Step(half % 2 == 0 ? 26 : 30);
        char sp[16];
        // Two fixed decimals keep tiny differences in the fraction out of the recorded text.
        std::snprintf(sp, sizeof sp, "%.2f", g.player().SP());
        trace << "t=" << half / 2.0 << " state=" << static_cast<int>(g.stages().state)
              << " timer=" << m.playTimer << " sp=" << sp << "/" << g.player().maxSP
              << " high=" << g.board().highValue << " players=" << g.stages().playersCount
              << " enemies=" << g.stages().enemysCount << " living=" << m.enemyBattleCount
              << " castles=" << Hp(g.Castle(Whos::Player)) << "," << Hp(g.Castle(Whos::Enemy))
              << " count=" << m.countdowns()[0] << "," << m.countdowns()[1]
              << " board=" << scenetest::Grid(g.board()) << "\n";
    }
    // Four seconds more let what follows the verdict run, so errors raised there are caught by the
    // last check and the end state is the settled one.
    g.Step(240);
    trace << "end state=" << static_cast<int>(g.stages().state) << "\n";
    testsupport::ExpectGolden("modes", "stage_battle", trace.str());
    EXPECT_TRUE(g.errors().empty());
}

}  // namespace

TEST(StageBattle, AKillAtAnyWriteOfGoingOnKeepsTheOldStageAndWaveOrTheNewOnesNeverAMix) {
    StageBattle g;
    g.Enter(1, 3);  // the last wave of stage 1: going on is stage 2, wave 1
    auto& prefs = engine::Engine::Get().System<engine::Preferences>();
    // A copy of the whole store as it stands on 1-3, taken before the dying store replaces it. The
    // cast is needed to copy the concrete type, and it throws if the fixture used another kind of
    // store.
    const engine::MemoryPreferenceStore before =
        dynamic_cast<engine::MemoryPreferenceStore&>(prefs.encrypted());
    testsupport::DyingStore& disk = testsupport::InstallDyingStore(prefs);
    // Each round lets the store die one write later than the last. The loop has no limit of its
    // own and ends with the first round in which Next gets through all its writes.
    for (int kill = 1;; ++kill) {
        SCOPED_TRACE(kill);
        // Both the store and the state in memory go back to 1-3, since the last round may have
        // moved either. The kill is set only after Load, so it falls in Next.
        disk.Restore(before);
        g.stages().Load();
        ASSERT_EQ(g.stages().StageIndex(), 1);
        disk.KillAfter(kill);
        bool killed = false;
        try {
            g.manager().Next();
        } catch (const testsupport::DyingStore::Killed&) {
            killed = true;
        }
        // Switched off before the store is read and restored, so that the checks and the next
        // round can't be killed themselves.
        disk.KillAfter(0);
        // Read from the store itself, as a new start would find it. A mix would be 2-3 or 1-1. A
        // killed round has to show 1-3 unchanged, so the pair may not be stored in two steps.
        const std::pair<int, int> kept{disk.GetInt("StageIndex"), disk.GetInt("WaveIndex")};
        if (!killed) {
            EXPECT_EQ(kept, (std::pair{2, 1}));
            break;
        }
        EXPECT_EQ(kept, (std::pair{1, 3}));
    }
}
