// Rewards taken in the overlay wait, saved, until the server confirms their log, and are granted once:
// with the window closed before the reply, with no reply (a time-out) until the next login, with a
// repeated or late reply, and for a box count too large to come from outside.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/storage/preferences.h"
#include "engine/storage/settings.h"
#include "foundation/player_data.h"
#include "platform_services/overlay_grants.h"
#include "servers/platform/store.h"
#include "tests/platform_services/overlay_fixture.h"
#include "tests/support/platform_server.h"

using namespace HalvexSDK;
using Command = VexDefine::Command;
using Kind = OverlayGrants::Kind;
using testoverlay::Overlay;

namespace {

// ShopBox6 (unique id 3006) pays exactly 2,000 soul stones a box.
constexpr int kBox = 3006;
constexpr int kSoulStonesABox = 2000;

struct Way {
    const char* name;
    Kind kind;
    Command log;
    const char* answer;  // the server's confirmation of the log
    // Fills the window and takes the reward the way the player does.
    void (*take)(Overlay&, int count);
};

void TakeGift(Overlay& o, int count) {
    o.Feed(R"({"cmd":"27","result":0,"gift_list":[{"gift_no":11,"item_id":)" + std::to_string(kBox) +
           R"(,"item_count":)" + std::to_string(count) + "}]}");
    o.main()->_GiftRowListBuffer.at(0)->GetComponent<TableRowGift>()->DownloadItem();
}

void TakeMail(Overlay& o, int count) {
    o.Feed(R"({"cmd":"47","result":0,"mail_list":[{"mail_no":11,"mail_type":20,"item_id":)" +
           std::to_string(kBox) + R"(,"item_count":)" + std::to_string(count) + "}]}");
    o.main()->_MailRowListBuffer.at(0)->GetComponent<TableRowMail>()->downloadItem();
}

void TakeCoupon(Overlay& o, int count) {
    o.Feed(R"({"cmd":"30","result":0,"reward":{"coupon_no":11,"item_id":")" + std::to_string(kBox) +
           R"(","item_count":)" + std::to_string(count) + "}}");
}

const Way kWays[] = {
    {"gift", Kind::Gift, Command::SETGIFTLOG, R"({"cmd":"28","result":0,"gift_no":11})", TakeGift},
    {"mail item", Kind::Mail, Command::CHECKMAIL, R"({"cmd":"49","result":0,"mail_no":11})", TakeMail},
    {"coupon", Kind::Coupon, Command::SETCOUPONLOG, R"({"cmd":"31","result":0,"coupon_no":11})", TakeCoupon},
};

int SoulStones() {
    return PlayerData::Instance()->SoulStone();
}

// The overlay open and signed in, with nothing sent yet.
void OpenSignedIn(Overlay& o) {
    o.Open();
    o.SignIn();
    o.TakeCommands();
}

std::string Stored() {
    return engine::Prefs::Encrypted().GetString(OverlayGrants::kStoreKey, "");
}

}  // namespace

TEST(OverlayGrants, ARewardWhoseWindowClosedBeforeTheReplyIsGrantedOnce) {
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        Overlay o;
        OpenSignedIn(o);
        const int before = SoulStones();
        way.take(o, 1);
        EXPECT_EQ(o.TakeCommands(), (std::vector<int>{static_cast<int>(way.log)}));
        EXPECT_NE(Stored().find("\"number\":11"), std::string::npos);  // saved before the log went
        o.Close();
        EXPECT_EQ(SoulStones(), before);

        o.Feed(way.answer);
        EXPECT_EQ(SoulStones(), before + kSoulStonesABox);
        EXPECT_TRUE(OverlayGrants::Get().waiting().empty());
        EXPECT_EQ(Stored(), "");
        o.Feed(way.answer);  // the same answer again
        EXPECT_EQ(SoulStones(), before + kSoulStonesABox);
    }
}

TEST(OverlayGrants, ALogWithoutAReplyGoesAgainAfterTheNextLoginAndALateReplyGrantsNothingMore) {
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        Overlay o;
        OpenSignedIn(o);
        const int before = SoulStones();
        way.take(o, 1);
        o.Close();  // no reply came: the request timed out
        o.Open();
        o.TakeCommands();
        o.Feed(R"({"cmd":"9","result":0,"uniqid":"U1"})");
        std::vector<int> sent = o.TakeCommands();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), static_cast<int>(way.log)), 1);
        EXPECT_EQ(SoulStones(), before);
        o.Feed(way.answer);
        EXPECT_EQ(SoulStones(), before + kSoulStonesABox);
        o.Feed(way.answer);  // the first request's reply, after its time-out
        EXPECT_EQ(SoulStones(), before + kSoulStonesABox);

        // A list fetched before the server logged it may show the reward again: it is not taken twice.
        way.take(o, 1);
        EXPECT_TRUE(o.TakeCommands().empty());
        o.Feed(way.answer);
        EXPECT_EQ(SoulStones(), before + kSoulStonesABox);
        o.Feed(R"({"cmd":"9","result":0,"uniqid":"U1"})");
        sent = o.TakeCommands();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), static_cast<int>(way.log)), 0);
    }
}

TEST(OverlayGrants, ARefusedLogGrantsNothingAndShowsTheServersText) {
    Overlay o;
    OpenSignedIn(o);
    const int before = SoulStones();
    TakeGift(o, 1);
    o.Feed(R"({"cmd":"28","result":-105,"result_message":"no session of this user"})");  // names no gift
    EXPECT_EQ(OverlayGrants::Get().waiting().size(), 1u);
    o.Feed(R"({"cmd":"28","result":-1,"result_message":"no such gift","gift_no":11})");
    EXPECT_TRUE(OverlayGrants::Get().waiting().empty());
    EXPECT_EQ(SoulStones(), before);
    EXPECT_EQ(engine::FindObjectsOfType<ToastManager>().back()->_textMessage->text, "no such gift");
}

TEST(OverlayGrants, MoreThanAThousandBoxesFromTheOverlayAreRefused) {
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        Overlay o;
        OpenSignedIn(o);
        way.take(o, 1001);
        EXPECT_TRUE(OverlayGrants::Get().waiting().empty());
        EXPECT_TRUE(o.TakeCommands().empty());  // no log for a refused one
        EXPECT_TRUE(std::any_of(o.game.errors.begin(), o.game.errors.end(), [](const std::string& e) {
            return e.find("1001 boxes of ShopBox6, more than 1000") != std::string::npos;
        }));
        way.take(o, 1000);
        EXPECT_EQ(OverlayGrants::Get().waiting().size(), 1u);
        EXPECT_EQ(o.TakeCommands(), (std::vector<int>{static_cast<int>(way.log)}));
    }
}

TEST(OverlayGrants, WhatTheStoreHoldsAfterAStopIsSentAfterTheNextLogin) {
    testsupport::TempDir dir;
    {
        Overlay o(dir.path());
        OpenSignedIn(o);
        TakeGift(o, 1);
        TakeCoupon(o, 2);
    }  // the game stops before any reply
    Overlay o(dir.path());
    const int before = SoulStones();
    ASSERT_EQ(OverlayGrants::Get().waiting().size(), 2u);
    o.Open();
    o.TakeCommands();
    o.SignIn();
    const auto gift = o.LastBody(Command::SETGIFTLOG);
    const auto coupon = o.LastBody(Command::SETCOUPONLOG);
    EXPECT_EQ(gift["gift_no"], "11");
    EXPECT_EQ(coupon["coupon_no"], "11");
    o.Feed(R"({"cmd":"31","result":0,"coupon_no":11})");
    o.Feed(R"({"cmd":"28","result":0,"gift_no":11})");
    EXPECT_EQ(SoulStones(), before + 3 * kSoulStonesABox);
}

TEST(OverlayGrants, AnUnreadableStoreEntryIsKeptAsideAndTheRestWaits) {
    testsupport::TempDir dir;
    {
        Overlay o(dir.path());
        engine::Prefs::Encrypted().SetString(
            OverlayGrants::kStoreKey,
            R"([{"kind":"prize","number":1},{"kind":"gift","number":5,"item_id":3006,"item_count":1,"message":""}])");
    }
    Overlay o(dir.path());
    ASSERT_EQ(OverlayGrants::Get().waiting().size(), 1u);
    EXPECT_EQ(OverlayGrants::Get().waiting()[0].number, 5);
    EXPECT_NE(engine::Prefs::Encrypted().GetString(std::string(OverlayGrants::kStoreKey) + ".unreadable", ""),
              "");
}

namespace {

// A platform-server of the test's own with app 1, two notices and a gift of one ShopBox6 for everyone; made
// while a game runs, for the app password of its settings.
class Server {
  public:
    Server() {
        const std::string password = engine::Settings::Get().GetString("platformAppPassword");
        storage = "sqlite:" + (dir / "platform.db").string();
        testsupport::SeedPlatformStore(storage, R"({"apps": [{"appid": 1, "password": ")" + password + R"("}],
            "notices": [{"appid": 1, "notice_no": 1, "contents": "one"}, {"appid": 1, "notice_no": 2, "contents": "two"}],
            "gifts": [{"appid": 1, "sender": "GM", "item_id": 3006, "item_count": 1, "message": "m"}]})");
        process = std::make_unique<testsupport::PlatformServer>(storage);
    }
    // The overlay of `o` talks to this server.
    void Serve(Overlay& o) const {
        o.con->settings().rootDocument = process->rootDocument();
        o.con->Helper()->SetSender(nullptr);
        o.settings->appId = 1;
        o.settings->appVersion = "0.1";
        o.settings->appVCode = 1;
        o.settings->sdkState = GlobalDefine::SDKState::HOME;
    }
    int64_t Rows(const std::string& table) const {
        auto store = platform::Store::Open(storage);
        return store->Begin(platform::Access::Read)->Run("SELECT COUNT(*) FROM " + table).Int(0, 0);
    }

    testsupport::TempDir dir;
    std::string storage;
    std::unique_ptr<testsupport::PlatformServer> process;
};

bool StepUntil(Overlay& o, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        o.game.driver.StepFrames(1);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace

TEST(OverlayGrantsOnTheServer, AfterAStopBeforeTheReplyTheNextStartGrantsOnceAndHiddenNoticesStayHidden) {
    std::optional<Server> made;
    testsupport::TempDir game;
    {
        Overlay o(game.path());
        Server& server = made.emplace();
        server.Serve(o);
        o.Open();
        HVXSDKMain* main = o.main();
        ASSERT_TRUE(StepUntil(o, [&] {
            return o.canvas()->loggedIn() && main->_GiftRowListBuffer.size() == 1 &&
                   main->_NoticeRowListBuffer.size() == 2;
        }));
        main->_NoticeRowListBuffer[0]->GetComponent<TableRowNotice>()->buttonDelete->onClick.Invoke();
        ASSERT_TRUE(StepUntil(o, [&] { return server.Rows("notice_holds") == 1; }));
        main->_GiftRowListBuffer[0]->GetComponent<TableRowGift>()->DownloadItem();
        // The server logs the gift; the game stops before it reads the reply (no frame runs).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (server.Rows("gift_logs") == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(server.Rows("gift_logs"), 1);
    }
    Server& server = *made;
    Overlay o(game.path());
    server.Serve(o);
    ASSERT_EQ(OverlayGrants::Get().waiting().size(), 1u);
    const int before = SoulStones();
    o.Open();
    ASSERT_TRUE(StepUntil(o, [&] { return OverlayGrants::Get().waiting().empty(); }));
    EXPECT_EQ(SoulStones(), before + kSoulStonesABox);
    EXPECT_EQ(server.Rows("gift_logs"), 1);
    ASSERT_TRUE(StepUntil(o, [&] { return !o.con->NoticeList().empty(); }));
    ASSERT_EQ(o.con->NoticeList().size(), 1u);  // the first opening of a run knows the player
    EXPECT_EQ(o.con->NoticeList()[0].notice_no, 2);
    o.game.driver.StepFrames(5);
    EXPECT_EQ(SoulStones(), before + kSoulStonesABox);
}
