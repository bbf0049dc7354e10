// The idle run played from seed 1: a new run swiped through its waves to the boss, the boss beaten into
// stage 2 and then a boss whose time runs out, against its recorded trace (tests/modes/golden; run with
// UPDATE_GOLDEN=1 to record it again after a change meant to alter it); and the field brought back after
// leaving the scene, and after a start of the app anew.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "engine/ui/ui_button.h"
#include "engine/ui/ui_graphics.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/sdk_user_sobj.h"
#include "kits/services.h"
#include "modes/idle_battle_ui.h"
#include "modes/idle_menu_ui.h"
#include "modes/idle_popups.h"
#include "modes/idle_quests.h"
#include "screens/talk_manager.h"
#include "tests/modes/idle_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/temp_dir.h"

namespace {

using idletest::IdleGame;

const engine::Vector2 kSwipes[] = {{-1, 0}, {0, -1}, {1, 0}, {0, -1}};

class IdleScenario : public IdleGame {
  public:
    std::ostringstream trace;
    int swipes = 0;

    // Frames in which the board is swiped every 20 frames, a line of the trace every second.
    void Play(int frames) {
        for (int f = 0; f < frames; ++f) {
            if (engine::Time::frameCount() % 20 == 0) board().gesture = kSwipes[swipes++ % 4];
            Step();
            if (engine::Time::frameCount() % 60 == 0) Line();
        }
    }
    // Steps (swiping) until `done`, at most `frames`.
    bool PlayUntil(const std::function<bool()>& done, int frames) {
        for (int f = 0; f < frames; ++f) {
            if (done()) return true;
            Play(1);
        }
        return done();
    }
    void Line() {
        IdleBattleManager& m = manager();
        trace << "t" << engine::Time::frameCount() << " stage " << IdleBattleManager::stageIndex() << " wave "
              << IdleBattleManager::waveIndex() << " holy " << m.holyLevel << " boss "
              << (m.boss ? static_cast<int>(std::ceil(m.boss->health)) : -1) << " time " << m.bossTimeSec
              << " enemies " << static_cast<int>(std::ceil(m.totalEnemyHealth)) << " players";
        for (HeroControll* u : Units("Player"))
            trace << " " << u->key << ":" << static_cast<int>(std::ceil(u->health));
        trace << " | " << scenetest::Grid(board()) << "\n";
    }
};

TEST(IdleScenario, ANewRunFightsToItsBossBeatsItAndLosesTheNextOnTime) {
    IdleScenario g;
    // One quest of stage 1, so that the first clear pays it.
    g.stages().idleQuestDB.dataArray.insert(g.stages().idleQuestDB.dataArray.begin(),
                                            IdleQuestDBData{100, 1, 0, "Gold", 250, "first"});
    g.Enter();
    IdleBattleManager& m = g.manager();
    EXPECT_EQ(IdleBattleManager::stageIndex(), 1);
    EXPECT_EQ(IdleBattleManager::waveIndex(), 1);
    ASSERT_TRUE(g.PlayUntil([&] { return static_cast<bool>(m.boss); }, 60 * 240));
    g.trace << "boss wave\n";
    EXPECT_EQ(IdleBattleManager::waveIndex(), 10);
    EXPECT_EQ(m.bossTimeMaxSec, 30);

    // The squad brings the boss down: the stage clear is paid and saved at once, and the next stage's field
    // follows 3 s later.
    m.boss->SetHealth(0);
    ASSERT_TRUE(g.PlayUntil([] { return IdleBattleManager::stageIndex() == 2; }, 30));
    EXPECT_TRUE(m.questRewardUI->gameObject()->activeSelf());
    EXPECT_TRUE(g.stages().IsIdleQuestComplete(100));
    EXPECT_EQ(g.store().GetInt("IdleStageIndex"), 2);
    EXPECT_EQ(g.store().GetInt("IdleWaveIndex"), 1);
    EXPECT_FALSE(g.store().GetBool("IdleIsBossWave"));
    ASSERT_TRUE(g.PlayUntil([&] { return !m.isBossWaveClear; }, 60 * 4));
    g.trace << "stage clear\n";
    const SDKUserSObj* ranking = engine::FindData<SDKUserSObj>();
    ASSERT_NE(ranking, nullptr);
    EXPECT_EQ(ranking->RankingKeyword, "Adventure");
    EXPECT_EQ(ranking->RankPoint, 2);
    EXPECT_EQ(ranking->RankLevel, IdleBattleManager::playerTier());
    EXPECT_EQ(kits::Services::Get().localRatePrompt()->customEvents(), 1);
    m.questRewardUI->DoClose();
    g.Play(60 * 3);

    // The next boss is left standing until its countdown has run out.
    ASSERT_TRUE(g.PlayUntil([&] { return static_cast<bool>(m.boss); }, 60 * 300));
    g.trace << "boss wave\n";
    m.boss->stat.maxHealth = 1e9f;
    m.boss->SetHealth(1e9f);
    ASSERT_TRUE(g.PlayUntil([&] { return m.defeatUI->gameObject()->activeSelf(); }, 60 * 40));
    g.trace << "defeat\n";
    EXPECT_EQ(IdleBattleManager::stageIndex(), 2);
    EXPECT_EQ(IdleBattleManager::waveIndex(), 1);
    EXPECT_TRUE(m.isBossWave);
    EXPECT_EQ(g.store().GetInt("IdleWaveIndex"), 1);  // saved after the wave went back
    EXPECT_FALSE(m.boss);
    EXPECT_TRUE(g.Units("Enemy").empty());
    g.Play(30);
    EXPECT_TRUE(IdleBattleUI::instance()->bossStartBossButton->activeSelf());
    // Wave 1 is fought again: its enemies come back onto the emptied field.
    ASSERT_TRUE(g.PlayUntil([&] { return !g.Units("Enemy").empty(); }, 60 * 6));
    EXPECT_EQ(IdleBattleManager::waveIndex(), 1);
    g.Play(60 * 2);
    testsupport::ExpectGolden("modes", "idle_run", g.trace.str());
}

// ---------------------------------------------------------------- the end of a boss fight is kept

// The boss wave as the wave routine starts it when wave 9 is won.
void StartBoss(IdleBattleManager& m) {
    IdleBattleManager::waveIndex() = 10;
    m.StartBossWave();
}

void PressLeaveBoss() {
    engine::GameObject* button = IdleBattleUI::instance()->bossLeaveBossButton.get();
    ASSERT_NE(button, nullptr);
    button->GetComponent<engine::Button>()->onClick.Invoke();
}

TEST(IdleBoss, LeavingWithinTheThreeSecondsAfterTheBossFellKeepsTheStageClear) {
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "the app closed" : "back to the menu");
        testsupport::TempDir dir;
        {
            IdleGame g(1, dir.path());
            g.SetSquad(0, idletest::kSquad);
            g.SelectSquad(0);
            g.stages().idleQuestDB.dataArray.insert(g.stages().idleQuestDB.dataArray.begin(),
                                                    IdleQuestDBData{100, 1, 0, "Gold", 250, "first"});
            g.Enter();
            IdleBattleManager& m = g.manager();
            StartBoss(m);
            ASSERT_TRUE(m.boss);
            g.Step(30);
            m.boss->SetHealth(0);
            ASSERT_TRUE(g.StepUntil([&m] { return m.isBossWaveClear; }, 30));
            // The leave button still shows over the fallen boss; it turns nothing into a failure.
            EXPECT_TRUE(IdleBattleUI::instance()->bossLeaveBossButton->activeInHierarchy());
            PressLeaveBoss();
            g.Step(60);
            EXPECT_FALSE(m.defeatUI->gameObject()->activeSelf());
            EXPECT_TRUE(m.isBossWaveClear);
            if (!quit) {
                m.DoClose();
                ASSERT_TRUE(g.StepUntil(
                    [] { return engine::SceneManager::GetActiveScene().name() == "MainMenuScene"; }));
            }
        }
        IdleGame again(1, dir.path());
        again.Enter();
        EXPECT_EQ(IdleBattleManager::stageIndex(), 2);
        EXPECT_EQ(IdleBattleManager::waveIndex(), 1);
        EXPECT_FALSE(again.manager().isBossWave);
        EXPECT_TRUE(again.stages().IsIdleQuestComplete(100));
    }
}

TEST(IdleBoss, TheLeaveButtonFailsTheFightOnEveryPathAndTheRunFightsWaveOneAgain) {
    struct Path {
        const char* name;
        bool withBoss;
        int secondsLeft;  // 0: as the fight starts them
        int presses;
        bool quit;  // the app closed once the panel shows
    };
    const Path paths[] = {
        {"the boss standing", true, 0, 1, false},
        {"pressed twice", true, 0, 2, false},
        {"in the countdown's last second", true, 1, 1, false},
        {"then the app closed", true, 0, 1, true},
        // No boss came, so the panel has no button: the countdown fails the fight all the same.
        {"no boss on the field", false, 1, 0, false},
    };
    for (const Path& p : paths) {
        SCOPED_TRACE(p.name);
        testsupport::TempDir dir;
        {
            IdleGame g(1, dir.path());
            g.SetSquad(0, idletest::kSquad);
            g.SelectSquad(0);
            g.Enter();
            IdleBattleManager& m = g.manager();
            if (!p.withBoss) m.waveBossDB = nullptr;
            StartBoss(m);
            ASSERT_EQ(static_cast<bool>(m.boss), p.withBoss);
            g.Step(30);
            if (p.secondsLeft > 0) m.bossTimeSec = p.secondsLeft;
            for (int i = 0; i < p.presses; ++i) {
                PressLeaveBoss();
                g.Step(10);
            }
            ASSERT_TRUE(g.StepUntil([&m] { return m.defeatUI->gameObject()->activeSelf(); }, 60 * 4));
            EXPECT_EQ(IdleBattleManager::stageIndex(), 1);
            EXPECT_EQ(IdleBattleManager::waveIndex(), 1);
            EXPECT_TRUE(m.isBossWave);
            EXPECT_FALSE(m.boss);
            EXPECT_EQ(g.store().GetInt("IdleWaveIndex"), 1);
            EXPECT_TRUE(g.store().GetBool("IdleIsBossWave"));
            if (!p.quit) {
                // The field is emptied, then wave 1's enemies come again.
                ASSERT_TRUE(g.StepUntil([&g] { return !g.Units("Enemy").empty(); }, 60 * 7));
                EXPECT_EQ(IdleBattleManager::waveIndex(), 1);
                EXPECT_EQ(m.boss.get(), nullptr);
                continue;
            }
        }
        IdleGame again(1, dir.path());
        again.Enter();
        EXPECT_EQ(IdleBattleManager::waveIndex(), 1);
        EXPECT_TRUE(again.manager().isBossWave);
        EXPECT_EQ(again.manager().bossTimeMaxSec, 0);
    }
}

TEST(IdleScenario, LeavingAndComingBackBringsTheUnitsBackWithTheirHealth) {
    IdleScenario g;
    g.Enter();
    g.Play(60 * 20);
    std::map<std::string, float> before;
    for (HeroControll* u : g.Units("Player"))
        before[u->key] = u->health;
    ASSERT_FALSE(before.empty());
    const int stage = IdleBattleManager::stageIndex();
    const int wave = IdleBattleManager::waveIndex();
    g.manager().DoClose();
    ASSERT_TRUE(g.StepUntil([] { return engine::SceneManager::GetActiveScene().name() == "MainMenuScene"; }));
    g.Enter();
    std::map<std::string, float> after;
    for (HeroControll* u : g.Units("Player"))
        after[u->key] = u->health;
    EXPECT_EQ(after, before);
    EXPECT_EQ(IdleBattleManager::stageIndex(), stage);
    EXPECT_EQ(IdleBattleManager::waveIndex(), wave);
}

TEST(IdleScenario, AStartOfTheAppAnewBringsBackTheBoardStageAndWaveButNoUnits) {
    testsupport::TempDir dir;
    std::string grid;
    int stage = 0;
    int wave = 0;
    {
        IdleGame first(1, dir.path());
        first.SetSquad(0, idletest::kSquad);
        first.SelectSquad(0);
        first.Enter();
        const engine::Vector2 swipes[] = {{-1, 0}, {0, -1}, {1, 0}, {0, -1}};
        for (int i = 0; i < 40; ++i) {
            first.board().gesture = swipes[i % 4];
            first.Step(20);
        }
        first.Step(120);
        ASSERT_FALSE(first.Units("Player").empty());
        first.manager().DoClose();
        grid = scenetest::Grid(first.board());
        stage = IdleBattleManager::stageIndex();
        wave = IdleBattleManager::waveIndex();
        ASSERT_TRUE(
            first.StepUntil([] { return engine::SceneManager::GetActiveScene().name() == "MainMenuScene"; }));
    }
    IdleGame again(1, dir.path());
    again.Load("IdleBattleScene");
    ASSERT_TRUE(again.StepUntil(
        [] { return IdleBattleManager::instance() && StageData::Instance()->state == BattleState::Play; }));
    EXPECT_EQ(IdleBattleManager::stageIndex(), stage);
    EXPECT_EQ(IdleBattleManager::waveIndex(), wave);
    EXPECT_EQ(scenetest::Grid(again.board()), grid);
    EXPECT_TRUE(again.Units("Player").empty());
}

// The shipped tutorials of a new run, played by taps on the talk window: the welcome with its pages, the
// first unit's page, and at stage 1 wave 5 the heroes tab under the hand and Sheep Farmer's free level-up.
class IdleTutorials : public IdleGame {
  public:
    using IdleGame::IdleGame;
    // In the scene with the shipped tutorials 1, 2 and 4 (the later ones stay out), once the fade lets
    // taps through.
    void Begin() {
        PutBackTutorials({1, 2, 4});
        Enter();
        EXPECT_TRUE(StepUntil([] { return !GameManager::instance()->IsFading(); }));
    }
    static constexpr const char* kWindow = "TalkCanvas/TalkManager/TalkUI/";
    TalkManager& talk() { return *TalkManager::Instance(); }

    // Waits for the step's widget, then taps it.
    void Tap(const std::string& widget) {
        Step(2);
        engine::GameObject* go = engine::GameObject::Find(std::string(kWindow) + widget);
        ASSERT_TRUE(go && go->activeInHierarchy()) << widget;
        Click(std::string(kWindow) + widget);
        Step(2);
    }
    // A page of the idle tutorials, which shows the step's words, then its continue button.
    void Page(int page) {
        const std::string at = "IdleUI/talk_idle_" + std::to_string(page) + "/";
        Step(2);
        const engine::GameObject* label = engine::GameObject::Find(std::string(kWindow) + at + "Text");
        ASSERT_NE(label, nullptr);
        const TalkManager& t = talk();
        ASSERT_LT(static_cast<size_t>(t.eventIndex), t.list.size());
        const std::string& words = TalkManager::TextOf(t.list[static_cast<size_t>(t.eventIndex)]);
        EXPECT_FALSE(words.empty()) << page;
        EXPECT_EQ(label->GetComponent<engine::Text>()->text, words) << page;
        Tap(at + "NextButton");
    }
    // Swipes until `done`, at most `frames`.
    bool SwipeUntil(const std::function<bool()>& done, int frames) {
        for (int f = 0; f < frames; ++f) {
            if (done()) return true;
            if (f % 20 == 0) board().gesture = kSwipes[(f / 20) % 4];
            Step();
        }
        return done();
    }
    static engine::Vector2 Middle(const engine::GameObject* go) {
        const engine::Rect r = engine::GetRectTransform(go)->worldRect();
        return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    }
};

TEST(IdleTutorial, TheWelcomeTheFirstUnitAndTheHeroesTabPlayByTapsAndNeverAgainAfterARestart) {
    testsupport::TempDir dir;
    {
        IdleTutorials g(1, dir.path());
        g.SetSquad(0, idletest::kSquad);
        g.SelectSquad(0);
        g.Begin();
        ASSERT_TRUE(TalkManager::isPlay());
        ASSERT_EQ(g.talk().talkKey, 1);
        g.Tap("TalkPanel");
        g.Page(0);
        g.Page(1);
        ASSERT_TRUE(g.StepUntil([] { return !TalkManager::isPlay(); }, 10));
        EXPECT_TRUE(g.talk().IsCompleted(1));

        ASSERT_TRUE(g.SwipeUntil([] { return TalkManager::isPlay(); }, 60 * 60));
        ASSERT_EQ(g.talk().talkKey, 2);
        EXPECT_FALSE(g.Units("Player").empty());
        g.Page(2);
        ASSERT_TRUE(g.StepUntil([] { return !TalkManager::isPlay(); }, 10));

        ASSERT_TRUE(g.SwipeUntil([] { return TalkManager::isPlay(); }, 60 * 600));
        ASSERT_EQ(g.talk().talkKey, 4);
        EXPECT_EQ(IdleBattleManager::stageIndex(), 1);
        EXPECT_EQ(IdleBattleManager::waveIndex(), 5);
        g.Tap("TalkPanel");
        // The hand over the heroes tab, whose lock the step's tap takes away.
        IdleMenuUI& menu = *IdleMenuUI::Instance();
        g.Step(2);
        engine::GameObject* hand =
            engine::GameObject::Find(std::string(IdleTutorials::kWindow) + "HandHolder/HandPoint");
        ASSERT_TRUE(hand && hand->activeInHierarchy());
        engine::GameObject* tab = engine::GameObject::Find("IdleMenuUI/Menu/HeroesTab");
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(IdleTutorials::Middle(hand).x, IdleTutorials::Middle(tab).x);
        EXPECT_EQ(IdleTutorials::Middle(hand).y, IdleTutorials::Middle(tab).y);
        g.Tap("HandHolder/HandPoint");
        EXPECT_TRUE(menu.menus[0]->activeSelf());
        EXPECT_NE(g.player().GetPlaySwitch(PLAYSWITCH::HeroMenu), 0);
        g.Step(60);
        EXPECT_FALSE(menu.menuLocks[0]->activeSelf());
        g.Page(3);

        // Sheep Farmer's level-up under the hand, paid by the tutorial.
        const int gold = g.player().Gold();
        ASSERT_EQ(g.player().GetDecSlotLevel(0, 1), 1);
        g.Tap("HandHolder/HandPoint");
        EXPECT_EQ(g.player().GetDecSlotLevel(0, 1), 2);
        EXPECT_EQ(g.player().Gold(), gold);
        ASSERT_TRUE(g.StepUntil([] { return !TalkManager::isPlay(); }, 10));
        for (const int key : {1, 2, 4})
            EXPECT_TRUE(g.talk().IsCompleted(key)) << key;
        g.manager().DoClose();
        ASSERT_TRUE(
            g.StepUntil([] { return engine::SceneManager::GetActiveScene().name() == "MainMenuScene"; }));
    }
    IdleTutorials again(1, dir.path());
    again.Begin();
    for (const int key : {1, 2, 4})
        EXPECT_TRUE(again.talk().IsCompleted(key)) << key;
    EXPECT_FALSE(again.SwipeUntil([] { return TalkManager::isPlay(); }, 60 * 20));
}

}  // namespace
