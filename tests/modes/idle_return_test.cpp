// The idle run's time away on the engine's clock, the return with its bonus, history and payments, and
// the entry from the main menu.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/codec/format.h"
#include "foundation/game_manager.h"
#include "foundation/player_data.h"
#include "kits/services.h"
#include "modes/idle_battle_ui.h"
#include "modes/idle_mode_manager.h"
#include "modes/idle_quests.h"
#include "modes/idle_return_ui.h"
#include "screens/heros_dec.h"
#include "screens/talk_manager.h"
#include "services/facebook_manager.h"
#include "tests/foundation/player_fixture.h"
#include "tests/modes/idle_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using idletest::IdleGame;
using CurrencyLog = testgame::CurrencyLog;

constexpr int kHours8 = 8 * 3600;

// Leaving and entering a scene take several frames, so the tests pass this to StepUntil as the
// condition to wait for; it compares the active scene's name and changes nothing.
bool InScene(std::string_view name) {
    return engine::SceneManager::GetActiveScene().name() == name;
}

// A game whose run can be left and taken up again within one test. Enter, PlaySwiping,
// LeaveForTheMenu, a jump of the clock and Enter again make one absence; OpenReturn needs the
// battle scene, where the window's object lives.
class IdleAway : public IdleGame {
  public:
    using IdleGame::IdleGame;
    // Empty until a test hands it to RecordCurrencyLogs, so payments made before that call are not
    // in it.
    std::vector<CurrencyLog> logs;

    // Frames with a swipe every 20, so that the board brings the squad onto the field.
    void PlaySwiping(int frames) {
        const engine::Vector2 swipes[] = {{-1, 0}, {0, -1}, {1, 0}, {0, -1}};
        for (int f = 0; f < frames; ++f) {
            // The gesture is set before the step that is to see it. Frame 0 swipes at once, frame
            // 20 takes swipes[1], and frame 80 is back at swipes[0].
            if (f % 20 == 0) board().gesture = swipes[(f / 20) % 4];
            Step();
        }
    }
    void LeaveForTheMenu() {
        manager().DoClose();
        // A failed ASSERT returns from this helper alone; the calling test goes on and fails at
        // its own checks.
        ASSERT_TRUE(StepUntil([] { return InScene("MainMenuScene"); }));
    }
    // Looked up through the manager on each call, so a test that leaves the scene and enters again
    // does not hold a panel of the scene before.
    IdleBattleAutoResultUI& result() { return *manager().autoResultUI; }
    IdleBattleReturnUI& returnWindow() { return *manager().returnUI; }
    // The window opened the way any screen reaches it: by its object's name.
    void OpenReturn() {
        engine::GameObject* window = engine::GameObject::Find("IdleBattleReturnUI");
        ASSERT_NE(window, nullptr);
        window->SendMessage("Open");
    }
};

TEST(IdleAwayScenario, EightHoursAwayPayOnceAndShowTheirPanel) {
    IdleAway g;
    g.Enter();
    g.PlaySwiping(60 * 20);
    // An absence without a squad does not run at all, so an empty field here would make the checks
    // on the pay below fail for the wrong reason.
    ASSERT_FALSE(g.Units("Player").empty());
    g.LeaveForTheMenu();
    // Read after leaving, so that what the played minutes earned is part of the starting amount
    // and not taken for pay.
    const int gold = g.player().Gold();
    const int stage = IdleBattleManager::stageIndex();

    g.engine().clock().Jump(kHours8);
    // A copy, since the quests passed while away are added to the same list during Enter.
    const std::vector<int> done = g.stages().completedQuests;
    g.Enter();
    ASSERT_TRUE(g.result().gameObject()->activeSelf());
    // The quests passed while away pay too, without their popup.
    int quests = 0;
    // Quest rewards in gold land in the same balance as the offline pay. Summing those completed
    // since `done` lets them be taken off: from 100 to 1,000 gold with 200 from quests leaves 700
    // as the pay. Rewards of another kind do not touch the balance and are passed over.
    for (const IdleQuestDBData& q : g.stages().idleQuestDB.dataArray)
        if (g.stages().IsIdleQuestComplete(q.key) &&
            std::find(done.begin(), done.end(), q.key) == done.end()) {
            // A quest is complete once its stage has been passed, so the stage the run now stands
            // on is not enough.
            EXPECT_LT(q.stage, IdleBattleManager::stageIndex());
            if (q.rewardkey == "Gold") quests += q.rewardvalue;
        }
    EXPECT_FALSE(g.manager().questRewardUI->gameObject()->activeSelf());
    const int paid = g.player().Gold() - gold - quests;
    EXPECT_GT(paid, 0);
    EXPECT_GT(IdleBattleManager::stageIndex(), stage);
    EXPECT_EQ(g.result().lastStageText->text, std::to_string(stage));
    EXPECT_EQ(g.result().stageText->text, std::to_string(IdleBattleManager::stageIndex()));
    EXPECT_EQ(g.result().rewardGoldText->text, engine::FormatNumber(paid, "#,##0"));
    // Saved at once: the stage, and the time, so that the same hours are never paid again.
    EXPECT_EQ(g.store().GetInt("IdleStageIndex"), IdleBattleManager::stageIndex());
    // The save and this reading may fall on either side of a full second, hence the 1.
    EXPECT_LE(GameManager::GetVersionTime() - g.store().GetInt("IdleSaveTime"), 1);
    g.result().Close();
    EXPECT_FALSE(g.result().gameObject()->activeSelf());

    // Straight back in: nothing more.
    g.LeaveForTheMenu();
    // Taken after the second leave and before the second entry: if the eight hours were still
    // owed, they would show as a difference here. The few frames between are far below the 60 s
    // from which an absence counts.
    const int after = g.player().Gold();
    const int stageAfter = IdleBattleManager::stageIndex();
    g.Enter();
    EXPECT_FALSE(g.result().gameObject()->activeSelf());
    EXPECT_EQ(g.player().Gold(), after);
    EXPECT_EQ(IdleBattleManager::stageIndex(), stageAfter);
}

TEST(IdleAwayScenario, AfterAStartOfTheAppAnewTheTimeAwayPaysNothing) {
    // Declared before both games so that the directory outlives them: the second game reads the
    // saves that the first one left there.
    testsupport::TempDir dir;
    int gold = 0;
    int stage = 0;
    {
        // The inner block ends the first game before the second is built, which makes it a new
        // start of the app. Gold and stage are copied out because the player they come from goes
        // with it.
        IdleAway first(1, dir.path());
        first.SetSquad(0, idletest::kSquad);
        first.SelectSquad(0);
        first.Enter();
        first.PlaySwiping(60 * 10);
        first.LeaveForTheMenu();
        gold = first.player().Gold();
        stage = IdleBattleManager::stageIndex();
    }
    IdleAway again(1, dir.path());
    // The same jump that pays in the scenario above; here it comes before this game's first Enter.
    again.engine().clock().Jump(kHours8);
    again.Enter();
    EXPECT_FALSE(again.result().gameObject()->activeSelf());
    EXPECT_EQ(again.player().Gold(), gold);
    EXPECT_EQ(IdleBattleManager::stageIndex(), stage);
}

TEST(IdleReturn, TheWindowShowsTheBonusAndThePriceAgainstTheCrystals) {
    IdleAway g;
    g.Enter();
    IdleBattleReturnUI& w = g.returnWindow();
    // The object stays active while the window is closed and just its windowUI is hidden, so it
    // can be found by name and sent "Open".
    EXPECT_TRUE(w.gameObject()->activeInHierarchy());
    EXPECT_FALSE(w.windowUI->activeSelf());
    EXPECT_FALSE(w.feedUI->activeSelf());
    // The stage bonus is 10 a stage and the tier bonus 2 to the power of the highest tier: stage
    // 25 and tier 12 give 250 + 4,096 = 4,346, doubled 8,692. Tier 0 still gives 1. The price
    // turns red at 24 crystals, one short of 25, and not at exactly 25.
    struct Case {
        int stage, high, crystals;
        const char *stageBonus, *tierBonus, *plain, *twice;
        bool red;
    } cases[] = {{25, 12, 24, "250", "4,096", "+4,346", "+8,692", true},
                 {1, 0, 25, "10", "1", "+11", "+22", false},
                 // A damaged board: the bonus is held at the largest int.
                 {3, 40, 25, "30", "2,147,483,647", "+2,147,483,647", "+2,147,483,647", false}};
    for (const Case& c : cases) {
        // Stage, tier and crystals are set before the window opens, as the texts are compared
        // right after it with no frame in between.
        IdleBattleManager::stageIndex() = c.stage;
        g.board().highValue = c.high;
        g.player().SetCristal(c.crystals);
        g.OpenReturn();
        EXPECT_EQ(engine::Time::timeScale(), 0.0f);
        EXPECT_TRUE(w.windowUI->activeSelf());
        EXPECT_EQ(w.rewardStageBonusText->text, c.stageBonus) << c.stage;
        EXPECT_EQ(w.rewardTierLevelText->text, c.tierBonus) << c.stage;
        EXPECT_EQ(w.returnText->text, c.plain) << c.stage;
        EXPECT_EQ(w.returnDoubleText->text, c.twice) << c.stage;
        EXPECT_EQ(w.returnDoubleCostText->text, "25");
        EXPECT_EQ(w.returnDoubleCostText->color == engine::Color::red(), c.red) << c.crystals;
        EXPECT_EQ(w.stageText->text, std::to_string(c.stage));
        // DoDouble and DoReturn choose between the two amounts and can follow each other in either
        // order; the last one chosen is shown. Payment waits for DoReturnOK, so closing after a
        // choice leaves the run alone.
        w.DoDouble();
        EXPECT_EQ(w.rewardText->text, c.twice);
        w.DoReturn();
        EXPECT_EQ(w.rewardText->text, c.plain);
        EXPECT_TRUE(w.feedUI->activeSelf());
        w.Close();
        EXPECT_EQ(engine::Time::timeScale(), 1.0f);
        EXPECT_FALSE(w.windowUI->activeSelf());
    }
    EXPECT_EQ(IdleBattleReturnUI::FeedText(31, 4), "My Stage : 31 & High Tier : 4");
}

TEST(IdleReturn, DoublingWithoutEnoughCrystalsPaysNothingAndTheRunGoesOn) {
    IdleAway g;
    g.Enter();
    testgame::RecordCurrencyLogs(g.logs);
    g.player().SetCristal(24);
    const int soul = g.player().SoulStone();
    g.OpenReturn();
    IdleBattleReturnUI& w = g.returnWindow();
    w.DoDouble();
    w.DoReturnOK();
    // The refusal switches off the window's whole object, where Close hides just windowUI.
    EXPECT_FALSE(w.gameObject()->activeSelf());
    EXPECT_EQ(TalkManager::Instance()->talkText->text, IdleBattleReturnUI::kNoCrystals);
    // Half a minute of nothing would prove no more than these frames: they give a late payment or
    // a change of scene the chance to show before the checks.
    g.Step(30);
    EXPECT_EQ(g.player().SoulStone(), soul);
    EXPECT_EQ(g.player().Cristal(), 24);
    EXPECT_TRUE(g.logs.empty());
    EXPECT_TRUE(InScene("IdleBattleScene"));
    EXPECT_TRUE(g.store().HasKey("IdleStageIndex"));
}

TEST(IdleReturn, TheHistoryKeepsTheLongestTimeAndTheHighestStage) {
    // A savedTime of 0 stands for a history without the key. The second case has records above the
    // run's and keeps both; the other two have lower ones and take the run's 500 s and stage 7.
    struct Case {
        int savedTime, savedStage, time, stage;
        int wantTime, wantStage;
    } cases[] = {{0, 1, 500, 7, 500, 7}, {900, 30, 500, 7, 900, 30}, {400, 6, 500, 7, 500, 7}};
    for (const Case& c : cases) {
        IdleAway g;
        g.Enter();
        PlayerData::SaveInt("IdlePlayCount", 2);
        if (c.savedTime > 0) PlayerData::SaveInt("IdleLastPlayTime", c.savedTime);
        PlayerData::SaveInt("IdleLastStage", c.savedStage);
        // Both accessors return references to the run's static state, so a run of any length is
        // set up without playing it. Reset must come after, as it reads them into the history.
        IdleBattleManager::playTimeSec() = c.time;
        IdleBattleManager::stageIndex() = c.stage;
        g.manager().Reset();
        EXPECT_EQ(g.stages().state, BattleState::End);
        EXPECT_EQ(g.store().GetInt("IdlePlayCount"), 3);
        EXPECT_EQ(g.store().GetInt("IdleLastPlayTime"), c.wantTime) << c.savedTime;
        EXPECT_EQ(g.store().GetInt("IdleLastStage"), c.wantStage) << c.savedStage;
        EXPECT_FALSE(g.store().HasKey("IdleStageIndex"));
        // Leaving during the fade writes nothing back.
        g.manager().DoClose();
        EXPECT_FALSE(g.store().HasKey("IdleStageIndex"));
        EXPECT_TRUE(g.StepUntil([] { return InScene("MainMenuScene"); }));
    }
}

// The return, plain or doubled: paid once with its log entries, the run erased with its history and its
// quests kept, and the entry's next run passing through the squad editor.
TEST(IdleReturnScenario, TheReturnPaysErasesTheRunAndTheNextRunStartsThroughTheSquadStep) {
    // Ten tiers, so that the holy stones from slot 10 on leave the editor's squad without a gap.
    const std::vector<std::string> squad(scenetest::kTiers1To14.begin(), scenetest::kTiers1To14.begin() + 10);
    for (const bool twice : {false, true}) {
        IdleAway g;
        g.SetSquad(0, squad);
        g.Enter();
        g.PlaySwiping(60 * 10);
        // Recording starts after the play, so the log compared below holds the return's entries
        // alone.
        testgame::RecordCurrencyLogs(g.logs);
        const int quest = g.stages().idleQuestDB.dataArray[0].key;
        g.stages().SetIdleQuestComplete(quest);
        // Exactly the price of doubling, so the doubled pass ends at 0 crystals and the plain one
        // keeps 25.
        g.player().SetCristal(25);
        g.player().SetDecSlotLevel(0, 1, 4);
        const int soul = g.player().SoulStone();
        // Stage and play time are copied now because the return resets them, while the history and
        // the shared text must carry the values of the run that ended.
        const int stage = IdleBattleManager::stageIndex();
        const int playTime = IdleBattleManager::playTimeSec();

        g.OpenReturn();
        IdleBattleReturnUI& w = g.returnWindow();
        // The plain total, also when doubling is chosen: the doubled return pays it twice, as two
        // log entries.
        const int total = w.rewardTotal;
        ASSERT_GT(total, 0);
        if (twice) {
            w.DoDouble();
            w.DoReturnOK();
        } else {
            // Shared first; the return does not wait for the share.
            BuildSocialAdapter();
            w.DoReturn();
            w.DoFeedOK();
        }
        // In the doubled pass this is a second confirmation. A repeated payment would break the
        // soul stone difference and the exact log below.
        w.DoReturnOK();  // pays once
        w.DoFeedOK();
        EXPECT_EQ(g.player().SoulStone() - soul, twice ? 2 * total : total) << twice;
        EXPECT_EQ(g.player().Cristal(), twice ? 0 : 25);
        EXPECT_EQ(g.player().Gold(), 0);
        EXPECT_EQ(engine::Time::timeScale(), 1.0f);
        ASSERT_TRUE(g.StepUntil([] { return InScene("MainMenuScene"); }));
        std::vector<std::pair<std::string, int>> paid;
        for (const CurrencyLog& log : g.logs)
            paid.emplace_back(log.label, log.value);
        // The order counts too: the 25 crystals go first, then the extra total, then the ordinary
        // one.
        const std::vector<std::pair<std::string, int>> want =
            twice ? std::vector<std::pair<std::string, int>>{{"모험 돌아가기 2배 보상비용", -25},
                                                             {"모험 돌아가기 2배 보상", total},
                                                             {"모험 돌아가기 보상", total}}
                  : std::vector<std::pair<std::string, int>>{{"모험 돌아가기 보상", total}};
        EXPECT_EQ(paid, want);
        if (!twice) {
            const auto& shares = kits::Services::Get().localSocialNetwork()->feedShares();
            // DoFeedOK was called twice in the plain pass, yet one share is expected.
            ASSERT_EQ(shares.size(), 1u);
            EXPECT_EQ(shares[0].linkCaption, "My Best Record");
            EXPECT_EQ(shares[0].linkDescription, IdleBattleReturnUI::FeedText(stage, 1));
        }

        for (const char* key : {"IdleStageIndex", "IdleWaveIndex", "IdlePlayTimeSec", "idlebattle.blocks"})
            EXPECT_FALSE(g.store().HasKey(key)) << key;
        EXPECT_EQ(g.store().GetInt("IdlePlayCount"), 1);
        // The default of 1 lets a run that ended on stage 1 pass even if no record was written for
        // it.
        EXPECT_EQ(g.store().GetInt("IdleLastStage", 1), stage);
        EXPECT_EQ(g.store().GetInt("IdleLastPlayTime"), playTime);
        EXPECT_TRUE(g.stages().IsIdleQuestComplete(quest));

        // The entry: gold 0 and a squad, so the squad editor first, with the levels back at 1.
        auto* entry = engine::FindObjectOfType<IdleModeManager>();
        ASSERT_NE(entry, nullptr);
        entry->IdleStage();
        HerosDecManager* editor = HerosDecManager::Instance();
        ASSERT_TRUE(editor->window->activeSelf());
        // The getter's second argument is one higher than the setter's for the same slot: the
        // level 4 set at 1 is read back at 2.
        EXPECT_EQ(g.player().GetDecSlotLevel(0, 2), 1);
        ASSERT_TRUE(editor->CanStart());
        editor->DoStart();
        ASSERT_TRUE(g.StepUntil([] { return InScene("IdleBattleScene"); }));
        // The scene is active before the run plays, so the manager and the Play state are waited
        // for as well; the instance is tested first because it may still be null.
        ASSERT_TRUE(g.StepUntil([] {
            return IdleBattleManager::instance() && StageData::Instance()->state == BattleState::Play;
        }));
        EXPECT_EQ(IdleBattleManager::stageIndex(), 1);
        EXPECT_EQ(IdleBattleManager::waveIndex(), 1);
        EXPECT_EQ(IdleBattleManager::playTimeSec(), 0);
    }
}

// A day away carries the run to stages whose enemies pass the range of a 64-bit whole number.
TEST(IdleScreen, HealthsBeyondA64BitWholeNumberAreShownHeldAtItsEnd) {
    IdleGame g;
    g.Enter();
    // Stops the manager's running coroutines before the total is overwritten, so that none of them
    // can replace the value before it is shown.
    g.manager().StopAllCoroutines();
    g.manager().totalEnemyHealth = 7e37f;
    IdleBattleUI::instance()->Refresh();
    EXPECT_EQ(IdleBattleUI::instance()->enemyHealthText->text, "9,000,000,000,000,000,000");
}

TEST(IdleEntry, GoldOrAnEmptyFirstSlotEntersAtOnceElseTheSquadStepWithLevelsReset) {
    // The editor opens for the first case alone: no gold and a filled first slot. One gold, or an
    // empty first slot, is enough to go straight into the battle.
    struct Case {
        int gold;
        bool firstSlot;
        bool editor;
    } cases[] = {{0, true, true}, {1, true, false}, {0, false, false}, {1, false, false}};
    for (const Case& c : cases) {
        IdleGame g;
        g.LoadBehindFade("MainMenuScene");
        auto* entry = engine::FindObjectOfType<IdleModeManager>();
        ASSERT_NE(entry, nullptr);
        HerosDecManager* editor = HerosDecManager::Instance();
        EXPECT_FALSE(editor->window->activeSelf());
        std::vector<std::string> squad = idletest::kSquad;
        // Just the first slot is emptied; the rest of the squad stays, which shows that the entry
        // decides by that slot and not by the whole squad.
        if (!c.firstSlot) squad[0].clear();
        g.SetSquad(0, squad);
        g.player().SetDecSlotLevel(0, 2, 5);
        g.player().SetGold(c.gold);
        entry->IdleStage();
        g.Step(2);
        EXPECT_EQ(editor->window->activeSelf(), c.editor) << c.gold << c.firstSlot;
        // The level 5 set at 2 is read at 3. It falls to 1 when the editor opens and survives a
        // direct entry.
        EXPECT_EQ(g.player().GetDecSlotLevel(0, 3), c.editor ? 1 : 5) << c.gold << c.firstSlot;
        if (!c.editor) EXPECT_TRUE(g.StepUntil([] { return InScene("IdleBattleScene"); }));
    }
}

TEST(IdleEntry, ThePanelShowsTheQuestsDoneAndTheGold) {
    IdleGame g;
    g.LoadBehindFade("MainMenuScene");
    auto* entry = engine::FindObjectOfType<IdleModeManager>();
    ASSERT_NE(entry, nullptr);
    StageData& stages = g.stages();
    // The texts below are written for 12 quests; a changed quest table stops the test here instead
    // of at the bar.
    ASSERT_EQ(stages.GetIdleaQuestCount(), 12);
    stages.completedQuests = {stages.idleQuestDB.dataArray[0].key, stages.idleQuestDB.dataArray[1].key,
                              stages.idleQuestDB.dataArray[2].key};
    g.player().SetGold(12345);
    // The panel was there before the quests and the gold were set, so it is refreshed by hand.
    // Three of 12 fill the bar to 0.25.
    entry->Refresh();
    EXPECT_EQ(entry->titleText->text, "ADVENTURE");
    EXPECT_EQ(entry->progressText->text, "QUEST 3/12");
    EXPECT_FLOAT_EQ(entry->progressBar->fillAmount(), 0.25f);
    EXPECT_EQ(entry->rewardText->text, "12,345");
}

}  // namespace
