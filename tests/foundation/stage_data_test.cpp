/*
 * Checks StageData in two kinds of setup. A bare Driver with a hand-built table serves where the
 * limits of the table matter, and a PlayerGame serves where saved keys, player experience or scene
 * objects matter too. The StageProgress tests follow the current stage and wave, the records of
 * clears and their stored text; the BattleState tests follow pausing, health sums and capped
 * lists. Several checks read a public field beside its accessor, to tell the value that is kept
 * from the one that is handed out.
 */
#include <gtest/gtest.h>

#include "combat/hero_controll.h"
#include "foundation/json_helper.h"
#include "screens/open_box.h"
#include "screens/talk_manager.h"
#include "tests/foundation/player_fixture.h"

using testgame::PlayerGame;

namespace {

// A table of `stages` stages with `waves` waves each.
StageDB Table(int stages, int waves) {
    // The index runs on across stages and starts at 1, so a row has (stage - 1) * waves + wave: in
    // Table(4, 2), stage 3 wave 2 gets 6.
    StageDB db;
    int index = 1;
    for (int s = 1; s <= stages; ++s)
        for (int w = 1; w <= waves; ++w) {
            StageDBData row;
            row.stage = s;
            row.wave = w;
            row.index = index++;
            db.dataArray.push_back(row);
        }
    return db;
}

StageData& Stages(engine::Engine& e, StageDB db) {
    // The engine's data holds the object, so the reference must not be used after the Driver it
    // came from is gone.
    return *e.data().Emplace<StageData>(std::move(db), StageData::Settings{});
}

// The component lives on its GameObject: destroying that object ends the unit too, so the pointer
// must not be followed afterwards.
HeroControll* Unit(float maxHealth, float health) {
    auto* unit = engine::GameObject::Create("Unit")->AddComponent<HeroControll>();
    unit->stat.maxHealth = maxHealth;
    unit->health = health;
    return unit;
}

// The two results differ in the second and third star, so a merged record (1, 1, 1) can be told
// from either result alone.
const uint8_t kStars110[] = {1, 1, 0};
const uint8_t kStars101[] = {1, 0, 1};

}  // namespace

TEST(StageProgress, AFreshInstallOpensStageOneWaveOne) {
    PlayerGame game;
    StageData& s = game.stages();
    s.Load();
    EXPECT_EQ(s.StageIndex(), 1);
    EXPECT_EQ(s.WaveIndex(), 1);
    EXPECT_EQ(s.mode, StageMode::IdleBattle);
    ASSERT_EQ(s.stageStates.size(), 1u);
    EXPECT_EQ(s.stageStates[0].state, STAGESTATE::OPEN);
    // Load has to write the defaults itself: no save is called here, yet the key must exist.
    EXPECT_TRUE(game.store().HasKey("StageStats"));
    for (const char* key : {"StageIndex", "WaveIndex"})
        EXPECT_TRUE(PlayerData::saveInt().Contains(key)) << key;
    for (const char* key : {"StageMode", "StageStats", "QuestStats"})
        EXPECT_TRUE(PlayerData::saveString().Contains(key)) << key;
}

TEST(StageProgress, TheCurrentStageAndWaveStayInTheTable) {
    struct Case {
        const char* what;
        int stage, wave;
        int expectedStage, expectedWave;
    };
    // Both ends are bounded, and the wave by the rows of its stage: stage 99 of 12 becomes 12,
    // wave 9 of stage 2 becomes 3, and anything below 1 becomes 1.
    const Case cases[] = {
        {"past the last stage", 99, 1, 12, 1},
        {"wave 0", 3, 0, 3, 1},
        {"past the stage's waves", 2, 9, 2, 3},
        {"negative", -4, -1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::Driver d;
        StageData& s = Stages(d.engine(), Table(12, 3));
        s.SetStageIndex(c.stage);
        s.SetWaveIndex(c.wave);
        EXPECT_EQ(s.StageIndex(), c.expectedStage);
        EXPECT_EQ(s.WaveIndex(), c.expectedWave);
        // The bounded value is what gets stored, not the argument, so a later load cannot bring 99
        // back.
        EXPECT_EQ(engine::Prefs::Encrypted().GetInt("StageIndex"), c.expectedStage);
        EXPECT_EQ(engine::Prefs::Encrypted().GetInt("WaveIndex"), c.expectedWave);
    }
}

TEST(StageProgress, AnEmptyTableIsGuarded) {
    testsupport::Driver d;
    StageData& s = Stages(d.engine(), {});
    EXPECT_EQ(s.GetStageMaxCount(), 0);
    EXPECT_EQ(s.MaxStageIndex(), 0);
    // With no rows the upper limit is 0, below the lower limit of 1. The lower one has to win, so
    // 5 becomes 1 and not 0.
    s.SetStageIndex(5);
    s.SetWaveIndex(5);
    EXPECT_EQ(s.StageIndex(), 1);
    EXPECT_EQ(s.WaveIndex(), 1);
    EXPECT_EQ(s.FindWave(1, 1), nullptr);
    // Load opens stage 1 wave 1 even when the table has no such row, hence one active stage.
    s.Load();
    EXPECT_EQ(s.GetActiveStageCount(), 1);
}

TEST(StageProgress, LookupsOverTheTable) {
    testsupport::Driver d;
    StageData& s = Stages(d.engine(), Table(4, 2));
    EXPECT_EQ(s.GetStageMaxCount(), 4);
    EXPECT_EQ(s.GetWaveCount(3), 2);
    EXPECT_EQ(s.GetWaveCount(5), 0);
    EXPECT_EQ(s.FindWave(3, 2)->index, 6);
    EXPECT_EQ(s.FindWave(3, 3), nullptr);
    // The setter keeps 9 as given; only the accessor bounds it by the table's 4 stages. That is
    // why the field is read directly as well.
    s.SetMaxStageIndex(9);
    EXPECT_EQ(s._maxStageIndex, 9);
    EXPECT_EQ(s.MaxStageIndex(), 4);
}

TEST(StageProgress, FirstClearsGiveExperienceAndReplaysKeepTheBestStars) {
    PlayerGame game;
    StageData& s = game.stages();
    PlayerData& p = game.player();
    p.Load();
    s.Load();
    // Set after both loads, so that the rewards below add to a known 10.
    p.SetExp(10);
    // The result counts stars that were not held before: 2 on the first clear, which also takes
    // the experience from 10 to 12. The replay below earns two stars but only the third is new, so
    // it returns 1.
    EXPECT_EQ(s.SetReward(2, 3, kStars110), 2);
    StageState first = s.GetStageState(2, 3);
    EXPECT_EQ(first.stars, (std::array<int, 3>{1, 1, 0}));
    // star1 to star3 hold the result of a replay, not the best stars, so they are still 0 after a
    // first clear.
    EXPECT_EQ(first.star1 + first.star2 + first.star3, 0);
    EXPECT_EQ(first.state, STAGESTATE::OPEN);
    EXPECT_EQ(p.exp, 12);
    // Each record is stored as JSON text inside an outer JSON list, so its quotes are escaped once
    // more and the search text needs a backslash before each quote.
    EXPECT_NE(game.store().GetString("StageStats").find("\\\"wave\\\": 3"), std::string::npos);

    EXPECT_EQ(s.SetReward(2, 3, kStars101), 1);
    StageState replay = s.GetStageState(2, 3);
    EXPECT_EQ(replay.stars, (std::array<int, 3>{1, 1, 1}));
    EXPECT_EQ(replay.star1, 1);
    EXPECT_EQ(replay.star2, 0);
    EXPECT_EQ(replay.star3, 1);
    EXPECT_EQ(p.exp, 12);  // no experience for a replay

    // More than three entries are not looked at; fewer count as not earned.
    const uint8_t five[] = {0, 0, 0, 1, 1};
    // The only earned stars are in the fourth and fifth places, so nothing counts.
    EXPECT_EQ(s.SetReward(4, 1, five), 0);
    const uint8_t one[] = {1};
    EXPECT_EQ(s.SetReward(4, 2, one), 1);
    EXPECT_EQ(s.GetStageState(4, 2).stars, (std::array<int, 3>{1, 0, 0}));
}

TEST(StageProgress, StatesOpenAndCount) {
    PlayerGame game;
    StageData& s = game.stages();
    s.Load();
    // Load has just written the key. Removing it makes the next save visible: the key comes back
    // only if something is stored.
    game.store().DeleteKey("StageStats");
    s.OpenStage(1, 1);  // has a record: nothing
    EXPECT_FALSE(game.store().HasKey("StageStats"));
    s.OpenStage(3, 2);
    EXPECT_EQ(s.GetStageState(3, 2).state, STAGESTATE::OPEN);
    EXPECT_TRUE(game.store().HasKey("StageStats"));
    s.SetStageState(3, 3, STAGESTATE::PLAYING, false);
    s.SetStageState(4, 1, STAGESTATE::LOCK, false);
    // Counted are (1, 1), (3, 2) and the PLAYING (3, 3); the locked (4, 1) has a record but is not
    // active.
    EXPECT_EQ(s.GetActiveStageCount(), 3);
    game.store().DeleteKey("StageStats");
    s.SetStageState(3, 3, STAGESTATE::OPEN, true);  // an existing record is not saved here
    EXPECT_FALSE(game.store().HasKey("StageStats"));
    EXPECT_EQ(s.GetStageState(7, 7).state, STAGESTATE::LOCK);
    EXPECT_EQ(s.stageStates.size(), 4u);  // a looked-up missing record is not stored
}

TEST(StageProgress, SaveAndLoadRoundTripAndDamagedListsAreKeptAside) {
    PlayerGame game;
    StageData& s = game.stages();
    s.Load();
    s.SetReward(1, 2, kStars110);
    s.completedQuests = {3, 5};
    s.SetStageMode(StageMode::StageBattle);
    s.SetStageIndex(2);
    s.Save();
    EXPECT_EQ(game.store().GetString("StageMode"), "StageBattle");

    // The fields are emptied directly, because a setter such as SetStageIndex would also overwrite
    // the stored value that Load has to bring back.
    s.stageStates.clear();
    s.completedQuests.clear();
    s._stageIndex = 0;
    s.Load();
    EXPECT_EQ(s.StageIndex(), 2);
    EXPECT_EQ(s.mode, StageMode::StageBattle);
    EXPECT_EQ(s.completedQuests, (std::vector<int>{3, 5}));
    EXPECT_EQ(s.GetStageState(1, 2).stars, (std::array<int, 3>{1, 1, 0}));

    game.store().SetString("StageMode", "stagebattle");
    // Only the first record is usable; the second has two stars instead of three and the third has
    // state 7. Load keeps the good one and puts the whole original text aside, so nothing is lost.
    // The quest list below is a bare array without the "items" object, and is refused as a whole.
    const std::string stats = JsonHelper::ToJson(std::vector<std::string>{
        R"({"stage":1,"wave":1,"stars":[1,0,0],"state":1})",
        R"({"stage":2,"wave":1,"stars":[1,0],"state":1})", R"({"stage":2,"wave":2,"state":7})"});
    game.store().SetString("StageStats", stats);
    game.store().SetString("QuestStats", "[1,2]");
    s.Load();
    EXPECT_EQ(s.mode, StageMode::Research);  // any other name
    EXPECT_EQ(s.stageStates.size(), 1u);
    EXPECT_TRUE(s.completedQuests.empty());
    EXPECT_EQ(game.store().GetString("StageStats.unreadable"), stats);
    EXPECT_EQ(game.store().GetString("QuestStats.unreadable"), "[1,2]");
}

TEST(BattleState, IsPausedByItsFlagADialogueOrTheBoxReveal) {
    PlayerGame game;
    StageData& s = game.stages();
    EXPECT_FALSE(s.IsPause());
    // isPlay() gives access to a shared flag. Each flag is cleared before the next is set, so
    // every pause seen here has a single cause.
    TalkManager::isPlay() = true;
    EXPECT_TRUE(s.IsPause());
    TalkManager::isPlay() = false;
    OpenBoxManager::isPlay() = true;
    EXPECT_TRUE(s.IsPause());
    OpenBoxManager::isPlay() = false;
    s.SetIsPause(true);
    EXPECT_TRUE(s.IsPause());
}

TEST(BattleState, CastlesAndTowersSumTheirHealth) {
    PlayerGame game;
    StageData& s = game.stages();
    s.AddCastle(Whos::Enemy, Unit(300, 300));
    HeroControll* towerA = Unit(50, 50);
    HeroControll* towerB = Unit(50, 50);
    s.AddTower(Whos::Enemy, towerA);
    s.AddTower(Whos::Enemy, towerB);
    EXPECT_FLOAT_EQ(s.GetMaxHealth(Whos::Enemy), 400);
    // An inactive tower drops out of the current health (300 + 50 = 350) but stays in the maximum
    // and keeps its place, so the third tower below is refused.
    towerB->gameObject()->SetActive(false);
    EXPECT_FLOAT_EQ(s.GetTotalHealth(Whos::Enemy), 350);

    HeroControll* third = Unit(80, 80);
    s.AddTower(Whos::Enemy, third);  // both places taken
    EXPECT_FLOAT_EQ(s.GetMaxHealth(Whos::Enemy), 400);
    EXPECT_NE(s.enemyTowers[0].get(), third);
    EXPECT_NE(s.enemyTowers[1].get(), third);
    // A destroyed tower frees its place.
    engine::DestroyImmediate(towerA->gameObject());
    s.AddTower(Whos::Enemy, third);
    EXPECT_EQ(s.enemyTowers[0].get(), third);
    // The maximum is summed up as units are added and does not drop when one is destroyed: 300 +
    // 50 + 50 + 80 = 480.
    EXPECT_FLOAT_EQ(s.GetMaxHealth(Whos::Enemy), 480);

    s.AddCastle(Whos::Player, Unit(500, 120));
    s.AddCastle(Whos::NPC, Unit(900, 900));
    s.AddTower(Whos::NPC, Unit(10, 10));
    EXPECT_FLOAT_EQ(s.GetMaxHealth(Whos::Player), 500);
    EXPECT_FLOAT_EQ(s.GetMaxHealth(Whos::NPC), 500);  // the player's
    EXPECT_FLOAT_EQ(s.GetTotalHealth(Whos::Player), 120);
    EXPECT_FLOAT_EQ(s.GetTotalHealth(Whos::NPC), 900);  // only the castle
}

TEST(BattleState, CapsOfLevelsListsAndStars) {
    PlayerGame game;
    StageData& s = game.stages();
    EXPECT_EQ(s.playersMaxCount, 20);
    EXPECT_EQ(s.enemysMaxCount, 20);
    // The level stops at 9: the first call goes from 8 to 9, the second reports false and changes
    // nothing.
    s.playerLevel = 8;
    EXPECT_TRUE(s.playerLevelUp());
    EXPECT_FALSE(s.playerLevelUp());
    EXPECT_EQ(s.playerLevel, 9);

    s.ResetEnemyList();
    EXPECT_EQ(s.enemyStageLevel, 1);
    // Leaves a gap at place 1. The next name goes into the first empty place, and the size becomes
    // that place plus one, 2, although three places hold names.
    s.enemyList[0] = "Skull";
    s.enemyList[2] = "Skull";
    s.AddEnemyList("SkullKnight");
    EXPECT_EQ(s.enemyList[1], "SkullKnight");
    EXPECT_EQ(s.enemyListSize, 2);
    // Nine of the twelve places are still free, so the last three calls find no room and must
    // leave the list as it is.
    for (int i = 0; i < 12; ++i)
        s.AddEnemyList("SkullArcher");
    EXPECT_EQ(s.enemyListSize, 12);
    EXPECT_EQ(s.enemyList[11], "SkullArcher");

    EXPECT_EQ(s.AddStar(Whos::Player, 2), 2);
    // The address shows whether StartScene resets the values in place; a newly built vector could
    // hold the same zeros and go unnoticed.
    const int* kept = s.stars.data();
    s.StartScene("X");
    EXPECT_EQ(s.stars.data(), kept);  // the existing array, its values reset
    EXPECT_EQ(s.stars, (std::vector<int>{0, 0}));
    s.stars.clear();
    s.StartScene("X");
    EXPECT_EQ(s.stars, (std::vector<int>{0, 0}));  // made when missing
    EXPECT_EQ(s.battleScene, "X");
    EXPECT_TRUE(s.isNetworkBattle);
    EXPECT_EQ(s.AddStar(Whos::Enemy, 1), 1);

    s.AddRewardItem(100, 3);
    s.AddRewardItem(101, 1);
    EXPECT_EQ(s.GetRewardItemCount(), 2);
    EXPECT_EQ(s.GetRewardItem(1)->id, 101);
    EXPECT_EQ(s.GetRewardItem(2), nullptr);
    // Removing place 0 moves item 101 down to it, so its value 1 is found there; place 5 is out of
    // range and ignored.
    s.RemoveRewardItem(0);
    s.RemoveRewardItem(5);
    EXPECT_EQ(s.GetRewardItem(0)->value, 1);
    s.RemoveRewardItemAll();
    EXPECT_EQ(s.GetRewardItemCount(), 0);
}
