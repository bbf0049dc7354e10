// Two players become friends over the chat, see each other's presence, meet in a friendly duel through
// the matchmaking (no ticket spent on either side), and part again.
#include <gtest/gtest.h>

#include <algorithm>

#include "arena/arena_battle_scene.h"
#include "foundation/game_manager.h"
#include "kits/services.h"
#include "modes/mode_widgets.h"
#include "tests/arena/friends_fixture.h"

namespace {

using namespace friendtest;

// Clicks a button of the chat manager's popups.
void Press(const char* path) {
    auto* t = Chat().transform()->Find(path);
    // ASSERT_NE returns from Press alone, so a missing button marks the test failed with its path
    // but the caller's next lines still run.
    ASSERT_NE(t, nullptr) << path;
    t->gameObject()->GetComponent<engine::Button>()->onClick.Invoke();
}

TEST(FriendsScenario, RequestAcceptancePresenceAFriendlyDuelWithoutTicketsAndRemoval) {
    FriendsGame g;
    ASSERT_TRUE(g.ConnectBoth());
    engine::Ref<engine::GameObject> window = g.A([] {
        PlayerData& p = *PlayerData::Instance();
        for (int s = 0; s < 10; ++s)
            p.SetDecSlot(p.selectedHeroDecIndex, s, testsupport::kDuelSquad[s], 1);
        engine::GameObject* w = BuildFriendWindow(nullptr);
        w->SetActive(true);
        return w;
    });
    g.pair.Step(2);
    // Looks the component up through the window at every call, so it is of use only while that
    // window lives; after the duel scene has loaded, the test builds a new window instead.
    auto list = [&]() -> ArenaFriendList& { return *window->GetComponent<ArenaFriendList>(); };

    // A asks B by B's id, typed in lower case.
    g.A([&] {
        list().findFriendIDText->SetText("s22");
        list().AddFriend();
        // The entry is found under "S22" although "s22" was typed, so the id is brought to upper
        // case on the way. Until B answers, the entry stays pending.
        EXPECT_EQ(Describe(Friends().FindByArenaID("S22")), "pending");
    });
    // The condition switches to B's side on every check, because Chat() and Friends() answer for
    // whichever player is current.
    ASSERT_TRUE(g.pair.StepUntil([&] { return g.B([] { return Shows(Chat().inviteFriendUI); }); }));
    g.B([] {
        EXPECT_EQ(Chat().inviteFriendIDText->text, "S11");
        EXPECT_EQ(Chat().inviteFriendNickText->text, "Vaelkin11");
        Press("InviteFriendUI/Panel/OKButton");
        EXPECT_FALSE(Shows(Chat().inviteFriendUI));
        EXPECT_EQ(Describe(Friends().FindByArenaID("S11")), "active 'Vaelkin11'");
    });
    // A hears the acceptance; each then knows the other online.
    ASSERT_TRUE(g.pair.StepUntil([&] {
        // A typed nothing but an id, so the nick in this text has reached it from B's side, and
        // the presence has to arrive as well before the whole string matches.
        return g.A([] { return Describe(Friends().FindByArenaID("S22")) == "active 'Vaelkin22' online"; });
    }));
    // The whole list is compared, so B's coming online must not add a second toast to the one for
    // the acceptance.
    g.A([] { EXPECT_EQ(Toasts(), Lines{mode_widgets::Row(217)}); });
    ASSERT_TRUE(g.pair.StepUntil([&] {
        return g.B([] { return Describe(Friends().FindByArenaID("S11")) == "active 'Vaelkin11' online"; });
    }));
    g.pair.Step(2);
    g.A([&] {
        FriendCellView* row = RowOf(list(), "S22");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->stateText->text, mode_widgets::Row(222));
        EXPECT_FALSE(row->battleLockUI->activeSelf());
    });

    // B plays in a room for a while: A sees it playing there, then online again.
    g.B([] { Chat().SetStatus(6, std::string("S22:S99")); });
    ASSERT_TRUE(g.pair.StepUntil([&] {
        return g.A(
            [] { return Describe(Friends().FindByArenaID("S22")) == "active 'Vaelkin22' playing S22:S99"; });
    }));
    // Status 2 without a message has to clear the room name too, or A would go on describing B as
    // playing S22:S99.
    g.B([] { Chat().SetStatus(2, std::nullopt); });
    ASSERT_TRUE(g.pair.StepUntil([&] {
        return g.A([] { return Describe(Friends().FindByArenaID("S22")) == "active 'Vaelkin22' online"; });
    }));

    // A challenges B from the friend window; B accepts from its lobby; both meet in the duel.
    g.pair.Step(2);
    g.A([&] {
        FriendCellView* row = RowOf(list(), "S22");
        ASSERT_NE(row, nullptr);
        row->OnSelected();
        // The row is looked up again after the selection, so the test does not depend on the old
        // pointer outliving OnSelected.
        RowOf(list(), "S22")->OnMatched();
        // The window hands the challenge to the waiting room through these two preferences;
        // Challenged below sets the same pair by hand.
        EXPECT_TRUE(Prefs().GetBool("IsFriendlyBattle", false));
        EXPECT_EQ(Prefs().GetString("FriendlyBattleMatchingFriendID", ""), "S22");
        const kits::AnalyticsEvent start{"MainMenu", {{"BattleMenu", std::string("FriendlyStart")}}};
        const auto& events = kits::Services::Get().localPushAnalytics()->events();
        EXPECT_NE(std::find(events.begin(), events.end(), start), events.end());
    });
    ASSERT_TRUE(g.pair.StepUntil([&] { return g.B([] { return Shows(Chat().battleFriendUI); }); }, 900));
    g.B([] {
        EXPECT_EQ(Chat().battleFriendNickText->text, "Vaelkin11");
        // The room name is the challenger's id, a colon and the friend's id: S11 challenging S22
        // gives S11:S22.
        EXPECT_EQ(Chat().battleFriendRoomName, "S11:S22");
        Press("BattleFriendUI/Panel/OKButton");
    });
    ASSERT_TRUE(g.pair.StepUntil(
        [&] { return g.A(Scene) == kArenaBattleScene && g.B(Scene) == kArenaBattleScene; }, 1200));
    // Thirty more steps in the duel, so that a ticket taken after the scene has started would show
    // in the counts below.
    g.pair.Step(30);
    g.A([] {
        EXPECT_EQ(kits::Services::Get().realtime().CurrentRoom()->name, "S11:S22");
        EXPECT_EQ(PlayerData::Instance()->Ticket(), 5);
    });
    g.B([] {
        EXPECT_EQ(kits::Services::Get().realtime().CurrentRoom()->name, "S11:S22");
        EXPECT_EQ(PlayerData::Instance()->Ticket(), 5);
    });
    const Lines fromB = g.ChatFromTo("S22", "S11");
    // Counts one text rather than comparing the list, so B's other messages to A do not matter but
    // a repeated acceptance does.
    EXPECT_EQ(std::count(fromB.begin(), fromB.end(), ">BattleOK"), 1);

    // A removes B: B is told and drops A too.
    g.A([] {
        engine::GameObject* w = BuildFriendWindow(nullptr);
        w->SetActive(true);
    });
    g.pair.Step(2);
    g.A([] {
        ArenaFriendList& l = *ArenaFriendList::Instance();
        // Removal goes by selection, request and confirmation, in that order. A's own entry is
        // gone at once, while B's goes when the news reaches it, hence the wait below.
        RowOf(l, "S22")->OnSelected();
        RowOf(l, "S22")->OnRemoved();
        RowOf(l, "S22")->OnRemovedOK();
        EXPECT_EQ(Friends().FindByArenaID("S22"), nullptr);
    });
    ASSERT_TRUE(
        g.pair.StepUntil([&] { return g.B([] { return Friends().FindByArenaID("S11") == nullptr; }); }));
    g.B([] {
        const Lines toasts = Toasts();
        // A search, not an exact list, since B may have gathered other toasts during the test.
        EXPECT_NE(std::find(toasts.begin(), toasts.end(), mode_widgets::Row(218)), toasts.end());
    });
}

// A waits in the friendly room for B, who has the challenge on show.
struct Challenged : FriendsGame {
    Challenged() {
        // The result is kept in a field for the tests to assert, because gtest's ASSERT macros
        // cannot be used in a constructor. The friendship is then written on both sides directly,
        // without the request and its answer.
        ok = ConnectBoth();
        A([] { Friends().SetActive("S22", "Vaelkin22"); });
        B([] { Friends().SetActive("S11", "Vaelkin11"); });
    }
    // Starts the wait as the friend window would, and returns true once B shows the popup, or
    // false when the step limit runs out.
    bool Challenge() {
        A([] {
            Prefs().SetBool("IsFriendlyBattle", true);
            Prefs().SetString("FriendlyBattleMatchingFriendID", "S22");
            GameManager::LoadScene("RoomScene");
        });
        return pair.StepUntil([&] { return B([] { return Shows(Chat().battleFriendUI); }); }, 900);
    }
    bool AWaits() {
        return A([] { return Scene() == "RoomScene" && kits::Services::Get().realtime().InRoom(); });
    }
    bool ok = false;
};

TEST(FriendsScenario, ARefusalEndsOnlyTheWaitForThatFriendAndAStrangersIsIgnored) {
    Challenged g;
    ASSERT_TRUE(g.ok);
    ASSERT_TRUE(g.Challenge());
    kits::ScriptedPeer& eve = g.Peer("S55");
    // The text is the very one B sends when it declines, so the sender alone can tell A to ignore
    // it.
    eve.ChatSend("S11", kits::NetValue(">BattleNO"));
    g.pair.Step(30);
    EXPECT_TRUE(g.AWaits());
    g.A([] { EXPECT_EQ(Toasts(), Lines{}); });
    // B declines with the back key.
    g.pair.b().PressBack();
    ASSERT_TRUE(g.pair.StepUntil([&] { return g.A(Scene) == "MainMenuScene"; }, 900));
    g.B([] { EXPECT_FALSE(Shows(Chat().battleFriendUI)); });
    // The exact list shows that one press of the back key sends one refusal.
    EXPECT_EQ(g.ChatFromTo("S22", "S11"), Lines{">BattleNO"});
    g.A([] {
        const Lines toasts = Toasts();
        EXPECT_NE(std::find(toasts.begin(), toasts.end(), mode_widgets::Row(219)), toasts.end());
    });
}

TEST(FriendsScenario, AcceptingWhileWaitingInAnotherRoomLeavesItSendsNothingAndJoinsTheFriend) {
    Challenged g;
    ASSERT_TRUE(g.ok);
    ASSERT_TRUE(g.Challenge());
    // B, the popup still up, goes to wait for a ranked duel first.
    g.B([] { GameManager::LoadScene("RoomScene"); });
    ASSERT_TRUE(g.pair.StepUntil([&] {
        return g.B([] { return Scene() == "RoomScene" && kits::Services::Get().realtime().InRoom(); });
    }));
    const std::string ranked = g.B([] { return kits::Services::Get().realtime().CurrentRoom()->name; });
    EXPECT_NE(ranked, "S11:S22");
    // Empties the log here, so the check at the end sees just what B sends from its acceptance on.
    g.pair.hub->ClearOutbox();
    g.B([] {
        ASSERT_TRUE(Shows(Chat().battleFriendUI));
        Chat().DoBattleFriendOK();
    });
    ASSERT_TRUE(g.pair.StepUntil(
        [&] { return g.A(Scene) == kArenaBattleScene && g.B(Scene) == kArenaBattleScene; }, 1200));
    EXPECT_EQ(g.B([] { return kits::Services::Get().realtime().CurrentRoom()->name; }), "S11:S22");
    // From the lobby an acceptance sends ">BattleOK", as the first scenario counts; from another
    // room B has to say nothing and simply turn up in S11:S22.
    EXPECT_EQ(g.ChatFromTo("S22", "S11"), Lines{});
}

}  // namespace
