// The chat's friend protocol: each message from a friend, a pending invitee, a stranger or the player's
// own copy, at each own status, with the replies, the list, the popups and the toasts it gives; malformed
// lines; presence on connecting; the typed command line; and the run-long manager.
#include <gtest/gtest.h>

#include "arena/photon_launcher.h"
#include "engine/core/engine.h"
#include "foundation/game_manager.h"
#include "modes/mode_widgets.h"
#include "tests/arena/friends_fixture.h"

namespace {

using namespace friendtest;
using mode_widgets::Row;

// How a sender stands to the player, whose own id is S11. IdOf, ResetList and ProtocolGame agree
// on the ids behind these names, so a change to one must be made in all three.
enum class From { Friend, Pending, Stranger, Self };

const char* IdOf(From from) {
    switch (from) {
        case From::Friend:
            return "S33";
        case From::Pending:
            return "S44";
        case From::Stranger:
            return "S55";
        case From::Self:
            return "S11";
    }
    // Reached just for a value outside the enum. The switch has no default, so a compiler can warn
    // when a new sender lacks an id.
    return "";
}

// A's list: S33 "Cy" a friend, S44 invited and waiting.
void ResetList() {
    // S55 is left out on purpose: having no record is what makes it the stranger.
    Friends().friends.clear();
    Friends().SetActive("S33", "Cy");
    Friends().AddByArenaID("S44");
}

// A connected chat with three scripted peers, S33, S44 and S55. Gtest's ASSERT macros cannot be
// used in a constructor, so the outcome of connecting is kept in `ok` and each test asserts it
// before going on.
struct ProtocolGame : FriendsGame {
    ProtocolGame() {
        ok = ConnectChat(pair.a());
        for (const char* id : {"S33", "S44", "S55"})
            Peer(id);
        pair.Step(2);
    }
    // `text` reaches A from `from` (A's own copy when it is A); A's chat texts to the sender after it.
    Lines Deliver(From from, const std::string& text) {
        // Without this, texts from earlier deliveries would be counted as replies to this one.
        pair.hub->ClearOutbox();
        const std::string id = IdOf(from);
        // A player's own copy cannot be sent by a peer. The player sends the text to S55 instead,
        // and the chat hands the sender its copy on the channel the two share.
        if (from == From::Self)
            A([&] { Chat().SendChatMessage("S55", text); });
        else
            for (auto& p : peers)
                if (p->userId() == id) p->ChatSend("S11", kits::NetValue(text));
        pair.Step(3);
        Lines replies = ChatFromTo("S11", from == From::Self ? "S55" : id);
        // In the own-copy case the delivered text is itself the first entry from S11 to S55, so it
        // is dropped. For ">GetStatus" the outbox holds that one line, and what remains is the
        // empty list of replies. The check for empty guards the erase, which is undefined on an
        // empty list.
        if (from == From::Self && !replies.empty()) replies.erase(replies.begin());
        return replies;
    }
    bool ok = false;
};

// One game serves the whole table: each row resets the friend list, status, popups and toasts,
// delivers one line, and compares all five kinds of result, so an unexpected side effect fails as
// surely as a missing one.
TEST(ChatProtocol, EachMessageBySenderAndOwnStatusGivesItsRepliesListPopupsAndToasts) {
    ProtocolGame g;
    ASSERT_TRUE(g.ok);
    struct Case {
        const char* text;
        From from;
        // The status decides some answers: a battle request from a friend opens the popup
        // elsewhere in these tests at 2, but at 6 it is answered with ">BattleNO".
        int ownStatus;  // 2, or 6 in the room "S11:S99"
        Lines replies;
        const char* record;  // the sender's record after it
        const char* invite;  // the request popup's "id nick", or "" when hidden
        const char* battle;  // the battle popup's "id nick room", or "" when hidden
        // Row numbers for mode_widgets::Row, which gives the expected toast texts, so the table
        // does not repeat the wording.
        std::vector<int> toasts;
    };
    // Names may hold spaces. ">Battle Dee Dee S55:S11" is split at its last space into the nick
    // "Dee Dee" and the room "S55:S11", while ">Invite Dee Dee" takes all the rest as the nick.
    // The same line can mean different things by sender: ">InviteOK" makes a pending invitee
    // active, with toast 217 and a ">GetStatus" back, but changes nothing for a friend or a
    // stranger.
    const Case cases[] = {
        {">GetStatus", From::Friend, 2, {">Status 2 ", ">NickName Vaelkin11"}, "active 'Cy'", "", "", {}},
        {">GetStatus",
         From::Friend,
         6,
         {">Status 6 S11:S99", ">NickName Vaelkin11"},
         "active 'Cy'",
         "",
         "",
         {}},
        // Mid-acceptance: the invitee asks before its acceptance arrives.
        {">GetStatus", From::Pending, 2, {">Status 2 ", ">NickName Vaelkin11"}, "pending", "", "", {}},
        {">GetStatus", From::Stranger, 6, {">RemoveFriend"}, "absent", "", "", {}},
        {">GetStatus", From::Self, 2, {}, "absent", "", "", {}},
        {">Status 6 S33:S77", From::Friend, 2, {}, "active 'Cy' playing S33:S77", "", "", {}},
        {">Status 2 ", From::Friend, 2, {}, "active 'Cy' online", "", "", {}},
        {">Status 7 x", From::Friend, 2, {}, "active 'Cy'", "", "", {}},
        {">Status 6 S55:S11", From::Stranger, 2, {}, "absent", "", "", {}},
        {">NickName Cy Two", From::Friend, 2, {}, "active 'Cy Two'", "", "", {}},
        {">NickName Eve", From::Stranger, 2, {}, "absent", "", "", {}},
        {">Invite Dee Dee", From::Stranger, 2, {}, "absent", "S55 Dee Dee", "", {}},
        {">Invite Me", From::Self, 2, {}, "absent", "", "", {}},
        {">InviteOK Dee", From::Pending, 2, {">GetStatus"}, "active 'Dee'", "", "", {217}},
        {">InviteOK Dee", From::Stranger, 2, {}, "absent", "", "", {}},
        {">InviteOK Cyan", From::Friend, 2, {}, "active 'Cy'", "", "", {}},
        {">InviteNO", From::Pending, 2, {}, "absent", "", "", {218}},
        {">RemoveFriend", From::Friend, 6, {}, "absent", "", "", {218}},
        {">Battle Dee Dee S55:S11", From::Stranger, 2, {}, "absent", "", "S55 Dee Dee S55:S11", {}},
        {">Battle Cy S33:S11", From::Friend, 6, {">BattleNO"}, "active 'Cy'", "", "", {}},
        {">Battle Me S11:S55", From::Self, 2, {}, "absent", "", "", {}},
        {">BattleOK", From::Stranger, 2, {}, "absent", "", "", {}},
        // Not waiting in a friendly room for this sender: the refusal changes nothing.
        {">BattleNO", From::Friend, 2, {}, "active 'Cy'", "", "", {}},
        {">BattleCancel", From::Friend, 2, {}, "active 'Cy'", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " from " + IdOf(c.from) + " at " + std::to_string(c.ownStatus));
        g.A([&] {
            // Rows must not depend on their order. A popup left open by ">Invite Dee Dee", for
            // example, would otherwise fail the row after it.
            ResetList();
            // The room goes with status 6 alone. At 2 there is no message, so the reply is
            // ">Status 2 " with nothing after its trailing space.
            Chat().SetStatus(c.ownStatus,
                             c.ownStatus == 6 ? std::optional<std::string>("S11:S99") : std::nullopt);
            Chat().inviteFriendUI->SetActive(false);
            Chat().battleFriendUI->SetActive(false);
            ClearToasts();
        });
        // The lists must match exactly, so an extra reply or a changed order fails too.
        EXPECT_EQ(g.Deliver(c.from, c.text), c.replies);
        g.A([&] {
            EXPECT_EQ(Describe(Friends().FindByArenaID(IdOf(c.from))), c.record);
            // The label texts are read just when the popup shows; a hidden one counts as "",
            // whatever old text its labels hold.
            const std::string invite = Shows(Chat().inviteFriendUI) ? Chat().inviteFriendIDText->text + " " +
                                                                          Chat().inviteFriendNickText->text
                                                                    : "";
            EXPECT_EQ(invite, c.invite);
            // Id and room come from the manager's own fields, since they are not read from labels
            // here; the nick does come from its label.
            const std::string battle = Shows(Chat().battleFriendUI)
                                           ? Chat().battleFriendID + " " + Chat().battleFriendNickText->text +
                                                 " " + Chat().battleFriendRoomName
                                           : "";
            EXPECT_EQ(battle, c.battle);
            Lines toasts;
            for (int row : c.toasts)
                toasts.push_back(Row(row));
            EXPECT_EQ(Toasts(), toasts);
        });
    }
}

// Two requests are open at once, a friend invitation from S55 and a battle from S33. Answers from
// the wrong senders come first and must leave both popups alone; then each request is ended by its
// own sender.
TEST(ChatProtocol, AnswersToAShownRequestActOnlyFromItsOwnSender) {
    ProtocolGame g;
    ASSERT_TRUE(g.ok);
    g.A([] { ResetList(); });
    g.Deliver(From::Stranger, ">Invite Dee");
    g.Deliver(From::Friend, ">Battle Cy S33:S11");
    // A stranger's status question hides only its own request; another's cancel leaves the battle shown.
    g.Deliver(From::Pending, ">BattleCancel");
    g.A([] {
        EXPECT_TRUE(Shows(Chat().battleFriendUI));
        EXPECT_EQ(Toasts(), Lines{});
        EXPECT_EQ(PhotonLauncher::friendlyFriend()->arenaID, "S33");
    });
    // S55 does have a request open, but it is the invitation, so its cancel must not reach the
    // battle from S33.
    g.Deliver(From::Stranger, ">BattleCancel");
    g.A([] { EXPECT_TRUE(Shows(Chat().battleFriendUI)); });
    // S33 is a friend, so its question is an ordinary one and says nothing about the invitation
    // from S55.
    g.Deliver(From::Friend, ">GetStatus");
    g.A([] { EXPECT_TRUE(Shows(Chat().inviteFriendUI)); });
    g.A([] { Friends().RemoveByArenaID("S44"); });
    g.Deliver(From::Pending, ">GetStatus");  // a stranger now, but not the one asking to be a friend
    g.A([] { EXPECT_TRUE(Shows(Chat().inviteFriendUI)); });
    // A stranger's ">GetStatus" closes the invitation when it comes from the one who sent it, here
    // S55.
    g.Deliver(From::Stranger, ">GetStatus");
    g.A([] { EXPECT_FALSE(Shows(Chat().inviteFriendUI)); });
    // The own copy of an answer drops the channel it went on and leaves the own popup alone.
    auto channels = [] { return kits::Services::Get().chat().PrivateChannels(); };
    // A private channel is named after both ids, "S11:S55" being the one between the player and
    // S55. It exists by now because messages went over it.
    EXPECT_TRUE(g.A(channels).contains("S11:S55"));
    // The own copy travels on the channel to S55, so "S11:S55" is dropped, while the battle popup
    // and the channel "S11:S33" belong to S33 and stay.
    g.Deliver(From::Self, ">BattleOK");
    g.A([&] {
        EXPECT_TRUE(Shows(Chat().battleFriendUI));
        EXPECT_FALSE(channels().contains("S11:S55"));
        EXPECT_TRUE(channels().contains("S11:S33"));
    });
    // The right sender at last: the popup closes, toast 219 appears and the channel to S33 goes as
    // well.
    g.Deliver(From::Friend, ">BattleCancel");
    g.A([&] {
        EXPECT_FALSE(Shows(Chat().battleFriendUI));
        EXPECT_EQ(Toasts(), Lines{Row(219)});
        EXPECT_FALSE(channels().contains("S11:S33"));
    });
}

TEST(ChatProtocol, MalformedAndForeignLinesAreIgnored) {
    ProtocolGame g;
    ASSERT_TRUE(g.ok);
    g.A([] { ResetList(); });
    // These lines miss the form in small ways: wrong letter case, a missing argument, a number
    // that is not whole, or a leading space. ">Status 2" lacks the space that the accepted
    // ">Status 2 " has after its number, and ">Battle OnlyOne" has one word where a nick and a
    // room are needed.
    const char* lines[] = {"",          "GetStatus",   ">getstatus",      ">Hello there", ">Status",
                           ">Status 2", ">Status x y", ">Status 2.5 ",    ">NickName",    ">Invite",
                           ">InviteOK", ">Battle",     ">Battle OnlyOne", " >GetStatus"};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        // The sender is a friend, so a line that was wrongly understood would have an effect to
        // see; from a stranger several commands are ignored anyway.
        EXPECT_EQ(g.Deliver(From::Friend, line), Lines{});
        g.A([] {
            EXPECT_EQ(Describe(Friends().FindByArenaID("S33")), "active 'Cy'");
            EXPECT_FALSE(Shows(Chat().inviteFriendUI));
            EXPECT_FALSE(Shows(Chat().battleFriendUI));
        });
    }
    // Bytes are no protocol.
    g.pair.hub->ClearOutbox();
    // The first peer is S33, again a friend. The two bytes spell the start of a command, yet a
    // message that is not text must not be read as one.
    g.peers[0]->ChatSend("S11", kits::NetValue(engine::Bytes{'>', 'G'}));
    g.pair.Step(3);
    EXPECT_EQ(g.ChatFromTo("S11", "S33"), Lines{});
}

TEST(ChatProtocol, ConnectingPublishesOnlineAndAsksOnlyActiveFriendsButSelfAndSubscribesThem) {
    FriendsGame g;
    // The list is filled before the chat connects, because the start loads it and asks the friends
    // found there. S11 is put in as an active friend to show that the player does not ask itself.
    g.A([] {
        Friends().SetActive("S33", "Cy");
        Friends().SetActive("S11", "Me");
        Friends().AddByArenaID("S44");
        Friends().SetActive("S66", "Fay");
    });
    ASSERT_TRUE(g.ConnectChat(g.pair.a()));
    g.pair.Step(2);
    g.A([] {
        EXPECT_EQ(Chat().onlineStatus, 2);
        EXPECT_FALSE(Chat().onlineStatusMessage.has_value());
        // The pending record is dropped at the start's load; the own id is never asked.
        EXPECT_EQ(Chat().friendsLUT, (Lines{"S33", "S66"}));
        EXPECT_TRUE(Chat().isChagedFriendList);
    });
    // One question each for S33 and S66, and none for the pending S44 or the player.
    EXPECT_EQ(g.ChatFromTo("S11", "S33"), Lines{">GetStatus"});
    EXPECT_EQ(g.ChatFromTo("S11", "S66"), Lines{">GetStatus"});
    EXPECT_EQ(g.ChatFromTo("S11", "S44"), Lines{});
    EXPECT_EQ(g.ChatFromTo("S11", "S11"), Lines{});
    // The subscription brings a friend's presence; its going offline too.
    kits::ScriptedPeer& cy = g.Peer("S33");
    // No ">Status" line is sent here: the presence update alone must bring the record to
    // "playing". After the disconnect the friend stays active with its nick, and just the presence
    // is gone.
    cy.ChatSetStatus(6, kits::NetValue("S33:S77"));
    g.pair.Step(3);
    g.A([] { EXPECT_EQ(Describe(Friends().FindByArenaID("S33")), "active 'Cy' playing S33:S77"); });
    cy.ChatDisconnect();
    g.pair.Step(3);
    g.A([] { EXPECT_EQ(Describe(Friends().FindByArenaID("S33")), "active 'Cy'"); });
}

TEST(ChatProtocol, WithoutAWholeArenaIdTheChatStaysOfflineUntilTheIdComes) {
    FriendsGame g;
    // The arena id is built from the user id, "11" giving "S11", so an empty user id leaves it
    // incomplete.
    g.A([] { PlayerData::Instance()->SetUserID(""); });
    g.A([] { BuildChatManager(); });
    // Ten steps give a wrong attempt to connect time to show before the checks.
    g.pair.Step(10);
    g.A([] {
        EXPECT_FALSE(Chat().isConnected);
        EXPECT_EQ(kits::Services::Get().chat().State(), kits::ChatState::Disconnected);
        PlayerData::Instance()->SetUserID("11");
        engine::Engine::Get().SetFocused(false);  // a focus change reconnects
    });
    // Connecting takes a number of steps not fixed here, so the test steps until it is done and
    // fails if that does not happen.
    ASSERT_TRUE(g.pair.StepUntil([&] { return g.A([] { return Chat().isConnected; }); }));
    g.A([] { EXPECT_EQ(Chat().UserName, "S11"); });
}

TEST(ChatProtocol, TheFirstMainMenuMakesTheManagerWhichConnectsAndStaysThroughTheWaitingRoom) {
    FriendsGame g;
    EXPECT_EQ(g.A([] { return PhotonChatManager::Instance(); }), nullptr);
    g.A([] { GameManager::LoadScene("MainMenuScene"); });
    // The instance is tested first in the condition below, so that Chat() is not used before the
    // manager exists.
    ASSERT_TRUE(g.pair.StepUntil(
        [&] { return g.A([] { return PhotonChatManager::Instance() && Chat().isConnected; }); }));
    // Kept across the scene change to tell whether this very manager is still alive afterwards.
    engine::Ref<PhotonChatManager> first = g.A([] { return PhotonChatManager::Instance(); });
    g.A([] { GameManager::LoadScene("RoomScene"); });
    ASSERT_TRUE(g.pair.StepUntil([&] { return g.A(Scene) == "RoomScene"; }));
    // The extra steps let the new scene settle, so that a second manager or a late destruction
    // would be seen by the count.
    g.pair.Step(3);
    g.A([&] {
        EXPECT_TRUE(first);
        EXPECT_EQ(engine::FindObjectsOfType<PhotonChatManager>().size(), 1u);
    });
}

// Follows one manager through pause, resume, a rival, a scene change and its own destruction. The
// order matters, since the last part ends the connection the earlier parts use.
TEST(ChatProtocol, TheFirstManagerLivesForTheRunAndASecondDestroysItself) {
    FriendsGame g;
    ASSERT_TRUE(g.ConnectChat(g.pair.a()));
    engine::Ref<PhotonChatManager> first = g.A([] { return PhotonChatManager::Instance(); });
    // Pausing holds the notices; resuming hands them over.
    g.A([] { Chat().Pause(); });
    kits::ScriptedPeer& eve = g.Peer("S55");
    // Sent while paused: the invitation must be neither shown nor lost, and it appears after
    // Resume without being sent again.
    eve.ChatSend("S11", kits::NetValue(">Invite Eve"));
    g.pair.Step(3);
    g.A([] { EXPECT_FALSE(Shows(Chat().inviteFriendUI)); });
    g.A([] { Chat().Resume(); });
    g.pair.Step(2);
    g.A([] { EXPECT_TRUE(Shows(Chat().inviteFriendUI)); });
    // The back key declines.
    g.pair.a().PressBack();
    g.pair.Step(3);
    g.A([] { EXPECT_FALSE(Shows(Chat().inviteFriendUI)); });
    // Closing the popup by the back key is a real answer: the asker gets the same ">InviteNO" line
    // that a pending invitee sends to decline.
    EXPECT_EQ(g.ChatFromTo("S11", "S55"), Lines{">InviteNO"});

    // The second manager is added by hand and gets two steps to remove itself. The scene change
    // after it checks that the first one, not the newcomer, is the instance that lives on and is
    // still connected.
    g.A([] { engine::GameObject::Create("Second")->AddComponent<PhotonChatManager>(); });
    g.pair.Step(2);
    g.A([] { GameManager::LoadScene("MainMenuScene"); });
    g.pair.Step(5);
    g.A([&] {
        EXPECT_EQ(Scene(), "MainMenuScene");
        EXPECT_TRUE(first);
        EXPECT_EQ(PhotonChatManager::Instance(), first.get());
        EXPECT_EQ(engine::FindObjectsOfType<PhotonChatManager>().size(), 1u);
        EXPECT_TRUE(Chat().isConnected);
    });
    // Destroying it ends the connection: a friend watching sees the player go offline.
    eve.ChatAddFriends({"S11"});
    g.pair.Step(2);
    // Empties what the peer has received so far, so that the earlier online status is not counted
    // among the updates below.
    eve.TakeChat();
    g.A([&] { engine::Destroy(first->gameObject()); });
    g.pair.Step(3);
    std::vector<int> seen;
    for (const kits::ChatHubMessage& m : eve.TakeChat())
        if (m.kind == kits::ChatHubMessage::Kind::StatusUpdate && m.sender == "S11") seen.push_back(m.status);
    // Exactly one update, with status 0 for offline.
    EXPECT_EQ(seen, std::vector<int>{0});
}

// Each row types one line and compares what S11 put on the hub; the special word "test" and the
// channel commands follow, as they need checks of their own. The backslashes are doubled for C++,
// so "\\msg" is typed with one.
TEST(ChatCommands, TheTypedLineSendsPublishesAndSubscribesAsItsCommandsSay) {
    ProtocolGame g;
    ASSERT_TRUE(g.ok);
    // The rows that select "lobby" need this subscription to be in place before they publish.
    g.A([] { kits::Services::Get().chat().Subscribe({"lobby"}); });
    g.pair.Step(2);
    struct Case {
        const char* line;
        const char* selected;  // the channel selected first
        Lines sent;  // what A put on the hub: "private target text", "public channel text", "status"
    };
    // The first word after the message command is the target and the rest is the text, so a
    // missing or empty text sends nothing. The state command takes a number, then optional words
    // after a comma: "3, word" gives status 3 with "word" added behind the fixed first entry. A
    // plain line goes to the selected channel, and "S11:S33" turns into a private message to S33.
    const Case cases[] = {
        {"", "", {}},
        {"\\msg S33 hello there", "", {"private S33 hello there"}},
        {"\\msg S33", "", {}},
        {"\\msg S33 ", "", {}},
        {"\\state 3, word", "", {"status 3 [\"i am state 0\", \"word\"]"}},
        {"\\state 4", "", {"status 4 [\"i am state 0\"]"}},
        {"\\state x", "", {}},
        {"\\state", "", {}},
        {"\\nothing at all", "", {}},
        {"hello", "S11:S33", {"private S33 hello"}},
        {"hello", "lobby", {"public lobby hello"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        g.A([&] {
            // A private channel exists once a message went that way.
            Chat().SendChatMessage("S33", "x");
            Chat().selectedChannelName = c.selected;
        });
        g.pair.Step(2);
        // The "x" sent above was there to create the channel, so it is cleared away before the
        // typed line is measured.
        g.pair.hub->ClearOutbox();
        g.A([&] { Chat().SendChatMessage(std::string_view(c.line)); });
        Lines sent;
        for (const kits::OutboxEntry& e : g.pair.hub->outbox()) {
            // The hub records all senders, and the peers' own traffic is not part of the result.
            if (e.sender != "S11") continue;
            using W = kits::OutboxEntry::What;
            if (e.what == W::PrivateMessage)
                sent.push_back("private " + e.name + " " + e.args.at(0).AsString());
            if (e.what == W::PublicMessage)
                sent.push_back("public " + e.name + " " + e.args.at(0).AsString());
            if (e.what == W::Status) sent.push_back("status " + e.name + " " + e.args.at(0).ToString());
        }
        EXPECT_EQ(sent, c.sent);
    }
    // "test" sends the test bytes to the player itself, then goes as a plain line.
    g.pair.hub->ClearOutbox();
    g.A([] {
        Chat().selectedChannelName = "lobby";
        // The length sets the size of the test message: 4 must give 4 bytes both in testBytes and
        // in what is sent.
        Chat().TestLength = 4;
        Chat().SendChatMessage(std::string_view("test"));
        EXPECT_EQ(Chat().testBytes, engine::Bytes(4));
    });
    // Asserted, not just expected, because the lines below index both entries. The bytes to S11
    // come first and the plain "test" to the lobby second.
    ASSERT_EQ(g.pair.hub->outbox().size(), 2u);
    EXPECT_EQ(g.pair.hub->outbox()[0].name, "S11");
    // The pointer is null when the value holds another type, so it is checked before the size is
    // read through it.
    ASSERT_NE(g.pair.hub->outbox()[0].args.at(0).Get<engine::Bytes>(), nullptr);
    EXPECT_EQ(g.pair.hub->outbox()[0].args[0].Get<engine::Bytes>()->size(), 4u);
    EXPECT_EQ(g.pair.hub->outbox()[1].what, kits::OutboxEntry::What::PublicMessage);
    EXPECT_EQ(g.pair.hub->outbox()[1].args.at(0).AsString(), "test");
    // Channels: subscribe, join, clear.
    g.A([] {
        // The names are split at the comma without the space, so the second channel is "help". The
        // toggles are made by hand because joining switches them.
        Chat().SendChatMessage(std::string_view("\\s lobby, help"));
        Chat().channelToggles["lobby"] = engine::GameObject::Create("LobbyToggle");
        Chat().channelToggles["help"] = engine::GameObject::Create("HelpToggle");
    });
    // Subscribing passes through the hub, so the channel is checked after some steps and not at
    // once.
    g.pair.Step(3);
    g.A([] {
        EXPECT_TRUE(kits::Services::Get().chat().PublicChannels().contains("help"));
        // Joining selects the channel, turns its toggle on and turns the other one off, all within
        // the call.
        Chat().SendChatMessage(std::string_view("\\j help"));
        EXPECT_EQ(Chat().selectedChannelName, "help");
        EXPECT_TRUE(Chat().channelToggles["help"]->activeSelf());
        EXPECT_FALSE(Chat().channelToggles["lobby"]->activeSelf());
        // Clearing acts on the selected channel, so the private one is selected first; it is gone
        // from the list at once, without a step.
        Chat().selectedChannelName = "S11:S33";
        Chat().SendChatMessage(std::string_view("\\clear"));
        EXPECT_FALSE(kits::Services::Get().chat().PrivateChannels().contains("S11:S33"));
        Chat().SendChatMessage(std::string_view("\\u help"));
    });
    // Unsubscribing needs steps to pass as well before the channel leaves the list.
    g.pair.Step(3);
    g.A([] { EXPECT_FALSE(kits::Services::Get().chat().PublicChannels().contains("help")); });
}

}  // namespace
