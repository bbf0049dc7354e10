// The friend list and its window: each operation on an absent, a present and a full list; the saved form
// and its load; adding by id and challenging by mail; rows by state; selection; the match button.
#include <gtest/gtest.h>

#include <fstream>

#include "app/register_game.h"
#include "engine/codec/json_record.h"
#include "foundation/game_hooks.h"
#include "foundation/unreadable_value.h"
#include "modes/mode_widgets.h"
#include "screens/heros_dec.h"
#include "tests/arena/friends_fixture.h"
#include "tests/support/content_copy.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace friendtest;
using mode_widgets::Row;

// Checks the friend list as data and then through the window that edits it. The data tests change
// the list on player A's engine and compare it as one line of text, along with the saved
// preference, where an empty string stands for nothing saved. The window tests add a chat
// connection, a squad editor and the window itself, then call the row and button handlers
// directly. Their effects are read from three places: the list, the hub's record of chat messages,
// and a captured list of challenge mails. Since the window redraws while frames are stepped, tests
// that edit the list behind its back raise the chat's changed flag and step before looking at
// rows.
std::string Saved() {
    return Prefs().GetString(FriendData::kSaveKey, "");
}

// Joins the records in list order, so a comparison also catches a changed order or a duplicate.
// Two friends read as "S33 active 'Cy', S77 pending", and an empty list gives "".
std::string Summary() {
    std::string out;
    for (const Friend& f : Friends().friends)
        out += (out.empty() ? "" : ", ") + f.arenaID + " " + Describe(&f);
    return out;
}

// Starts A with an empty list and a cap of 3, small enough for three records to fill it. B is left
// alone and keeps the cap loaded from the content.
struct ListGame : FriendsGame {
    ListGame() {
        A([] {
            Friends().friends.clear();
            Friends().maxFriend = 3;
        });
    }
};

// A challenge's sender is a friend when the list holds that arena id, pending or not.
TEST(FriendData, TheDialoguesFriendQuestionIsTheListsLookUp) {
    ListGame g;
    g.A([] {
        Friends().AddByArenaID("S77");
        Friends().SetActive("S33", "Cy");
        GameHooks& hooks = GameHooks::Get();
        EXPECT_TRUE(hooks.isFriend("S77"));
        EXPECT_TRUE(hooks.isFriend("S33"));
        EXPECT_FALSE(hooks.isFriend("S99"));
        EXPECT_FALSE(hooks.isFriend(""));
    });
}

TEST(FriendData, EachOperationOnAnAbsentAPresentAndAFullList) {
    ListGame g;
    struct Case {
        const char* what;
        std::function<void(FriendData&)> op;
        const char* before;  // "": empty; "one": S33 active; "full": S33, S44 pending, S66
        const char* after;
        // Whether the operation itself writes the save. Changes to membership, activation or
        // nickname do; presence changes and refused operations do not.
        bool saved;
    };
    // The cap applies to new records only: on a full list S44 can still go from pending to active,
    // while activating the unknown S77 is refused.
    const Case cases[] = {
        {"add, absent", [](FriendData& d) { d.AddByArenaID("S77"); }, "one", "S33 active 'Cy', S77 pending",
         true},
        {"add, present", [](FriendData& d) { d.AddByArenaID("S33"); }, "one", "S33 active 'Cy'", false},
        {"add, full", [](FriendData& d) { d.AddByArenaID("S77"); }, "full",
         "S33 active 'Cy', S44 pending, S66 active 'Fay'", false},
        {"activate, absent", [](FriendData& d) { d.SetActive("S77", "Gil"); }, "one",
         "S33 active 'Cy', S77 active 'Gil'", true},
        {"activate, pending", [](FriendData& d) { d.SetActive("S44", "Dee Dee"); }, "full",
         "S33 active 'Cy', S44 active 'Dee Dee', S66 active 'Fay'", true},
        {"activate, full", [](FriendData& d) { d.SetActive("S77", "Gil"); }, "full",
         "S33 active 'Cy', S44 pending, S66 active 'Fay'", false},
        {"remove, present", [](FriendData& d) { d.RemoveByArenaID("S44"); }, "full",
         "S33 active 'Cy', S66 active 'Fay'", true},
        {"remove, absent", [](FriendData& d) { d.RemoveByArenaID("S77"); }, "one", "S33 active 'Cy'", false},
        {"nickname, present", [](FriendData& d) { d.SetArenaNickName("S33", "Cy Two"); }, "one",
         "S33 active 'Cy Two'", true},
        {"nickname, absent", [](FriendData& d) { d.SetArenaNickName("S77", "Gil"); }, "one",
         "S33 active 'Cy'", false},
        {"status 6", [](FriendData& d) { d.SetArenaState("S33", 6, "S33:S1"); }, "one",
         "S33 active 'Cy' playing S33:S1", false},
        {"status 2", [](FriendData& d) { d.SetArenaState("S33", 2, "ignored"); }, "one",
         "S33 active 'Cy' online", false},
        {"status 0", [](FriendData& d) { d.SetArenaState("S33", 0, "x"); }, "one", "S33 active 'Cy'", false},
        {"status, absent", [](FriendData& d) { d.SetArenaState("S77", 2, ""); }, "one", "S33 active 'Cy'",
         false},
        {"flags, absent", [](FriendData& d) { EXPECT_FALSE(d.SetArenaState("S77", true, true, "r")); }, "one",
         "S33 active 'Cy'", false},
        {"flags, present", [](FriendData& d) { EXPECT_TRUE(d.SetArenaState("S33", true, true, "r")); }, "one",
         "S33 active 'Cy' playing r", false},
        {"reset", [](FriendData& d) { d.ResetArenaStateAll(); }, "full",
         "S33 active 'Cy', S44 pending, S66 active 'Fay'", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.A([&] {
            FriendData& d = Friends();
            d.friends.clear();
            // S33 is in both starting lists. The "full" one adds S44 and S66, which reaches the
            // cap of 3.
            d.SetActive("S33", "Cy");
            if (std::string(c.before) == "full") {
                d.AddByArenaID("S44");
                d.SetActive("S66", "Fay");
                // Both friends go to playing and back to status 0, so they start offline and
                // Summary prints no presence for them.
                d.SetArenaState("S66", 6, "S66:S1");
                d.SetArenaState("S33", 6, "S33:S1");
                d.SetArenaState("S33", 0, "");
                d.SetArenaState("S66", 0, "");
            }
            // Building the starting list saves too, so the key is removed after that and before
            // the operation. Anything found afterwards was written by the operation under test.
            Prefs().DeleteKey(FriendData::kSaveKey);
            c.op(d);
            EXPECT_EQ(Summary(), c.after);
            EXPECT_EQ(!Saved().empty(), c.saved);
        });
    }
    g.A([] {
        Friends().friends.clear();
        Friends().SetActive("S33", "Cy");
        // The unique id is set by hand because SetActive takes only the arena id and nickname.
        // Find looks up by this id, FindByArenaID by the other.
        Friends().friends[0].uniqID = "u-33";
        EXPECT_EQ(Friends().Find("u-33"), &Friends().friends[0]);
        EXPECT_EQ(Friends().Find("u-34"), nullptr);
        EXPECT_EQ(Friends().FindByArenaID("s33"), nullptr);  // exact case
    });
}

TEST(FriendData, TheListIsSavedWholeAndLoadsOnlyTheActiveRecords) {
    ListGame g;
    g.A([] {
        Friends().SetActive("S33", "Cy Two");
        Friends().AddByArenaID("S44");
        Friends().SetArenaState("S33", 6, "S33:S1");
        // Saved explicitly, since a presence change does not save by itself and the room would
        // otherwise be absent from the text.
        Friends().SaveList();
        auto json = engine::ParseJson(Saved());
        ASSERT_TRUE(json && json->contains("items"));
        ASSERT_EQ((*json)["items"].size(), 2u);
        // Each item is a string that holds a JSON object of its own, so a record has to be parsed
        // a second time after the outer document.
        auto first = engine::ParseJson((*json)["items"][0].get<std::string>());
        ASSERT_TRUE(first);
        std::vector<std::string> names;
        for (const auto& field : first->items())
            names.push_back(field.key());
        // Compared as a vector, so the order of the keys counts as well as their names.
        EXPECT_EQ(names, (std::vector<std::string>{"isActive", "nickName", "uniqID", "arenaID", "isOnline",
                                                   "isRoom", "room"}));
        EXPECT_EQ((*first)["room"], "S33:S1");
        EXPECT_NE(Saved().find('\n'), std::string::npos);  // indented

        Friends().LoadList();
        EXPECT_EQ(Summary(), "S33 active 'Cy Two' playing S33:S1");  // the pending request is forgotten
        // Dropping a pending record is normal loading, so no copy may be set aside as unreadable.
        EXPECT_EQ(Prefs().GetString(UnreadableKey(FriendData::kSaveKey), ""), "");
    });
}

TEST(FriendData, AnUnreadableSavedListLoadsEmptyAndIsKeptAside) {
    ListGame g;
    // Real output of SaveList, used below to build the half-broken text: it is cut at its last
    // ']', the end of the items array, and a second item that does not parse is appended before
    // the array is closed again.
    const std::string good = g.A([] {
        Friends().SetActive("S33", "Cy");
        Friends().SaveList();
        return Saved();
    });
    struct Case {
        const char* what;
        std::string text;
        const char* loaded;
        bool keptAside;
    };
    const Case cases[] = {
        {"missing", "", "", false},
        {"not JSON", "{broken", "", true},
        {"no items", R"({"rows": []})", "", true},
        {"a record that is no record", R"({"items": ["[1, 2]"]})", "", true},
        {"one good record, one broken", good.substr(0, good.rfind(']')) + R"(, "{oops"]})", "S33 active 'Cy'",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.A([&] {
            // Removes the copy kept by the previous case, which would otherwise pass for this
            // one's.
            Prefs().DeleteKey(UnreadableKey(FriendData::kSaveKey));
            // An empty text stands for a key that does not exist, so the key is deleted instead of
            // being set to "".
            if (c.text.empty())
                Prefs().DeleteKey(FriendData::kSaveKey);
            else
                Prefs().SetString(FriendData::kSaveKey, c.text);
            Friends().LoadList();
            EXPECT_EQ(Summary(), c.loaded);
            // The copy must be the whole original text, even when one good record was loaded from
            // it, so that nothing from the broken part is lost.
            EXPECT_EQ(Prefs().GetString(UnreadableKey(FriendData::kSaveKey), ""), c.keptAside ? c.text : "");
        });
    }
}

TEST(FriendData, TheCapComesFromTheContentAndMustBePositive) {
    ListGame g;
    // Read on B because ListGame has replaced A's cap with 3.
    EXPECT_EQ(g.B([] { return Friends().maxFriend; }), 30);
    for (const char* value : {"0", "-2"}) {
        SCOPED_TRACE(value);
        testsupport::TempDir content;
        testsupport::CopyGameContent(content.path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the content is loaded below. For the first value the file reads {"maxFriend": 0}.
        std::ofstream(content / "friends.json") << R"({"maxFriend": )" << value << "}";
        const std::string message = testsupport::ContentLoadError(content.path(), RegisterGame);
        // The error has to name both the file and the key, so that whoever edits the content can
        // find the bad value.
        EXPECT_NE(message.find("friends.json"), std::string::npos) << message;
        EXPECT_NE(message.find("maxFriend"), std::string::npos) << message;
    }
}

// ---------------------------------------------------------------- the window

struct WindowGame : ListGame {
    // Filled by the replaced mail sender, so a challenge can be inspected without being delivered.
    std::vector<ChallengeMail> mails;
    WindowGame() {
        // Only A is connected to chat. The result is kept because a constructor cannot use
        // ASSERT_TRUE; each test asserts it first.
        ok = ConnectChat(pair.a());
        A([&] {
            // The lambda holds this object's address, so a WindowGame must not be copied or moved
            // while its window can still send mail.
            ArenaFriendList::mailSender() = [this](const ChallengeMail& m) { mails.push_back(m); };
            // The squad editor has to exist in the scene, since the match button opens it when the
            // squad has a gap.
            BuildSquadEditor(10);
            window = BuildFriendWindow(nullptr);
            window->SetActive(true);
        });
        pair.Step(2);
    }
    ArenaFriendList& List() { return *window->GetComponent<ArenaFriendList>(); }
    void Type(const std::string& id) {
        // Only fills the input field. The caller still has to call AddFriend or
        // DoFindFrienlyArena, which read it.
        A([&] { List().findFriendIDText->SetText(id); });
    }
    FriendCellView* RowOf(const std::string& id) { return friendtest::RowOf(List(), id); }
    engine::Ref<engine::GameObject> window;
    bool ok = false;
};

TEST(FriendWindow, BothAddPathsTrimAndUpperCaseTheIdAndRefuseTheOwnIdInAnyCase) {
    WindowGame g;
    ASSERT_TRUE(g.ok);
    struct Case {
        const char* typed;
        const char* list;  // after it, from a list holding S44 pending and S66 active
        Lines invites;     // ">Invite" texts A sent, as "target text"
        // Null means no mail is expected. Otherwise it is the receiver's id without the leading
        // "S", so typing "s44" gives "44".
        const char* mailTo;
    };
    // The player's own id is refused as "S11", "s11" and bare "11". An id already listed brings no
    // second record and no invitation, yet a challenge by mail still goes to it, as the S44 and
    // S66 rows show.
    const Case cases[] = {
        {"", "S44 pending, S66 active 'Fay'", {}, nullptr},
        {"   ", "S44 pending, S66 active 'Fay'", {}, nullptr},
        {"  s33 ", "S44 pending, S66 active 'Fay', S33 pending", {"S33 >Invite Vaelkin11"}, "33"},
        {"S33", "S44 pending, S66 active 'Fay', S33 pending", {"S33 >Invite Vaelkin11"}, "33"},
        {"S11", "S44 pending, S66 active 'Fay'", {}, nullptr},
        {"s11", "S44 pending, S66 active 'Fay'", {}, nullptr},
        {" 11", "S44 pending, S66 active 'Fay'", {}, nullptr},
        {"s44", "S44 pending, S66 active 'Fay'", {}, "44"},
        {"S66", "S44 pending, S66 active 'Fay'", {}, "66"},
        {"S", "S44 pending, S66 active 'Fay', S pending", {"S >Invite Vaelkin11"}, ""},
    };
    // Both buttons must leave the same list for the same typed text; they differ only in what they
    // send.
    for (bool byMail : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(byMail ? "mail " : "add ") + "'" + c.typed + "'");
            g.A([&] {
                Friends().friends.clear();
                Friends().AddByArenaID("S44");
                Friends().SetActive("S66", "Fay");
            });
            // One window and one hub serve all twenty runs, so the mails and messages of the run
            // before are cleared first.
            g.mails.clear();
            g.pair.hub->ClearOutbox();
            g.Type(c.typed);
            g.A([&] {
                if (byMail)
                    g.List().DoFindFrienlyArena();
                else
                    g.List().AddFriend();
                EXPECT_EQ(Summary(), c.list);
            });
            Lines invites;
            for (const kits::OutboxEntry& e : g.pair.hub->outbox())
                if (e.what == kits::OutboxEntry::What::PrivateMessage && e.sender == "S11")
                    invites.push_back(e.name + " " + e.args.at(0).AsString());
            // A challenge by mail may add a pending record, but it must send no chat invitation.
            EXPECT_EQ(invites, byMail ? Lines{} : c.invites);
            if (byMail && c.mailTo) {
                ASSERT_EQ(g.mails.size(), 1u);
                const ChallengeMail& m = g.mails[0];
                EXPECT_EQ(m.receiver, c.mailTo);
                EXPECT_EQ(m.senderID, "11");
                EXPECT_EQ(m.senderName, "Vaelkin11");
                EXPECT_EQ(m.title, "Fight");
                EXPECT_EQ(m.message, "Come on!!");
                EXPECT_EQ(m.itemID, 900);
                EXPECT_EQ(m.itemCount, 1);
            } else {
                EXPECT_TRUE(g.mails.empty());
            }
        }
    }
}

TEST(FriendWindow, RowsShowTheirStateAndTheSelectedRowOpensItsMenu) {
    WindowGame g;
    ASSERT_TRUE(g.ok);
    g.A([] {
        // Raised before the records are added, because the cap of 3 from ListGame would refuse the
        // fourth. Four friends then fill the list exactly, which gives "4/4" and hides the add
        // panel.
        Friends().maxFriend = 4;
        Friends().AddByArenaID("S44");
        // An active friend with no nickname, for the case where the nickname label is hidden
        // although the request was accepted.
        Friends().SetActive("S33", "");
        Friends().SetActive("S55", "Eve");
        Friends().SetArenaState("S55", 2, "");
        Friends().SetActive("S66", "Fay");
        Friends().SetArenaState("S66", 6, "S66:S1");
        Chat().isChagedFriendList = true;  // the window redraws on the chat's word
    });
    g.pair.Step(2);
    struct Case {
        const char* id;
        bool lit;
        bool nickShown;
        bool online, playing, stateIcon, wait, lock;
        int stateRow;
    };
    // The battle lock is off only for S55, who is online and not playing. Pending, offline and
    // playing friends are all locked, and the state text tells playing (223) from online (222) and
    // from the rest (221).
    const Case cases[] = {
        {"S44", false, false, false, false, false, true, true, 221},
        {"S33", false, false, false, false, true, false, true, 221},
        {"S55", true, true, true, false, true, false, false, 222},
        {"S66", true, true, false, true, true, false, true, 223},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        g.A([&] {
            // The window has to lower the flag once it has redrawn, or it would rebuild its rows
            // again and again.
            EXPECT_FALSE(Chat().isChagedFriendList);
            FriendCellView* row = g.RowOf(c.id);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->idText->text, c.id);
            EXPECT_EQ(row->idText->color == engine::Color::yellow(), c.lit);
            EXPECT_EQ(row->profileImage->color == engine::Color::white(), c.lit);
            EXPECT_EQ(row->nickNameText->gameObject()->activeSelf(), c.nickShown);
            EXPECT_EQ(row->onlineUI->activeSelf(), c.online);
            EXPECT_EQ(row->onlinePlayingUI->activeSelf(), c.playing);
            EXPECT_EQ(row->stateIcon->gameObject()->activeSelf(), c.stateIcon);
            EXPECT_EQ(row->waitUI->activeSelf(), c.wait);
            EXPECT_EQ(row->battleLockUI->activeSelf(), c.lock);
            EXPECT_EQ(row->stateText->text, Row(c.stateRow));
            EXPECT_FALSE(row->menuUI->activeSelf());
        });
    }
    g.A([&] {
        EXPECT_EQ(g.List().countText->text, "4/4");
        EXPECT_FALSE(g.List().addFriendUI->activeSelf());  // full
        EXPECT_EQ(g.List().myIDText->text, "S11");
        engine::ListView& list = *g.List().scroller;
        g.RowOf("S55")->OnSelected();
        EXPECT_EQ(g.List().selectedFriendID, "S55");
        // Rows follow the order of adding, S44, S33, S55, S66, so index 2 is the selected S55. It
        // grows to 150 to make room for its menu while index 1 stays at 70.
        EXPECT_EQ(g.List().GetCellViewSize(list, 2), 150);
        EXPECT_EQ(g.List().GetCellViewSize(list, 1), 70);
        EXPECT_TRUE(g.RowOf("S55")->menuUI->activeSelf());
        EXPECT_TRUE(g.RowOf("S55")->selectUI->activeSelf());
        EXPECT_FALSE(g.RowOf("S33")->menuUI->activeSelf());
        g.RowOf("S55")->OnSelected();  // again: collapsed
        EXPECT_EQ(g.List().selectedFriendID, "");
        EXPECT_EQ(g.List().GetCellViewSize(list, 2), 70);
        EXPECT_FALSE(g.RowOf("S55")->menuUI->activeSelf());
    });
}

TEST(FriendWindow, RemovingAsksForConfirmationThenDropsTheFriendAndTellsIt) {
    WindowGame g;
    ASSERT_TRUE(g.ok);
    g.A([] {
        Friends().SetActive("S33", "Cy");
        Friends().SetActive("S55", "Eve");
        Chat().isChagedFriendList = true;
    });
    g.pair.Step(2);
    // Drops whatever was sent during the preparation, so the final check sees only the messages of
    // the removal.
    g.pair.hub->ClearOutbox();
    g.A([&] {
        g.RowOf("S55")->OnSelected();
        // The first press only opens the confirmation, and the list must still hold both friends.
        // OnRemovedOK does the actual removal.
        g.RowOf("S55")->OnRemoved();
        EXPECT_TRUE(g.RowOf("S55")->removeOKUI->activeSelf());
        EXPECT_EQ(Summary(), "S33 active 'Cy', S55 active 'Eve'");
        g.RowOf("S55")->OnRemovedOK();
        EXPECT_EQ(Summary(), "S33 active 'Cy'");
        EXPECT_EQ(g.List().selectedFriendID, "");
        // No frame is stepped after the confirmation, so the row has to be gone at once and not at
        // the next redraw.
        EXPECT_EQ(g.RowOf("S55"), nullptr);
    });
    EXPECT_EQ(g.ChatFromTo("S11", "S55"), Lines{">RemoveFriend"});
}

TEST(FriendWindow, AMatchWithAGapInTheSquadOpensTheSquadEditorAndWritesNothing) {
    WindowGame g;
    ASSERT_TRUE(g.ok);
    g.A([] {
        PlayerData& p = *PlayerData::Instance();
        // Fills nine of the ten slots and leaves slot 3 empty, which is the gap that should stop
        // the match.
        for (int s = 0; s < 10; ++s)
            if (s != 3) p.SetDecSlot(p.selectedHeroDecIndex, s, testsupport::kDuelSquad[s], 1);
        Friends().SetActive("S55", "Eve");
        // Status 2 makes S55 online and not playing, so the gap in the squad is what blocks the
        // match and not the friend's state.
        Friends().SetArenaState("S55", 2, "");
        Chat().isChagedFriendList = true;
    });
    g.pair.Step(2);
    g.A([&] {
        g.RowOf("S55")->OnMatched();
        EXPECT_FALSE(g.window->activeSelf());
        HerosDecManager* editor = engine::FindObjectOfType<HerosDecManager>();
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->isOnlyInfo);
        EXPECT_EQ(editor->stageMode, StageMode::ArenaBattle);
        EXPECT_TRUE(editor->window->activeSelf());
        // HasKey is used because even a stored false would count as a write, and a leftover flag
        // or friend id could affect a later duel.
        EXPECT_FALSE(Prefs().HasKey("IsFriendlyBattle"));
        EXPECT_FALSE(Prefs().HasKey("FriendlyBattleMatchingFriendID"));
    });
    // Gives a scene change that was wrongly requested a few frames to happen before the lobby is
    // confirmed as the active scene.
    g.pair.Step(5);
    EXPECT_EQ(g.A(Scene), FriendsGame::kLobby);
}

TEST(FriendWindow, TheBackKeyClosesIt) {
    WindowGame g;
    ASSERT_TRUE(g.ok);
    // The key goes through A's driver as real input and is handled only when frames are stepped,
    // hence the steps before the check.
    g.pair.a().PressBack();
    g.pair.Step(3);
    EXPECT_FALSE(g.A([&] { return g.window->activeSelf(); }));
}

}  // namespace
