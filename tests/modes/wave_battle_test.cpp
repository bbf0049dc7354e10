// The wave battle in its own scene: the squad and the castles, the schedule of enemy units through its three
// levels, the tap gate, the exits, and a battle won and one lost from a fixed seed against their recorded
// traces (tests/modes/golden; run with UPDATE_GOLDEN=1 to record them again after a change meant to alter
// them).
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>

#include "board/block_controll.h"
#include "combat/hero_controll.h"
#include "foundation/fade_image.h"
#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/stage_data.h"
#include "modes/wave_battle_manager.h"
#include "modes/wave_data.h"
#include "modes/win_ui.h"
#include "tests/modes/wave_fixture.h"
#include "tests/support/golden.h"

namespace {

using scenetest::kTiers1To14;
using wavetest::kTiers1To11;
using wavetest::Send;
using wavetest::WaveBattle;

// The window is half open, from `from` up to but not including `to`, with both ends moved back by
// a small slack for rounded times. A send at 8.0 thus falls in the part that starts at 8 and not
// in the one that ends there. With no send in the window the result is an empty string.
std::string Keys(const std::vector<Send>& sends, double from, double to) {
    std::string out;
    for (const Send& s : sends)
        if (s.at >= from - 1e-6 && s.at < to - 1e-6) out += (out.empty() ? "" : " ") + s.key;
    return out;
}

}  // namespace

// The index is the slot the squad is stored in and selected from, so the player's selected index
// must come back equal to it. The third case holds fourteen heroes, yet the board's top stays 11,
// since the tiers above that do not merge on the board.
TEST(WaveBattle, TheSelectedSquadWithoutALeadingFigureAndItsHighestTierAsTheBoardsTop) {
    struct Case {
        const char* what;
        int index;
        std::vector<std::string> squad;
        int maxValue;
    };
    const Case cases[] = {
        {"tiers 1 to 11 in squad 2", 2, kTiers1To11, 11},
        {"tiers 1 to 5 in squad 0", 0, {kTiers1To14.begin(), kTiers1To14.begin() + 5}, 5},
        {"tiers 1 to 14 in squad 3: 12 to 14 are not board tiers", 3, kTiers1To14, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new game for each case, so that no squad or selection is carried over from the case
        // before.
        WaveBattle b(c.squad, c.index);
        b.Enter();
        EXPECT_EQ(b.player().selectedHeroDecIndex, c.index);
        EXPECT_EQ(b.board().maxValue, c.maxValue);
        EXPECT_EQ(HerosData::Instance()->GetHeroSlotKey(0), c.squad[0]);
        EXPECT_EQ(b.stages().mode, StageMode::StageBattle);
    }
}

TEST(WaveBattle, ThePlayersCastleIsTheSquadsTier12HeroAtItsLevelOrCastleAtLevel1) {
    struct Case {
        const char* what;
        std::vector<std::string> squad;
        int level;
    };
    const Case cases[] = {
        {"a tier-12 hero in the squad", kTiers1To14, 4},
        {"none", kTiers1To11, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaveBattle b(c.squad);
        // The inventory holds "Castle" at level 4 in both cases and only the squad differs. The
        // second case therefore shows that owning the hero is not enough: without it in the squad
        // the castle stands at level 1.
        InvenData::Add("Castle", 1);
        InvenData::Find("Castle")->level = 4;
        b.Enter();
        HeroControll* own = b.Castle(Whos::Player);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->key, "Castle");
        EXPECT_EQ(own->level, c.level);
        HeroControll* enemy = b.Castle(Whos::Enemy);
        ASSERT_NE(enemy, nullptr);
        // The enemy castle's key comes from the wave table's row for the battle, here stage 1 wave
        // 1, and not from the squad.
        EXPECT_EQ(enemy->key, b.Row(1, 1).castle);
        EXPECT_EQ(enemy->level, 1);
        EXPECT_GT(b.stages().enemyMaxHealth, 0);
    }
}

TEST(WaveBattle, UnitSecondsAndListsByLevelIndex) {
    WaveDBData row;
    row.unitsec0 = 4;
    row.units0 = {"a"};
    row.unitsec1 = 3;
    row.units1 = {"b"};
    row.unitsec2 = 2;
    row.units2 = {"c"};
    // Index 0 and 1 pick their own list and seconds; 2, and the out-of-range 3 and -1, give the
    // third set, so an odd level index still yields units.
    const std::pair<int, const char*> cases[] = {{0, "a"}, {1, "b"}, {2, "c"}, {3, "c"}, {-1, "c"}};
    for (const auto& [index, key] : cases) {
        SCOPED_TRACE(index);
        EXPECT_EQ(WaveBattleManager::WaveUnitList(row, index).front(), key);
        EXPECT_EQ(WaveBattleManager::WaveUnitSec(row, index), index == 0 ? 4.0f : index == 1 ? 3.0f : 2.0f);
    }
}

TEST(WaveBattle, TheScheduleGoesThroughItsThreeLevelsAndComesBackShortened) {
    WaveBattle b;
    WaveDBData& row = b.Row(1, 1);
    // The first entry is the delay to the first unit, and the others are counted from that unit:
    // play + 3 + 5 = 8, then level 1 at 8 + 30 = 38, level 2 at 8 + 60 = 68 and the return to
    // level 0 at 8 + 90 = 98.
    row.startsecs = {5, 30, 60, 90};
    row.unitsec0 = 4;
    row.units0 = {"Skull", "SkullArcher", "SkullKnight"};
    row.unitsec1 = 3;
    row.units1 = {"SkullKnight", "SkullRhino"};
    row.unitsec2 = 2;
    row.units2 = {"SkullShaman", "SkullGolem"};
    b.Enter();
    std::vector<Send> sends;
    // The first unit 5 s after the 3-s look at the enemy castle; the levels counted from it.
    struct Mark {
        double at;
        int level;
        float unitSec;
    };
    // The marks come in pairs, a tenth of a second before a change and at it. After the return at
    // 98 the shortened second entry, 15, counts from there, which puts level 1 at 98 + 15 = 113
    // and not at 98 + 30.
    const Mark marks[] = {{7.9, 0, 0},  {8.0, 0, 4},  {37.9, 0, 4}, {38.0, 1, 3},  {67.9, 1, 3},
                          {68.0, 2, 2}, {97.9, 2, 2}, {98.0, 0, 4}, {112.9, 0, 4}, {113.0, 1, 3}};
    for (const Mark& m : marks) {
        // RecordSends goes on from the present time and appends to the same list, so the marks
        // must stay in rising order. It also takes the units off the field, which keeps the
        // castles and the unit count out of the schedule.
        b.RecordSends(m.at, sends);
        SCOPED_TRACE(m.at);
        EXPECT_EQ(b.manager().waveLevel, m.level);
        EXPECT_EQ(b.manager().nextUnitSec, m.unitSec);
        if (m.at == 98.0) EXPECT_EQ(b.manager().startsecs(), (std::vector<int>{12, 15, 30, 45}));
    }
    // The number of keys checks the pace. From 8 to 38 a unit every 4 s gives 8, 12 and so on to
    // 36, which is eight. The next is due at 40, and every 3 s from there to 67 makes ten; then
    // every 2 s from 70 to 96 makes fourteen.
    const struct {
        double from, to;
        const char* keys;
    } parts[] = {
        {0, 8, ""},
        {8, 38, "Skull SkullArcher SkullKnight Skull SkullArcher SkullKnight Skull SkullArcher"},
        // A wait that began at level 0 ends before level 1's first unit.
        {38, 68,
         "SkullKnight SkullRhino SkullKnight SkullRhino SkullKnight SkullRhino SkullKnight SkullRhino "
         "SkullKnight SkullRhino"},
        {68, 98,
         "SkullShaman SkullGolem SkullShaman SkullGolem SkullShaman SkullGolem SkullShaman SkullGolem "
         "SkullShaman SkullGolem SkullShaman SkullGolem SkullShaman SkullGolem"},
        // Level 2's last unit and the return to level 0 fall in one frame.
        {98, 113, "SkullShaman Skull SkullArcher SkullKnight Skull"},
    };
    for (const auto& p : parts) {
        SCOPED_TRACE(p.from);
        EXPECT_EQ(Keys(sends, p.from, p.to), p.keys);
    }
    ASSERT_FALSE(sends.empty());
    // An exact comparison works here because RecordSends rounds the times to hundredths.
    EXPECT_EQ(sends.front().at, 8.0);
    // The loaded table keeps its values: the next battle of the row starts from them.
    EXPECT_EQ(row.startsecs, (std::vector<int>{5, 30, 60, 90}));
    b.Enter();
    // Enter starts the clock again, so the old entries would overlap the new times: the first
    // battle's "Skull" at 8.0 would be counted in the window read below.
    sends.clear();
    b.RecordSends(8.0, sends);
    EXPECT_EQ(Keys(sends, 0, 8.1), "Skull");
    EXPECT_EQ(b.manager().startsecs(), (std::vector<int>{5, 30, 60, 90}));
}

// A refused send uses up its time but not its turn. Units are due every 2 s from 3 + 1 = 4; the
// one at 6 is refused, so "SkullArcher" comes at 8 instead, and the list starts over with "Skull"
// at 12.
TEST(WaveBattle, UnitsComeInTurnAndARefusedSendIsTriedAgain) {
    WaveBattle b;
    WaveDBData& row = b.Row(1, 1);
    row.startsecs = {1};
    row.unitsec0 = 2;
    row.units0 = {"Skull", "SkullArcher", "SkullKnight"};
    b.Enter();
    std::vector<Send> sends;
    // The stops at 5.5 and 7.5 lie between two due times, so the changed limit is in force before
    // the next send is tried.
    b.RecordSends(5.5, sends);  // 4: Skull
    b.stages().enemysMaxCount = 0;
    b.RecordSends(7.5, sends);  // 6: refused
    b.stages().enemysMaxCount = 20;
    b.RecordSends(12.5, sends);
    std::string got;
    for (const Send& s : sends)
        got += std::to_string(static_cast<int>(s.at)) + " " + s.key + "\n";
    EXPECT_EQ(got, "4 Skull\n8 SkullArcher\n10 SkullKnight\n12 Skull\n");
}

// A tile costs as many SP as its tier. Tier 1 is turned away before anything else, then a free
// spawn sends without payment, and otherwise the SP must cover the cost: 5.5 - 2 leaves 3.5, while
// 3.9 is short of 4.
TEST(WaveBattle, TheTapGate) {
    struct Case {
        const char* what;
        int value;  // the tile's tier with squad tiers 1 to 11
        bool freeSpawn;
        float sp;
        bool sent;
        float spAfter;
    };
    const Case cases[] = {
        {"a tier-1 figure is never sent, and a pending free spawn is cleared", 1, true, 5, false, 5},
        {"a tier-1 figure with SP", 1, false, 5, false, 5},
        {"a free spawn sends a tier-3 figure for no SP", 3, true, 0, true, 0},
        {"3.9 SP do not pay for tier 4", 4, false, 3.9f, false, 3.9f},
        {"4 SP pay for tier 4", 4, false, 4, true, 0},
        {"5.5 SP pay for tier 2", 2, false, 5.5f, true, 3.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaveBattle b;
        b.Enter();
        HeroControll* hero = b.Figure(5, c.value);
        ASSERT_NE(hero, nullptr);
        // The maximum is set before the SP and lies above the amounts used in the cases.
        b.player().maxSP = 20;
        b.player().SetSP(c.sp);
        b.board().isSpawn = c.freeSpawn;
        const size_t before = b.Units(Whos::Player).size();
        // The gate is called directly, with no step since the SP was set, so the SP left can be
        // compared with the exact amount.
        b.manager().TouchSpawnHero(hero);
        EXPECT_EQ(b.Units(Whos::Player).size(), before + (c.sent ? 1 : 0));
        EXPECT_FLOAT_EQ(b.player().SP(), c.spAfter);
        // The free spawn is gone after the tap in all the cases, whether it was used, as with tier
        // 3, or just cleared, as with tier 1.
        EXPECT_FALSE(b.board().isSpawn);
        b.Step(2);
        EXPECT_EQ(b.board().Cell(5)->value, c.sent ? 0 : c.value);
    }
    // The same through the screen: a tap on the tile.
    WaveBattle b;
    b.Enter();
    ASSERT_NE(b.Figure(6, 3), nullptr);
    b.player().maxSP = 20;
    b.player().SetSP(3);
    const engine::Vector2 at = b.BoardScreen(6);
    // The finger lifts 6 units away on both axes from where it went down, and this must still
    // count as a tap and not as a swipe of the board.
    b.Touch(at, at + engine::Vector2(6, 6));
    b.Step(2);
    EXPECT_EQ(b.board().Cell(6)->value, 0);
    // The touch takes frames, in which SP comes in again, so what is left of 3 - 3 is checked
    // against a bound and not against zero.
    EXPECT_LT(b.player().SP(), 1.0f);
    ASSERT_EQ(b.Units(Whos::Player).size(), 1u);
    EXPECT_EQ(b.Units(Whos::Player).front()->key, kTiers1To11[2]);
}

// Both exits are reached by message name. One frame later the wave scene must still be active with
// the fade playing, which shows that the load waits for the darkening. Restart leads to
// "StageBattleScene", not back to the wave scene.
TEST(WaveBattle, RestartAndCloseDarkenTheScreenThenLoadAtOnce) {
    const std::pair<const char*, const char*> cases[] = {{"Restart", "StageBattleScene"},
                                                         {"Close", "MainMenuScene"}};
    for (const auto& [button, target] : cases) {
        // The lambda below needs a plain variable to capture, since a structured binding cannot be
        // captured before C++20.
        const std::string scene = target;
        SCOPED_TRACE(button);
        WaveBattle b;
        b.Enter();
        FadeImage* fade = b.manager().fade.get();
        ASSERT_NE(fade, nullptr);
        EXPECT_FALSE(fade->gameObject()->activeSelf());  // cleared when the scene began
        b.manager().gameObject()->SendMessage(button);
        b.Step();
        EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "WaveBattleScene");
        EXPECT_TRUE(fade->isPlaying);
        ASSERT_TRUE(b.StepUntil([&] { return engine::SceneManager::GetActiveScene().name() == scene; }));
        if (std::string(button) == "Restart") EXPECT_NE(b.stages().state, BattleState::Play);
    }
}

TEST(WaveBattle, ABattleStateLeftDecidedStartsTheBoardAsSoonAsThePoolsAreLoaded) {
    WaveBattle b;
    // The state is set before the scene loads, as a battle decided earlier would leave it.
    b.stages().state = BattleState::Win;
    b.Load("WaveBattleScene");
    // The board started before the battle routine set Wait and then Ready.
    EXPECT_TRUE(b.board().isInit);
    ASSERT_TRUE(b.StepUntil([&] { return b.stages().state == BattleState::Play; }));
}

namespace {

// A line of the field's state.
std::string FieldLine(WaveBattle& b) {
    std::ostringstream line;
    // Health is rounded up, so a castle with 0.2 left still reads 1 and does not look fallen. A
    // castle that is not there reads -1.
    auto health = [&](Whos whos) {
        const HeroControll* castle = b.Castle(whos);
        return castle ? static_cast<int>(std::ceil(castle->health)) : -1;
    };
    // Two fixed decimals keep the text the same from run to run. The order and spelling of the
    // fields are part of the recorded traces, so a change here calls for recording both again.
    line << std::fixed << std::setprecision(2) << "t=" << b.SincePlay() << " own=" << health(Whos::Player)
         << " enemy=" << health(Whos::Enemy) << " players=" << b.Units(Whos::Player).size()
         << " enemies=" << b.Units(Whos::Enemy).size() << " level=" << b.manager().waveLevel
         << " sp=" << b.player().SP() << "\n";
    return line.str();
}

std::string StateName(BattleState s) {
    // The state's number is the index, so the names must stand in the order of the enum's values.
    const char* names[] = {"Wait", "Ready", "Play", "Win", "Defeat", "End"};
    return names[static_cast<int>(s)];
}

}  // namespace

// The trace grows through the whole test and is compared at its end, after the fight, the win
// panel and the next battle. An ASSERT that fails on the way returns first and leaves the trace
// uncompared.
TEST(WaveBattle, ABattleWonWhenTheEnemyCastleFallsSavesItsStarsAndGoesOnInPlace) {
    WaveBattle b;
    b.Enter();
    std::ostringstream trace;
    trace << "play stage " << b.stages().StageIndex() << " wave " << b.stages().WaveIndex() << "\n";
    double nextSend = 2, nextLine = 0;
    // A dragon from the board every 3 s, paid for with the SP it needs.
    while (b.stages().state == BattleState::Play && b.SincePlay() < 240) {
        if (b.SincePlay() >= nextLine - 1e-6) {
            trace << FieldLine(b);
            // The next time moves on by a fixed 5 s from the last due time, not from the present
            // one, so a late frame does not push back the lines that follow. The sends below do
            // the same with 3 s.
            nextLine += 5;
        }
        if (b.SincePlay() >= nextSend - 1e-6) {
            nextSend += 3;
            b.player().maxSP = 20;
            b.player().SetSP(10);
            // Figure may step the battle until the board has placed the tile. If no hero comes it
            // has already noted a failure, and the loop goes on without a send.
            if (HeroControll* dragon = b.Figure(0, 10)) {
                b.manager().TouchSpawnHero(dragon);
                trace << "sent " << dragon->key << " sp=" << b.player().SP() << "\n";
            }
        }
        b.Step();
    }
    trace << StateName(b.stages().state) << " at " << std::fixed << std::setprecision(2) << b.SincePlay()
          << "\n"
          << FieldLine(b);
    ASSERT_EQ(b.stages().state, BattleState::Win);
    // The panel opens some time after the state turns to Win, and the stars are read once it
    // shows.
    ASSERT_TRUE(b.StepUntil([&] { return b.manager().winUI->gameObject()->activeSelf(); }));
    const StageState saved = b.stages().GetStageState(1, 1);
    trace << "win panel at " << b.SincePlay() << ": stars " << int(saved.stars[0]) << int(saved.stars[1])
          << int(saved.stars[2]) << " soul stones " << b.manager().winUI->rewardCubes << "; stage 1 wave 2 "
          << (b.stages().GetStageState(1, 2).state == STAGESTATE::OPEN ? "open" : "locked") << "\n";
    // The stars reach the store.
    const std::string stored = engine::Prefs::Encrypted().GetString("StageStats");
    // Each record is JSON text held as a string inside the outer JSON, so its quotes and line
    // breaks are stored with a backslash. The search text matches that form and asks for a first
    // star of 1.
    EXPECT_NE(stored.find("\\\"stars\\\": [\\n        1,"), std::string::npos) << stored;
    EXPECT_EQ(saved.stars[1], 0);  // no stage controller: the time star is missed

    // The grid is taken before Next and compared after it, since the next battle keeps the tiles
    // while the player's units leave the field.
    const std::string grid = scenetest::Grid(b.board());
    b.manager().Next();
    b.Step();
    EXPECT_EQ(scenetest::Grid(b.board()), grid);
    EXPECT_TRUE(b.Units(Whos::Player).empty());
    ASSERT_TRUE(b.StepUntil([&] { return b.stages().state == BattleState::Play; }));
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "WaveBattleScene");
    trace << "next: stage " << b.stages().StageIndex() << " wave " << b.stages().WaveIndex() << " in place, "
          << StateName(b.stages().state) << ", board kept, unit " << b.manager().unitIndex << "\n"
          << FieldLine(b);
    EXPECT_FALSE(b.manager().winUI->gameObject()->activeSelf());
    ASSERT_TRUE(b.StepUntil([&] { return !b.Units(Whos::Enemy).empty(); }, 900));
    // SincePlay still counts from the first battle's Play, because only Enter sets that time and
    // Next does not go through it. The times in this part of the trace are therefore those of both
    // battles together.
    trace << "first unit " << b.Units(Whos::Enemy).front()->key << " at " << b.SincePlay() << "\n";
    testsupport::ExpectGolden("modes", "wave_battle_won", trace.str());
}

TEST(WaveBattle, ABattleLostWhenThePlayersCastleFalls) {
    WaveBattle b;
    // Strong units come from 3 + 1 = 4 s on, one every 2 s in turn, and the player sends nothing,
    // so the castle falls within the time limit.
    WaveDBData& row = b.Row(1, 1);
    row.startsecs = {1};
    row.unitsec0 = 2;
    row.units0 = {"SkullLord", "SkullGolem"};
    b.Enter();
    // A castle worn down in earlier fights.
    b.Castle(Whos::Player)->SetHealth(600);
    std::ostringstream trace;
    double nextLine = 0;
    while (b.stages().state == BattleState::Play && b.SincePlay() < 240) {
        if (b.SincePlay() >= nextLine - 1e-6) {
            trace << FieldLine(b);
            nextLine += 5;
        }
        b.Step();
    }
    trace << StateName(b.stages().state) << " at " << std::fixed << std::setprecision(2) << b.SincePlay()
          << "\n"
          << FieldLine(b);
    ASSERT_EQ(b.stages().state, BattleState::Defeat);
    ASSERT_TRUE(b.StepUntil([&] { return b.manager().defeatUI->activeSelf(); }));
    trace << "defeat panel at " << b.SincePlay() << "; stage 1 wave 1 stars "
          << int(b.stages().GetStageState(1, 1).stars[0]) << "\n";
    EXPECT_FALSE(b.manager().winUI->gameObject()->activeSelf());
    testsupport::ExpectGolden("modes", "wave_battle_lost", trace.str());
}
