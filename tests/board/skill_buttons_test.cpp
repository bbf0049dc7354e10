// The skill buttons: the set of the settings, visibility, counts and gray buttons, the press, the prices
// of TowerUp and LevelUp, cool-downs, badges, the shop from an inactive button, tutorials 32 and 33 and
// the selection marks; the content check of their settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/register_game.h"
#include "foundation/inven_data.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "kits/services.h"
#include "screens/talk_manager.h"
#include "tests/board/board_fixture.h"
#include "tests/support/content_copy.h"

using namespace boardtest;

namespace {

// Drives a board's skill buttons in a test harness and checks what they show, charge and start.
// Most tests set up the shared player, inventory, stage or talk state first, then let time pass so
// that the buttons take it in, and then press a button or read its fields. Presses go through
// OnClick directly, apart from one that travels as a screen touch. The last two tests build no
// board: they copy the game content, overwrite the button settings with a broken version and read
// the error that loading gives.
PlayerData& Player() {
    return *PlayerData::Instance();
}

// Adds the difference to what is held, so the inventory ends at exactly this amount whatever it
// was before: with 1 held, asking for 3 adds 2, and asking for 0 adds -1.
void Own(std::string_view key, int amount) {
    InvenData::Add(key, amount - InvenData::GetAmount(key));
}

BoardHarness WithButtons() {
    BoardOptions options;
    options.skillButtons = true;
    return BoardHarness(options);
}

// Looks at the whole parent chain, so a part whose own switch is on still counts as hidden under a
// hidden body. An empty reference counts as hidden too.
bool Shown(const engine::Ref<engine::GameObject>& obj) {
    return obj && obj->activeInHierarchy();
}

// Reads shop openings from the analytics log, as the event "MainMenu" with the single parameter
// Shop=Spell. The count is a running total, so callers compare it before and after a press. The
// size test must stay ahead of parameters[0], which it guards.
int ShopOpenings() {
    int n = 0;
    for (const kits::AnalyticsEvent& e : kits::Services::Get().localPushAnalytics()->events())
        n += e.name == "MainMenu" && e.parameters.size() == 1 && e.parameters[0].name == "Shop" &&
             std::get<std::string>(e.parameters[0].value) == "Spell";
    return n;
}

// Two ticks: the first recounts what was flagged, the second sees it.
void Ticks(BoardHarness& h) {
    h.StepSeconds(0.11);
}

}  // namespace

TEST(SkillButtons, ShownCountedAndGray) {
    BoardHarness h = WithButtons();
    BlockManager& b = h.board();
    h.Play();
    std::vector<std::string> names;
    // This order is what the index in h.button(i) means in the other tests: 0 is Remove, 3 Undo, 4
    // LevelUp, 5 TowerUp and 7 Spawn. Reordering the settings breaks those tests as well.
    for (const auto& ref : b.skillButtons)
        names.push_back(ref->skillName);
    EXPECT_EQ(names, (std::vector<std::string>{"Remove", "Link", "Clone", "Undo", "LevelUp", "TowerUp",
                                               "AddMax", "Spawn"}));
    Ticks(h);
    // Never owned: hidden, unless the price is a cool-down.
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(Shown(h.button(i).body), names[i] == "Remove") << names[i];
    SkillButton& undo = h.button(3);
    // Changing the inventory does not by itself update a button's count. The refresh asks for the
    // recount and the ticks carry it out, so all three steps are needed before the checks.
    Own("Undo", 3);
    b.RefreshSkillButtons();
    Ticks(h);
    EXPECT_TRUE(Shown(undo.body));
    EXPECT_TRUE(Shown(undo.invCountUI));
    EXPECT_EQ(undo.invCountText->text, "3");
    EXPECT_FALSE(Shown(undo.costUI));
    EXPECT_FALSE(undo.isActive);  // nothing to go back to
    EXPECT_TRUE(Shown(undo.grayUI));
    // The two 2s merge on the swipe, which leaves the snapshot that turns Undo active; the undo
    // below must bring back this same row.
    h.Fill(Rows({{2, 0, 0, 2}}));
    h.Swipe(SlideDirection::Left);
    h.Settle();
    Ticks(h);
    EXPECT_TRUE(undo.isActive);
    EXPECT_FALSE(Shown(undo.grayUI));
    EXPECT_EQ(undo.costText->color, engine::Color::white());
    // A click on the button goes through the interface to the board.
    const engine::Vector2 at{360 - 44, 640 - 560};
    // Press and release fall in separate frames, as a real click does. The drop from 3 Undo items
    // to 2 shows that the point hit the button.
    h.Press(at);
    h.Step();
    h.Release(at);
    h.Step(2);
    h.Settle();
    EXPECT_EQ(InvenData::GetAmount("Undo"), 2);
    EXPECT_EQ(h.Values(), Rows({{2, 0, 0, 2}}));
    // An unaffordable price is red.
    SkillButton& levelUp = h.button(4);
    // The LevelUp price follows maxSP, so a maximum of 3 gives a price of 3, and 2 SP falls one
    // short of it.
    Player().maxSP = 3;
    Player().SetSP(2);
    Ticks(h);
    EXPECT_FALSE(levelUp.isActive);
    EXPECT_EQ(levelUp.costText->color, engine::Color::red());
    EXPECT_EQ(levelUp.costText->text, "3");
}

TEST(SkillButtons, TowerUpPricesRiseWithEveryPress) {
    BoardHarness h = WithButtons();
    Player().maxSP = 100;
    Player().SetSP(100);
    SkillButton& tower = h.button(5);
    ASSERT_EQ(tower.skillName, "TowerUp");
    Ticks(h);
    std::vector<int> prices;
    // No tick runs between presses, so OnClick itself must have the next price in place when it
    // returns. The price stops rising at 12, and the eight presses add up to 1+2+4+6+8+10+12+12 =
    // 55.
    for (int press = 0; press < 8; ++press) {
        prices.push_back(tower.cost);
        ASSERT_TRUE(tower.isActive);
        tower.OnClick();
    }
    EXPECT_EQ(prices, (std::vector<int>{1, 2, 4, 6, 8, 10, 12, 12}));
    EXPECT_EQ(tower.costText->text, "12");
    EXPECT_EQ(StageData::Instance()->towerLevel, 8);
    EXPECT_FLOAT_EQ(Player().SP(), 100 - 55);
}

TEST(SkillButtons, LevelUpPriceAndItsCoolDown) {
    BoardHarness h = WithButtons();
    BlockManager& b = h.board();
    h.Play();
    h.Fill(Rows({{2, 3}}));
    SkillButton& levelUp = h.button(4);
    struct Case {
        float maxSP;
        int price;
    } cases[] = {{1, 2}, {14, 10}, {5.9f, 5}};
    // The price is maxSP without its fraction, held between 2 and 10: 1 gives 2, 14 gives 10 and
    // 5.9 gives 5. The 5.9 case must stay last, because the rest of the test relies on the price
    // of 5 it leaves.
    for (const Case& c : cases) {
        Player().maxSP = c.maxSP;
        Ticks(h);
        EXPECT_EQ(levelUp.cost, c.price) << c.maxSP;
    }
    Player().SetSP(5.9f);
    Ticks(h);
    ASSERT_TRUE(levelUp.isActive);
    levelUp.OnClick();
    EXPECT_EQ(h.Values(), Rows({{3, 4}}));
    EXPECT_FLOAT_EQ(Player().SP(), 0.9f);
    EXPECT_EQ(levelUp.levelUpLevel, 2);
    EXPECT_FLOAT_EQ(levelUp.delayTime, 10);
    EXPECT_TRUE(levelUp.shadowUI->gameObject()->activeSelf());
    // Refills the SP, so that the price is affordable again and the button can be inactive below
    // for no reason but its cool-down.
    Player().SetSP(5.9f);
    // The cool-down falls in whole seconds; the extra 0.05 makes sure the third one has landed.
    // That leaves 7 of 10, hence a shadow fill of 0.7.
    h.StepSeconds(3.05);
    EXPECT_FLOAT_EQ(levelUp.delayTime, 7);
    EXPECT_NEAR(levelUp.shadowUI->fillAmount(), 0.7f, 1e-6);
    EXPECT_EQ(levelUp.delayTimeText->text, "7");
    EXPECT_FALSE(levelUp.isActive);
    // Hidden with its board mid-way, the cool-down goes on when it shows again.
    levelUp.gameObject()->SetActive(false);
    h.Step(30);
    levelUp.gameObject()->SetActive(true);
    // Six more whole seconds take 7 down to 1; the short hidden spell cost none.
    h.StepSeconds(6.05);
    EXPECT_FLOAT_EQ(levelUp.delayTime, 1);
    // A new cool-down replaces the one that runs.
    levelUp.SetDelayTime(3);
    h.StepSeconds(3.05);
    EXPECT_FLOAT_EQ(levelUp.delayTime, 0);
    EXPECT_FALSE(levelUp.shadowUI->gameObject()->activeSelf());
    Ticks(h);
    EXPECT_TRUE(levelUp.isActive);
    // The raise changed the board but left no snapshot, so Undo cannot take it back.
    EXPECT_EQ(b.GetBackUpCount(), 0);
}

// The badge named after an item-priced skill is cleared while its button ticks; a name that is no badge
// clears none.
TEST(SkillButtons, BadgesOfItemPricedSkills) {
    BoardHarness h = WithButtons();
    PlayerData& player = Player();
    for (CHECKBADGE badge : {CHECKBADGE::idleHomeMenu, CHECKBADGE::Undo, CHECKBADGE::Link})
        player.SetBadge(badge);
    // RefreshSkillButtons is left out on purpose: the one way to a recount here is a cleared
    // badge. Undo had a badge and counts 1, while Spawn had none and still shows 0 with an item in
    // the inventory. Link's badge goes although no Link item is owned, so a button with a hidden
    // body still ticks.
    Own("Undo", 1);
    Own("Spawn", 1);
    Ticks(h);
    EXPECT_EQ(player.GetBadge(CHECKBADGE::Undo), 0);
    EXPECT_EQ(player.GetBadge(CHECKBADGE::Link), 0);
    EXPECT_EQ(player.GetBadge(CHECKBADGE::idleHomeMenu), 1);
    // A cleared badge asks for a recount; nothing asked the Spawn button for one.
    EXPECT_EQ(h.button(3).invCount, 1);
    EXPECT_EQ(h.button(7).invCount, 0);
}

TEST(SkillButtons, AnInactiveButtonOpensTheShop) {
    BoardHarness h = WithButtons();
    BlockManager& b = h.board();
    h.Play();
    BoardValues full{};
    full.fill(2);
    h.Fill(full);
    // The board needs a few frames after a fill to count its blanks, which decide whether a press
    // on Clone leads to the shop.
    h.Step(3);
    Ticks(h);
    SkillButton& clone = h.button(2);
    ASSERT_FALSE(clone.isActive);
    clone.OnClick();
    EXPECT_EQ(ShopOpenings(), 0);  // a full board: nothing to buy a raise for
    full[7] = 0;
    h.Fill(full);
    h.Step(3);
    ASSERT_EQ(b.blankCount, 1);
    clone.OnClick();
    EXPECT_EQ(ShopOpenings(), 1);
    h.button(7).OnClick();  // Spawn, never owned
    EXPECT_EQ(ShopOpenings(), 2);
    h.button(0).OnClick();  // active: pressed, no shop
    EXPECT_TRUE(b.isRemove);
    EXPECT_EQ(ShopOpenings(), 2);
}

TEST(SkillButtons, TowerUpAndLevelUpTutorials) {
    BoardHarness h = WithButtons();
    // Enough SP for both prices (LevelUp costs at most 10, the first TowerUp 1), so what holds the
    // tutorials back is the events alone.
    Player().maxSP = 20;
    Player().SetSP(20);
    TalkManager* talk = TalkManager::Instance();
    SkillButton& levelUp = h.button(4);
    SkillButton& tower = h.button(5);
    Ticks(h);
    EXPECT_FALSE(tower.isTutoTowerUp);  // waits for event 11
    // The tutorials form a chain: event 11 frees the one for TowerUp, and event 32 the one for
    // LevelUp. Starting the first does not complete 32, so LevelUp goes on waiting.
    talk->SetCompleted(11);
    Ticks(h);
    EXPECT_TRUE(tower.isTutoTowerUp);
    EXPECT_FALSE(levelUp.isTutoLevelUp);  // waits for event 32
    talk->SetCompleted(32);
    Ticks(h);
    EXPECT_TRUE(levelUp.isTutoLevelUp);
}

TEST(SkillButtons, SelectionMarksAndPressesByName) {
    BoardHarness h = WithButtons();
    BlockManager& b = h.board();
    h.Play();
    // Without an item the Link button would be inactive, and a press on it would not arm the
    // skill.
    Own("Link", 1);
    b.RefreshSkillButtons();
    Ticks(h);
    // One digit for each of the first four buttons, from the left, so "0100" means that the second
    // is marked.
    auto marks = [&] {
        std::string out;
        for (size_t i = 0; i < 4; ++i)
            out += h.button(i).selectedUI->activeSelf() ? '1' : '0';  // hidden buttons keep their marks
        return out;
    };
    h.button(0).OnClick();
    EXPECT_EQ(marks(), "1000");
    h.button(1).OnClick();
    EXPECT_EQ(marks(), "0100");
    // OnClick brings the marks up to date itself, but a skill armed directly on the board needs
    // the refresh. Marks go by position: DoLevelUp lights the fourth button and DoSpawn the first,
    // whatever skills those buttons carry.
    b.DoClone();
    b.RefreshSkillButtons();
    EXPECT_EQ(marks(), "0010");
    b.DoLevelUp();
    b.RefreshSkillButtons();
    EXPECT_EQ(marks(), "0001");
    b.DoSpawn(nullptr);
    b.RefreshSkillButtons();
    EXPECT_EQ(marks(), "1000");
    // The order inside the condition matters: the tap on no unit runs first and disarms the skill,
    // and the marks are read after it, with no refresh between.
    EXPECT_TRUE(b.TouchBlockHero(nullptr) == false && marks() == "0000");
    // A tutorial step presses a button by its skill's name; "RemoveTime" presses remove.
    h.button(0).OnClick("Link");
    // A name given to OnClick must match the button's own skill, so "Link" sent to the Remove
    // button arms nothing.
    EXPECT_FALSE(b.isRemove);
    h.button(0).OnClick("Remove");
    EXPECT_TRUE(b.isRemove);
    // Disarms remove first; otherwise the flag checked at the end could be left over from the
    // press above.
    b.InitItems();
    engine::GameObject* go = engine::GameObject::Create("RemoveTime");
    auto* timed = go->AddComponent<SkillButton>();
    // This button does not come from the settings, so its board, skill and price are filled in by
    // hand before the ticks that make it active.
    timed->blockManager = &b;
    timed->skillName = "RemoveTime";
    timed->costType = ResType::Time;
    timed->cost = 5;
    Ticks(h);
    timed->OnClick();
    EXPECT_TRUE(b.isRemove);
    EXPECT_EQ(b.skillResType, ResType::Time);
    EXPECT_EQ(b.skillResValue, 5);
}

// Each row holds a single mistake inside an otherwise valid file, so the message can be tied to
// it. It must name both the file and the problem.
TEST(SkillButtons, AMistakeInTheirSettingsStopsTheStart) {
    struct Case {
        const char* row;
        const char* problem;
    } cases[] = {
        {R"({"skillName": "Jump", "costType": "Time", "cost": 1, "x": 0, "y": 0})",
         "row 0 ('Jump') names no skill"},
        {R"({"skillName": "Undo", "costType": "Pebbles", "cost": 1, "x": 0, "y": 0})",
         "unknown price kind \"Pebbles\""},
        {R"({"skillName": "Undo", "costType": "Inven", "cost": 1, "x": 0})", "has no column \"y\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        testsupport::TempDir content;
        testsupport::CopyGameContent(content.path());
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the load below. A named one could still be holding it in its buffer.
        std::ofstream(content / "skill_buttons.json") << R"({"size": 80, "buttons": [)" << c.row << "]}";
        const std::string message = testsupport::ContentLoadError(content.path(), RegisterGame);
        EXPECT_FALSE(message.empty()) << "loaded";
        EXPECT_NE(message.find("skill_buttons.json"), std::string::npos) << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << message;
    }
}

TEST(SkillButtons, AMistakeInASceneSetStopsTheStart) {
    // The main set stays valid, so an error can come from the scene sets alone.
    const std::string good = R"({"skillName": "Undo", "costType": "Inven", "cost": 1, "x": 0, "y": 0})";
    // Rows are counted from 0, so of two equal scenes the second is reported, as row 1. A mistake
    // in a scene's own buttons is reported under that scene's name, with the row counted within
    // its list.
    struct Case {
        std::string scenes;
        const char* problem;
    } cases[] = {
        {R"([{"scene": "StageBattleScene", "size": 64, "buttons": [{"skillName": "Jump", "costType": "Time",
             "cost": 1, "x": 0, "y": 0}]}])",
         "\"StageBattleScene buttons\" row 0 ('Jump') names no skill"},
        {R"([{"scene": "IdleBattleScene", "size": 64, "buttons": [{"skillName": "Undo", "costType": "Inven",
             "cost": 1, "x": 0}]}])",
         "\"IdleBattleScene buttons\" row 0 ('Undo') has no column \"y\""},
        {R"([{"scene": "IdleBattleScene", "size": 64, "buttons": []},
             {"scene": "IdleBattleScene", "size": 64, "buttons": []}])",
         "\"scenes\" row 1 ('IdleBattleScene') repeats its scene"},
        {R"([{"scene": "", "size": 64, "buttons": []}])", "\"scenes\" row 0 ('') names no scene"},
        {R"([{"scene": "BlockBattleScene", "size": 0, "buttons": []}])", "\"size\" should be above 0"},
        {R"([{"scene": "BlockBattleScene", "buttons": []}])",
         "\"scenes\" row 0 ('BlockBattleScene') has no column \"size\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        // A fresh copy for each case keeps one broken file from reaching the next.
        testsupport::TempDir content;
        testsupport::CopyGameContent(content.path());
        std::ofstream(content / "skill_buttons.json")
            << R"({"size": 80, "buttons": [)" << good << R"(], "scenes": )" << c.scenes << "}";
        const std::string message = testsupport::ContentLoadError(content.path(), RegisterGame);
        EXPECT_FALSE(message.empty()) << "loaded";
        EXPECT_NE(message.find("skill_buttons.json"), std::string::npos) << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << message;
    }
}
