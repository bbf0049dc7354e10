// The spawn-lane duel's rules on two players in play: the tap's gate, SP, spawns and their mirror, the
// skill rows, the castle falls, the master's decisions on the server clock, the win's pay and the cameras.
#include <gtest/gtest.h>

#include <cmath>

#include "arena/battle_manager.h"
#include "arena/photon_manager.h"
#include "foundation/level_data.h"
#include "modes/win_ui.h"
#include "screens/box_data.h"
#include "tests/arena/spawn_lane_fixture.h"

namespace {

using namespace lanetest;
using testsupport::DuelPair;

// The same checks run on both engines, because each device keeps its own side at index 0 and at
// negative x, and the opponent at index 1 and positive x. A placement that was not mirrored would
// fail on one of the two.
TEST(SpawnLane, BothCastlesAndTowersAreRecordedOnBothDevicesTheOpponentsMirrored) {
    LaneDuel d;
    ASSERT_TRUE(d.ready);
    for (testsupport::Driver* driver : {&d.pair.a(), &d.pair.b()})
        d.pair.In(*driver, [] {
            StageData& s = Stage();
            // ASSERT returns from this lambda, not from the test: a missing castle skips the
            // remaining checks of this device, which would read through null, and the loop still
            // goes on to the other device.
            ASSERT_TRUE(s.castles[0] && s.castles[1]);
            EXPECT_FLOAT_EQ(s.castles[0]->transform()->position().x, -8);
            EXPECT_FLOAT_EQ(s.castles[1]->transform()->position().x, 8);
            EXPECT_EQ(s.castles[1]->whos, Whos::Enemy);
            ASSERT_TRUE(s.playerTowers[0] && s.playerTowers[1] && s.enemyTowers[0] && s.enemyTowers[1]);
            EXPECT_FLOAT_EQ(s.playerTowers[0]->transform()->position().x, -5);
            EXPECT_FLOAT_EQ(s.playerTowers[1]->transform()->position().x, -2.5f);
            EXPECT_FLOAT_EQ(s.enemyTowers[0]->transform()->position().x, 5);
            EXPECT_FLOAT_EQ(s.enemyTowers[1]->transform()->position().x, 2.5f);
            // One castle of 3000 and two towers of 1200 make 5400.
            EXPECT_FLOAT_EQ(s.GetMaxHealth(Whos::Player), 3000 + 2 * 1200);
            EXPECT_FLOAT_EQ(s.GetMaxHealth(Whos::Enemy), 3000 + 2 * 1200);
            // A mode that records the castle its placement recorded already adds no health.
            s.AddCastle(Whos::Player, s.castles[0].get());
            EXPECT_FLOAT_EQ(s.GetMaxHealth(Whos::Player), 3000 + 2 * 1200);
            EXPECT_EQ(s.mode, StageMode::SpawnBattle);
            EXPECT_EQ(engine::Time::targetFrameRate(), SpawnBattleManager::kFrameRate);
        });
    // The lane is played without the advert banner over its board.
    EXPECT_GE(BannerHides()[&d.pair.a().engine()], 1);
    EXPECT_GE(BannerHides()[&d.pair.b().engine()], 1);
}

TEST(SpawnLane, ATapSendsATierTwoOrHigherHeroForItsTierInSPOrFreeWithSpawnArmedNeverASwipe) {
    // One touch and the state before and after it. `distance` is how far the finger moves on the
    // screen between touch and release; `sp` and `armed` are set before the touch, `spAfter` and
    // `armedAfter` are read after the release.
    struct Case {
        float distance;
        const char* hero;  // tier 1, 2, 3
        float sp;
        bool armed;
        bool sent;
        float spAfter;
        bool armedAfter;
    };
    // A move of 20 is already a swipe, 19.9 still a tap. A tier-3 hero costs 3 SP and a tier-2
    // hero 2, so 3 SP leave 1 after SheepMilita. Armed, the hero goes for nothing: SheepFootman is
    // sent with 2 SP and the 2 remain. A tap on tier 1 sends nothing but still uses up the armed
    // spawn, whereas a swipe leaves it armed.
    const Case cases[] = {
        {19.9f, "SheepFootman", 3, false, true, 0, false},
        {20.0f, "SheepFootman", 3, false, false, 3, false},
        {19.9f, "SheepFootman", 2, false, false, 2, false},
        {19.9f, "SheepMilita", 2, false, true, 0, false},
        {19.9f, "SheepMilita", 3, false, true, 1, false},
        {19.9f, "SheepFarmer", 3, false, false, 3, false},
        {19.9f, "SheepFarmer", 3, true, false, 3, false},
        {19.9f, "SheepMilita", 0, true, true, 0, false},
        {20.0f, "SheepMilita", 0, true, false, 0, true},
        {19.9f, "SheepFootman", 2, true, true, 2, false},
    };
    LaneDuel d;
    ASSERT_TRUE(d.ready);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hero) + " sp " + std::to_string(c.sp) + " at " +
                     std::to_string(c.distance) + (c.armed ? " armed" : ""));
        // The spawn events are counted per case, so those of the case before must be gone.
        d.pair.hub->ClearOutbox();
        d.A([&] {
            BlockManager* board = BlockManager::instance();
            board->ClearAll();
            HeroControll* hero = Place(5, c.hero);
            ASSERT_TRUE(hero);
            board->isSpawn = c.armed;
            PlayerData::Instance()->maxSP = 10;
            PlayerData::Instance()->SetSP(c.sp);
            const engine::Vector2 at = CellOnScreen(5);
            Lane()->TouchBegan(engine::Vector3(at));
            Lane()->TouchRelease(engine::Vector3(at + engine::Vector2(c.distance, 0)));
            // The start point is cleared whether or not a hero was sent, so a later release cannot
            // be measured from this touch.
            EXPECT_EQ(Lane()->touchStartPosition, engine::Vector2::zero());
            EXPECT_EQ(board->Cell(5)->hero.get() == nullptr, c.sent);
            EXPECT_FLOAT_EQ(PlayerData::Instance()->SP(), c.spAfter);
            EXPECT_EQ(board->isSpawn, c.armedAfter);
        });
        // Read before the pair steps, so a spawn has to be raised by the release itself and not by
        // a later frame.
        EXPECT_EQ(SpawnEvents(*d.pair.hub), c.sent ? 1 : 0);
        d.pair.Step();
    }
    // The board's cleared tiles told nobody.
    for (const char* call : {"RemoveEnemy", "MoveEnemy", "AddEnemy", "AddNew"})
        EXPECT_TRUE(Calls(*d.pair.hub, call).empty()) << call;
}

TEST(SpawnLane, TheBoardSendsNoMirrorCalls) {
    LaneDuel d;
    ASSERT_TRUE(d.ready);
    // The board starts after its intro.
    ASSERT_TRUE(d.pair.StepUntil([&] { return d.A([] { return BlockManager::instance()->isPlay; }); }, 300));
    d.pair.hub->ClearOutbox();
    d.A([] {
        BlockManager* board = BlockManager::instance();
        board->ClearAll();
        // Board setup comes before the two tiles are placed by hand on cells 0 and 1, which are
        // left as neighbours of equal tier for the swipe to merge.
        board->InitItems();
        Place(0, "SheepMilita");
        Place(1, "SheepMilita");
        // Setting the gesture stands for a swipe to the left; the board acts on it during the
        // steps that follow.
        board->gesture = engine::Vector2::left();
    });
    d.pair.Step(20);
    // The two made one of the next tier.
    EXPECT_TRUE(d.A([] {
        // A tile's value is its tier and not a sum, so two tiles of value 2 become one of value 3.
        // The whole board is searched, so the check does not depend on where the merged tile comes
        // to rest.
        BlockManager* board = BlockManager::instance();
        for (int i = 0; i < kBoardCells; ++i)
            if (HeroControll* hero = board->Cell(i)->hero.get(); hero && hero->blockValue == 3) return true;
        return false;
    }));
    // This means something because the merge above has happened: the lists are empty after a real
    // move, not on an idle board.
    for (const char* call : {"MoveEnemy", "AddEnemy", "AddNew", "RemoveEnemy", "SetNumberEnemy"})
        EXPECT_TRUE(Calls(*d.pair.hub, call).empty()) << call;
}

TEST(SpawnLane, SPGrowsByTowerLevelWhileTheOwnCastleStands) {
    struct Case {
        int towerLevel;
        bool castle;
        float perSecond;
    };
    // The rate is 0.25 SP a second for each tower level, so level 3 gives 0.75. Without a castle,
    // level 2 gives 0 instead of 0.5.
    const Case cases[] = {{1, true, 0.25f}, {3, true, 0.75f}, {2, false, 0.0f}};
    LaneDuel d;
    ASSERT_TRUE(d.ready);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.towerLevel);
        // The castle is held here so it can be put back after the case. Without that, a case added
        // after the one that removes it would run with no castle.
        engine::Ref<HeroControll> castle = d.B([] { return engine::Ref<HeroControll>(Stage().castles[0]); });
        d.B([&] {
            Stage().towerLevel = c.towerLevel;
            // Clears the record of the castle; the unit itself and its health are left alone.
            if (!c.castle) Stage().castles[0] = nullptr;
            PlayerData::Instance()->maxSP = 10;
            PlayerData::Instance()->SetSP(0);
        });
        d.pair.Step(60);  // one second
        d.B([&] {
            EXPECT_NEAR(PlayerData::Instance()->SP(), c.perSecond, 1e-3);
            Stage().castles[0] = castle;
        });
    }
}

TEST(SpawnLane, ASpawnIsRaisedOnceCachedAndShownMirroredWalkingToTheOthersCastle) {
    LaneDuel d;
    ASSERT_TRUE(d.ready);
    // Calls the spawn directly, without a tile or a touch, so neither SP nor the tap's gate plays
    // a part.
    ASSERT_TRUE(d.A([] { return Lane()->SpawnPlayer("SheepMilita", 2, 0); }));
    kits::OutboxEntry sent;
    // Keeps the last matching event. Should there be none, `sent` stays empty and the size check
    // below stops the test.
    for (const kits::OutboxEntry& e : d.pair.hub->outbox())
        if (e.what == kits::OutboxEntry::What::Event && e.name == "1") sent = e;
    ASSERT_EQ(sent.args.size(), 1u);
    // The event carries a single argument that is itself an array, so the type is checked before
    // it is dereferenced.
    ASSERT_TRUE(sent.args[0].Get<kits::NetArray>());
    const kits::NetArray content = *sent.args[0].Get<kits::NetArray>();
    // The order is fixed, as the receiver reads by position: pool name, position, rotation, view
    // id, hero key, level.
    ASSERT_EQ(content.size(), 6u);
    EXPECT_EQ(sent.target, "Others");
    EXPECT_EQ(*content[0].Get<std::string>(), "BattleHero");
    const engine::Vector3 at = *content[1].Get<engine::Vector3>();
    // The position is sent as the sender sees it, at its own castle on -8. Mirroring is left to
    // the receiver, which shows the copy near +8.
    EXPECT_FLOAT_EQ(at.x, -8);
    const float offset = at.y;
    // The spawn's height is one of these six values, so the test accepts any of them and then uses
    // the one it got to check the copy.
    const float lanes[] = {-0.15f, -0.10f, -0.05f, 0, 0.05f, 0.10f};
    EXPECT_TRUE(std::any_of(std::begin(lanes), std::end(lanes),
                            [&](float y) { return std::abs(y - offset) < 1e-5; }));
    const int viewId = *content[3].Get<int32_t>();
    EXPECT_GT(viewId, 1000);
    EXPECT_EQ(*content[4].Get<std::string>(), "SheepMilita");
    EXPECT_EQ(*content[5].Get<int32_t>(), 2);
    ASSERT_TRUE(
        d.pair.StepUntil([&] { return d.B([&] { return testsupport::CopyOf(viewId) != nullptr; }); }, 10));
    d.B([&] {
        HeroControll* copy = testsupport::CopyOf(viewId);
        EXPECT_EQ(copy->whos, Whos::Enemy);
        EXPECT_EQ(copy->key, "SheepMilita");
        EXPECT_EQ(copy->level, 2);
        // startPos keeps the sender's unmirrored x of -8, although the copy itself stands on the
        // other side.
        EXPECT_FLOAT_EQ(copy->startPos.x, -8);
        EXPECT_FLOAT_EQ(copy->startPos.y, offset);
        // The wide tolerance in x allows for steps the copy has already walked. Height is compared
        // closely because it is carried over without mirroring.
        EXPECT_NEAR(copy->transform()->position().x, 8, 0.2);
        EXPECT_NEAR(copy->transform()->position().y, offset, 1e-4);
    });
}

TEST(SpawnLane, NoPooledObjectOrNoViewIdSendsNothingAndAMalformedSpawnIsDropped) {
    LaneDuel d;
    ASSERT_TRUE(d.ready);
    // Both towers of each side hold the tower pool's four objects.
    EXPECT_FALSE(d.A([] { return Lane()->SpawnPlayer("Tower", 1, 0); }));
    EXPECT_EQ(SpawnEvents(*d.pair.hub), 0);
    d.A([] {
        BlockManager* board = BlockManager::instance();
        board->ClearAll();
        // With no battle figure of its kind left, a tap spends nothing and keeps the tile.
        ObjectPooler* pool = ObjectPooler::Instance();
        // Takes figures until the pool returns null, which leaves none for the tap below.
        while (pool->SpawnFromPool("BattleKnight")) {
        }
        HeroControll* hero = Place(2, "SheepFootman");
        PlayerData::Instance()->maxSP = 10;
        PlayerData::Instance()->SetSP(5);
        // Goes past the touch handling straight to the send. 5 SP would pay for the tier-3 hero,
        // so the empty pool is the sole reason that nothing is sent.
        Lane()->TouchSpawnHero(hero);
        EXPECT_EQ(board->Cell(2)->hero.get(), hero);
        EXPECT_FLOAT_EQ(PlayerData::Instance()->SP(), 5);
    });
    EXPECT_EQ(SpawnEvents(*d.pair.hub), 0);
    d.B([] {
        const engine::Quaternion turn = engine::Quaternion::identity();
        using kits::NetArray;
        // Each of these calls has one fault in an otherwise complete spawn: four entries instead
        // of six, then an unknown hero key, an unknown pool name, and a view id of 0.
        EXPECT_FALSE(Lane()->ReceiveSpawn(NetArray{"BattleHero", engine::Vector3(-8, 0, 0), turn, 2001}));
        EXPECT_FALSE(Lane()->ReceiveSpawn(
            NetArray{"BattleHero", engine::Vector3(-8, 0, 0), turn, 2001, "NoSuchHero", 1}));
        EXPECT_FALSE(Lane()->ReceiveSpawn(
            NetArray{"BattleNothing", engine::Vector3(-8, 0, 0), turn, 2001, "SheepMilita", 1}));
        EXPECT_FALSE(Lane()->ReceiveSpawn(
            NetArray{"BattleHero", engine::Vector3(-8, 0, 0), turn, 0, "SheepMilita", 1}));
    });
    // Outside a room no id can be had: the object goes back and nothing is raised.
    d.pair.hub->ClearOutbox();
    d.A([] {
        // Counts the active units on this device. A figure taken from the pool and not given back
        // would raise the number.
        auto active = [] {
            int n = 0;
            for (HeroControll* unit : engine::FindObjectsOfType<HeroControll>())
                n += unit->gameObject()->activeInHierarchy() ? 1 : 0;
            return n;
        };
        kits::Services::Get().realtime().LeaveRoom();
        ASSERT_FALSE(kits::Services::Get().realtime().InRoom());
        // Counted after leaving the room, so the comparison covers the spawn attempt alone.
        const int before = active();
        EXPECT_FALSE(Lane()->SpawnPlayer("SheepMilita", 1, 0));
        EXPECT_EQ(active(), before);
    });
    EXPECT_EQ(SpawnEvents(*d.pair.hub), 0);
}

TEST(SpawnLane, SkillRowsAreCastFromTheSendersCastleOnBothDevices) {
    LaneDuel d;
    ASSERT_TRUE(d.ready);
    // A skill's key takes another path than a hero's: SpawnPlayer makes a "SpawnSkill" call with
    // key and level, and raises no spawn event.
    ASSERT_TRUE(d.A([] { return Lane()->SpawnPlayer("Meteor", 3, 0); }));
    const auto calls = Calls(*d.pair.hub, "SpawnSkill");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (kits::NetArray{"Meteor", 3}));
    EXPECT_EQ(SpawnEvents(*d.pair.hub), 0);
    // Counts active meteors by the tag of a side, as the device that runs it sees the sides. The
    // same cast is therefore "Player" on A and "Enemy" on B.
    auto meteors = [](const char* side) {
        int n = 0;
        for (engine::GameObject* obj : engine::GameObject::FindGameObjectsWithTag(side))
            if (obj->name() == "Meteor" && obj->activeInHierarchy()) ++n;
        return n;
    };
    // The sender shows its meteor without a step of the pair, while B has to wait for the call to
    // arrive.
    EXPECT_EQ(d.A([&] { return meteors("Player"); }), 1);
    ASSERT_TRUE(d.pair.StepUntil([&] { return d.B([&] { return meteors("Enemy"); }) == 1; }, 10));
    EXPECT_EQ(d.B([&] { return meteors("Player"); }), 0);
}

TEST(SpawnLane, DestoryCastleNamesTheSideAsTheSenderSeesIt) {
    LaneDuel d;
    ASSERT_TRUE(d.ready);
    d.A([] {
        // The argument is relative to the sender: Player means A's own castle, which B holds as
        // castles[1]. The call takes effect on A at once, so the checks follow without a step; B
        // needs steps to receive it.
        Lane()->networkView()->RPC("DestoryCastle", kits::RpcTarget::All, Whos::Player);
        EXPECT_EQ(Stage().castles[0]->health, 0);
        EXPECT_EQ(Lane()->userHealth, 0);
        EXPECT_GT(Stage().castles[1]->health, 0);
    });
    ASSERT_TRUE(d.pair.StepUntil([&] { return d.B([] { return Stage().castles[1]->health == 0; }); }, 10));
    EXPECT_GT(d.B([] { return Stage().castles[0]->health; }), 0);
}

// The master's EndBattle, if any, for the duel as the master sees it.
struct Decision {
    // Stars and fallen sides are given from A's view, A being the master. `played` is the time in
    // seconds since the duel's start, and `winner` the user id expected in the call: "S1001" is A
    // and "S1002" is B, after the ids the fixture hands out.
    const char* name;
    int ownStars, otherStars;
    double played;
    bool ownDown, otherDown;
    const char* winner;  // "" for none
};

TEST(SpawnLane, TheMasterDecidesOnTheServerClock) {
    // At 179 seconds a lead decides nothing yet, at 179.5 it does. A draw at 200 goes on, and a
    // lead at 200 ends the duel. Each case sets its own stars and time, so "then a tower" does not
    // rely on the case before it.
    const Decision cases[] = {
        {"enemy castle and towers down", 0, 0, 10, false, true, "S1001"},
        {"own castle and towers down", 0, 0, 10, true, false, "S1002"},
        {"2:1 at time-up", 2, 1, 179.5, false, false, "S1001"},
        {"1:2 at time-up", 1, 2, 180, false, false, "S1002"},
        {"1:1 at time-up plays on", 1, 1, 200, false, false, ""},
        {"then a tower", 2, 1, 200, false, false, "S1001"},
        {"2:1 a second before", 2, 1, 179, false, false, ""},
    };
    LaneDuel d;
    ASSERT_TRUE(d.ready);
    d.pair.hub->SetTime(d.pair.hub->Now() + 1000);  // the clock by hand from here on
    for (const Decision& c : cases) {
        SCOPED_TRACE(c.name);
        d.pair.hub->ClearOutbox();
        d.A([&] {
            StageData& s = Stage();
            // The units are shared by all cases, so their health is noted here and put back once
            // the decision has been read.
            std::vector<std::pair<HeroControll*, float>> kept;
            auto down = [&](Whos side) {
                auto& towers = side == Whos::Player ? s.playerTowers : s.enemyTowers;
                // The castle and both towers of a side go down together, which is the state these
                // cases describe.
                for (HeroControll* unit :
                     {s.castles[static_cast<size_t>(side)].get(), towers[0].get(), towers[1].get()}) {
                    kept.emplace_back(unit, unit->health);
                    unit->health = 0;
                }
            };
            if (c.ownDown) down(Whos::Player);
            if (c.otherDown) down(Whos::Enemy);
            s.stars = {c.ownStars, c.otherStars};
            // Moves the duel's start back from the present server time, so that exactly `played`
            // seconds have passed when Update looks.
            PhotonManager::instance()->ResetPlayTime(kits::Services::Get().realtime().ServerTime() -
                                                     c.played);
            // Run by hand inside A, so the decision falls on the state just set, and the outbox is
            // read before the pair takes another step.
            Lane()->Update();
            const auto calls = Calls(*d.pair.hub, "EndBattle");
            if (*c.winner) {
                // A single decision must go out. The size is asserted first because calls[0] would
                // be out of range on an empty list.
                ASSERT_EQ(calls.size(), 1u);
                EXPECT_EQ(calls[0], (kits::NetArray{c.winner}));
            } else {
                EXPECT_TRUE(calls.empty());
            }
            for (auto [unit, health] : kept)
                unit->health = health;
            // Back in play for the next case.
            Lane()->StopCoroutine("Win");
            Lane()->StopCoroutine("Defeat");
            s.state = BattleState::Play;
            Lane()->battleState = BattleState::Play;
        });
    }
    // Only the master decides.
    d.pair.hub->ClearOutbox();
    // The same lead and time would end the duel if A held them, so the empty outbox shows that B's
    // Update leaves the decision to the master.
    d.B([] {
        Stage().stars = {3, 0};
        PhotonManager::instance()->ResetPlayTime(kits::Services::Get().realtime().ServerTime() - 200);
        Lane()->Update();
    });
    EXPECT_TRUE(Calls(*d.pair.hub, "EndBattle").empty());
}

TEST(SpawnLane, AnOpponentWhoLeavesLosesAtOnce) {
    LaneDuel d;
    ASSERT_TRUE(d.ready);
    // There are no stars, no fallen castle and no time-up here, so leaving is the one thing that
    // can end the duel.
    d.B([] { kits::Services::Get().realtime().LeaveRoom(true); });
    ASSERT_TRUE(d.pair.StepUntil([&] { return d.A([] { return Stage().state == BattleState::Win; }); }, 30));
    const auto calls = Calls(*d.pair.hub, "EndBattle");
    // Guards the index below. The first call is the one compared, and it names A, who stayed.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], (kits::NetArray{"S1001"}));
}

TEST(SpawnLane, AWinPaysItsStarsAsExperienceRankPointsAndSoulStonesThreeWithTheCastleDown) {
    struct Case {
        int stars;
        bool castleDown;
        int paid;
    };
    // With the castle standing, the stars are paid as they are. With it down the pay is 3 even for
    // one star: 3 experience, 3 rank points and 3 x 50 = 150 soul stones.
    const Case cases[] = {{1, false, 1}, {2, false, 2}, {1, true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paid);
        // Each case needs a fresh duel, since a win ends the one it was decided in.
        LaneDuel d;
        ASSERT_TRUE(d.ready);
        // The player's totals before the win; the checks compare differences, so the starting
        // amounts do not matter.
        struct Before {
            int exp, points, stones;
        };
        d.pair.hub->SetTime(d.pair.hub->Now() + 1000);
        // Stars, time and castle are all set in one call with no step between, so the first Update
        // afterwards sees them together. Otherwise time-up could decide by one star before the
        // castle is down.
        const Before before = d.A([&] {
            Stage().stars = {c.stars, 0};
            // Time is up: the stars decide, unless the enemy castle is down first.
            PhotonManager::instance()->ResetPlayTime(kits::Services::Get().realtime().ServerTime() - 200);
            if (c.castleDown)
                for (HeroControll* unit :
                     {Stage().castles[1].get(), Stage().enemyTowers[0].get(), Stage().enemyTowers[1].get()})
                    unit->health = 0;
            PlayerData& p = *PlayerData::Instance();
            return Before{p.Exp(), LevelData::Instance()->ArenaRankPoint(), p.SoulStone()};
        });
        ASSERT_TRUE(
            d.pair.StepUntil([&] { return d.A([] { return Stage().state == BattleState::Win; }); }, 10));
        // One second and one frame, the time allowed for the pay and the panel once the state has
        // turned to Win.
        d.pair.Step(61);
        d.A([&] {
            PlayerData& p = *PlayerData::Instance();
            EXPECT_EQ(p.Exp() - before.exp, c.paid);
            EXPECT_EQ(LevelData::Instance()->ArenaRankPoint() - before.points, c.paid);
            EXPECT_EQ(p.SoulStone() - before.stones, 50 * c.paid);
            WinUI* win = Lane()->winUI.get();
            EXPECT_TRUE(win->gameObject()->activeSelf());
            EXPECT_FALSE(Lane()->defeatUI->gameObject()->activeSelf());
            int lit = 0;
            // Counts the stars switched on in the panel, which must match the pay and not the
            // stars collected: three are lit in the last case, though one was won.
            for (const auto& star : win->stars)
                lit += star->gameObject()->activeSelf() ? 1 : 0;
            EXPECT_EQ(lit, c.paid);
        });
        // The loser's panel shows its own stars and the box waits for the menu.
        ASSERT_TRUE(d.pair.StepUntil(
            [&] { return d.B([] { return Lane()->defeatUI->gameObject()->activeSelf(); }); }, 120));
        d.B([] {
            EXPECT_FALSE(Lane()->winUI->gameObject()->activeSelf());
            const auto& queue = BoxData::Instance()->openRewardList;
            // Reading back() of an empty queue is undefined, hence the ASSERT before it.
            ASSERT_FALSE(queue.empty());
            EXPECT_EQ(queue.back().key, "Box1");
        });
    }
}

TEST(SpawnLane, CamerasFromReadyWideThenTheFrontAndEachSpawnShowsItsCastle) {
    // With false, the fixture returns before play begins, so the cameras can be recorded from
    // Ready on; by default it would have stepped past them.
    LaneDuel d(false);
    ASSERT_TRUE(d.ready);
    // The active camera each time it changes, with the frame, from the own Ready on.
    std::vector<std::pair<int, int>> seen;
    int frame = 0, readyAt = -1, playAt = -1;
    // Runs on for 300 frames after Play, enough for the last expected change at 241, and gives up
    // at 1200 frames if the duel does not start.
    for (; frame < 1200 && (playAt < 0 || frame < playAt + 300); ++frame) {
        d.pair.Step();
        d.A([&] {
            SpawnBattleManager* lane = Lane();
            if (!lane) return;
            if (readyAt < 0 && lane->battleState != BattleState::Wait) readyAt = frame;
            if (playAt < 0 && lane->battleState == BattleState::Play) playAt = frame;
            if (readyAt < 0) return;
            const int camera = ActiveCamera();
            // Adds an entry when the camera differs from the last one. Frames are counted from
            // Ready, so the time spent in the waiting room does not matter.
            if (seen.empty() || seen.back().first != camera) seen.emplace_back(camera, frame - readyAt);
        });
    }
    ASSERT_GE(playAt, 0);
    // The length of the Ready phase is measured, not assumed, and the later expected frames are
    // built on it: the own castle comes 120 frames after the frame following Play, and the unit
    // view another 120 later.
    const int toPlay = playAt - readyAt;
    // Wide at Ready; the own spawns' return to the unit view 2 s on; the own castle 2 s after the frame
    // that saw Play; then the unit view.
    const std::vector<std::pair<int, int>> expected = {
        {3, 0}, {0, 120}, {1, toPlay + 121}, {0, toPlay + 241}};
    EXPECT_EQ(seen, expected);
    // A received spawn in play shows the enemy castle, then the unit view.
    d.B([] { Lane()->SpawnPlayer("SheepMilita", 1, 0); });
    // Three steps let the event travel from B to A and the camera switch. The 120 after the check
    // are the two seconds the castle stays in view.
    d.pair.Step(3);
    EXPECT_EQ(d.A(ActiveCamera), 2);
    d.pair.Step(120);
    EXPECT_EQ(d.A(ActiveCamera), 0);
    // The follow camera follows the own front while no enemy is nearer home.
    d.A([] { Lane()->SpawnPlayer("SheepMilita", 1, 0); });
    d.pair.Step(15);
    EXPECT_EQ(d.A([] { return Lane()->virtualCamera->follow.get()->gameObject()->name(); }), "BattleHero");
}

}  // namespace
