// The board's sends between two players in one room: a skill's remote call goes out through the network view
// on the board's object and reaches the receiver on the other player's board object; outside a room and in
// the offline mode nothing reaches the other side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/register_game.h"
#include "board/block_manager.h"
#include "board/board.h"
#include "engine/render/camera.h"
#include "foundation/player_data.h"
#include "kits/kits.h"
#include "tests/support/duel_pair.h"

namespace {

using testsupport::DuelPair;

// Stands where the duel's receivers stand: on the board's object, noting every call it hears as
// "Name(fields) from user".
class BoardCalls : public kits::NetworkBehaviour {
  public:
    std::vector<std::string> heard;

    void Awake() override {
        RegisterRpc("LockHero", &BoardCalls::LockHero);
        RegisterRpc("FireBlock", &BoardCalls::FireBlock);
        RegisterRpc("ReverseTouch", &BoardCalls::ReverseTouch);
        RegisterRpc("BlackFog", &BoardCalls::BlackFog);
    }
    void LockHero(const kits::MessageInfo& info) { Note("LockHero()", info); }
    void FireBlock(const kits::MessageInfo& info) { Note("FireBlock()", info); }
    void ReverseTouch(const kits::MessageInfo& info) { Note("ReverseTouch()", info); }
    void BlackFog(int toIndex, int fromIndex, const kits::MessageInfo& info) {
        Note("BlackFog(" + std::to_string(toIndex) + ", " + std::to_string(fromIndex) + ")", info);
    }

  private:
    void Note(const std::string& call, const kits::MessageInfo& info) {
        heard.push_back(call + " from " + (info.sender ? info.sender->userId : "?"));
    }
};

void DuelBoardScene(engine::Scene) {
    engine::GameObject* cameraObject = engine::GameObject::Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->transform()->SetPosition({0, 0, -10});
    cameraObject->AddComponent<engine::Camera>()->orthographicSize = 6.0f;
    engine::GameObject* board = BuildBoard()->gameObject();
    board->AddComponent<kits::NetworkView>()->SetViewID(1);
    board->AddComponent<BoardCalls>();
}

struct Side {
    BlockManager* board;
    BoardCalls* calls;
};

Side SideOf(testsupport::Driver& d) {
    return {d.engine().FindObjectOfType<BlockManager>(), d.engine().FindObjectOfType<BoardCalls>()};
}

// The remote calls the hub took since it was last cleared, as "Name->target".
std::vector<std::string> CallsOnTheWire(const kits::LocalHub& hub) {
    std::vector<std::string> out;
    for (const kits::OutboxEntry& e : hub.outbox())
        if (e.what == kits::OutboxEntry::What::Rpc) out.push_back(e.name + "->" + e.target);
    return out;
}

TEST(BoardNetwork, ASkillsSendReachesTheOtherBoardInARoomAndNobodyOutsideOneOrOffline) {
    DuelPair pair([](testsupport::Driver& d) {
        RegisterGame(d.engine());
        d.RegisterScene("Duel", DuelBoardScene);
    });
    pair.Start("Duel");
    pair.Step();
    const Side a = SideOf(pair.a());
    const Side b = SideOf(pair.b());
    ASSERT_TRUE(a.board && a.calls && b.board && b.calls);
    auto press = [&](const char* skill) {
        pair.In(pair.a(), [&] { a.board->DoSkill(skill, ResType::SoulStone, 1); });
    };
    auto soulStones = [&] { return pair.In(pair.a(), [] { return PlayerData::Instance()->SoulStone(); }); };
    pair.In(pair.a(), [] { PlayerData::Instance()->SetSoulStone(20); });

    // Not yet in a room: the price is taken, nothing goes out and nothing runs anywhere.
    press("Lock");
    press("BlackFog");
    pair.Step(3);
    EXPECT_EQ(soulStones(), 18);
    EXPECT_TRUE(CallsOnTheWire(*pair.hub).empty());
    EXPECT_TRUE(a.calls->heard.empty());
    EXPECT_TRUE(b.calls->heard.empty());

    // In the room: requests to the other player, spells to both; the sender's copy of a call to both runs
    // inside the send, the other side hears everything in sending order, from A.
    ASSERT_TRUE(pair.JoinOneRoom());
    pair.hub->ClearOutbox();
    press("Lock");
    press("Fire");
    press("Reverse");
    press("BlackFog");
    EXPECT_EQ(a.calls->heard,
              (std::vector<std::string>{"ReverseTouch() from PlayerA", "BlackFog(0, 0) from PlayerA"}));
    pair.Step(2);
    EXPECT_EQ(b.calls->heard,
              (std::vector<std::string>{"LockHero() from PlayerA", "FireBlock() from PlayerA",
                                        "ReverseTouch() from PlayerA", "BlackFog(0, 0) from PlayerA"}));
    EXPECT_EQ(a.calls->heard.size(), 2u);
    EXPECT_EQ(CallsOnTheWire(*pair.hub), (std::vector<std::string>{"LockHero->Others", "FireBlock->Others",
                                                                   "ReverseTouch->All", "BlackFog->All"}));
    EXPECT_EQ(soulStones(), 15);

    // Offline (the practice duel): nothing goes out; a call to both still runs on the sender, so its own
    // board sees the echo it would see in a room.
    pair.In(pair.a(), [&] { pair.realtimeA().SetOfflineMode(true); });
    pair.Step(2);
    pair.hub->ClearOutbox();
    a.calls->heard.clear();
    b.calls->heard.clear();
    press("Lock");
    press("BlackFog");
    pair.Step(3);
    EXPECT_TRUE(CallsOnTheWire(*pair.hub).empty());
    EXPECT_TRUE(b.calls->heard.empty());
    EXPECT_EQ(a.calls->heard, std::vector<std::string>{"BlackFog(0, 0) from PlayerA"});
    EXPECT_EQ(soulStones(), 13);
}

}  // namespace
