// The overlay end to end against platform-server on loopback, seeded, headless: the start-up conversation,
// each window driven through its buttons and typed text, and the server's state checked after.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/storage/settings.h"
#include "foundation/player_data.h"
#include "platform_services/halvex_rank_manager.h"
#include "platform_services/hvx_setting.h"
#include "platform_services/overlay_grants.h"
#include "tests/platform_services/overlay_fixture.h"
#include "tests/support/platform_server.h"

using namespace HalvexSDK;
using S = GlobalDefine::SDKState;

namespace {

// Runs a game and a real server side by side. The test drives the game frame by frame, while the
// server works in its own time and writes a journal of the requests it took. A test therefore
// acts, steps frames until an effect shows, and then reads the game's objects or the journal.
class OverlayServer {
  public:
    // The order matters: the password comes from the started game's settings, the store is seeded
    // with it before the server opens that store, and the server must run before its root document
    // can be given to the connector. The overlay itself is not opened here, so a test can still
    // change settings or seed more.
    OverlayServer() {
        game.StartWithAppManager();
        game.driver.StepSeconds(1.3);  // the first fade clears the screen
        password = engine::Settings::Get().GetString("platformAppPassword");
        storage = "sqlite:" + (dir / "platform.db").string();
        // The app number, password and period have to match what the game sends: appId is set to 1
        // below, and the ranking test posts to period 20. The period lasts 604800 seconds, which
        // is seven days.
        Seed(R"({"apps": [{"appid": 1, "password": ")" + password + R"("}],
            "periods": [{"appid": 1, "period": 20, "start": 1767571200, "seconds": 604800}]})");
        server = std::make_unique<testsupport::PlatformServer>(
            storage, std::vector<std::string>{"--journal", (dir / "journal").string()});
        settings = engine::FindData<SDKUserSObj>();
        settings->appId = 1;
        settings->appVersion = "0.1";
        settings->appVCode = 1;
        settings->DeviceCountry = "KR";
        settings->DeviceLanguage = "ko";
        settings->userName = "Mira";
        settings->sdkState = S::HOME;
        con = VexConnector::Instance();
        con->settings().rootDocument = server->rootDocument();
    }

    // Members are destroyed in reverse order, so the game goes before the server and the folder
    // with the store and journal goes last. Keep dir first and server ahead of game.
    testsupport::TempDir dir;
    std::string password, storage;
    std::unique_ptr<testsupport::PlatformServer> server;
    testgame::Game game;
    SDKUserSObj* settings = nullptr;
    VexConnector* con = nullptr;

    void Seed(const std::string& json) { testsupport::SeedPlatformStore(storage, json); }

    // Limits the wait by the real clock, not game time, because the replies come from a server
    // that does not follow the game's frames. At least one frame runs before the first check, even
    // if the condition already holds. Gives false when the time is up.
    bool StepUntil(const std::function<bool()>& done, double seconds = 20) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            game.driver.StepFrames(1);
            if (done()) return true;
            // Gives the server time to work and keeps the loop from spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Returns void because the ASSERT macros need that; StepUntil and WaitFor return bool so that
    // the test itself can assert on them.
    void Open() {
        engine::SceneManager::LoadSceneAsync(kOverlayScene, engine::LoadSceneMode::Additive);
        ASSERT_TRUE(StepUntil([] { return testoverlay::Overlay::Loaded(); }));
        game.driver.StepFrames(2);
    }
    void Close() {
        engine::SceneManager::UnloadSceneAsync(kOverlayScene);
        game.driver.StepFrames(2);
    }
    // Opens the overlay and waits for this canvas's login.
    void OpenSignedIn() {
        Open();
        // The canvas is looked up again in each check, since it may be absent at first and a
        // reopened scene brings a new one.
        ASSERT_TRUE(StepUntil([&] { return canvas() && canvas()->loggedIn(); }));
    }
    // These look the object up on each call instead of keeping a pointer, because closing the
    // overlay unloads the scene that holds it.
    HVXCanvas* canvas() const { return engine::FindObjectOfType<HVXCanvas>(); }
    HVXSDKMain* main() const { return engine::FindObjectOfType<HVXSDKMain>(); }
    UIWindowRanking* ranking() const { return engine::FindObjectOfType<UIWindowRanking>(); }

    // The operation numbers of the accepted bodies, in the order the server took them.
    std::vector<int> Journal() const {
        // Reads the whole file anew on each call, so the result is the state at that moment. If
        // there is no journal yet, the list is empty.
        std::vector<int> out;
        std::ifstream in(dir / "journal");
        for (std::string line; std::getline(in, line);) {
            auto j = engine::ParseJson(line);
            // A line that does not parse is skipped, such as one the server is still writing; a
            // later call sees it whole.
            if (!j) continue;
            // The body is stored as a string that itself holds JSON, so it is parsed a second
            // time. Its cmd is text as well, hence the conversion to a number.
            auto body = engine::ParseJson((*j)["body"].get<std::string>());
            if (body) out.push_back(std::stoi((*body)["cmd"].get<std::string>()));
        }
        return out;
    }
    // Counts from the start of the test, not from the last call.
    size_t JournalCount(int cmd) const {
        auto j = Journal();
        return static_cast<size_t>(std::count(j.begin(), j.end(), cmd));
    }
    // The count is a total: to wait for a second listing after the one at start-up, ask for 2. A
    // request in the journal does not mean that the game has handled its reply, so several tests
    // step a few more frames afterwards.
    bool WaitFor(int cmd, size_t count = 1) {
        return StepUntil([&] { return JournalCount(cmd) >= count; });
    }

    void Click(engine::GameObject* go) {
        ASSERT_NE(go, nullptr);
        // Clicks at the middle of the object's rectangle on the screen, so the object has to be
        // visible and at rest there.
        game.driver.Click(engine::GetRectTransform(go)->worldRect().center());
    }
    // A tap on the field, then the keys.
    void Type(engine::InputField* field, const std::string& text) {
        // The tap gives the field the focus; the queued text then needs one frame to reach it.
        Click(field->gameObject());
        game.engine().input().QueueText(text);
        game.driver.StepFrames(1);
    }
};

// Where an operation first shows in the journal from `from` on; the journal's end when it does not.
long Index(const std::vector<int>& journal, int cmd, size_t from = 0) {
    return std::find(journal.begin() + static_cast<long>(from), journal.end(), cmd) - journal.begin();
}

// Requests sent in one frame reach the server in any order; what one reply causes comes after that reply.
void ExpectConversation(const std::vector<int>& journal, size_t from, int first) {
    const long end = static_cast<long>(journal.size());
    for (int cmd : {first, 4, 1, 25, 24})
        EXPECT_LT(Index(journal, cmd, from), end) << cmd;
    // If the login is missing this is the journal's end. No index can be greater than that, so the
    // checks in the last loop fail.
    const long login = Index(journal, 9, from);
    // Equality has to pass, because on a reopening first is the login itself.
    EXPECT_GE(login, Index(journal, first, from));
    for (int cmd : {27, 48, 47, 51, 53, 41})
        EXPECT_GT(Index(journal, cmd, from), login) << cmd;
}

}  // namespace

TEST(OverlayServer, StartUpOnFirstOpeningReopeningAndAfterASceneChange) {
    OverlayServer s;
    // An empty scene is enough: the test only needs somewhere to go that is not the scene the game
    // started in.
    s.game.driver.RegisterScene("Other", [](engine::Scene) {});
    s.OpenSignedIn();
    ASSERT_TRUE(s.WaitFor(41));
    // The device login and the first requests once the server is found, the login once the id came back,
    // then what needs it.
    ExpectConversation(s.Journal(), 0, 8);
    // The id has to be the same in the connector, the global settings and the overlay's main
    // object.
    const std::string id = s.con->UniqID();
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(GlobalSetting::UniqID(), id);
    EXPECT_EQ(s.main()->userId, id);

    // The first pass only closes and reopens the overlay; the second also changes the scene in
    // between.
    for (bool sceneChange : {false, true}) {
        s.Close();
        if (sceneChange) {
            engine::SceneManager::LoadScene("Other");
            s.game.driver.StepFrames(2);
        }
        // Marks where this opening's requests begin, so that those of earlier openings cannot
        // satisfy the check.
        const size_t before = s.Journal().size();
        s.OpenSignedIn();
        // Start-up already sent 41 once, so the first pass waits for a total of 2 and the second
        // for 3, as true adds 1.
        ASSERT_TRUE(s.StepUntil([&] { return s.JournalCount(41) >= 2u + sceneChange; }));
        ExpectConversation(s.Journal(), before, 9);
        EXPECT_EQ(s.con->UniqID(), id);
    }
    // Three openings but one device login: the id from the first is used again.
    EXPECT_EQ(s.JournalCount(8), 1u);
}

TEST(OverlayServer, AFailedLookupThenTheServerFound) {
    OverlayServer s;
    // Replaces the working address before the overlay opens, so the first lookup already fails.
    s.con->settings().rootDocument = testoverlay::kDeadRoot;
    s.Open();
    ASSERT_TRUE(s.StepUntil([&] {
        return std::any_of(s.game.errors.begin(), s.game.errors.end(), [](const std::string& e) {
            return e.find("address lookup") != std::string::npos;
        });
    }));
    // The failure came before any operation reached the server.
    EXPECT_TRUE(s.Journal().empty());
    s.Close();
    s.con->settings().rootDocument = s.server->rootDocument();
    s.OpenSignedIn();
    ASSERT_TRUE(s.WaitFor(41));
    // The conversation begins with 8 and not 9, because the failed opening never got an id.
    ExpectConversation(s.Journal(), 0, 8);
}

TEST(OverlayServer, GiftsNoticesAndCouponsThroughTheHomeAndCouponTabs) {
    OverlayServer s;
    s.Seed(
        R"({"notices": [{"appid": 1, "notice_no": 1, "contents": "one"}, {"appid": 1, "notice_no": 2, "contents": "two"},
                            {"appid": 1, "notice_no": 3, "notice_type": 30, "contents": "three", "link_url": "https://example.com/3"}],
               "gifts": [{"appid": 1, "sender": "GM", "item_id": 1001, "item_count": 2, "message": "welcome"}],
               "coupons": [{"appid": 1, "code": "HERO2026", "item_id": "1002", "item_count": 1, "message": "a coupon box"}]})");
    s.OpenSignedIn();
    HVXSDKMain* main = s.main();
    std::vector<GiftItemData> granted;
    // Subscribed before the download click below, so that no grant is missed. The list keeps
    // growing through the test: the gift is entry 0 and the coupon's item entry 1.
    main->OnDownloadGiftItem.Add([&](const GiftItemData& g) { granted.push_back(g); });
    ASSERT_TRUE(s.StepUntil(
        [&] { return main->_GiftRowListBuffer.size() == 1 && main->_NoticeRowListBuffer.size() == 3; }));
    s.game.driver.StepSeconds(0.7);  // the window has slid in

    // The gift: taken once, and once only though its log goes twice. Item 1001 is the box table's Box1,
    // which holds crystals.
    PlayerData* player = PlayerData::Instance();
    const int crystals = player->Cristal();
    auto* giftRow = main->_GiftRowListBuffer[0]->GetComponent<TableRowGift>();
    // Kept now, because the row leaves the list on the click and must not be read after that.
    const int giftNo = giftRow->GiftData().gift_no;
    s.Click(giftRow->buttonDownload->gameObject());
    // The row goes at once; the test has not yet waited for the server's reply.
    EXPECT_TRUE(main->_GiftRowListBuffer.empty());
    ASSERT_TRUE(s.StepUntil([&] { return !granted.empty(); }));
    EXPECT_EQ(granted[0].item_id, 1001);
    EXPECT_EQ(granted[0].item_count, 2);
    const int afterGift = player->Cristal();
    // Only a lower bound is checked here. The exact balance stays in afterGift, so the repeated
    // log can be checked for equality.
    EXPECT_GE(afterGift, crystals + 2);
    // The same log again (as after a lost reply) is answered as the first and grants nothing more.
    int answers = 0;
    // Counts only successful answers for this gift, so the wait below ends on the reply to the
    // repeat.
    s.con->OnGiftLog.Add([&](int no, bool ok, const std::string&) { answers += ok && no == giftNo; });
    s.con->SetGiftLog(giftNo);
    ASSERT_TRUE(s.StepUntil([&] { return answers == 1; }));
    EXPECT_EQ(granted.size(), 1u);
    EXPECT_EQ(player->Cristal(), afterGift);
    s.con->GetGiftList();
    // The first 27 was sent at start-up, so the new listing is the second. The frames after it let
    // the reply reach the game.
    ASSERT_TRUE(s.WaitFor(27, 2));
    s.game.driver.StepFrames(5);
    EXPECT_TRUE(s.con->GiftList().empty());

    // A hidden notice is no longer listed.
    auto* noticeRow = main->_NoticeRowListBuffer[1]->GetComponent<TableRowNotice>();
    EXPECT_EQ(noticeRow->NoticeData().notice_no, 2);
    s.Click(noticeRow->buttonDelete->gameObject());
    // Requests may reach the server in any order, so the hiding must be in the journal before the
    // new list is asked for.
    ASSERT_TRUE(s.WaitFor(26));
    s.con->GetNoticeList();
    ASSERT_TRUE(s.StepUntil([&] { return s.con->NoticeList().size() == 2; }));
    EXPECT_EQ(s.con->NoticeList()[1].notice_no, 3);
    EXPECT_EQ(main->_NoticeRowListBuffer.size(), 2u);

    // The coupon: redeemed once, refused the second time.
    s.Click(main->_buttonTabCoupon->gameObject());
    EXPECT_TRUE(main->_PanelCoupon->activeSelf());
    // Gives the text of the last toast found, or an empty string when there is none, so it can be
    // polled before a toast appears.
    auto lastToast = [] {
        auto toasts = engine::FindObjectsOfType<ToastManager>();
        return toasts.empty() ? std::string() : toasts.back()->_textMessage->text;
    };
    // The first attempt waits for its grant before the second begins, so it is clear which one is
    // refused.
    for (size_t attempt = 1; attempt <= 2; ++attempt) {
        // Clears what the earlier attempt may have left, since typing would otherwise add to it.
        main->_CouponCodeInputField->SetText("");
        s.Type(main->_CouponCodeInputField.get(), "HERO2026");
        EXPECT_EQ(main->_CouponCodeInputField->text(), "HERO2026");
        s.Click(main->_CouponCheck->gameObject());
        ASSERT_TRUE(s.WaitFor(30, attempt));
        if (attempt == 1) ASSERT_TRUE(s.StepUntil([&] { return granted.size() == 2; }));
    }
    ASSERT_TRUE(s.StepUntil([&] { return lastToast() == "the coupon was already used"; }));
    ASSERT_EQ(granted.size(), 2u);
    EXPECT_EQ(granted[1].item_id, 1002);
    EXPECT_GE(player->Cristal(), afterGift + 2);  // Box2: two crystals at least, once
    EXPECT_TRUE(s.WaitFor(31));
    // Both attempts are in the journal, the refused one too.
    EXPECT_EQ(s.JournalCount(30), 2u);
}

TEST(OverlayServer, AGiftLogTheServerAnsweredAfterTheTimeOutIsGrantedOnceAfterTheNextLogin) {
    OverlayServer s;
    s.Seed(R"({"gifts": [{"appid": 1, "sender": "GM", "item_id": 3006, "item_count": 1, "message": "m"}]})");
    s.OpenSignedIn();
    HVXSDKMain* main = s.main();
    ASSERT_TRUE(s.StepUntil([&] { return main->_GiftRowListBuffer.size() == 1; }));
    // The short time-out set below must meet the gift log only, so no start-up request may still
    // be on its way.
    ASSERT_TRUE(s.WaitFor(41));  // the start-up conversation is over
    s.game.driver.StepFrames(10);
    std::vector<VexDefine::Command> unanswered;
    s.con->OnNoReply.Add([&](VexDefine::Command c) { unanswered.push_back(c); });
    // ShopBox6 (3006) pays exactly 2,000 soul stones.
    const int before = PlayerData::Instance()->SoulStone();
    s.con->settings().timeoutSeconds = 1;
    // Paused before the download, so the request goes out and its reply cannot come within the one
    // second.
    s.server->Pause();  // it takes the request and answers nothing until resumed
    main->_GiftRowListBuffer[0]->GetComponent<TableRowGift>()->DownloadItem();
    ASSERT_TRUE(s.StepUntil([&] { return !unanswered.empty(); }));
    // The whole list is compared, so no other request may have timed out.
    EXPECT_EQ(unanswered, (std::vector<VexDefine::Command>{VexDefine::Command::SETGIFTLOG}));
    // Raised again before the server goes on, so that later requests have time for their answers.
    s.con->settings().timeoutSeconds = 30;
    s.server->Resume();
    ASSERT_TRUE(s.WaitFor(28));  // the server logs it, after the game stopped waiting
    s.game.driver.StepFrames(5);
    // The server has logged the gift, but the game gave up on that reply and must not have paid
    // yet.
    EXPECT_EQ(PlayerData::Instance()->SoulStone(), before);

    s.Close();
    s.OpenSignedIn();
    // The grant outlives the closed overlay and is settled after the new login; the empty list
    // shows that nothing is still open.
    ASSERT_TRUE(s.StepUntil([&] { return OverlayGrants::Get().waiting().empty(); }));
    EXPECT_EQ(PlayerData::Instance()->SoulStone(), before + 2000);
    EXPECT_EQ(s.JournalCount(28), 2u);  // sent again, and answered as the first time
    // A few frames more, so that a second payment would show in the last check.
    s.game.driver.StepFrames(5);
    EXPECT_EQ(PlayerData::Instance()->SoulStone(), before + 2000);
}

TEST(OverlayServer, TalkPostsAndTheSupportConversation) {
    OverlayServer s;
    s.Seed(
        R"({"talks": [{"appid": 1, "country": "jp", "user_id": "77", "user_name": "Kaede", "content": "hello all"}]})");
    s.OpenSignedIn();
    HVXSDKMain* main = s.main();
    ASSERT_TRUE(s.StepUntil([&] { return main->_TalkRowListBuffer.size() == 1; }));
    s.game.driver.StepSeconds(0.7);

    s.Click(main->_buttonTabTalk->gameObject());
    s.Type(main->_TalkInputField.get(), "Who found the tier 7 hero?");
    s.Click(main->_ButtonTalkSend->gameObject());
    // The field empties on sending, before the server has answered.
    EXPECT_EQ(main->_TalkInputField->text(), "");
    ASSERT_TRUE(s.StepUntil([&] { return main->_TalkRowListBuffer.size() == 2; }));
    // The newest post comes first, so the player's own is row 0 and the seeded one moves down.
    auto* mine = main->_TalkRowListBuffer[0]->GetComponent<TableRowTalk>();
    EXPECT_EQ(mine->Talk().content, "Who found the tier 7 hero?");
    EXPECT_EQ(mine->Talk().user_name, "Mira");
    // The player's own posts are built from a different template, and the row object carries that
    // template's name.
    EXPECT_EQ(main->_TalkRowListBuffer[0]->name(), kTalkRowMyTemplate);

    s.Click(main->_buttonTabQnA->gameObject());
    s.Type(main->_CSTalkInputField.get(), "My crystals did not arrive.");
    s.Click(main->_ButtonCSTalkSend->gameObject());
    ASSERT_TRUE(s.StepUntil([&] { return main->_CSTalkRowListBuffer.size() == 1; }));
    // A hidden badge reads as 0, whatever its text still says.
    auto badge = [&] {
        auto* t = main->_buttonTabQnA->GetComponent<ButtonWithText>();
        return t->_goBadgeBg->activeSelf() ? std::stoi(t->_textBadgeCount->text) : 0;
    };
    EXPECT_EQ(badge(), 1);  // the question waits for the operator

    // Written straight into the store under this player's id, as an operator's answer would be.
    // The game learns of it only from the list it asks for next.
    s.Seed(R"({"answers": [{"appid": 1, "user": ")" + s.con->UniqID() +
           R"(", "gm_id": "gm1", "gm_name": "Support", "message": "Added to your mailbox."}]})");
    s.con->GetCSTalkList("qna", 0, 20);
    ASSERT_TRUE(s.StepUntil([&] { return main->_CSTalkRowListBuffer.size() == 2; }));
    EXPECT_EQ(badge(), 0);  // answered
    auto* answer = main->_CSTalkRowListBuffer[0]->GetComponent<TableRowCSTalk>();
    EXPECT_EQ(answer->_textName->text, "Support");
    EXPECT_TRUE(answer->_imageNumberBg->activeSelf());
    // Leaving the tab and coming back is what marks the answer as read: the number disappears from
    // the row and operation 55 goes to the server.
    s.Click(main->_buttonTabHome->gameObject());
    s.Click(main->_buttonTabQnA->gameObject());
    EXPECT_FALSE(answer->_imageNumberBg->activeSelf());
    // The server must have this before the list is asked for again, or the list could still carry
    // the old count.
    ASSERT_TRUE(s.WaitFor(55));
    s.con->GetCSTalkList("qna", 0, 20);
    ASSERT_TRUE(s.StepUntil([&] { return s.JournalCount(53) >= 4; }));
    s.game.driver.StepFrames(5);
    ASSERT_EQ(s.con->CSTalkList().size(), 2u);
    // This count comes from the server's fresh list, so the read state is kept there and not just
    // in the row.
    EXPECT_EQ(s.con->CSTalkList()[0].read_cnt, 0);
}

TEST(OverlayServer, TheRankingAroundThePlayer) {
    OverlayServer s;
    // Twenty players with 100 to 2000 points.
    httplib::Client http("127.0.0.1", s.server->port());
    // Plays the part of other devices by building the requests by hand. The values are sent as
    // text, and entries in fields replace common ones of the same name. The session goes into the
    // header only if there is one, since the first login has none. A failed connection gives an
    // empty value.
    auto post = [&](const std::string& path, int cmd, engine::OrderedJson fields, const std::string& id,
                    const std::string& session) {
        engine::OrderedJson body = {{"appid", "1"},
                                    {"apppw", s.password},
                                    {"appver", "0.1"},
                                    {"appvc", "1"},
                                    {"country", "jp"},
                                    {"language", "ja"},
                                    {"dmodel", ""},
                                    {"dos", ""},
                                    {"market", "20"},
                                    {"scrwidth", "0"},
                                    {"scrheight", "0"},
                                    {"uniqid", id},
                                    {"cmd", std::to_string(cmd)}};
        for (auto& [k, v] : fields.items())
            body[k] = v;
        httplib::Headers headers;
        if (!session.empty()) headers.emplace("Authorization", "Bearer " + session);
        auto res = http.Post(("/v1.2/" + path).c_str(), headers, engine::DumpJson(body), "application/json");
        return res ? *engine::ParseJson(res->body) : engine::OrderedJson();
    };
    for (int i = 1; i <= 20; ++i) {
        // A different keyword for each player gives each an id of its own; the reply also carries
        // the session key that the score needs.
        auto user =
            post("user/getUniqID", 8, {{"keyword", "seed-" + std::to_string(i)}, {"email", ""}}, "", "");
        auto r = post("rank/setScore", 33,
                      {{"period", "20"},
                       {"keyword", "Adventure"},
                       {"point", std::to_string(i * 100)},
                       {"level", "3"},
                       {"name", "P" + std::to_string(i)},
                       {"photo_url", ""},
                       {"info", ""}},
                      user["uniqid"], user["session_key"]);
        // An answer without a result field reads as -1 and fails too.
        ASSERT_EQ(r.value("result", -1), 0) << r.dump();
    }

    // The idle run posts the player's stage, then the game opens the overlay on the ranking.
    s.OpenSignedIn();
    // Seeded scores are multiples of 100, so 1050 falls between 1000 and 1100. The ten players
    // from 1100 to 2000 are ahead, which makes this rank 11.
    HalvexRankManager::Instance()->SetScore("Adventure", 1050, 4);
    // Twenty seeded scores and the player's own make 21. The ranking must not be opened before the
    // last one is in.
    ASSERT_TRUE(s.WaitFor(33, 21));
    s.Close();
    // Three ranks above the player and seven rows in all: 11 - 3 = 8 is the first row and 8 + 7 -
    // 1 = 14 the last. Both are set before the overlay opens.
    s.settings->RankingRangeUpper = 3;
    s.settings->RankingRangeCount = 7;
    // Takes the game's own way into the overlay, which has to end on the ranking window, instead
    // of the helper that loads the scene directly.
    GameManager::instance()->OpenHalvex();
    ASSERT_TRUE(s.StepUntil([&] { return testoverlay::Overlay::Loaded() && s.ranking() && s.canvas(); }));
    UIWindowRanking* w = s.ranking();
    ASSERT_TRUE(s.StepUntil([&] { return w->_rowWorldTableListBuffer.size() == 7; }));
    EXPECT_TRUE(w->isShown());
    std::vector<std::string> ranks;
    std::string own;
    for (auto& ref : w->_rowWorldTableListBuffer) {
        auto* row = ref->GetComponent<TableRowRank>();
        ranks.push_back(row->_textRank->text);
        // The player's row is recognised by its background colour alone. If no row had it, own
        // would stay empty and the check below would fail.
        if (row->_imageBackground->GetComponent<engine::Image>()->color ==
            engine::Color(40 / 255.0f, 181 / 255.0f, 0, 155 / 255.0f))
            own = row->_textRank->text + " " + row->_textUserName->text;
    }
    EXPECT_EQ(ranks, (std::vector<std::string>{"8", "9", "10", "11", "12", "13", "14"}));
    EXPECT_EQ(own, "11 " + PlayerData::Instance()->NickName());
    // Waited for separately, because the remaining time need not be there yet when the rows are.
    ASSERT_TRUE(s.StepUntil([&] { return w->rankRemainTime > 0; }));
}
