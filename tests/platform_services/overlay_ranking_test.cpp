// The ranking window: rows from the two kinds of reply, repeated ranks, colours, the own row, the score
// count-up and the period's countdown.
#include <gtest/gtest.h>

#include "tests/platform_services/overlay_fixture.h"

using namespace HalvexSDK;
using testoverlay::Overlay;

namespace {

// Builds a ranking page (35) or an around-me reply (36). The id comes from the rank, so a repeated
// rank repeats its id too, and no name is given, which makes the rows fall back to the id. Scores
// are long long so that values above the 32-bit range arrive whole.
std::string Reply(int cmd, int myRank, const std::vector<std::pair<int, long long>>& rows) {
    engine::OrderedJson list = engine::OrderedJson::array();
    for (auto [rank, score] : rows)
        list.push_back({{"rank", rank},
                        {"uniqid", "U" + std::to_string(rank)},
                        {"score", score},
                        {"level", 3},
                        {"country", "kr"}});
    return engine::OrderedJson{
        {"cmd", std::to_string(cmd)}, {"result", 0}, {"my_rank", myRank}, {"rank_list", list}}
        .dump();
}

// The buffer can hold references whose object is gone; skipping them makes the size the number of
// live rows.
std::vector<TableRowRank*> RowsOf(UIWindowRanking* w) {
    std::vector<TableRowRank*> out;
    for (auto& ref : w->_rowWorldTableListBuffer)
        if (engine::GameObject* go = ref.get()) out.push_back(go->GetComponent<TableRowRank>());
    return out;
}

engine::Color BackgroundOf(TableRowRank* row) {
    return row->_imageBackground->GetComponent<engine::Image>()->color;
}

// Alpha is divided by 255 as well, so the 1 in Rgba(255, 255, 255, 1) is about 0.004, almost
// clear, not opaque.
engine::Color Rgba(int r, int g, int b, int a) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

}  // namespace

TEST(OverlayRanking, RowsRepeatedRanksColoursAndTheOwnRow) {
    Overlay o;
    o.Open();
    UIWindowRanking* w = o.ranking();
    w->ShowMe("Adventure");
    EXPECT_TRUE(w->imgLoading->activeSelf());
    // Four entries with rank 5 twice give three rows. The test does not settle which of the scores
    // 20 and 30 is kept.
    o.Feed(Reply(36, 5, {{4, 10}, {5, 20}, {5, 30}, {6, 40}}));
    EXPECT_FALSE(w->imgLoading->activeSelf());
    auto rows = RowsOf(w);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1]->_textRank->text, "5");
    EXPECT_EQ(BackgroundOf(rows[0]), Rgba(255, 255, 255, 1));
    EXPECT_EQ(BackgroundOf(rows[1]), Rgba(40, 181, 0, 155));  // the player's, in the around-me reply
    EXPECT_EQ(rows[1]->_textLevel->text, "Lv:3");
    EXPECT_EQ(rows[1]->_textUserName->text, "U5");  // no name: the id
    EXPECT_EQ(rows[1]->_imgCountry->GetComponent<engine::Image>()->sprite.name, "HalvexSDKFlags/flags/kr");

    // A ranking page names the player's zero-based position.
    w->ShowMe("Adventure");
    o.game.driver.StepFrames(1);
    // my_rank 5 counted from zero is rank 6, so the last row turns green and the row of rank 5
    // stays plain. Rank 4 is left out on purpose of the check: the match goes by rank, as the list
    // has no sixth row.
    o.Feed(Reply(35, 5, {{1, 9}, {2, 8}, {3, 7}, {5, 6}, {6, 5}}));
    rows = RowsOf(w);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(BackgroundOf(rows[0]), Rgba(255, 0, 0, 55));
    EXPECT_EQ(BackgroundOf(rows[1]), Rgba(255, 131, 0, 55));
    EXPECT_EQ(BackgroundOf(rows[2]), Rgba(255, 222, 0, 55));
    // The rank's own badge has the row's colour at full alpha, 255 instead of 55.
    EXPECT_EQ(rows[2]->_imageRankBg->GetComponent<engine::Image>()->color, Rgba(255, 222, 0, 255));
    EXPECT_EQ(BackgroundOf(rows[3]), Rgba(255, 255, 255, 1));
    EXPECT_EQ(BackgroundOf(rows[4]), Rgba(40, 181, 0, 155));
    EXPECT_TRUE(w->_rankReload);

    // A first place that is the player's shows the own-row green.
    w->ShowMe("Adventure");
    o.Feed(Reply(36, 1, {{1, 9}}));
    EXPECT_EQ(BackgroundOf(RowsOf(w)[0]), Rgba(40, 181, 0, 155));
    EXPECT_EQ(RowsOf(w)[0]->_imageRankBg->GetComponent<engine::Image>()->color, Rgba(40, 181, 0, 255));
}

TEST(OverlayRanking, ScoresCountUpAndStay64Bit) {
    Overlay o;
    o.Open();
    UIWindowRanking* w = o.ranking();
    w->ShowMe("Adventure");
    // my_rank 0 matches no row. The scores cover a count by ones, a large step with a remainder,
    // zero, and a value above 2,147,483,647, the most a 32-bit int holds.
    o.Feed(Reply(36, 0, {{1, 5}, {2, 100001}, {3, 0}, {4, 3000000000LL}}));
    auto rows = RowsOf(w);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]->_textScore->text, "0");
    EXPECT_EQ(rows[3]->_myScore, 3000000000LL);
    std::vector<std::string> five, big;
    // Reads the texts after each frame, so the lists show every step and not just the end: 5 goes
    // up by 1 a frame, while 100,001 takes 100,000 first and the last 1 after it.
    for (int i = 0; i < 5; ++i) {
        o.game.driver.StepFrames(1);
        five.push_back(rows[0]->_textScore->text);
        big.push_back(rows[1]->_textScore->text);
    }
    EXPECT_EQ(five, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(big[0], "100,000");
    EXPECT_EQ(big[1], "100,001");
    EXPECT_EQ(rows[2]->_textScore->text, "");  // zero shows the unit alone, and the unit is ""
    // Five frames of 100,000 each, still far from the 3,000,000,000 it counts towards.
    EXPECT_EQ(rows[3]->_textScore->text, "500,000");
    EXPECT_GT(rows[3]->_myScoreCurrent, 0);
}

TEST(OverlayRanking, TheSubtitleCountsThePeriodDown) {
    Overlay o;
    o.Open();
    UIWindowRanking* w = o.ranking();
    w->SetSDKUILanguage(GlobalDefine::UILanguage::English);
    EXPECT_EQ(w->Title(), "Ranking");
    // 90061 s = 86400 + 3600 + 60 + 1, that is 1 day 01:01:01. The frame that follows uses up part
    // of a second and the fraction is dropped, so the text already says 01:01:00.
    o.Feed(R"({"cmd":"41","result":0,"remaining_time":90061})");
    o.game.driver.StepFrames(1);
    EXPECT_EQ(w->SubTitle(), "Time : 1 Days 01:01:00");
    o.game.driver.StepSeconds(1);
    EXPECT_EQ(w->SubTitle(), "Time : 1 Days 01:00:59");
    w->SetSDKUILanguage(GlobalDefine::UILanguage::Korean);
    EXPECT_EQ(w->Title(), "순위");
    o.game.driver.StepFrames(1);
    // rfind from position 0 tests for a prefix. The seconds are left out, so the check does not
    // depend on how much time the extra frame took.
    EXPECT_EQ(w->SubTitle().rfind("남은시간 : 1 일 01:00:", 0), 0u);
}
