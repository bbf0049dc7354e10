// A new player's first battle plays the stage tutorial from the shipped talk table by taps on the talk
// window: event 10 at the start, event 11 once SP and a sendable hero are there; neither again after a
// restart.
#include <gtest/gtest.h>

#include <string>

#include "board/block_controll.h"
#include "combat/hero_controll.h"
#include "engine/storage/preferences.h"
#include "engine/ui/ui_rect_transform.h"
#include "screens/talk_manager.h"
#include "tests/modes/stage_fixture.h"

namespace {

constexpr const char* kWindow = "TalkCanvas/TalkManager/TalkUI/";

class StageTutorial : public stagetest::StageScene {
  public:
    StageTutorial() {
        SelectSquad(0);
        PutBackTutorials();
    }

    engine::GameObject* Find(std::string_view path) {
        return engine::GameObject::Find(std::string(kWindow) + std::string(path));
    }
    bool Shown(std::string_view path) {
        engine::GameObject* go = Find(path);
        return go && go->activeInHierarchy();
    }
    static engine::Vector2 Middle(const engine::GameObject* go) {
        const engine::Rect r = engine::GetRectTransform(go)->worldRect();
        return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    }
    // A tap on the window's object at `path`, once it shows.
    void Tap(std::string_view path) {
        ASSERT_TRUE(StepUntil([&] { return Shown(path); }, 120)) << path;
        const engine::Vector2 at = Middle(Find(path));
        Touch(at, at);
    }
    TalkManager& talk() { return *TalkManager::Instance(); }
    int Players() { return static_cast<int>(engine::GameObject::FindGameObjectsWithTag("Player").size()); }
    // The screen point of a cell's middle, through the board's camera.
    engine::Vector2 CellOnScreen(int index) {
        const engine::Vector2 world =
            board().Cell(index)->GetComponent<engine::Collider2D>()->bounds().center();
        return manager().blockCamera->WorldToScreenPoint({world.x, world.y, 0}).xy();
    }
    int CellOf(const HeroControll* hero) {
        for (int i = 0; i < kBoardCells; ++i)
            if (board().Cell(i)->hero.get() == hero) return i;
        return -1;
    }
};

TEST(StageTutorial, ANewPlayersFirstBattlePlaysEventsTenAndElevenByTapsAndARestartPlaysNeither) {
    StageTutorial g;
    g.Enter(1, 1);
    ASSERT_TRUE(TalkManager::isPlay());
    EXPECT_EQ(g.talk().talkKey, 10);

    g.Tap("TalkPanel");
    // The farmer is made on cell 5 while the pages show.
    for (int page = 0; page < kTalkTowerPages; ++page)
        g.Tap("TowerUI/talk_tower_" + std::to_string(page) + "/NextButton");
    ASSERT_TRUE(g.StepUntil([] { return !TalkManager::isPlay(); }, 30));
    HeroControll* farmer = g.board().Cell(5)->hero.get();
    ASSERT_NE(farmer, nullptr);
    EXPECT_EQ(farmer->key, "SheepFarmer");
    EXPECT_TRUE(g.talk().IsCompleted(10));

    // SP comes in by itself; the board finds the hero ready.
    ASSERT_TRUE(g.StepUntil([&] { return TalkManager::isPlay() && g.talk().talkKey == 11; }, 1200));
    ASSERT_TRUE(g.StepUntil([&] { return g.Shown("HandHolder/HandPoint"); }, 10));
    HeroControll* ready = g.board().spawnAbleHero.get();
    ASSERT_NE(ready, nullptr);
    const int cell = g.CellOf(ready);
    ASSERT_GE(cell, 0);
    const engine::Vector2 hand = StageTutorial::Middle(g.Find("HandHolder/HandPoint"));
    // Over the middle of the ready hero's tile.
    const engine::Vector2 tile = g.CellOnScreen(cell);
    EXPECT_NEAR(hand.x, tile.x, 1.0f);
    EXPECT_NEAR(hand.y, tile.y, 1.0f);

    const int playersBefore = g.Players();
    g.Tap("HandHolder/HandPoint");
    EXPECT_EQ(g.Players(), playersBefore + 1);
    ASSERT_TRUE(g.StepUntil([] { return !TalkManager::isPlay(); }, 120));
    EXPECT_TRUE(g.talk().IsCompleted(11));
    EXPECT_EQ(engine::Prefs::Encrypted().GetString("TalkStats", ""), R"({"items":[10,11]})");

    const engine::Ref<StageBattleManager> first = &g.manager();
    g.manager().Restart();
    ASSERT_TRUE(g.StepUntil([&] {
        return !first.get() && StageBattleManager::instance() && g.stages().state == BattleState::Play;
    }));
    // The farmer again, SP and a sendable hero: the battle goes on without either event (the tower's own
    // tutorial may come, and is skipped).
    ASSERT_FALSE(TalkManager::isPlay());
    g.board().AddNewBlock("SheepFarmer", 5);
    int sendableFrames = 0;  // frames of a tick's time, and more, after a hero became sendable
    for (int frame = 0; frame < 1200 && sendableFrames < 60; ++frame) {
        if (TalkManager::isPlay()) {
            ASSERT_NE(g.talk().talkKey, 10);
            ASSERT_NE(g.talk().talkKey, 11);
            g.Tap("SkipButton");
            continue;
        }
        if (sendableFrames > 0 || (g.player().SP() >= 1 && g.board().spawnAbleHero)) ++sendableFrames;
        g.Step();
    }
    EXPECT_EQ(sendableFrames, 60);
}

}  // namespace
