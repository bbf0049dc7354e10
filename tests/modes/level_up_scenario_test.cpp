#include <gtest/gtest.h>

#include "engine/ui/ui_canvas.h"
#include "foundation/level_data.h"
#include "screens/box_data.h"
#include "screens/open_box.h"
#include "screens/top_bar.h"
#include "tests/modes/stage_fixture.h"

namespace {

bool PopupShown() {
    const LevelUp* popup = engine::FindObjectOfType<LevelUp>(true);
    return popup && popup->gameObject()->activeInHierarchy();
}

int Order(const char* canvas) {
    const engine::GameObject* go = engine::GameObject::Find(canvas);
    return go ? go->GetComponent<engine::Canvas>()->sortingOrder : -1;
}

}  // namespace

// The first win of a wave brings a player one star short of the next level up: the popup shows over the
// result panel, and the level's box opens at the menu's next start.
TEST(LevelUpScenario, ALevelGainedInABattleShowsItsPopupThereAndItsBoxAtTheMenu) {
    stagetest::StageScene g;
    PlayerData& p = g.player();
    p.level = 1;
    p.exp = p.GetNextExp(1) - 1;
    p.SaveRes();
    TalkManager::Instance()->SetCompleted(30);  // the menu's welcome talk, seen
    g.Enter(1, 1);
    EXPECT_FALSE(PopupShown());
    g.Castle(Whos::Enemy)->health = 0;
    ASSERT_TRUE(g.StepUntil([] { return PopupShown(); }, 600));
    EXPECT_EQ(p.Level(), 2);
    EXPECT_GT(Order("LevelUpCanvas"), Order("WinCanvas"));
    const std::string reward = LevelData::Instance()->Find(2)->expreward;
    ASSERT_EQ(BoxData::Instance()->RewardList().size(), 1u);
    EXPECT_EQ(BoxData::Instance()->RewardList()[0].key, reward);

    g.Click("LevelUpCanvas/LevelUpPopup/Panel/CloseButton");
    g.Step(2);
    EXPECT_FALSE(PopupShown());
    g.Load("MainMenuScene");
    ASSERT_TRUE(g.StepUntil([] { return OpenBoxManager::isPlay(); }, 600));
    EXPECT_EQ(OpenBoxUI::Instance()->manager->key, reward);
    EXPECT_TRUE(BoxData::Instance()->RewardList().empty());
}
