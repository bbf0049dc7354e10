// The connector's reply dispatcher, fed reply texts directly and by a real server, and what failures leave.
#include <gtest/gtest.h>

#include "tests/platform_services/connector_fixture.h"

using Command = VexDefine::Command;
using testplatform::ServerGame;

namespace {

// A connector configured with a recorder in place of the network.
struct Offline {
    // The members are constructed before this body runs, so the game already exists when the
    // connector is asked for.
    Offline() {
        connector = VexConnector::Instance();
        connector->doInit();
        // The recorder captures this, so an Offline must stay where it was built. Requests pile up
        // in sent and get no answer; a test feeds the reply itself through OnHttpRequest().
        connector->Helper()->SetSender([this](const WWWHelper::Request& r) { sent.push_back(r); });
    }
    testgame::Game game;
    VexConnector* connector = nullptr;
    std::vector<WWWHelper::Request> sent;
};

// Each reply in the table must raise exactly the listed events. The connector is not reset between
// cases, so the checks after the loop depend on the order of the rows.
TEST(Replies, FollowTheOperationsTable) {
    Offline o;
    VexConnector& c = *o.connector;
    std::vector<std::string> seen;
    // Every listener turns its event into a line of text. One comparison then covers which event
    // came, with what arguments, in what order, and that nothing else came.
    auto note = [&](std::string what) { seen.push_back(std::move(what)); };
    c.OnNoticeCount.Add([&](int n) { note("count " + std::to_string(n)); });
    c.OnNoticeList.Add([&](const auto& list) { note("notices " + std::to_string(list.size())); });
    c.OnLogin.Add([&](bool ok) { note(ok ? "login" : "no login"); });
    c.OnGetUniqId.Add([&](const std::string& id) { note("uniqid " + id); });
    c.OnRankingList.Add(
        [&](Command cmd, const std::string& local, const auto& list, int rank, int64_t score) {
            note("ranking " + std::to_string(static_cast<int>(cmd)) + " " + local + " " +
                 std::to_string(list.size()) + " " + std::to_string(rank) + " " + std::to_string(score));
        });
    // The reward is a pointer because a coupon reply may come without one. It is null for the
    // refused coupon in the table.
    c.OnCouponVerify.Add([&](int r, const std::string& m, const RewardData* reward) {
        note("coupon " + std::to_string(r) + " " + m +
             (reward ? " reward " + reward->item_id : " no reward"));
    });
    c.OnGiftLog.Add([&](int no, bool ok, const std::string&) {
        note("gift " + std::to_string(no) + (ok ? " ok" : " no"));
    });
    c.OnMailChecked.Add([&](int no, bool ok, const std::string&) {
        note("mail " + std::to_string(no) + (ok ? " ok" : " no"));
    });
    c.OnSendMailResult.Add([&](int r, const std::string&) { note("sent " + std::to_string(r)); });

    // An empty event list is a real expectation: the reply must be dropped without calling a
    // listener.
    struct Case {
        std::string reply;
        std::vector<std::string> events;
    };
    // The command is accepted as text or as a number, so "25" and 25 act alike, while "2x" is
    // dropped. A failed count is still reported, as -1, but a failed notice list raises nothing.
    const std::vector<Case> cases = {
        {R"({"cmd":"25","result":-1})", {"count -1"}},
        {R"({"cmd":"25","result":0,"count":3})", {"count 3"}},
        {R"({"cmd":25,"result":0,"count":4})", {"count 4"}},
        {R"({"cmd":"24","result":0,"notice_list":[{"notice_no":1},{"notice_no":2,"notice_type":20}]})",
         {"notices 2"}},
        {R"({"cmd":"24","result":-3})", {}},
        {R"({"cmd":"9","result":0,"uniqid":"U1"})", {"login"}},
        {R"({"cmd":"9","result":-1})", {"no login"}},
        {R"({"cmd":"9","uniqid":"U2"})", {"no login"}},           // no result
        {R"({"cmd":"9","result":0,"uniqid":""})", {"no login"}},  // no id
        {R"({"cmd":"8","result":0,"uniqid":""})", {}},
        {R"({"cmd":"37","result":0,"local":"jp","my_rank":4,"my_point":90,"rank_list":[{"rank":1,"score":99}]})",
         {"ranking 37 jp 1 4 90"}},
        {R"({"cmd":"30","result":-2,"result_message":"used"})", {"coupon -2 used no reward"}},
        {R"({"cmd":"30","result":0,"reward":{"coupon_no":3,"item_id":"100","item_count":1}})",
         {"coupon 0  reward 100"}},
        {R"({"cmd":"28","result":-2,"gift_no":5})", {"gift 5 no"}},
        {R"({"cmd":"49","result":0,"mail_no":6})", {"mail 6 ok"}},
        {R"({"cmd":"50","result":-1,"result_message":"no such receiver"})", {"sent -1"}},
        {R"({"cmd":"99","result":0})", {}},
        {R"({"cmd":"2x","result":0})", {}},
        {R"({"cmd":"25","result":0,"count":"three"})", {}},  // a member of the wrong type
        {"<html>500</html>", {}},
        {"", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.reply);
        seen.clear();
        c.OnHttpRequest(k.reply);
        EXPECT_EQ(seen, k.events);
    }
    EXPECT_EQ(c.UniqID(), "U1");  // kept through the failed logins
    // A failed list keeps what the last good one brought; a good one without the list empties it.
    ASSERT_EQ(c.NoticeList().size(), 2u);
    EXPECT_EQ(c.NoticeList()[1].notice_type, 20);
    c.OnHttpRequest(R"({"cmd":"24","result":0})");
    EXPECT_TRUE(c.NoticeList().empty());
    // The ranking row named a local, "jp", so its single entry went to the local list and the
    // general one stayed empty.
    EXPECT_EQ(c.RankingListLocal().size(), 1u);
    EXPECT_TRUE(c.RankingList().empty());
}

TEST(Replies, AdListsGrowAndServerTimeComesOnlyFromTheRowsThatCarryIt) {
    Offline o;
    VexConnector& c = *o.connector;
    for (int i = 0; i < 2; ++i)
        c.OnHttpRequest(
            R"({"cmd":"42","result":0.0,"ad_list":[{"ad_banner_url":"a"},{"ad_banner_url":"b"}]})");
    // Ad entries are appended, not replaced as notices are: two replies of two entries leave four.
    // The result 0.0 counts as success just like 0.
    EXPECT_EQ(c.ADExitWindowList().size(), 4u);
    c.OnHttpRequest(R"({"cmd":"43","result":-1.0,"ad_list":[{"ad_banner_url":"c"}]})");
    EXPECT_TRUE(c.ADNewsBannerList().empty());
    // This reply succeeds and carries a server_time, yet the clock stays at 0. Command 50 does set
    // it, but only on success, so 600 is ignored and 700 is taken.
    c.OnHttpRequest(R"({"cmd":"57","result":0,"count":2,"server_time":500})");
    EXPECT_EQ(c.GetServerTime(), 0);
    c.OnHttpRequest(R"({"cmd":"50","result":-1,"server_time":600})");
    EXPECT_EQ(c.GetServerTime(), 0);
    c.OnHttpRequest(R"({"cmd":"50","result":0,"server_time":700,"process_time":3})");
    EXPECT_EQ(c.GetServerTime(), 700);
    c.OnHttpRequest(R"({"cmd":"41","result":0,"remaining_time":3600,"server_time":800})");
    EXPECT_EQ(c.GetRemainingRankTime(), 3600);
    EXPECT_EQ(c.GetServerTime(), 800);
}

TEST(Replies, APingReportsTheTimeUntilItsReplyAndThatTimeGoesBack) {
    Offline o;
    VexConnector& c = *o.connector;
    int ping = -1;
    c.OnPing.Add([&](int ms) { ping = ms; });
    // The request only lands in the recorder, so the time runs until the reply is fed by hand: 75
    // frames at 1/60 s make 1.25 s, reported as 1250 ms.
    c.PingCheck();
    o.game.driver.StepFrames(75);  // 1.25 s at 1/60 s
    c.OnHttpRequest(R"({"cmd":"4","result":0.0})");
    EXPECT_EQ(ping, 1250);
    c.PingResult();
    // The first recorded request is the ping itself, the second the result, which sends the
    // measured time back as a string.
    ASSERT_EQ(o.sent.size(), 2u);
    EXPECT_EQ(o.sent[1].path, "app/pingResult");
    EXPECT_NE(o.sent[1].body.find(R"("timezone":"","ping":"1250")"), std::string::npos);
}

TEST(Replies, NoEventReachesADestroyedReceiver) {
    Offline o;
    VexConnector& c = *o.connector;
    engine::GameObject* window = engine::GameObject::Create("Window");
    auto* receiver = window->AddComponent<engine::Component>();
    int calls = 0, unowned = 0;
    // Passing the receiver ties this listener to the life of its component. The one added next has
    // no owner and stays until it is removed.
    c.OnNoticeCount.Add(receiver, [&](int) { ++calls; });
    c.OnNoticeCount.Add([&](int) { ++unowned; });
    c.OnHttpRequest(R"({"cmd":"25","result":0,"count":1})");
    // Destroy() only marks the object until the frame ends, so the reply that follows arrives
    // while the receiver still exists in memory. It must be skipped all the same.
    engine::Destroy(window);
    c.OnHttpRequest(R"({"cmd":"25","result":0,"count":1})");  // marked: already left out
    o.game.driver.StepFrames(1);
    c.OnHttpRequest(R"({"cmd":"25","result":0,"count":1})");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(unowned, 3);
    // The owned listener has been taken off the list and not merely skipped, so dead entries do
    // not pile up.
    EXPECT_EQ(c.OnNoticeCount.size(), 1u);
}

// ---------------------------------------------------------------- against the server

struct Snapshot {
    std::string uniqid, session;
    size_t gifts, notices;
    int64_t serverTime;
    // The default comparison covers every member, so a field added here is checked in all failure
    // cases once Take() fills it.
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(VexConnector& c) {
    // The values are matched to the members by position, so this order has to follow the
    // declaration in Snapshot.
    return {c.UniqID(), c.userData().m_session_key, c.GiftList().size(), c.NoticeList().size(),
            c.GetServerTime()};
}

// A real server is made to fail in five ways. After each one the snapshot must be equal to the one
// taken before, and no list event may have come.
TEST(Failures, LeaveTheUserSessionCachesAndServerTimeAsTheyWere) {
    ServerGame g;
    ASSERT_TRUE(g.Connect());
    ASSERT_TRUE(g.SignIn());
    VexConnector& c = *g.connector;
    g.Seed(R"({"gifts": [{"appid": 1, "sender": "GM", "item_id": 7, "item_count": 1}],
               "notices": [{"appid": 1, "notice_no": 1, "contents": "hello"}]})");
    int lists = 0, logins = 0;
    c.OnGiftList.Add([&](const auto&) { ++lists; });
    c.OnNoticeList.Add([&](const auto&) { ++lists; });
    // Successes add 100 and failures 1, so a single number tells them apart. The 1 expected later
    // means one failed login and no successful one.
    c.OnLogin.Add([&](bool ok) { logins += ok ? 100 : 1; });
    c.GetGiftList();
    c.GetNoticeList();
    ASSERT_TRUE(g.StepUntil([&] { return lists == 2; }));
    const Snapshot before = Take(c);
    // The snapshot must hold something, or a failure that wiped the caches would go unnoticed.
    ASSERT_EQ(before.gifts, 1u);
    ASSERT_NE(before.serverTime, 0);

    auto failing = [&](const char* name, std::function<void()> send, const std::string& cause) {
        SCOPED_TRACE(name);
        const int listsBefore = lists;
        // Several cases end with the cause "refused". Without this reset the wait below would be
        // met at once by the error of the case before.
        c.OnHttpRequest("x");  // marks the last error with another cause first
        send();
        ASSERT_TRUE(g.StepUntil([&] { return c.lastError() && c.lastError()->cause == cause; }, 20))
            << (c.lastError() ? c.lastError()->cause + ": " + c.lastError()->message
                              : std::string("no error"));
        // Two more frames give a late event or a late change of state the chance to show before
        // the comparison.
        g.game.driver.StepFrames(2);
        EXPECT_EQ(Take(c), before);
        EXPECT_EQ(lists, listsBefore);
    };
    failing(
        "a reversed range", [&] { c.GetTalkList(0, 0, 5, 4); }, "refused");
    EXPECT_NE(c.lastError()->message.find("-106"), std::string::npos);
    EXPECT_EQ(c.lastError()->path, "talk/getList");
    const std::string password = c.m_AppPassword;
    c.m_AppPassword = "0000";
    failing(
        "a wrong app password", [&] { c.GetGiftList(); }, "refused");
    c.m_AppPassword = password;
    failing(
        "a wrong session",
        [&] {
            // The real session is put back right after the call, because Take() compares it. This
            // works only if Login() has put the wrong one in its request by then.
            const std::string session = c.userData().m_session_key;
            c.userData().m_session_key = std::string(64, 'f');
            c.Login(c.UniqID(), "", "");
            c.userData().m_session_key = session;
        },
        "refused");
    EXPECT_EQ(logins, 1);

    // One second keeps the stall short. The limit goes back to 30 before the server is stopped, so
    // that the last case ends as "no reply" and not as a timeout.
    c.settings().timeoutSeconds = 1;
    g.server->Pause();
    failing(
        "a stall past the timeout", [&] { c.GetNoticeList(); }, "timeout");
    g.server->Resume();
    c.settings().timeoutSeconds = 30;
    ASSERT_EQ(g.server->Stop(), 0);
    failing(
        "a stopped server", [&] { c.GetGiftList(); }, "no reply");
    EXPECT_EQ(lists, 2);
}

}  // namespace
