// The waiting room: connecting under the arena id, the ranked and friendly rooms and the accepted
// challenge's room, the failures of each, cancelling, the master alone loading the duel, the room keeper's
// play time, the statistics line and the name field.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "arena/arena_battle_scene.h"
#include "arena/friend_data.h"
#include "arena/photon_chat_manager.h"
#include "arena/photon_launcher.h"
#include "arena/photon_manager.h"
#include "arena/photon_player_name_input_field.h"
#include "board/block_manager.h"
#include "engine/storage/preferences.h"
#include "foundation/app_manager.h"
#include "foundation/game_manager.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "foundation/top_popup_manager.h"
#include "kits/local_hub.h"
#include "kits/scripted_peer.h"
#include "kits/services.h"
#include "modes/mode_widgets.h"
#include "tests/support/duel/duel_scene.h"

namespace {

using testsupport::Driver;
using testsupport::DuelPair;

// The inviter's arena id, a colon and the friend's: player A is S11 and invites S22. Tests that
// play the inviter with a scripted peer use the same name, so that the launcher's own name and
// theirs meet.
constexpr const char* kFriendlyRoom = "S11:S22";

// Reads the scene of the player whose side is current, so it is passed to A or B and not called
// bare.
std::string Scene() {
    return engine::SceneManager::GetActiveScene().name();
}

// Null in a scene without a launcher; WaitInRoom relies on that to tell whether the room scene is
// there.
PhotonLauncher* Launcher() {
    return engine::FindObjectOfType<PhotonLauncher>();
}

kits::Realtime& Service() {
    return kits::Services::Get().realtime();
}

// The arena's settings live in the encrypted store; the name field tested at the end of the file
// uses the plain one.
engine::PreferenceStore& Prefs() {
    return engine::Prefs::Encrypted();
}

// A friendly room as another player's launcher makes it.
kits::RoomOptions FriendlyRoom() {
    // Hidden, so that a random join cannot find it. The time-to-live keeps a disconnected player's
    // place for a while, which lets a test leave a room standing with nobody active in it.
    kits::RoomOptions o;
    o.maxPlayers = 2;
    o.isVisible = false;
    o.customRoomProperties = {{"Rank", 0}};
    o.publishUserId = true;
    o.playerTtl = PhotonLauncher::kPlayerTtlMs;
    return o;
}

std::string ConnectText() {
    PhotonLauncher* launcher = Launcher();
    return launcher && launcher->connectText ? launcher->connectText->text : std::string();
}

// Two players with the app manager and its banner, the player ids 11 and 22 (arena ids "S11" and "S22")
// and the practice behind them; their chat connects as it has once the menu has run.
struct Matchmaking {
    static constexpr const char* kLobby = "LauncherLobby";
    // The app manager and the banner are added in a lobby scene of its own, because the failure
    // tests read the banner's text after the menu has come back.
    static void SetUp(Driver& d) {
        testsupport::SetUpDuelGame(d);
        d.RegisterScene(kLobby, [](engine::Scene) {
            BuildAppManager();
            BuildTopBanner();
        });
    }
    DuelPair pair{SetUp};

    template <class F>
    decltype(auto) A(F&& f) {
        // Runs f with player a current and hands back its result with its exact type, so
        // references come through as references.
        return pair.In(pair.a(), std::forward<F>(f));
    }
    template <class F>
    decltype(auto) B(F&& f) {
        return pair.In(pair.b(), std::forward<F>(f));
    }
    Matchmaking() {
        pair.Start(kLobby);
        Setup(pair.a(), "11");
        Setup(pair.b(), "22");
    }
    void Setup(Driver& d, const char* id) {
        pair.In(d, [id] {
            // A null id leaves the player id as it is. An empty string is different: it sets an
            // empty id, which a later test uses to stand for a player without one.
            if (id) PlayerData::Instance()->SetUserID(id);
            PlayerData::Instance()->SetTicket(5);
            Prefs().SetBool("IsPractics", false);
        });
    }
    bool ConnectChat() {
        for (Driver* d : {&pair.a(), &pair.b()})
            pair.In(*d, [] {
                auto* chat =
                    engine::GameObject::Create("PhotonChatManager")->AddComponent<PhotonChatManager>();
                // Connect merely begins the connection. It completes during later steps, so the
                // function waits until both managers report it and returns false if that never
                // happens.
                chat->Connect();
            });
        return pair.StepUntil([&] {
            return A([] { return PhotonChatManager::Instance()->isConnected; }) &&
                   B([] { return PhotonChatManager::Instance()->isConnected; });
        });
    }
    void Enter(Driver& d) {
        // Asks for the scene and returns without waiting; follow it with WaitInRoom, BothIn or
        // steps before looking at the room.
        pair.In(d, [] { GameManager::LoadScene("RoomScene"); });
    }
    bool WaitInRoom(Driver& d) {
        return pair.StepUntil([&] { return pair.In(d, [] { return Service().InRoom() && Launcher(); }); });
    }
    // Both in the scene, its components started.
    bool BothIn(const char* scene) {
        // Both have to be in the scene at the same check, not one after the other. A timeout gives
        // false without the two extra steps.
        if (!pair.StepUntil([&] { return A(Scene) == scene && B(Scene) == scene; }, 900)) return false;
        pair.Step(2);
        return true;
    }
    // Another player on the hub, of the game's application.
    kits::ScriptedPeer& Peer(const char* id, const char* nick) {
        const kits::RealtimeSettings settings = A([] { return Service().settings(); });
        // Peers are held by pointer, so a reference returned earlier stays valid when the vector
        // grows. They share the game's application id and version, since players meet only within
        // the same application.
        peers.push_back(std::make_unique<kits::ScriptedPeer>(pair.hub, id, nick, settings.appIdRealtime,
                                                             settings.appVersion));
        return *peers.back();
    }
    std::vector<std::unique_ptr<kits::ScriptedPeer>> peers;
    // Counts the hub's log entries of one kind; an empty sender counts them whoever sent them.
    int Logged(kits::OutboxEntry::What what, std::string_view sender = {}) const {
        int n = 0;
        for (const kits::OutboxEntry& e : pair.hub->outbox())
            if (e.what == what && (sender.empty() || e.sender == sender)) ++n;
        return n;
    }
    // The private chat texts sent to `target`, in order.
    std::vector<std::string> ChatTo(std::string_view target) const {
        // Entries without arguments are passed over, so reading the first one is in range.
        std::vector<std::string> out;
        for (const kits::OutboxEntry& e : pair.hub->outbox())
            if (e.what == kits::OutboxEntry::What::PrivateMessage && e.name == target && !e.args.empty())
                out.push_back(e.args[0].AsString());
        return out;
    }
};

TEST(Launcher, ARankedPlayerWaitsAloneInARankOneRoomWithTheBoardRunningUntilTheSecondComes) {
    Matchmaking m;
    m.A([] { Prefs().SetInt("ArenaRankLevel", 12); });
    m.Enter(m.pair.a());
    ASSERT_TRUE(m.WaitInRoom(m.pair.a()));
    const std::string name = m.A([] { return Service().CurrentRoom()->name; });
    // Read from the hub rather than from the client, so the checks cover what the service was
    // really given.
    const auto room = m.pair.hub->Room(name);
    ASSERT_TRUE(room.has_value());
    EXPECT_EQ(room->options.maxPlayers, 2);
    EXPECT_EQ(room->properties, (kits::PropertyTable{{"Rank", 1}}));  // whatever the arena rank
    // The property has to be listed for the lobby, because random joins filter on listed
    // properties alone; otherwise the second player would not find this room.
    EXPECT_EQ(room->options.customRoomPropertiesForLobby, std::vector<std::string>{"Rank"});
    EXPECT_TRUE(room->options.publishUserId);
    EXPECT_FALSE(room->options.cleanupCacheOnLeave);
    EXPECT_EQ(room->options.playerTtl, 30000);
    EXPECT_TRUE(room->options.isVisible);
    // A long wait alone must neither time out nor load the duel.
    m.pair.Step(400);
    m.A([&] {
        EXPECT_EQ(Scene(), "RoomScene");
        EXPECT_TRUE(Launcher()->isRoom);
        EXPECT_EQ(ConnectText(), mode_widgets::Row(172));
        EXPECT_EQ(StageData::Instance()->roomName, name);
        EXPECT_TRUE(BlockManager::instance()->isPlay);
        EXPECT_FALSE(Service().OfflineMode());
    });

    // The second player's random join finds the waiter; the waiter, the master, loads the duel for both.
    m.Enter(m.pair.b());
    ASSERT_TRUE(m.BothIn(kArenaBattleScene));
    EXPECT_EQ(m.Logged(kits::OutboxEntry::What::LoadLevel), 1);
    // One load in total and one by S11 together mean that S22 sent none, though it entered the
    // same scene.
    EXPECT_EQ(m.Logged(kits::OutboxEntry::What::LoadLevel, "S11"), 1);
    EXPECT_EQ(m.B([] { return Service().CurrentRoom()->name; }), name);
    EXPECT_EQ(m.A([] { return StageData::Instance()->otherPlayer->userId; }), "S22");
    EXPECT_EQ(m.B([] { return StageData::Instance()->otherPlayer->userId; }), "S11");
}

TEST(Launcher, APlayerWhoComesBackToARunningDuelNeverMakesTheMasterLoadItAgain) {
    Matchmaking m;
    m.Enter(m.pair.a());
    ASSERT_TRUE(m.WaitInRoom(m.pair.a()));
    m.Enter(m.pair.b());
    ASSERT_TRUE(m.BothIn(kArenaBattleScene));
    // The keeper belongs to the duel scene. If the scene were loaded again, this reference would
    // turn empty or the instance would be another object, so the two checks at the end catch a
    // reload even if it went unlogged.
    engine::Ref<PhotonManager> keeper = m.A([] { return PhotonManager::instance(); });
    ASSERT_TRUE(keeper);
    // B's connection drops (it stays in the room, inactive) and B rejoins within the time-to-live.
    m.pair.hub->Drop("S22");
    m.pair.Step(5);
    m.B([] { EXPECT_TRUE(Service().ReconnectAndRejoin()); });
    ASSERT_TRUE(m.pair.StepUntil([&] { return m.B([] { return Service().InRoom(); }); }));
    // Time enough for the master to react to the returning player before the count is taken; there
    // is no event to wait for when nothing should happen.
    m.pair.Step(120);
    EXPECT_EQ(m.Logged(kits::OutboxEntry::What::LoadLevel), 1);
    EXPECT_TRUE(keeper);  // the master's duel scene is the one it had
    EXPECT_EQ(m.A([] { return PhotonManager::instance(); }), keeper.get());
    EXPECT_EQ(m.A([] { return PhotonManager::instance()->otherPlayer->userId; }), "S22");
}

TEST(Launcher, TheFriendlyInviterWaitsInAHiddenRankZeroRoomNamedByBothIdsAndChallengesTheFriend) {
    Matchmaking m;
    // The chat has to be up before the room is entered, as the challenge goes out over it.
    ASSERT_TRUE(m.ConnectChat());
    m.A([] {
        Prefs().SetBool("IsFriendlyBattle", true);
        Prefs().SetString("FriendlyBattleMatchingFriendID", "S22");
        FriendData::Instance()->SetActive("S22", "Bee");
    });
    m.Enter(m.pair.a());
    ASSERT_TRUE(m.WaitInRoom(m.pair.a()));
    const auto room = m.pair.hub->Room(kFriendlyRoom);
    ASSERT_TRUE(room.has_value());
    EXPECT_FALSE(room->options.isVisible);
    EXPECT_EQ(room->properties, (kits::PropertyTable{{"Rank", 0}}));
    EXPECT_EQ(room->options.maxPlayers, 2);
    EXPECT_EQ(room->options.playerTtl, 30000);
    const std::string nick = m.A([] { return Service().NickName(); });
    // The message is the command, the inviter's nick and the room, parted by spaces, so a nick of
    // Ann would give ">Battle Ann S11:S22". Comparing the whole list also shows that it is sent
    // once.
    EXPECT_EQ(m.ChatTo("S22"), std::vector<std::string>{">Battle " + nick + " " + kFriendlyRoom});
    m.A([] {
        ASSERT_TRUE(PhotonLauncher::friendlyFriend().has_value());
        EXPECT_EQ(PhotonLauncher::friendlyFriend()->nickName, "Bee");
        EXPECT_TRUE(Launcher()->otherText->gameObject()->activeSelf());
        EXPECT_EQ(Launcher()->otherText->text, "<Bee>");
        EXPECT_EQ(PhotonChatManager::Instance()->onlineStatus, kits::ChatUserStatus::Playing);
        EXPECT_EQ(PhotonChatManager::Instance()->onlineStatusMessage, std::string(kFriendlyRoom));
    });
    // No random join finds it.
    kits::ScriptedPeer& stranger = m.Peer("S33", "Stranger");
    ASSERT_TRUE(stranger.Connect());
    // The filter fits the room's rank and size exactly, so nothing but its being hidden keeps the
    // stranger out. Actor number 0 means that no room was joined.
    stranger.JoinRandomRoom({{"Rank", 0}}, 2);
    EXPECT_EQ(stranger.actorNumber(), 0);

    // The friend accepts: its connect routine joins by name, and the duel starts for both, friendly.
    m.B([] { Prefs().SetString("FriendlyBattleRoomName", kFriendlyRoom); });
    m.Enter(m.pair.b());
    ASSERT_TRUE(m.BothIn(kArenaBattleScene));
    m.B([] {
        EXPECT_EQ(Service().CurrentRoom()->name, kFriendlyRoom);
        // The key is used up by the join; left in place, it would send the next visit to the
        // waiting room after this friend again.
        EXPECT_FALSE(Prefs().HasKey("FriendlyBattleRoomName"));
        // The test set this flag for A alone, so B's comes from the accepted join.
        EXPECT_TRUE(Prefs().GetBool("IsFriendlyBattle", false));
    });
    // The inviter's friend list marks the opponent active.
    EXPECT_TRUE(m.A([] { return FriendData::Instance()->FindByArenaID("S22")->isActive; }));
}

// A client in a room cannot join another one directly: it has to leave, get back to the master
// server and join from there. The room name stays in the preferences until then.
TEST(Launcher, AnAcceptedChallengeWhileInARoomLeavesItFirstThenJoinsByName) {
    Matchmaking m;
    kits::ScriptedPeer& inviter = m.Peer("S11", "Inviter");
    ASSERT_TRUE(inviter.Connect());
    ASSERT_TRUE(inviter.CreateRoom(kFriendlyRoom, FriendlyRoom()));
    m.Enter(m.pair.b());
    ASSERT_TRUE(m.WaitInRoom(m.pair.b()));
    const std::string ranked = m.B([] { return Service().CurrentRoom()->name; });
    ASSERT_NE(ranked, kFriendlyRoom);
    m.B([] {
        Prefs().SetString("FriendlyBattleRoomName", kFriendlyRoom);
        // Called by hand on the launcher that is already waiting, as an acceptance in the middle
        // of a ranked wait would need.
        Launcher()->Connect(kArenaBattleScene);
        // The key waits until the client is back on the master server.
        EXPECT_TRUE(Prefs().HasKey("FriendlyBattleRoomName"));
    });
    ASSERT_TRUE(m.pair.StepUntil([&] {
        return m.B([] { return Service().InRoom() && Service().CurrentRoom()->name == kFriendlyRoom; });
    }));
    EXPECT_FALSE(m.B([] { return Prefs().HasKey("FriendlyBattleRoomName"); }));
    EXPECT_FALSE(m.pair.hub->HasRoom(ranked));  // left, and so closed
}

TEST(Launcher, AFailedJoinOfAnAcceptedChallengesRoomShowsTheBannerAndGoesBackToTheMenuNeverToARankedDuel) {
    struct Case {
        const char* what;
        bool waiterLeft;  // the inviter's room is there, but the inviter has gone (inactive)
    };
    for (const Case& c : {Case{"no such room", false}, Case{"the inviter gone", true}}) {
        SCOPED_TRACE(c.what);
        Matchmaking m;
        kits::ScriptedPeer& inviter = m.Peer("S11", "Inviter");
        kits::ScriptedPeer& ranked = m.Peer("S33", "Ranked");
        ASSERT_TRUE(inviter.Connect() && ranked.Connect());
        // In the first case the name does not exist at all. In the second the disconnected inviter
        // is still listed as inactive, so the room is found but has nobody to play against. Both
        // have to end alike.
        if (c.waiterLeft) {
            ASSERT_TRUE(inviter.CreateRoom(kFriendlyRoom, FriendlyRoom()));
            inviter.Disconnect();
        }
        // A ranked player waits: a ranked random join would find it.
        kits::RoomOptions open;
        open.maxPlayers = 2;
        open.customRoomProperties = {{"Rank", 1}};
        open.customRoomPropertiesForLobby = {"Rank"};
        ASSERT_TRUE(ranked.CreateRoom("ranked", open));
        m.B([] { Prefs().SetString("FriendlyBattleRoomName", kFriendlyRoom); });
        m.Enter(m.pair.b());
        ASSERT_TRUE(m.pair.StepUntil([&] { return m.B(Scene) == "MainMenuScene"; }, 900));
        // Still the waiting peer alone: the failed join did not fall back to a random one, which
        // would have made this 2.
        EXPECT_EQ(m.pair.hub->Room("ranked")->players.size(), 1u);
        m.B([] {
            EXPECT_FALSE(Service().InRoom());
            // A failure has to use up the key as well, or the player's next ranked wait would try
            // the dead room again.
            EXPECT_FALSE(Prefs().HasKey("FriendlyBattleRoomName"));
            TopPopupManager* banner = TopPopupManager::Instance();
            ASSERT_NE(banner, nullptr);
            ASSERT_NE(banner->context.get(), nullptr);
            EXPECT_EQ(banner->context->text, PhotonLauncher::kJoinFailedText);
        });
    }
}

TEST(Launcher, AFriendlyCreateRefusedKeepsThePlayerConnectedWithoutARoomAndAnAbandonedOneIsReplaced) {
    struct Case {
        const char* what;
        bool heldByActive;  // another player is in a room of that name
        bool inRoom;
    };
    for (const Case& c :
         {Case{"held by an active player", true, false}, Case{"own cancelled wait", false, true}}) {
        SCOPED_TRACE(c.what);
        Matchmaking m;
        kits::ScriptedPeer& squatter = m.Peer("S44", "Squatter");
        ASSERT_TRUE(squatter.Connect());
        ASSERT_TRUE(squatter.CreateRoom(kFriendlyRoom, FriendlyRoom()));
        // With the time-to-live the room outlives its player, so the name is still taken when A
        // tries to create it.
        if (!c.heldByActive) squatter.Disconnect();  // only an inactive player is left in it
        m.A([] {
            Prefs().SetBool("IsFriendlyBattle", true);
            Prefs().SetString("FriendlyBattleMatchingFriendID", "S22");
        });
        m.Enter(m.pair.a());
        // A fixed number of steps instead of a condition, since in the refused case A reaches no
        // new state that could be waited for.
        m.pair.Step(120);
        m.A([&] {
            EXPECT_EQ(Scene(), "RoomScene");
            EXPECT_TRUE(Service().IsConnected());
            EXPECT_EQ(Service().InRoom(), c.inRoom);
            EXPECT_EQ(Launcher()->isRoom, c.inRoom);
            // A count of 1 shows that A has a room to itself and did not join the one with the
            // inactive player still in it.
            if (c.inRoom) EXPECT_EQ(Service().CurrentRoom()->PlayerCount(), 1);
        });
    }
}

TEST(Launcher, CancellingWithdrawsAFriendlyChallengeBeforeDisconnectingAndBothKindsReturnToTheMenu) {
    // By the cancel button, or by the back key and then the button too: the routine runs once.
    struct Case {
        bool friendly, backKey;
    };
    for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        const bool friendly = c.friendly, backKey = c.backKey;
        SCOPED_TRACE(std::string(friendly ? "friendly" : "ranked") + (backKey ? ", back key" : ""));
        Matchmaking m;
        ASSERT_TRUE(m.ConnectChat());
        m.A([&] {
            Prefs().SetBool("IsFriendlyBattle", friendly);
            // The friend's id is stored in the ranked cases too, so the flag alone has to decide
            // whether a withdrawal is sent.
            Prefs().SetString("FriendlyBattleMatchingFriendID", "S22");
            FriendData::Instance()->SetActive("S22", "Bee");
        });
        m.Enter(m.pair.a());
        ASSERT_TRUE(m.WaitInRoom(m.pair.a()));
        // Sends the message by name to the launcher's object.
        auto cancel = [&] { m.A([] { Launcher()->gameObject()->SendMessage("DisconnectAndRecharge"); }); };
        if (backKey) {
            // The key goes down, one step passes and it comes up again, so that the game sees a
            // full press.
            m.pair.a().engine().input().QueueKeyDown(engine::KeyCode::Escape);
            m.pair.Step();
            m.pair.a().engine().input().QueueKeyUp(engine::KeyCode::Escape);
        } else {
            cancel();
        }
        m.pair.Step(30);  // past the first pause
        m.A([] {
            EXPECT_TRUE(Launcher()->waitUI->activeSelf());
            // Still connected during the pause: the withdrawal travels first, and dropping the
            // connection earlier could lose it.
            EXPECT_TRUE(Service().IsConnected());
        });
        if (backKey) cancel();  // a tap while it goes starts nothing more
        ASSERT_TRUE(m.pair.StepUntil([&] { return m.A(Scene) == "MainMenuScene"; }, 600));
        std::vector<std::string> sent = m.ChatTo("S22");
        if (friendly) {
            // The challenge itself comes first, then the withdrawal. A third entry would mean that
            // the routine ran twice, by the key and by the button.
            ASSERT_EQ(sent.size(), 2u);
            EXPECT_EQ(sent[1], ">BattleCancel");
        } else {
            EXPECT_TRUE(sent.empty());
        }
        m.A([&] {
            EXPECT_TRUE(Prefs().GetBool("IsArena", false));
            // The default is the opposite of the expected value, so a missing key fails as well: a
            // friendly case expects true and falls back to false, a ranked one expects false and
            // falls back to true.
            EXPECT_EQ(Prefs().GetBool("IsFriendlyBattle", !friendly), friendly);
            EXPECT_FALSE(Service().IsConnected());
        });
    }
}

TEST(Launcher, WithoutAPlayerIdOrAServiceTheRoomNeverConnectsAndGoesBackToTheMenu) {
    struct Case {
        const char* what;
        const char* id;
        bool appId;
        bool banner;
    };
    for (const Case& c :
         {Case{"no player id", "", true, true}, Case{"no application id", "11", false, false}}) {
        SCOPED_TRACE(c.what);
        Matchmaking m;
        m.A([&] {
            PlayerData::Instance()->SetUserID(c.id);
            // Empty settings leave the service without an application id, while the player keeps a
            // valid id; the other case is the reverse.
            if (!c.appId) kits::Services::Get().SetRealtimeSettings({});
        });
        m.Enter(m.pair.a());
        ASSERT_TRUE(m.pair.StepUntil([&] { return m.A(Scene) == "MainMenuScene"; }, 600));
        // The hub has counted nobody, so the launcher gave up before connecting and not after a
        // failed attempt.
        EXPECT_EQ(m.pair.hub->CountOfPlayers(), 0);
        if (c.banner)
            m.A([] {
                EXPECT_EQ(TopPopupManager::Instance()->context->text,
                          mode_widgets::Word("No player id yet. Try again in a moment."));
            });
    }
}

TEST(Launcher, TheStatisticsLineShowsTheServicesCounts) {
    // Three different numbers show the order of the arguments: players in total, players in rooms,
    // rooms.
    EXPECT_EQ(PhotonLauncher::StatsLine(120, 36, 18), "Player (120/36), Rooms (18)");
    Matchmaking m;
    kits::ScriptedPeer& inRoom = m.Peer("S33", "");
    kits::ScriptedPeer& idle = m.Peer("S34", "");
    ASSERT_TRUE(inRoom.Connect() && idle.Connect());
    kits::RoomOptions hidden;
    hidden.isVisible = false;
    ASSERT_TRUE(inRoom.CreateRoom("elsewhere", hidden));
    m.Enter(m.pair.a());
    ASSERT_TRUE(m.WaitInRoom(m.pair.a()));
    m.pair.Step(2);
    // Three players are S33, S34 and A. Two of them are in rooms, S33 in "elsewhere" and A in its
    // own, while S34 idles. The hidden room counts as well, which makes two rooms.
    EXPECT_EQ(m.A([] { return Launcher()->infoText->text; }), "Player (3/2), Rooms (2)");
}

TEST(RoomKeeper, ThePlayTimeIsZeroUntilAStartTimeAboveZeroIsKnown) {
    struct Case {
        double start;
        double playTime;  // at server time 50
    };
    DuelPair pair(testsupport::SetUpDuelGame);
    pair.Start(testsupport::kLobbyScene);
    pair.hub->SetTime(50.0);
    // At server time 50 a start of 20 gives 50 - 20 = 30 and a start of 50 gives 0. A start of 0
    // or -3 counts as unknown and gives 0, not 50 or 53.
    for (const Case& c : {Case{0.0, 0.0}, Case{-3.0, 0.0}, Case{20.0, 30.0}, Case{50.0, 0.0}}) {
        SCOPED_TRACE(c.start);
        pair.In(pair.a(), [&] {
            auto* keeper = engine::GameObject::Create("PhotonManager")->AddComponent<PhotonManager>();
            EXPECT_EQ(keeper->GetPlayTime(), 0.0);
            keeper->ResetPlayTime(c.start);
            EXPECT_DOUBLE_EQ(keeper->GetPlayTime(), c.playTime);
            // Destroyed at once rather than at the end of the frame, so the next case does not
            // begin beside an old keeper.
            engine::DestroyImmediate(keeper->gameObject());
        });
    }
}

}  // namespace

namespace {

TEST(PlayerNameField, TheNameComesFromThePlainStoreAndATypedOneIsKeptThere) {
    struct Case {
        const char* stored;  // null: none
        const char* typed;
        std::string nickAtStart, nickAfter, storedAfter;
    };
    // With nothing stored and nothing typed the name stays empty. An empty entry does not wipe a
    // stored Ann, while typing Bo replaces her in both the nick and the store.
    const Case cases[] = {
        {nullptr, "", "", "", ""},
        {"Ann", "", "Ann", "Ann", "Ann"},
        {"Ann", "Bo", "Ann", "Bo", "Bo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        DuelPair pair(testsupport::SetUpDuelGame);
        pair.Start(testsupport::kLobbyScene);
        pair.In(pair.a(), [&] {
            engine::PreferenceStore& plain = engine::Prefs::Plain();
            // Stored before the component is added, since it reads the name when it starts.
            if (c.stored) plain.SetString(PhotonPlayerNameInputField::playerNamePrefKey, c.stored);
            engine::GameObject* go = engine::CreateUIObject("NameField", engine::CreateCanvas("Canvas", 0));
            // The input field goes on first, so that it is there when the name field starts and
            // looks for it.
            go->AddComponent<engine::InputField>();
            go->AddComponent<PhotonPlayerNameInputField>();
        });
        pair.Step(2);
        pair.In(pair.a(), [&] {
            auto* field = engine::FindObjectOfType<PhotonPlayerNameInputField>();
            EXPECT_EQ(Service().NickName(), c.nickAtStart);
            EXPECT_EQ(field->text(), c.nickAtStart);
            field->input->SetText(c.typed);
            // Setting the text alone is not taken as the entry; InputName is what passes it to the
            // nick and the store.
            field->InputName();
            EXPECT_EQ(Service().NickName(), c.nickAfter);
            EXPECT_EQ(engine::Prefs::Plain().GetString(PhotonPlayerNameInputField::playerNamePrefKey),
                      c.storedAfter);
        });
    }
}

}  // namespace
