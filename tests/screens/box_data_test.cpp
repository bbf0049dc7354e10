/*
 * Tests the box table, its gold amounts and the queue of rewards waiting to be opened. Table tests
 * select a row with Set and read the resulting list through Find; queue tests add rewards, call
 * CheckRewardBox and look at what the reveal shows. Tests that open a box pass BuildBoxReveal to
 * Start, because the reveal has to exist by then.
 */
#include <gtest/gtest.h>

#include <limits>

#include "screens/box_data.h"
#include "screens/open_box.h"
#include "tests/screens/screens_fixture.h"
#include "tests/support/temp_dir.h"

using screenstest::ScreensGame;

// Growth compounds from level 2 on: 1000 at level 10 is 1000 * 1.1^9, about 2357, and becomes
// 2300. Results from 1000 up drop to a multiple of 100, those from 100 to 999 to a multiple of 10,
// and smaller ones lose their fraction. The size after growth decides: 95 at level 2 is 104.5, so
// it ends at 100.
TEST(BoxData, StageGoldGrowsTenPercentALevelInSinglePrecisionThenRoundsDown) {
    struct Case {
        int gold, level, expected;
    };
    const Case cases[] = {
        {1000, 3, 1200},
        {1000, 10, 2300},
        {155, 5, 220},
        {95, 2, 100},
        {999, 1, 990},
        {57, 3, 68},
        {1099, 1, 1000},
        {99, 1, 99},
        {999, 0, 990},
        {1000, -4, 1000},
        // Past the 32-bit range the amount stops at its top, rounded like any other.
        {1000, std::numeric_limits<int>::max(), 2147483600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoxData::GetBoxGold(c.gold, c.level), c.expected) << c.gold << " at level " << c.level;
}

TEST(BoxData, RowsAreFoundByPositionKeyAndIdAndFillTheWorkingList) {
    ScreensGame game;
    game.Start();
    BoxData& boxes = game.boxes();
    const int rows = static_cast<int>(boxes.boxDB.size());
    EXPECT_EQ(boxes.FindByIndex(0)->Key, "Box1");
    EXPECT_EQ(boxes.FindByIndex(rows), nullptr);
    EXPECT_EQ(boxes.FindByKey("ShopBox3")->UniqID, 3003);
    EXPECT_EQ(boxes.FindByKey("box1"), nullptr);  // exact
    EXPECT_EQ(boxes.FindByUniqID(2001)->Key, "MagicBox");
    EXPECT_EQ(boxes.FindByUniqID(1), nullptr);

    boxes.boxDB.push_back(SBoxDB{.Key = "Empty", .Itemkey1 = "Gold", .Min1 = 5, .Max1 = 9});  // count 0
    // Slots 1 and 3 stay unset, so the list closes the gaps: slot 2 becomes entry 0, slot 4 entry
    // 1.
    boxes.boxDB.push_back(SBoxDB{.Key = "Even",
                                 .Itemkey1 = "Gold",
                                 .Itemkey2 = "Cristal",
                                 .Itemkey4 = "Hero",
                                 .Min2 = 2,
                                 .Min4 = 1,
                                 .Max2 = 4,
                                 .Max4 = 3,
                                 .Count2 = 1,
                                 .Count4 = 2});
    boxes.boxDB.push_back(
        SBoxDB{.Key = "Stage", .Itemkey1 = "StageGold", .Min1 = 100, .Max1 = 200, .Count1 = 1});

    // A slot with count 0 is left out although it has a key and a range.
    EXPECT_EQ(boxes.Set("Empty"), 0);
    EXPECT_EQ(boxes.boxItemCount, 0);
    ASSERT_EQ(boxes.Set("Even"), 2);
    EXPECT_EQ(boxes.Find(0).key, "Cristal");
    EXPECT_EQ(boxes.Find(0).maxValue, 4);
    EXPECT_EQ(boxes.Find(1).key, "Hero");
    EXPECT_EQ(boxes.Find(1).count, 2);
    // An unknown key yields 0 like an empty row, and positions outside the list give an item with
    // an empty key.
    EXPECT_EQ(boxes.Set("Nobody"), 0);
    EXPECT_TRUE(boxes.Find(-1).key.empty());
    EXPECT_TRUE(boxes.Find(12).key.empty());

    // Stage gold always pays gold; below enemy level 2 it is only rounded.
    struct Level {
        int enemyLevel, min, max;
    };
    // At level 3, 100 * 1.21 = 121 is cut to 120 and 200 * 1.21 = 242 to 240.
    for (const Level& l : {Level{0, 100, 200}, Level{1, 100, 200}, Level{3, 120, 240}}) {
        game.stages().enemyLevel = l.enemyLevel;
        ASSERT_EQ(boxes.Set("Stage"), 1);
        const BoxItem item = boxes.Find(0);
        EXPECT_EQ(item.key, "Gold") << l.enemyLevel;
        EXPECT_EQ(item.minValue, l.min) << l.enemyLevel;
        EXPECT_EQ(item.maxValue, l.max) << l.enemyLevel;
    }
}

TEST(BoxData, TheQueueOpensOldestFirstOneAtATimeAndWaitsForTheReveal) {
    ScreensGame game;
    game.Start([] { BuildBoxReveal(30); });
    BoxData& boxes = game.boxes();
    boxes.AddRewardBox("Box1");
    boxes.AddReward("Gem", 50);
    boxes.AddRewardBox("Box2");
    EXPECT_EQ(game.store().GetString("OpenRewardList"),
              R"({"items":[{"key":"Box1","count":1},{"key":"Gem","count":50},{"key":"Box2","count":1}]})");
    OpenBoxManager* reveal = OpenBoxUI::Instance()->manager.get();

    std::vector<std::string> opened;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(boxes.CheckRewardBox());
        // Items and boxes show through different fields; the queued Gem arrives as the item
        // Cristal.
        opened.push_back(reveal->isItem ? reveal->itemKey : reveal->key);
        EXPECT_FALSE(boxes.CheckRewardBox());  // held while the reveal shows
        reveal->Close();
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"Box1", "Cristal", "Box2"}));
    EXPECT_FALSE(boxes.CheckRewardBox());
    EXPECT_EQ(game.store().GetString("OpenRewardList"), R"({"items":[]})");
}

TEST(BoxData, TheQueueOutlivesARestartAndADamagedOneIsKeptAside) {
    testsupport::TempDir folder;
    {
        // The scope ends this run before the next one starts on the same folder.
        ScreensGame game(folder.path());
        game.Start();
        game.boxes().AddRewardBox("Box3");
    }
    {
        ScreensGame game(folder.path());
        game.Start([] { BuildBoxReveal(30); });
        ASSERT_EQ(game.boxes().RewardList().size(), 1u);
        ASSERT_TRUE(game.boxes().CheckRewardBox());
        EXPECT_EQ(OpenBoxUI::Instance()->manager->key, "Box3");
        // Written after the box was opened, so that the next start finds this text in the store.
        game.store().SetString("OpenRewardList", "{damaged");
    }
    ScreensGame game(folder.path());
    game.Start();
    EXPECT_TRUE(game.boxes().RewardList().empty());
    EXPECT_EQ(game.store().GetString("OpenRewardList.unreadable"), "{damaged");
}

// A cloud restore under the running game brings its own queue: the one in memory neither opens nor is
// saved over it.
TEST(BoxData, TheQueueARestoreBringsIsTheOneThatOpens) {
    ScreensGame game;
    game.Start([] { BuildBoxReveal(30); });
    game.boxes().AddRewardBox("Box1");
    engine::OrderedJson outer;
    // The queue is JSON text inside JSON text, hence the escaped quotes; DumpJson adds the outer
    // layer.
    outer["string"] = R"({"OpenRewardList":"{\"items\":[{\"key\":\"Box3\",\"count\":1}]}"})";
    outer["int"] = "{}";
    outer["float"] = "{}";
    outer["bool"] = "{}";
    const std::string file = *GameManager::Encrypt(engine::DumpJson(outer));
    ASSERT_TRUE(game.player().LoadFromBytes(engine::Bytes(file.begin(), file.end())));
    auto imported = game.player().LoadFromFile();
    ASSERT_TRUE(imported && *imported);

    // Box1 was queued in memory, so Box3 here and an empty list afterwards show a replacement, not
    // a merge.
    ASSERT_TRUE(game.boxes().CheckRewardBox());
    EXPECT_EQ(OpenBoxUI::Instance()->manager->key, "Box3");
    EXPECT_EQ(game.store().GetString("OpenRewardList"), R"({"items":[]})");
}
