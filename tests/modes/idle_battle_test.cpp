// The idle run: the stage table's cycle, the run's keys, the enemy scaling, the holy level, squads and
// units, the tap gate, quests, the idle screen, the board clear and leaving the scene.
#include <gtest/gtest.h>

#include <cmath>

#include "board/block_controll.h"
#include "board/tile_value.h"
#include "combat/bullet_controll.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/player_data.h"
#include "modes/idle_battle_ui.h"
#include "modes/idle_popups.h"
#include "modes/idle_quests.h"
#include "screens/screen_entries.h"
#include "tests/modes/idle_fixture.h"
#include "tests/support/dying_store.h"

namespace {

using idletest::IdleGame;
using idletest::QuietIdle;

// Builds a table of n rows, one wave each, where stage and index both equal the row's running
// number. Rows(3) has stages 1, 2 and 3, so a row that was found can be recognised by its index.
StageDB Rows(int n) {
    StageDB table;
    for (int i = 1; i <= n; ++i) {
        StageDBData row;
        row.key = "Meadow";
        row.stage = i;
        row.wave = 1;
        row.index = i;
        table.dataArray.push_back(row);
    }
    return table;
}

// The reward is the same 100 Gold for each quest made here, so the lookups can differ only by key,
// stage and startstage.
IdleQuestDBData Quest(int key, int stage, int startstage) {
    IdleQuestDBData q;
    q.key = key;
    q.stage = stage;
    q.startstage = startstage;
    q.rewardkey = "Gold";
    q.rewardvalue = 100;
    return q;
}

// A stand-in for the box info popup: remembers what it was opened for.
class RecordingBoxInfo final : public BoxInfoManager {
  public:
    using BoxInfoManager::Open;
    std::vector<int> opened;
    // Overriding one Open would hide the base's other overloads of that name, which the using line
    // above keeps in reach. A null box is written down as -1.
    void Open(HeroControll* box) override { opened.push_back(box ? box->blockValue : -1); }
};

TEST(IdleStageTable, StagesCycleThroughTheTableByRunningNumber) {
    const StageData stages(Rows(30), StageData::Settings{});
    struct Case {
        int stage;
        int row;  // 0: none
    } cases[] = {{1, 1}, {30, 30}, {31, 1}, {60, 30}, {61, 1}, {0, 0}, {-4, 0}};
    // With 30 rows, stage s lands on row (s - 1) % 30 + 1: stage 31 gives 30 % 30 + 1 = 1 and
    // stage 60 gives 59 % 30 + 1 = 30. Zero and negative stages are not wrapped but have no row.
    for (const Case& c : cases) {
        const StageDBData* row = stages.FindIdleWave(c.stage);
        // A missing row reads as 0, which no real row carries because Rows numbers from 1.
        EXPECT_EQ(row ? row->index : 0, c.row) << "stage " << c.stage;
    }
}

TEST(IdleQuestTable, TheNextQuestIsTheFirstOpenRowAtOrAboveTheStage) {
    StageData stages(Rows(1), StageData::Settings{});
    // For a run at stage 4, key 1 lies behind it, and keys 2 and 3 share stage 5, so only their
    // order in the table decides between them.
    stages.idleQuestDB.dataArray = {Quest(1, 3, 0), Quest(2, 5, 3), Quest(3, 5, 3), Quest(4, 9, 5)};
    EXPECT_EQ(stages.FindNextIdleQuest(4)->key, 2);
    EXPECT_EQ(stages.FindNextIdleQuestIndex(4), 1);
    stages.completedQuests = {2};
    EXPECT_EQ(stages.FindNextIdleQuest(4)->key, 3);  // a completed quest ahead is passed over
    EXPECT_EQ(stages.FindNextIdleQuest(1)->key, 1);  // one never paid below the run still comes first
    stages.completedQuests = {1, 2, 3, 4};
    // Once each row is completed the pointer form gives null and the index form -1; callers have
    // to check before they use either.
    EXPECT_EQ(stages.FindNextIdleQuest(1), nullptr);
    EXPECT_EQ(stages.FindNextIdleQuestIndex(1), -1);
    // A negative number falls to the first row. Wrapped over the four rows, -3 would be index 1
    // and give key 2 instead.
    EXPECT_EQ(stages.FindIdleQuest(-3)->key, 1);
    // 5 % 4 = 1, and the row at index 1 has key 2.
    EXPECT_EQ(stages.FindIdleQuest(5)->key, 2);  // modulo the rows
}

TEST(IdleRun, SaveWritesTheRunsKeysAndDeleteErasesTheRunButKeepsItsHistory) {
    QuietIdle g;
    IdleBattleManager& m = g.manager();
    // Stage, wave and play time are static counters, while the holy level and the boss time are
    // members of the manager; Save has to gather both kinds.
    IdleBattleManager::stageIndex() = 12;
    IdleBattleManager::waveIndex() = 4;
    IdleBattleManager::playTimeSec() = 77;
    m.holyLevel = 3;
    m.bossTimeSec = 5;
    m.isBossWave = false;
    m.Save();
    auto& store = g.store();
    EXPECT_EQ(store.GetInt("IdleStageIndex"), 12);
    EXPECT_EQ(store.GetInt("IdleWaveIndex"), 4);
    EXPECT_EQ(store.GetInt("IdleholyLevel"), 3);
    EXPECT_EQ(store.GetInt("IdlePlayTimeSec"), 77);
    EXPECT_EQ(store.GetInt("IdleBossTimeSec"), 5);
    EXPECT_EQ(store.GetInt("IdleSaveTime"), GameManager::GetVersionTime());
    EXPECT_TRUE(store.HasKey("idlebattle.blocks"));
    // A saved boss time marks the boss wave, whatever the flag says.
    m.isBossWave = false;
    m.Load();
    EXPECT_TRUE(m.isBossWave);

    // These keys are planted with a value of no meaning, so that after Delete a missing key was
    // really erased and a present one really kept.
    for (const char* key : {"IdleClearCount", "IdleCloseCount", "IdlePlayCount", "IdleLastStage", "Timer"})
        ASSERT_TRUE(store.SetInt(key, 2));
    ASSERT_TRUE(store.SetBool("isNoMoreEvent", true));
    // "Timer" exists twice, as a stored key and as an inventory item, and Delete has to remove
    // both.
    InvenData::Add("Timer", 1, "default");
    g.player().AddGold(500);
    m.Delete();
    for (const char* key :
         {"IdleStageIndex", "IdleWaveIndex", "IdleholyLevel", "IdlePlayTimeSec", "IdleBossTimeSec",
          "IdleIsBossWave", "IdleClearCount", "Timer", "idlebattle.blocks"})
        EXPECT_FALSE(store.HasKey(key)) << key;
    // What outlives a run: the time of the last save, the counts of closes and plays, the last
    // stage and the event switch. The clear count is not among them and starts afresh with the
    // next run.
    for (const char* key :
         {"IdleSaveTime", "IdleCloseCount", "IdlePlayCount", "IdleLastStage", "isNoMoreEvent"})
        EXPECT_TRUE(store.HasKey(key)) << key;
    EXPECT_EQ(InvenData::GetAmount("Timer"), 0);
    EXPECT_EQ(g.player().Gold(), 0);
    // The stage goes back to 1 and not to 0, because stage 0 has no row in the stage table.
    EXPECT_EQ(IdleBattleManager::stageIndex(), 1);
}

TEST(IdleRun, EnemyLevelsCountsAndBossHealthFollowTheStageBands) {
    QuietIdle g;
    IdleBattleManager& m = g.manager();
    // Most edges of the bands appear as a pair, the last stage of one and the first of the next,
    // so that a bound moved by one shows up. The level can leap there: 30 at stage 60, 46 at stage
    // 61.
    const std::pair<int, int> levels[] = {{1, 1},     {4, 2},     {10, 3},    {11, 3},    {20, 6},
                                          {21, 8},    {30, 10},   {31, 11},   {40, 15},   {41, 21},
                                          {60, 30},   {61, 46},   {80, 60},   {81, 101},  {100, 125},
                                          {101, 226}, {200, 449}, {201, 851}, {300, 1272}};
    for (auto [stage, level] : levels) {
        IdleBattleManager::stageIndex() = stage;
        EXPECT_EQ(m.GetEnemyLevel(), level) << "stage " << stage;
    }
    // Twelve names set the ceiling. Wave w asks for 2 * w enemies, which reaches 12 at wave 6;
    // wave 7 would ask for 14 but stays at 12.
    m.waveUnits = std::vector<std::string>(12, "Skull");
    const int counts[] = {2, 4, 6, 8, 10, 12, 12, 12, 12, 12};
    for (int w = 1; w <= 10; ++w) {
        IdleBattleManager::waveIndex() = w;
        IdleBattleManager::stageIndex() = 1;
        EXPECT_EQ(m.GetWaveEnemyCount(), counts[w - 1]) << "wave " << w;
        IdleBattleManager::stageIndex() = 41;
        // From stage 41 a wave has at least four enemies. That changes wave 1 alone, from 2 to 4,
        // since wave 2 has four anyway.
        EXPECT_EQ(m.GetWaveEnemyCount(), std::max(4, counts[w - 1])) << "wave " << w << " from stage 41";
    }
    m.waveUnits = {"Skull", "Skull", "Skull"};
    IdleBattleManager::stageIndex() = 50;
    IdleBattleManager::waveIndex() = 1;
    // The ceiling wins over the floor: stage 50 raises wave 1 from 2 to 4, but the list holds only
    // three names.
    EXPECT_EQ(m.GetWaveEnemyCount(), 3);
    // With a base of 1000 the factors can be read off directly: 2 at stage 10, 3 at 11, 5 at 60, 8
    // at 61 and 10 at 81.
    const std::pair<int, float> bosses[] = {{10, 2000}, {11, 3000}, {60, 5000}, {61, 8000}, {81, 10000}};
    for (auto [stage, health] : bosses) {
        IdleBattleManager::stageIndex() = stage;
        EXPECT_EQ(m.GetEnemyBossHealth(1000), health) << "stage " << stage;
    }
}

TEST(IdleRun, TheFirstTwoRunsMeetWeakerEnemiesInTheirFirstStages) {
    QuietIdle g;
    IdleBattleManager& m = g.manager();
    const SHeroDB* golem = HerosData::Instance()->FindByKey("SkullGolem");
    IdleBattleManager::stageIndex() = 10;
    // The expected health is read from the hero table, so changes to the balance do not break the
    // test. The last argument is 2 for the boss and 1 for the ordinary enemy further down.
    const float table = HerosData::GetStat(*golem, m.GetEnemyLevel(), 2).maxHealth;
    m.playCount = 0;
    HeroControll* first = m.SpawnEnemy(3, golem, true);
    ASSERT_NE(first, nullptr);
    // Two factors meet: a boss at stage 10 has twice its table health, and the first run cuts that
    // to 0.3, which leaves 0.6 of the table value.
    EXPECT_FLOAT_EQ(first->stat.maxHealth, table * 2 * 0.3f);
    EXPECT_FLOAT_EQ(first->stat.damageLevel(), -0.4f);
    EXPECT_EQ(first->squadIndex, 6);
    EXPECT_EQ(m.boss.get(), first);
    // playCount is the number of runs before this one, so 2 means the third run, the first without
    // the weakening: full table health and a damage level of 0.
    m.playCount = 2;
    HeroControll* third = m.SpawnEnemy(0, golem, false);
    ASSERT_NE(third, nullptr);
    EXPECT_FLOAT_EQ(third->stat.maxHealth, HerosData::GetStat(*golem, m.GetEnemyLevel(), 1).maxHealth);
    EXPECT_FLOAT_EQ(third->stat.damageLevel(), 0.0f);
}

TEST(IdleRun, TheHolyLevelFollowsTheHighestTileFromTwelveUp) {
    QuietIdle g;
    IdleBattleManager& m = g.manager();
    m.holyLevel = 1;
    // From tile 12 up the level is the tile less 10, so 17 gives 7. Below 12 the level is left
    // alone: the second 11 keeps 7. It is no running maximum either, as 13 then brings it down to
    // 3.
    const std::pair<int, int> steps[] = {{11, 1}, {12, 2}, {17, 7}, {11, 7}, {13, 3}};
    for (auto [high, holy] : steps) {
        g.board().highValue = high;
        // The tick is called by hand, so the result does not depend on when the run's own timer
        // fires.
        m.TimerTick();
        EXPECT_EQ(m.holyLevel, holy) << "highest tile " << high;
    }
    EXPECT_EQ(g.store().GetInt("IdleholyLevel"), 3);
    EXPECT_EQ(m.levelUpUI->levelText->text, "x3");
}

TEST(IdleRun, SquadSlotsFollowTheAttackRange) {
    QuietIdle g;
    IdleBattleManager& m = g.manager();
    // Reach 3.0, 0.6, 0.7, 1.2: the shortest reach stands in front.
    m.SetSquad(Whos::Enemy, std::vector<std::string>{"FlyingSheep", "SheepMilita", "SheepFootman",
                                                     "SheepPike", "Castle", "Meteor", "Nobody"});
    // Seven names go in and four squads come out: Castle, Meteor and Nobody take no slot.
    ASSERT_EQ(m.enemySquads.size(), 4u);
    EXPECT_EQ(m.GetSquadKey(Whos::Enemy, 0), "SheepMilita");
    EXPECT_EQ(m.GetSquadKey(Whos::Enemy, 1), "SheepFootman");
    EXPECT_EQ(m.GetSquadKey(Whos::Enemy, 2), "SheepPike");
    // FlyingSheep was named first but has the longest reach, 3.0, so sorting puts it in the last
    // slot.
    EXPECT_EQ(m.GetSquadKey(Whos::Enemy, 3), "FlyingSheep");
    // A hero without a slot still gets an index, and Castle's lies well beyond the four slots in
    // use.
    EXPECT_EQ(m.GetSquadIndex(Whos::Enemy, *HerosData::Instance()->FindByKey("Castle")), 12);
    EXPECT_EQ(m.GetSquadIndex(Whos::Enemy, "SkullLord", 8), 7);
    EXPECT_GT(m.enemySquadMinX, 0.0f);
}

TEST(IdleRun, AnEmptyIdleSquadGetsTheFarmerSavedBeforeTheSquadIsBuilt) {
    IdleGame g;
    // The squad has to be emptied before Enter, as the farmer is put in while the scene starts.
    // That is why this test uses IdleGame, which leaves entering to the test.
    g.SetSquad(0, {});
    g.Enter();
    EXPECT_TRUE(g.player().IsDec(0, "SheepFarmer"));
    // The store is read as well as the player, because the farmer must already be saved and not
    // only be held in memory.
    EXPECT_NE(g.store().GetString("PlayerDecs").find("SheepFarmer"), std::string::npos);
    EXPECT_EQ(g.manager().GetSquadKey(Whos::Player, 0), "SheepFarmer");
}

TEST(IdleRun, ASecondTileOfAHeroOnTheFieldRaisesAndHealsItsUnit) {
    QuietIdle g;
    IdleBattleManager& m = g.manager();
    InvenData::Add("SheepMilita", 1, "default");
    HeroControll* unit = m.SpawnUnit(Whos::Player, "SheepMilita", 0, false);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->squadIndex, m.GetSquadIndex(Whos::Player, "SheepMilita", 2));
    // Low health makes the healing visible; a unit still at full health would pass the check below
    // without it.
    unit->SetHealth(5);
    g.player().SetDecSlotLevel(0, 1, 4);
    // Null means here that no new unit was made, not that the call failed: the unit on the field
    // took over the level set in its squad slot and was healed to its new maximum.
    EXPECT_EQ(m.SpawnUnit(Whos::Player, "SheepMilita", 0, false), nullptr);
    EXPECT_EQ(g.Units("Player").size(), 1u);
    EXPECT_EQ(unit->stat.level, 4);
    EXPECT_FLOAT_EQ(unit->health, unit->stat.maxHealth);
    EXPECT_FLOAT_EQ(unit->stat.damageLevel(), 1.0f);
    EXPECT_EQ(unit->noHitFrame, 60);

    // While the board replays an undo nothing comes.
    g.board().isUndoing = true;
    EXPECT_EQ(m.SpawnUnit(Whos::Player, "SheepFootman", 0, false), nullptr);
    g.board().isUndoing = false;
    // The refused unit must not have been put on the field unseen; a null return alone would not
    // show that.
    EXPECT_EQ(g.Unit("Player", "SheepFootman"), nullptr);

    // At holy level 3 a new unit has three times its table health and damage, at full health.
    m.holyLevel = 3;
    HeroControll* knight = m.SpawnUnit(Whos::Player, "SheepFootman", 1, false);
    ASSERT_NE(knight, nullptr);
    // The plain level 1 row of the table, without the holy level, is the base that the factor of
    // three is checked against.
    const HeroStat table = HerosData::GetStat(*HerosData::Instance()->FindByKey("SheepFootman"), 1, 1);
    EXPECT_FLOAT_EQ(knight->stat.maxHealth, table.maxHealth * 3);
    EXPECT_FLOAT_EQ(knight->stat.damage, table.damage * 3);
    EXPECT_FLOAT_EQ(knight->health, knight->stat.maxHealth);

    // The "Soul" figure has no field unit.
    EXPECT_EQ(m.SpawnUnit(Whos::Player, "Soul", 0, false), nullptr);

    // The stage's boss through the squad spawn stands at slot 3, doubled in size.
    HeroControll* boss = m.SpawnUnit(Whos::Enemy, m.waveData->boss, 1, false);
    ASSERT_NE(boss, nullptr);
    EXPECT_TRUE(boss->isBoss);
    EXPECT_EQ(boss->squadIndex, 3);
    EXPECT_EQ(m.boss.get(), boss);
    EXPECT_EQ(boss->transform()->localScale().x, 2.0f);
}

TEST(IdleRun, ASkillRowActsOnOneEnemyMoreThanItsLevel) {
    QuietIdle g;
    IdleBattleManager& m = g.manager();
    // Four enemies are more than the three that the larger skill below needs, so the size of the
    // field does not limit the count.
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(m.SpawnEnemy(i, HerosData::Instance()->FindByKey("Skull"), false), nullptr);
    auto shots = [] {
        int n = 0;
        // The hits of a skill show as active bullets with a moveSpeed of 0, so shots in flight are
        // left out of the count.
        for (BulletControll* b : engine::FindObjectsOfType<BulletControll>())
            n += b->gameObject()->activeInHierarchy() && b->moveSpeed == 0 ? 1 : 0;
        return n;
    };
    const int before = shots();
    m.SpawnSkill(Whos::Player, "Meteor", 0);
    EXPECT_EQ(shots() - before, 1);
    m.SpawnSkill(Whos::Player, "Meteor", 2);
    // The count runs on from the first skill: one hit at level 0 and three at level 2 make four.
    EXPECT_EQ(shots() - before, 4);
}

TEST(IdleRun, TheTapGateOpensBoxesAndSendsWithAFreeSpawn) {
    QuietIdle g;
    IdleBattleManager& m = g.manager();
    auto* box = engine::GameObject::Create("RecordingBox")->AddComponent<RecordingBoxInfo>();
    // The recorder takes the place of the run's own popup, so a tap on a box leaves its tile value
    // in opened.
    m.boxInfoManager = box;
    BlockManager& board = g.board();
    board.ClearAll();
    g.Step(2);
    board.SetNumber(0, tile::kBoxFirst, 1);
    board.SetNumber(1, 3, 1);  // tier 2
    board.SetNumber(2, 2, 1);  // tier 1
    g.Step(2);
    // The placed tiles have sent their units; the field starts empty for the gate.
    for (HeroControll* u : g.Units("Player"))
        ObjectPooler::Instance()->Despawn(u->gameObject());
    // Does the work of a finished press: puts the cell's figure into touchHero and runs the gate.
    // Whatever the gate decides, it has to let go of the figure, which is checked on each tap.
    auto tap = [&](int cell) {
        board.touchHero = board.Cell(cell)->hero;
        m.TouchSpawnHero();
        EXPECT_EQ(board.touchHero.get(), nullptr);
    };
    tap(0);
    EXPECT_EQ(box->opened, std::vector<int>{tile::kBoxFirst});
    board.isSpawn = true;
    tap(2);
    EXPECT_FALSE(board.isSpawn);  // a tier-1 tap clears a pending free spawn
    tap(1);
    EXPECT_EQ(board.Cell(1)->value, 3);  // no free spawn: nothing sent
    board.isSpawn = true;
    tap(1);
    // Sending the unit uses up the free spawn, so one spawn pays for one tile.
    EXPECT_FALSE(board.isSpawn);
    EXPECT_NE(g.Unit("Player", "SheepMilita"), nullptr);
    g.Step(2);
    EXPECT_EQ(board.Cell(1)->value, 0);
    // With its unit on the field the tile stays and the unit is healed.
    board.SetNumber(1, 3, 1);
    g.Step(2);
    // The free spawn is given again, so the tile can only stay because its unit is already on the
    // field, not for want of a spawn.
    board.isSpawn = true;
    tap(1);
    g.Step(2);
    EXPECT_EQ(board.Cell(1)->value, 3);
}

TEST(IdleRun, APressHoldsTheBoardFigureUntilADragOfMoreThanTwentyPixels) {
    QuietIdle g;
    IdleBattleManager& m = g.manager();
    BlockManager& board = g.board();
    board.ClearAll();
    g.Step(2);
    board.SetNumber(5, 3, 1);
    g.Step(2);
    const engine::Vector2 world = board.Cell(5)->transform()->position().xy();
    // The touch methods take screen pixels, so the cell's world position is first put through the
    // camera that draws the board.
    const engine::Vector2 at = m.blockCamera->WorldToScreenPoint({world.x, world.y, 0}).xy();
    m.TouchBegan(engine::Vector3(at));
    ASSERT_NE(m.touchHero.get(), nullptr);
    EXPECT_EQ(m.touchHero.get(), board.Cell(5)->hero.get());
    m.TouchMove(at + engine::Vector2(15, 0));
    EXPECT_NE(m.touchHero.get(), nullptr);  // within 20 pixels the hold stays
    // This point is 36 pixels from the start and 21 from the last move, more than twenty by either
    // measure.
    m.TouchMove(at + engine::Vector2(36, 0));
    EXPECT_EQ(m.touchHero.get(), nullptr);
    EXPECT_EQ(m.touchMovePosition, at + engine::Vector2(36, 0));
    m.TouchRelease(engine::Vector3(at));
    EXPECT_EQ(m.touchStartPosition, engine::Vector2::zero());
    // Outside a gesture a move does nothing.
    m.TouchMove(at + engine::Vector2(200, 0));
    EXPECT_EQ(m.touchMovePosition, at + engine::Vector2(36, 0));
}

TEST(IdleRun, TheQuestListAndPanelShowTheirProgress) {
    QuietIdle g;
    StageData& stages = g.stages();
    stages.idleQuestDB.dataArray = {Quest(1, 8, 0), Quest(2, 15, 10), Quest(3, 20, 15)};
    stages.completedQuests = {1};
    // The stage is kept in two places, the stage data and the run's static counter, and both are
    // set here so that they agree.
    stages.SetIdleStageIndex(12);
    IdleBattleManager::stageIndex() = 12;
    IdleBattleManager::waveIndex() = 4;
    auto* list = engine::FindObjectOfType<QuestListManager>(true);
    ASSERT_NE(list, nullptr);
    list->LoadData();
    ASSERT_EQ(list->questDatas.size(), 3u);
    // The list counts stages already finished plus the part of the current one: 11 + 4/10 = 11.4.
    // Quest 2 runs from 10 to 15, so (11.4 - 10) / 5 = 0.28.
    EXPECT_FLOAT_EQ(list->questDatas[1].fillAmount, 0.28f);
    EXPECT_EQ(list->questDatas[1].nextKey, 2);
    EXPECT_TRUE(list->questDatas[0].isComplete);
    auto* row = engine::GameObject::Create("Row")->AddComponent<QuestCellView>();
    row->bar = engine::GameObject::Create("Bar")->AddComponent<engine::Image>();
    row->SetData(1);
    // The panel's row measures more simply than the list: stage 12 of 15 is 0.8, without the wave
    // or the quest's start.
    EXPECT_FLOAT_EQ(row->bar->fillAmount(), 0.8f);
}

TEST(IdleRun, TheScreenShowsWaveEnemiesTiersBossAndMagicItems) {
    QuietIdle g;
    IdleBattleManager& m = g.manager();
    IdleBattleUI& screen = *IdleBattleUI::instance();
    IdleBattleManager::waveIndex() = 10;
    m.totalEnemyHealth = 0;
    // With no health in the wave the share would be 0 / 0; the screen has to show an empty bar and
    // no text instead.
    m.totalEnemyMaxHealth = 0;
    m.isBossWave = true;
    // A boss wave with a maximum time of 0 is still waiting for its fight, so the start button
    // shows and the boss panel stays hidden.
    m.bossTimeMaxSec = 0;
    m.boss = nullptr;
    g.board().highValue = 12;
    g.board().maxValue = 17;
    // The flag is set by hand with no end time in the store behind it, so Refresh has to correct
    // it from the store.
    g.player().isMagicTimer = true;
    ASSERT_TRUE(g.store().SetDouble("Healer", GameManager::GetCurrentTimeSec() + 30));
    screen.Refresh();
    EXPECT_EQ(screen.stageBar->transform()->localScale().x, 1.0f);
    EXPECT_EQ(screen.waveText->text, "Wave 10/10");
    EXPECT_EQ(screen.enemyHealthText->text, "");
    EXPECT_EQ(screen.enemyHealthBar->fillAmount(), 0.0f);
    // The tier shown is the tile value less one, for the highest tile as for the maximum: 12 and
    // 17 become 11/16.
    EXPECT_EQ(screen.expText->text, "TIER 11/16");
    EXPECT_EQ(screen.levelBar->fillAmount(), 1.0f);
    EXPECT_TRUE(screen.holyIcon->activeSelf());
    EXPECT_FALSE(screen.cardIcon->activeSelf());
    // The holy bar counts from tile 11: (12 - 11) / (17 - 11) = 1/6. At 17 it is 6/6, the full bar
    // checked at the end.
    EXPECT_FLOAT_EQ(screen.holyBar->fillAmount(), 1.0f / 6.0f);
    EXPECT_TRUE(screen.bossStartBossButton->activeSelf());
    EXPECT_FALSE(screen.bossUI->activeSelf());
    // "Timer" was never granted, "Healer" runs.
    EXPECT_FALSE(g.player().isMagicTimer);
    EXPECT_FALSE(screen.magicItems[0]->activeSelf());
    EXPECT_TRUE(g.player().isMagicHealer);
    EXPECT_TRUE(screen.magicItems[1]->activeSelf());
    g.board().highValue = 17;
    screen.Refresh();
    EXPECT_EQ(screen.holyBar->fillAmount(), 1.0f);
}

namespace {

// Every text shown on the screen's top: the band, the holy level, the magic items, the boss panel and
// its start button, the quest button; and the pairs whose boxes meet.
std::vector<std::string> OverlappingTopTexts() {
    struct Shown {
        std::string name;
        engine::Rect rect;
    };
    std::vector<Shown> texts;
    // A part that is not found is passed over in silence, so when one of these objects is renamed
    // in the scene its name has to change here too.
    for (const char* part : {"TopBand", "Level", "MagicTimer", "MagicHealer", "MagicPower", "BossUI",
                             "StartBoss", "QuestButton"})
        if (engine::GameObject* go = engine::GameObject::Find(part))
            for (engine::Text* t : go->GetComponentsInChildren<engine::Text>())
                if (!t->text.empty())
                    texts.push_back(
                        {std::string(part) + "/" + t->gameObject()->name() + " \"" + t->text + "\"",
                         engine::GetRectTransform(t->gameObject())->worldRect()});
    std::vector<std::string> out;
    auto meet = [](const engine::Rect& a, const engine::Rect& b) {
        // The comparisons are strict, so boxes that merely touch do not meet: one that ends at 10
        // and one that begins at 10 are fine.
        return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
    };
    // j starts after i, so each pair is compared once and no text with itself. Texts within the
    // same part are compared too.
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j)
            if (meet(texts[i].rect, texts[j].rect)) out.push_back(texts[i].name + " and " + texts[j].name);
    return out;
}

}  // namespace

TEST(IdleRun, TheTopTextsNeverOverlapAtRestWhileTheStageScrollsOrInABossFight) {
    QuietIdle g;
    IdleBattleManager& m = g.manager();
    IdleBattleUI& screen = *IdleBattleUI::instance();
    // Comparing with an empty list, rather than asking for empty(), makes a failure print the
    // names of the texts that meet.
    const std::vector<std::string> none;
    // Long texts everywhere: a high stage, the last wave, a rich player, a holy board, every magic item.
    IdleBattleManager::stageIndex() = 123;
    IdleBattleManager::waveIndex() = 10;
    g.player().SetGold(123456789);
    g.board().highValue = 12;
    g.board().maxValue = 17;
    m.totalEnemyHealth = m.totalEnemyMaxHealth = 9.8765e8f;
    for (const char* item : {"Timer", "Healer", "Power"})
        ASSERT_TRUE(g.store().SetDouble(item, GameManager::GetCurrentTimeSec() + 3600.25));
    screen.Refresh();  // plays the strip over to stage 123
    // The check comes before the step, so frame 0 is the layout right after Refresh, and the strip
    // is looked at on each frame of its way.
    for (int frame = 0; frame < 22; ++frame) {
        EXPECT_EQ(OverlappingTopTexts(), none) << "frame " << frame << " of the strip";
        g.Step();
    }
    EXPECT_EQ(screen.stageText->text, "123");
    EXPECT_EQ(screen.nextStageText2->text, "125");
    EXPECT_EQ(OverlappingTopTexts(), none) << "after the strip";

    // A boss wave waiting for its fight, then the fight.
    m.isBossWave = true;
    m.bossTimeMaxSec = 0;
    screen.Refresh();
    ASSERT_TRUE(screen.bossStartBossButton->activeSelf());
    EXPECT_EQ(OverlappingTopTexts(), none) << "with the boss waiting";
    m.StartBossWave();
    // The boss panel gets 30 frames to come up before its texts are measured.
    g.Step(30);
    ASSERT_TRUE(screen.bossUI->activeSelf());
    EXPECT_EQ(screen.waveText->text, "Boss");
    EXPECT_EQ(OverlappingTopTexts(), none) << "in the boss fight";
}

TEST(IdleRun, TheQuestWindowDrawsOverTheQuestButton) {
    QuietIdle g;
    engine::GameObject* button = engine::GameObject::Find("QuestButton");
    ASSERT_NE(button, nullptr);
    engine::GameObject::Find("QuestList")->SendMessage("Open");
    g.Step();
    const engine::Rect at = engine::GetRectTransform(button)->worldRect();
    // The commands are listed in the order they are drawn, so a later one covers an earlier one
    // and the index can stand for depth.
    const engine::DrawList& frame = g.engine().System<engine::Graphics>().Collect();
    int buttonDrawn = -1, windowDrawn = -1;
    for (size_t i = 0; i < frame.commands.size(); ++i) {
        const engine::DrawCommand& c = frame.commands[i];
        // Other buttons may use the same sprite, so the centre has to match too. The last match is
        // kept here but the first one for the window, which makes the comparison below the
        // strictest one possible.
        if (c.sprite == "button_blue" && c.rect.center() == at.center()) buttonDrawn = static_cast<int>(i);
        if (c.sprite == "panel_heros" && windowDrawn < 0) windowDrawn = static_cast<int>(i);
    }
    // -1 means never drawn. Without these two checks a button that was missing from the frame
    // would pass the comparison.
    ASSERT_GE(buttonDrawn, 0);
    ASSERT_GE(windowDrawn, 0);
    EXPECT_LT(buttonDrawn, windowDrawn);
}

TEST(IdleRun, ABoardClearLocksTheNextForTwelveHours) {
    QuietIdle g;
    IdleBattleManager& m = g.manager();
    g.engine().clock().Jump(10 * 3600);  // 10:00
    m.ClearBlockAll();
    const double now = GameManager::GetCurrentTimeSec();
    // 43200 seconds are the twelve hours. The store holds the moment the lock ends, not the moment
    // of the clear.
    EXPECT_DOUBLE_EQ(g.store().GetDouble("IdleClearDelayTime"), now + 43200);
    EXPECT_EQ(g.store().GetInt("IdleClearCount"), 1);
    g.engine().clock().Jump(11 * 3600);  // 21:00
    m.ClearBlockAll();
    EXPECT_EQ(g.store().GetInt("IdleClearCount"), 1);
    // Exactly twelve hours after the first clear: the lock is already open at its end time, not
    // one second later.
    g.engine().clock().Jump(3600);  // 22:00
    m.ClearBlockAll();
    EXPECT_EQ(g.store().GetInt("IdleClearCount"), 2);
    // A lock far ahead (the clock was set back) holds for one delay from when it is seen.
    ASSERT_TRUE(g.store().SetDouble("IdleClearDelayTime", GameManager::GetCurrentTimeSec() + 10 * 43200));
    m.ClearBlockAll();
    g.engine().clock().Jump(43200 - 1);
    // This refused try may not push the lock further out, or the clear one second later would
    // fail.
    m.ClearBlockAll();
    EXPECT_EQ(g.store().GetInt("IdleClearCount"), 2);
    g.engine().clock().Jump(1);
    m.ClearBlockAll();
    EXPECT_EQ(g.store().GetInt("IdleClearCount"), 3);
}

TEST(IdleRun, AClearedBoardGetsItsNextTiles) {
    QuietIdle g;
    BlockManager& board = g.board();
    ASSERT_TRUE(g.StepUntil([&] { return board.isPlay; }));
    // A full board without a move, the state a clear is used for.
    for (int i = 0; i < kBoardCells; ++i)
        board.Cell(i)->SetNum((i + i / 4) % 2 ? 3 : 2, 1);
    g.Step(3);
    ASSERT_EQ(board.GetBlankCount(), 0);
    g.manager().ClearBlockAll();
    ASSERT_EQ(g.store().GetInt("IdleClearCount"), 1);
    // A clear does not leave the board empty for good: one tile has to come without a swipe, as
    // there would be nothing to move.
    ASSERT_TRUE(g.StepUntil([&] { return board.GetHeroActiveCount() == 1; }));
    // The next swipe that moves brings the next tile, as on any board.
    board.gesture = engine::Vector2::up();
    g.Step();
    // A lone tile cannot stand on the top and the bottom row at once, so one of the two swipes is
    // sure to move it.
    if (!board.isMoveBlock) {  // the lone tile stood on the top row
        board.gesture = engine::Vector2::down();
        g.Step();
    }
    ASSERT_TRUE(board.isMoveBlock);
    EXPECT_TRUE(g.StepUntil([&] { return board.GetHeroActiveCount() == 2; }));
}

TEST(IdleRun, ClosesCountAndTheThirdSetsTheMenuAdvert) {
    IdleGame g;
    // The same game is entered again on each round, so the count of closes carries over from visit
    // to visit.
    for (int close = 1; close <= 5; ++close) {
        g.Enter();
        g.manager().DoClose();
        g.manager().DoClose();  // a repeated back key: once a visit
        EXPECT_EQ(g.store().GetInt("IdleCloseCount"), close);
        // The advert comes with the third close and then the fifth, but not with the fourth.
        EXPECT_EQ(g.store().GetBool("IsMenuOpenAD", false), close == 3 || close == 5) << "close " << close;
        ASSERT_TRUE(
            g.StepUntil([] { return engine::SceneManager::GetActiveScene().name() == "MainMenuScene"; }));
        // Erased after each visit, so a flag that is set can only come from the close just made.
        g.store().DeleteKey("IsMenuOpenAD");
    }
}

}  // namespace

TEST(IdleRun, AKillAtAnyWriteOfTheRunsSaveKeepsTheOldSaveOrTheNewOneNeverAMix) {
    QuietIdle g;
    IdleBattleManager& m = g.manager();
    IdleBattleManager::stageIndex() = 2;
    IdleBattleManager::waveIndex() = 10;
    m.Save();
    auto& prefs = engine::Engine::Get().System<engine::Preferences>();
    // A copy of the store as the first save left it, at stage 2 and wave 10. The cast to a
    // reference throws if the store is of another kind, so the test cannot go on with a wrong
    // snapshot.
    const engine::MemoryPreferenceStore before =
        dynamic_cast<engine::MemoryPreferenceStore&>(prefs.encrypted());
    testsupport::DyingStore& disk = testsupport::InstallDyingStore(prefs);
    // How many changes one save makes.
    const int from = disk.changes();
    m.Save();
    // The number of changes is measured and not written down, so the loop below still covers the
    // whole save when keys are added to it.
    const int writes = disk.changes() - from;
    ASSERT_GE(writes, 3);
    for (int kill = 1; kill <= writes; ++kill) {
        SCOPED_TRACE(kill);
        // Each round starts from the same old save, so what an earlier kill left behind cannot
        // reach the next one.
        disk.Restore(before);
        // Stage and wave both differ from the old save's 2 and 10, so a half-written save would
        // show as 3 with 10 or 2 with 1.
        IdleBattleManager::stageIndex() = 3;
        IdleBattleManager::waveIndex() = 1;
        disk.KillAfter(kill);
        EXPECT_THROW(m.Save(), testsupport::DyingStore::Killed);
        // Even a kill at the last change must read back the old pair, so the new values may not
        // show before the save is through.
        EXPECT_EQ(disk.GetInt("IdleStageIndex"), 2);
        EXPECT_EQ(disk.GetInt("IdleWaveIndex"), 10);
    }
}
