/*
 * Tests the squad editor from opening to starting a battle. EditorGame builds the editor with its
 * popups and replaces the battle scenes by stubs that only record their names. Opening picks the
 * squad of the mode and repairs it: heroes that no longer fit leave, and empty tiers are filled
 * from the owned heroes. The tests then page through tiers, swap heroes through the detail popup
 * and press start, reading the outcome from the squad slots, the store, the logs and the recorded
 * scenes.
 */
#include <gtest/gtest.h>

#include "screens/card_controll.h"
#include "screens/hero_info.h"
#include "screens/heros_dec.h"
#include "screens/shop_manager.h"
#include "screens/shop_window.h"
#include "screens/talk_window.h"
#include "tests/screens/screens_fixture.h"
#include "tests/support/temp_dir.h"

using screenstest::ScreensGame;
using screenstest::Shown;

namespace {

// Slots count from 0 and tiers from 1, so the hero of tier t stands in slot t - 1 throughout these
// tests.
class EditorGame : public ScreensGame {
  public:
    // `withShop`: the scene has a shop window for the ticket shortage to open.
    explicit EditorGame(bool withShop = true) { Setup(withShop); }
    // Keeps the save in a folder the test owns, so a second game can be started on what the first
    // one left.
    explicit EditorGame(const std::filesystem::path& folder) : ScreensGame(folder) { Setup(true); }

    HerosDecManager& editor() { return *editor_; }
    // An empty slot gives an empty text, so gaps stay visible in the comparison. The idle squad
    // has to be asked for 16 slots to include its holy stones.
    std::vector<std::string> Squad(int dec, int slots = 11) {
        std::vector<std::string> out;
        for (int i = 0; i < slots; ++i)
            out.push_back(player().decs[static_cast<size_t>(dec)].slots[static_cast<size_t>(i)].key);
        return out;
    }
    // Hidden cards are skipped, so the result is what the player sees, in list order.
    std::vector<std::string> ListKeys() {
        std::vector<std::string> out;
        for (const auto& card : editor_->cards)
            if (Shown(card)) out.push_back(card->key);
        return out;
    }
    std::vector<std::string> scenesBuilt;

  private:
    void Setup(bool withShop) {
        // Registered before the start, so a scene load reaches a stub that records the name
        // instead of building a battle. The stubs capture `this`, so the fixture must not be
        // moved.
        for (const char* scene : {"StageBattleScene", "IdleBattleScene", "RoomScene"})
            driver.RegisterScene(scene, [this, scene](engine::Scene) { scenesBuilt.emplace_back(scene); });
        Start([this, withShop] {
            editor_ = BuildSquadEditor(10);
            BuildHeroInfoPopup(20);
            BuildTalkWindow(40);
            if (withShop) BuildShopWindow(nullptr);
        });
        ClearLogs();
    }
    engine::Ref<HerosDecManager> editor_;
};

}  // namespace

TEST(SquadEditor, OpensTheSquadOfTheMode) {
    struct Case {
        StageMode mode;
        int selected;  // before: 3
    };
    const Case cases[] = {{StageMode::IdleBattle, 0},
                          {StageMode::StageBattle, 1},
                          {StageMode::ArenaBattle, 2},
                          {StageMode::Research, 3},
                          {StageMode::BlockBattle, 3}};
    EditorGame game;
    for (const Case& c : cases) {
        SCOPED_TRACE(EnumName(c.mode));
        // Set back before each case, because the previous one may have changed it. 3 is no mode's
        // own squad, so the last two cases show that those modes leave the choice as it was.
        game.player().selectedHeroDecIndex = 3;
        game.editor().Open(c.mode, 4, 2);
        EXPECT_EQ(game.player().selectedHeroDecIndex, c.selected);
        EXPECT_EQ(game.editor().decIndex, c.selected);
        EXPECT_EQ(game.editor().stageMode, c.mode);
        EXPECT_EQ(game.editor().stageIndex, 4);
        EXPECT_EQ(game.editor().waveIndex, 2);
        EXPECT_EQ(game.heroes().selectedSlotTier, 1);
        EXPECT_TRUE(game.editor().IsShowing());
    }
}

TEST(SquadEditor, FillsEmptyTiersWithOwnedHeroesUpToTheFirstTierWithoutOne) {
    EditorGame game;
    // Tier 3 has no owned hero, so filling stops there: SheepKnight of tier 4 is owned and still
    // left out.
    game.KeepOnly({"SheepFarmer", "SheepMilita", "SheepKnight"});  // tiers 1, 2 and 4
    game.player().SetDecSlot(1, 6, "WizardSheep", 1);              // above the gap: emptied
    game.editor().Open(StageMode::StageBattle, 1, 1);
    EXPECT_EQ(game.Squad(1),
              (std::vector<std::string>{"SheepFarmer", "SheepMilita", "", "", "", "", "", "", "", "", ""}));
    EXPECT_NE(game.store().GetString("PlayerDecs").find("SheepMilita"), std::string::npos);
    EXPECT_EQ(game.editor().myDecs[0]->key, "SheepFarmer");
    EXPECT_TRUE(Shown(game.editor().myDecs[2]->cardBack));
    // Two heroes from tier 1 up without a gap between them are enough for this squad to count as
    // active.
    EXPECT_TRUE(game.player().IsActiveSlot(1));
}

TEST(SquadEditor, HeroesNoLongerOwnedOrOfAnotherTierLeaveTheSquad) {
    EditorGame game;
    game.KeepOnly({"SheepFarmer", "SheepMilita"});
    game.Own("TideSheep", 1, 0, 1);
    game.player().SetDecSlot(1, 0, "SheepFarmer", 1);
    game.player().SetDecSlot(1, 1, "TideSheep", 1);
    // Taken away only after the hero was put in the squad, as ownership is checked again on
    // opening.
    InvenData::Find("TideSheep")->amount = 0;  // gone: the other tier-2 hero comes instead
    // Makes the gameplay draws during the opening read 0, so the outcome cannot vary between runs.
    // The script is taken out again right after it.
    game.engine().gameplayRandom().SetSource(
        std::make_unique<engine::ScriptedRandom>(std::vector<uint32_t>{0}));
    game.editor().Open(StageMode::StageBattle, 1, 1);
    game.engine().gameplayRandom().SetSource(nullptr);
    EXPECT_EQ(game.Squad(1, 2), (std::vector<std::string>{"SheepFarmer", "SheepMilita"}));

    // A hero standing in the slot of another tier is dropped when drawn.
    game.player().SetDecSlot(1, 2, "SheepKnight", 1);
    game.editor().SetMyHerosList(1);
    EXPECT_EQ(game.Squad(1)[2], "");
    EXPECT_TRUE(Shown(game.editor().myDecs[2]->cardBack));
}

TEST(SquadEditor, TheIdleSquadKeepsItsHolyStones) {
    EditorGame game;
    game.editor().Open(StageMode::IdleBattle, 1, 1);
    std::vector<std::string> squad = game.Squad(0, 16);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(squad[static_cast<size_t>(i)], InvenData::kStarterHeroes[i]);
    // The stones are numbered from 1 starting at slot 10: slot 10 holds HolyStone1 and slot 15
    // HolyStone6.
    for (int i = 10; i < 16; ++i)
        EXPECT_EQ(squad[static_cast<size_t>(i)], "HolyStone" + std::to_string(i - 9));
    EXPECT_TRUE(game.player().IsActiveSlot(0));
    EXPECT_EQ(game.editor().myDecs[10]->key, "HolyStone1");
}

TEST(SquadEditor, PagesTheTiersInARingOfTenAndListsTheHeroesOfTheTier) {
    EditorGame game;
    game.editor().Open(StageMode::StageBattle, 1, 1);
    game.driver.StepFrames(1);
    EXPECT_EQ(game.ListKeys(), std::vector<std::string>{"SheepFarmer"});
    EXPECT_EQ(screenstest::TextOf(game.editor().tierText), "1 Tier");
    EXPECT_TRUE(Shown(game.editor().myDecs[0]->selectedUI));
    // One step back from tier 1 wraps to 10, and the step forward from 10 wraps to 1.
    game.editor().PrevTier();
    EXPECT_EQ(game.heroes().selectedSlotTier, 10);
    game.editor().NextTier();
    EXPECT_EQ(game.heroes().selectedSlotTier, 1);
    game.Click("SquadEditorCanvas/SquadEditor/Panel/NextTier");
    EXPECT_EQ(game.heroes().selectedSlotTier, 2);
    // Heroes that are not owned are listed too, with a lock on their card.
    EXPECT_EQ(game.ListKeys(), (std::vector<std::string>{"SheepMilita", "TideSheep"}));
    EXPECT_TRUE(Shown(game.editor().cards[1]->cardLock));  // not owned
    EXPECT_TRUE(Shown(game.editor().myDecs[1]->selectedUI));
    EXPECT_FALSE(Shown(game.editor().myDecs[0]->selectedUI));
    // A tap on a squad card of another tier selects it.
    game.Click(game.editor().myDecs[4]->gameObject());
    EXPECT_EQ(game.heroes().selectedSlotTier, 5);
    game.driver.StepFrames(1);
    EXPECT_EQ(game.ListKeys(), (std::vector<std::string>{"SheepPike", "DawnSheep"}));

    // Through the detail's use button the chosen hero takes its tier's place.
    game.Own("DawnSheep", 1, 0, 1);
    game.Click(game.editor().cards[1]->gameObject());
    ASSERT_TRUE(Shown(HeroInfoUI::Instance()->popup));
    game.Click("HeroInfoCanvas/HeroInfoPopup/Frame/SelectButtons/UseButton");
    EXPECT_EQ(game.Squad(1)[4], "DawnSheep");
    game.driver.StepFrames(1);
    EXPECT_EQ(game.editor().myDecs[4]->key, "DawnSheep");
}

TEST(SquadEditor, StartsOnlyAStartableSquadAndRecordsTheBattle) {
    // Full is the squad as the opening fills it, Gap has slot 1 emptied afterwards, and Short owns
    // heroes of tiers 1 and 2 only.
    enum class Squad { Full, Gap, Short };
    struct Case {
        StageMode mode;
        Squad squad;
        int tickets;
        bool friendly;
        bool button;        // the start button shows
        const char* scene;  // null: nothing loads
        bool popup26;
        bool ticketShop;
    };
    // Tickets matter only in the arena: one is enough, none opens the shop, and a friendly duel
    // starts without any. A friendly duel still needs a startable squad, so Short is refused
    // despite 5 tickets. Research shows the button but loads no scene.
    const Case cases[] = {
        {StageMode::StageBattle, Squad::Full, 0, false, true, "StageBattleScene", false, false},
        {StageMode::StageBattle, Squad::Gap, 5, false, false, nullptr, true, false},
        {StageMode::IdleBattle, Squad::Full, 0, false, true, "IdleBattleScene", false, false},
        {StageMode::ArenaBattle, Squad::Full, 1, false, true, "RoomScene", false, false},
        {StageMode::ArenaBattle, Squad::Full, 0, false, false, nullptr, false, true},
        {StageMode::ArenaBattle, Squad::Full, 0, true, true, "RoomScene", false, false},
        {StageMode::ArenaBattle, Squad::Short, 5, true, false, nullptr, true, false},
        {StageMode::Research, Squad::Full, 0, false, true, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(EnumName(c.mode)) + " squad " + std::to_string(static_cast<int>(c.squad)) +
                     " tickets " + std::to_string(c.tickets) + (c.friendly ? " friendly" : ""));
        EditorGame game;
        game.player().SetTicket(c.tickets);
        game.store().SetBool("IsFriendlyBattle", c.friendly);
        if (c.squad == Squad::Short) game.KeepOnly({"SheepFarmer", "SheepMilita"});
        game.editor().Open(c.mode, 3, 2);
        // The gap has to be made after the opening, which would otherwise fill it from the owned
        // heroes.
        if (c.squad == Squad::Gap) {
            game.player().ResetDecSlot(game.editor().decIndex, 1);
            game.player().SetDecSlotLevel(game.editor().decIndex, 1, 1);  // kept empty by the fill
        }
        game.driver.StepFrames(1);
        EXPECT_EQ(Shown(game.editor().startButtonUI), c.button);
        // Cleared right before the start, so that the first event read below comes from DoStart.
        game.ClearLogs();
        game.editor().DoStart();
        EXPECT_EQ(TalkManager::isPlay() && TalkManager::Instance()->talkKey == 26, c.popup26);
        // The emptiness test comes first, because a start that logs nothing leaves no first event
        // to read.
        const bool shopOpened = !game.events().empty() && game.events()[0].name == "MainMenu" &&
                                game.events()[0].parameters[0].name == "Shop";
        EXPECT_EQ(shopOpened, c.ticketShop);
        // Gives a requested scene time to load. The cases that expect none wait just as long, so a
        // late load would be noticed.
        game.driver.StepSeconds(3);
        if (c.scene) {
            EXPECT_EQ(game.scenesBuilt, std::vector<std::string>{c.scene});
        } else {
            EXPECT_TRUE(game.scenesBuilt.empty());
            EXPECT_EQ(game.editor().IsShowing(), !c.ticketShop);  // the shop opens in the editor's place
        }
        // A friendly duel loads its scene but logs no battle, so the recorded mode and stage are
        // checked for the other starts only.
        const bool logged = c.scene && !c.friendly;
        EXPECT_EQ(!game.events().empty() && game.events()[0].parameters[0].name == "BattleMenu", logged);
        if (logged) {
            EXPECT_EQ(game.stages().mode, c.mode);
            EXPECT_EQ(game.stages().StageIndex(), 3);
            EXPECT_EQ(game.store().GetInt("StageIndex"), 3);
        }
    }
}

TEST(SquadEditor, TheReadOnlyOpeningHidesTheStartAndClosingClearsTheFriendlyDuel) {
    EditorGame game;
    game.store().SetBool("IsFriendlyBattle", true);
    game.editor().OpenInfo(StageMode::ArenaBattle);
    game.driver.StepFrames(1);
    EXPECT_TRUE(game.editor().isOnlyInfo);
    EXPECT_FALSE(Shown(game.editor().startButtons));
    game.Click("SquadEditorCanvas/SquadEditor/Panel/CloseButton");
    EXPECT_FALSE(game.editor().IsShowing());
    // The fallback is true, so a missing entry would fail here: closing must leave a stored false.
    EXPECT_FALSE(game.store().GetBool("IsFriendlyBattle", true));
    // A normal opening after the read-only one has to bring the start buttons back.
    game.editor().Open(StageMode::StageBattle, 1, 1);
    game.driver.StepFrames(1);
    EXPECT_TRUE(Shown(game.editor().startButtons));
    game.driver.PressBack();
    EXPECT_FALSE(game.editor().IsShowing());
}

TEST(SquadEditor, AnEditedSquadIsSavedStartedAndKeptOverARestart) {
    testsupport::TempDir folder;
    {
        EditorGame game(folder.path());
        game.editor().Open(StageMode::StageBattle, 1, 1);
        game.Own("TideSheep", 1, 0, 1);
        // Changes the tier directly, without the paging buttons; the frame stepped next lets the
        // editor pick it up and list that tier.
        game.heroes().selectedSlotTier = 2;
        game.driver.StepFrames(1);
        game.Click(game.editor().cards[1]->gameObject());
        game.Click("HeroInfoCanvas/HeroInfoPopup/Frame/SelectButtons/UseButton");
        game.driver.StepFrames(1);
        ASSERT_EQ(game.Squad(1)[1], "TideSheep");
        game.Click("SquadEditorCanvas/SquadEditor/Panel/StartButtons/StartButton");
        // Waits up to 600 frames and fails if no scene was built by then, instead of hanging.
        ASSERT_TRUE(game.driver.StepUntil([&] { return !game.scenesBuilt.empty(); }, 600));
        EXPECT_EQ(game.scenesBuilt, std::vector<std::string>{"StageBattleScene"});
    }
    EditorGame game(folder.path());
    // The editor is not opened in the second game, so the squad can only come from the save and
    // not from a fresh fill.
    EXPECT_EQ(game.Squad(1)[1], "TideSheep");
    EXPECT_EQ(game.Squad(1)[0], "SheepFarmer");
}

TEST(SquadEditor, ATicketShortageFindsTheScenesShopAndMakesNone) {
    for (bool withShop : {true, false}) {
        SCOPED_TRACE(withShop);
        EditorGame game(withShop);
        game.player().SetTicket(0);
        game.editor().Open(StageMode::ArenaBattle, 0, 0);
        game.driver.StepFrames(1);
        game.editor().DoStart();
        ShopManager* shop = engine::FindObjectOfType<ShopManager>(true);
        // Without a shop window in the scene the start must find none and also create none;
        // reaching this line shows that DoStart copes with the absence.
        EXPECT_EQ(shop != nullptr, withShop);
        if (shop) {
            EXPECT_TRUE(shop->gameObject()->activeSelf());
            EXPECT_FALSE(game.editor().window->activeSelf());  // the shop shows in place of the editor
        }
    }
}
