// The server's operations on both stores: what they keep, and what racing requests leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "tests/platform_services/server_api.h"

using testplatform::Api;
using testplatform::Json;
using testplatform::User;

namespace {

// Drives the server through Api, with logins, seeded rows and posted commands, then checks the
// replies and, where a reply can't show it, the rows left in the tables. A Stores test runs once
// for "sqlite" and once for "postgresql", the names handed to Api by the instantiation further
// down; the ServerOperations tests run on SQLite alone. Tests that race requests use a start gate
// and give each thread its own result slot, and judge the outcome after all threads are joined.
// Time is moved by adding milliseconds to api.now, so expiry is tested without waiting. The row
// counts expected here hold only when a test starts from empty tables.
class Stores : public ::testing::TestWithParam<std::string> {};

// Runs `body(i)` on `n` threads at once.
template <class F>
void Race(int n, F body) {
    // A start gate: each thread adds itself and then yields until all n have arrived, so the
    // bodies begin close together. Without it the first thread could finish before the last one is
    // created, and nothing would race.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing i while the threads run.
    // The gate and the body are captured by reference, which is sound because the joins below come
    // before this function returns. The body must not throw: an exception leaving a std::thread
    // ends the whole process.
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&, i] {
            ++ready;
            while (ready < n)
                std::this_thread::yield();
            body(i);
        });
    for (auto& t : threads)
        t.join();
}

// The table name is joined into the text because SQL can't bind an identifier as a parameter;
// callers pass literals. The read runs in a transaction of its own, so it sees what other
// transactions have committed, not what one still open has written.
int64_t Count(Api& api, const std::string& table) {
    auto tx = api.store().Begin(platform::Access::Read);
    return tx->Run("SELECT COUNT(*) FROM " + table).Int(0, 0);
}

// A device's new session ends its older ones, so of eight racing logins one session is left.
TEST_P(Stores, RacingFirstLoginsOfOneDeviceMakeOneUserWithOneSessionLeft) {
    Api api(GetParam());
    // Sized before the race so that each thread writes to a different element. That needs no lock,
    // whereas appending from eight threads would be a data race.
    std::vector<User> users(8);
    Race(8, [&](int i) { users[static_cast<size_t>(i)] = api.Login("device-A"); });
    int working = 0;
    for (const User& u : users) {
        // All eight logins must find or make the same user; a second user made by a racing thread
        // would show up here as a different id.
        EXPECT_EQ(u.id, users[0].id);
        EXPECT_EQ(u.session.size(), 64u);
        // Uses each session once more: 0 means it is still alive, -105 that a later login ended
        // it. Which of the eight survives depends on the threads' timing, so the test counts the
        // survivors and doesn't expect a certain index.
        const Json r = api.Post("user/login", 9, {{"password", ""}, {"userid", ""}}, &u);
        if (r["result"] == 0)
            ++working;
        else
            EXPECT_EQ(r["result"], -105);
    }
    EXPECT_EQ(working, 1);
    EXPECT_NE(api.Login("device-B").id, users[0].id);
}

TEST_P(Stores, AGiftIsListedUntilReceivedAndReceivedOnce) {
    Api api(GetParam());
    User a = api.Login("a"), b = api.Login("b");
    // The first gift names user a as its receiver. The second names none, and so it is offered to
    // everyone, as b's list below confirms.
    api.Seed(R"({"gifts": [{"appid": 1, "receiver": ")" + a.id +
             R"(", "sender": "GM", "item_id": 7, "item_count": 2, "message": "for you"},
                          {"appid": 1, "sender": "GM", "item_id": 8, "item_count": 1}]})");
    Json list = api.Post("gift/getList", 27, {}, &a);
    // An ASSERT, because the lines below index both rows and would mean nothing if one were
    // absent.
    ASSERT_EQ(list["gift_list"].size(), 2u);
    EXPECT_EQ(list["gift_list"][0]["message"], "for you");
    // Row 0 is the gift addressed to a, as its message has just shown; row 1 is then the one
    // without a receiver.
    const int mine = list["gift_list"][0]["gift_no"], everyone = list["gift_list"][1]["gift_no"];
    EXPECT_EQ(api.Post("gift/getList", 27, {}, &b)["gift_list"].size(), 1u);

    // A log sent again (its reply lost, or late) is answered as the first, with the same item, and makes
    // no second entry.
    std::vector<Json> replies(8);
    // The same user logs the same gift eight times at once. A server that first looked for an
    // entry and then inserted one without guarding the pair could make two entries, or answer some
    // requests with an error.
    Race(8, [&](int i) {
        replies[static_cast<size_t>(i)] =
            api.Post("gift/setLog", 28, {{"gift_no", std::to_string(mine)}}, &a);
    });
    for (const Json& r : replies) {
        // No request may lose the race visibly: all eight get the full success reply, so a client
        // that lost its first answer can simply ask again.
        EXPECT_EQ(r["result"], 0) << r.dump();
        EXPECT_EQ(r["gift_no"], mine);
        EXPECT_EQ(r["item_id"], 7);
        EXPECT_EQ(r["item_count"], 2);
        EXPECT_EQ(r["message"], "for you");
    }
    EXPECT_EQ(Count(api, "gift_logs"), 1);
    EXPECT_EQ(api.Post("gift/setLog", 28, {{"gift_no", std::to_string(mine)}}, &b)["result"], -1);  // not b's
    // Receiving is recorded per user. When b takes the gift for everyone, b's list becomes empty
    // while a's still holds that gift, a having received just the addressed one.
    EXPECT_EQ(api.Post("gift/setLog", 28, {{"gift_no", std::to_string(everyone)}}, &b)["gift_no"], everyone);
    EXPECT_EQ(api.Post("gift/getList", 27, {}, &a)["gift_list"].size(), 1u);
    EXPECT_EQ(api.Post("gift/getList", 27, {}, &b)["gift_list"].size(), 0u);
    // One entry is a's for the addressed gift and one is b's for the shared gift; b's refused
    // attempt left nothing behind.
    EXPECT_EQ(Count(api, "gift_logs"), 2);
}

TEST_P(Stores, ALimitOneCouponRacedByEightUsersGoesToOne) {
    Api api(GetParam());
    // ONE may be redeemed once in total. MANY has no use_limit, so what bounds it is the rule of
    // one redemption per user.
    api.Seed(R"({"coupons": [{"appid": 1, "code": "ONE", "item_id": "100", "item_count": 3, "use_limit": 1},
                             {"appid": 1, "code": "MANY", "item_id": "200", "item_count": 1}]})");
    std::vector<User> users;
    // Eight different users, so that a refusal in the race can come only from the coupon's own
    // limit and not from a user redeeming twice.
    for (int i = 0; i < 8; ++i)
        users.push_back(api.Login("u" + std::to_string(i)));
    std::vector<Json> replies(8);
    Race(8, [&](int i) {
        replies[static_cast<size_t>(i)] =
            api.Post("coupon/verify", 30, {{"coupon_num", "ONE"}}, &users[static_cast<size_t>(i)]);
    });
    int won = 0;
    for (const Json& r : replies) {
        // The winner is whichever thread got there first, so wins are counted. A loser must get
        // -3, the used-up limit, which is distinct from -2 for a user's second try and -1 for a
        // code that doesn't exist.
        if (r["result"] == 0) {
            ++won;
            EXPECT_EQ(r["reward"]["item_id"], "100");
            EXPECT_EQ(r["reward"]["item_count"], 3);
        } else {
            EXPECT_EQ(r["result"], -3) << r.dump();
        }
    }
    EXPECT_EQ(won, 1);
    // No limit: every user once.
    EXPECT_EQ(api.Post("coupon/verify", 30, {{"coupon_num", "MANY"}}, &users[0])["result"], 0);
    // The second try by the same user is refused although the coupon itself isn't used up; the
    // next line shows it still works for another user.
    EXPECT_EQ(api.Post("coupon/verify", 30, {{"coupon_num", "MANY"}}, &users[0])["result"], -2);
    EXPECT_EQ(api.Post("coupon/verify", 30, {{"coupon_num", "MANY"}}, &users[1])["result"], 0);
    EXPECT_EQ(api.Post("coupon/verify", 30, {{"coupon_num", "NONE"}}, &users[1])["result"], -1);
}

TEST_P(Stores, ACouponLogAnswersWithTheRedeemedRewardEachTime) {
    Api api(GetParam());
    api.Seed(
        R"({"coupons": [{"appid": 1, "code": "GIFT", "item_id": "1002", "item_count": 4, "message": "m"}]})");
    User a = api.Login("a"), b = api.Login("b");
    const Json redeemed = api.Post("coupon/verify", 30, {{"coupon_num", "GIFT"}}, &a);
    ASSERT_EQ(redeemed["result"], 0);
    // The reply carries the number as an integer, but request fields travel as text, hence the
    // conversion.
    const std::string no = std::to_string(redeemed["reward"]["coupon_no"].get<int>());
    // Two rounds, since logging must be repeatable: the second answer has to match the original
    // redemption just as the first does.
    for (int round = 0; round < 2; ++round) {
        Json logged = api.Post("coupon/setLog", 31, {{"coupon_no", no}}, &a);
        EXPECT_EQ(logged["result"], 0);
        EXPECT_EQ(logged["coupon_no"], redeemed["reward"]["coupon_no"]);
        EXPECT_EQ(logged["reward"], redeemed["reward"]);
    }
    EXPECT_EQ(api.Post("coupon/setLog", 31, {{"coupon_no", no}}, &b)["result"], -1);  // b never redeemed it
    // No coupon has the number 99, and the answer is the same -1 as for a coupon the user hasn't
    // redeemed.
    EXPECT_EQ(api.Post("coupon/setLog", 31, {{"coupon_no", "99"}}, &a)["result"], -1);
    // The single row comes from a's redemption. Neither the two logs nor the refused ones added
    // another.
    EXPECT_EQ(Count(api, "coupon_uses"), 1);
    EXPECT_EQ(api.Post("coupon/verify", 30, {{"coupon_num", "GIFT"}}, &a)["result"], -2);  // redeemed once
}

// Sends one score by whichever of the three commands the caller names; path and cmd must belong
// together, as in rank/setScore with 33. Period and keyword are fixed, so all scores from here
// land on one board, and the list requests in the tests must use the same pair to find them. The
// country goes to Post beside the user, not among the score's fields.
Json Score(Api& api, const User& u, const char* path, int cmd, int point, int level = 1,
           const char* country = "kr") {
    return api.Post(path, cmd,
                    {{"period", "20"},
                     {"keyword", "Adventure"},
                     {"point", std::to_string(point)},
                     {"level", std::to_string(level)},
                     {"name", "n" + u.id},
                     {"photo_url", nullptr},
                     {"info", nullptr}},
                    &u, country);
}

// Keeps the order of the rows, so comparing the result with a list of ids checks the ranking
// itself and not just who is in it.
std::vector<std::string> Ids(const Json& list) {
    std::vector<std::string> out;
    for (const auto& row : list["rank_list"])
        out.push_back(row["uniqid"]);
    return out;
}

TEST_P(Stores, RankingsKeepSetAddAndPostRulesAndBreakTiesByWhoCameFirst) {
    Api api(GetParam());
    std::vector<User> u;
    for (int i = 0; i < 5; ++i)
        u.push_back(api.Login("r" + std::to_string(i)));
    // The scores end as u0 50, u1 70, u2 50, u3 10 and u4 50. Three players share 50 on purpose,
    // so the order of the calls matters: u0 gets there first, u2 with its second addition, u4
    // last. Moving a line would change the expected lists below.
    EXPECT_EQ(Score(api, u[0], "rank/setScore", 33, 50)["my_score"], 50);
    EXPECT_EQ(Score(api, u[1], "rank/postScore", 32, 70)["my_worldrank"], 1);
    EXPECT_EQ(Score(api, u[1], "rank/postScore", 32, 60)["my_score"], 70);  // post keeps the higher
    // The first addition starts the score at 30, and the second makes it 50. It is the moment of
    // reaching 50 that counts in the tie, not that of the first score.
    Score(api, u[2], "rank/addScore", 34, 30);
    EXPECT_EQ(Score(api, u[2], "rank/addScore", 34, 20)["my_score"], 50);  // 50, after u0's 50
    Score(api, u[3], "rank/setScore", 33, 90, 1, "us");
    EXPECT_EQ(Score(api, u[3], "rank/setScore", 33, 10, 1, "us")["my_score"], 10);  // set replaces
    Score(api, u[4], "rank/setScore", 33, 50);                                      // ties u0 and u2, last
    Json top = api.Post(
        "rank/getList", 35,
        {{"local", "0"}, {"period", "20"}, {"keyword", "Adventure"}, {"range_min", "0"}, {"range_max", "10"}},
        &u[2]);
    // 70 comes first, then the three 50s in the order they were reached, then u3, whose earlier 90
    // was replaced by 10.
    EXPECT_EQ(Ids(top), (std::vector<std::string>{u[1].id, u[0].id, u[2].id, u[4].id, u[3].id}));
    EXPECT_EQ(top["my_rank"], 2);  // zero-based
    EXPECT_EQ(top["my_point"], 50);
    // The row's own rank counts from one, while my_rank in the same reply counts from zero: u2
    // stands at index 2 and has rank 3.
    EXPECT_EQ(top["rank_list"][2]["rank"], 3);
    // Command 37 on the same path asks for one country's board. With u3 in "us", the "kr" board is
    // u1, u0, u2, u4. The range leaves out its upper end, so 1 to 3 gives the rows at index 1 and
    // 2, which are u0 and u2.
    Json local = api.Post(
        "rank/getList", 37,
        {{"local", "kr"}, {"period", "20"}, {"keyword", "Adventure"}, {"range_min", "1"}, {"range_max", "3"}},
        &u[4]);
    EXPECT_EQ(Ids(local), (std::vector<std::string>{u[0].id, u[2].id}));
    // The player's own position is given even when it lies outside the requested rows: u4 is at
    // index 3, just past the range.
    EXPECT_EQ(local["my_rank"], 3);

    // Asks for count rows that start upper rows above the player. Near either end of the board the
    // window is shifted so that it stays full where the board has enough rows. Here my_rank counts
    // from one, unlike in rank/getList.
    auto around = [&](const User& who, int upper, int count) {
        return api.Post("rank/getListAroundMe", 36,
                        {{"local", "0"},
                         {"period", "20"},
                         {"keyword", "Adventure"},
                         {"range_upper", std::to_string(upper)},
                         {"row_count", std::to_string(count)}},
                        &who);
    };
    Json first = around(u[1], 2, 3);  // at the top: starts at the first row
    EXPECT_EQ(Ids(first), (std::vector<std::string>{u[1].id, u[0].id, u[2].id}));
    EXPECT_EQ(first["my_rank"], 1);
    // u3 is at index 4 of 5. One row above is index 3, but three rows from there would run past
    // the end, so the window moves back to index 2.
    Json last = around(u[3], 1, 3);  // at the bottom: the last three rows
    EXPECT_EQ(Ids(last), (std::vector<std::string>{u[2].id, u[4].id, u[3].id}));
    EXPECT_EQ(last["my_rank"], 5);
    Json middle = around(u[2], 1, 3);
    EXPECT_EQ(Ids(middle), (std::vector<std::string>{u[0].id, u[2].id, u[4].id}));
    User nobody = api.Login("no-score");
    // Zero can mean "no score" here because real ranks in this reply start at one.
    EXPECT_EQ(around(nobody, 2, 2)["my_rank"], 0);

    // A new season starts empty; the remaining time counts down to it.
    Json time = api.Post("rank/getTime", 41, {{"period", "20"}}, &u[0]);
    // The reply counts in seconds, while api.now counts in milliseconds; the extra factor of 1000
    // on the next line makes up for it.
    EXPECT_EQ(time["remaining_time"], 6 * 86400);
    // Moves exactly to the season's end, which already belongs to the new season: even u1, the
    // leader until now, gets an empty list.
    api.now += 6LL * 86400 * 1000;
    EXPECT_EQ(around(u[1], 0, 5)["rank_list"].size(), 0u);
}

TEST_P(Stores, ARemovedNoticeStaysAwayFromThatUserForAWeek) {
    Api api(GetParam());
    // The notice seeded second has the lower position, 0 against 1, so it must be listed first.
    // This tells sorting by position apart from the order of insertion or of notice_no.
    api.Seed(R"({"notices": [{"appid": 1, "notice_no": 1, "contents": "one", "position": 1},
                             {"appid": 1, "notice_no": 2, "notice_type": 20, "contents": "two", "position": 0}]})");
    User a = api.Login("a"), b = api.Login("b");
    Json list = api.Post("notice/getList", 24, {}, &a);
    ASSERT_EQ(list["notice_list"].size(), 2u);
    EXPECT_EQ(list["notice_list"][0]["contents"], "two");
    EXPECT_EQ(api.Post("notice/setLog", 26, {{"notice_no", "2"}, {"hold_type", "20"}}, &a)["result"], 0);
    // The count has to follow the same rule as the list: one notice fewer for a, both still there
    // for b.
    EXPECT_EQ(api.Post("notice/getListCount", 25, {}, &a)["count"], 1);
    EXPECT_EQ(api.Post("notice/getListCount", 25, {}, &b)["count"], 2);
    // One millisecond short of a week, 604,799,999 ms after the removal, the notice is still
    // hidden. The next millisecond brings it back, so the boundary itself is pinned.
    api.now += 7LL * 86400 * 1000 - 1;
    EXPECT_EQ(api.Post("notice/getList", 24, {}, &a)["notice_list"].size(), 1u);
    api.now += 1;
    EXPECT_EQ(api.Post("notice/getList", 24, {}, &a)["notice_list"].size(), 2u);
}

// The window around a player, on the world board and on a country's, against rows of the full list: at the
// top, at the bottom, in the middle, a window wholly above the player, one longer than the board, and none.
TEST_P(Stores, TheRankingAroundAPlayerIsTheWindowOfTheFullList) {
    Api api(GetParam());
    std::vector<User> u;
    // The scores run 0, 20, 40, 10, 30 and then repeat, so twelve players share five values and
    // the windows cut through ties. Every third player, starting with w0, is in "us": four there
    // and eight in "kr".
    for (int i = 0; i < 12; ++i) {
        u.push_back(api.Login("w" + std::to_string(i)));
        Score(api, u.back(), "rank/setScore", 33, (i * 37) % 5 * 10, 1, i % 3 ? "kr" : "us");  // ties
    }
    struct Case {
        int who;
        const char* local;
        int upper, count;
    };
    // The world order is u2, u7, u4, u9, u1, u6, u11, u3, u8, u0, u5, u10. For example, {3, "0",
    // 5, 2} has u3 at index 7 and takes index 2 and 3, a window that ends before the player. {4,
    // "0", 1, 0} asks for no rows, and {5, "0", 100, 100} gets the whole board.
    const Case cases[] = {{0, "0", 2, 5},  {1, "0", 0, 3},     {2, "0", 7, 15}, {3, "0", 5, 2},
                          {4, "0", 1, 0},  {5, "0", 100, 100}, {6, "0", 3, 4},  {7, "0", 11, 1},
                          {1, "kr", 1, 3}, {2, "kr", 4, 2},    {4, "kr", 0, 8}, {3, "us", 1, 2},
                          {9, "us", 2, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.who) + " " + k.local + " " + std::to_string(k.upper) + " " +
                     std::to_string(k.count));
        const User& me = u[static_cast<size_t>(k.who)];
        // The text is wrapped in std::string because comparing two char pointers would compare
        // addresses. The range of 100 rows is the widest the server accepts and covers all twelve
        // players, so this list can serve as the reference.
        const Json full = api.Post("rank/getList", std::string(k.local) == "0" ? 35 : 37,
                                   {{"local", k.local},
                                    {"period", "20"},
                                    {"keyword", "Adventure"},
                                    {"range_min", "0"},
                                    {"range_max", "100"}},
                                   &me);
        const Json around = api.Post("rank/getListAroundMe", 36,
                                     {{"local", k.local},
                                      {"period", "20"},
                                      {"keyword", "Adventure"},
                                      {"range_upper", std::to_string(k.upper)},
                                      {"row_count", std::to_string(k.count)}},
                                     &me);
        const int total = static_cast<int>(full["rank_list"].size());
        const int position = full["my_rank"];
        // Computes the expected window independently of the server. For {4, "kr", 0, 8} the player
        // is at index 2 of 8: the start is 2, but 2 + 8 passes the end, so the start becomes 0 and
        // the window is the full board. The outer max keeps the start at zero when more rows are
        // asked for than exist.
        int start = std::max(0, position - k.upper);
        if (start + k.count > total) start = std::max(0, total - k.count);
        Json window = Json::array();
        for (int at = start; at < std::min(total, start + k.count); ++at)
            window.push_back(full["rank_list"][static_cast<size_t>(at)]);
        // Compares whole rows, so ranks, names and points must agree between the two commands as
        // well as the order.
        EXPECT_EQ(around["rank_list"], window);
        // The full list counts positions from zero and the window from one, hence the added one.
        EXPECT_EQ(around["my_rank"], position + 1);
        EXPECT_EQ(around["my_point"], full["my_point"]);
    }
}

// A statement is prepared once per connection and run from then on; past the cache's size the least used
// ones go, and what went is prepared again when it is needed.
TEST_P(Stores, StatementsArePreparedOncePerConnection) {
    Api api(GetParam());
    const bool sqlite = GetParam() == "sqlite";
    const User a = api.Login("a");
    // How often the connection ran its statement of the gift list, and how many statements it holds. One
    // request at a time: the pool hands every transaction the same connection.
    auto look = [&] {
        auto tx = api.store().Begin(platform::Access::Read);
        // The pattern is bound, so that this statement is not among those it finds.
        const platform::Rows runs = tx->Run(
            sqlite ? "SELECT run FROM sqlite_stmt WHERE sql LIKE ?"
                   : "SELECT generic_plans + custom_plans FROM pg_prepared_statements WHERE statement LIKE ?",
            {std::string("%FROM gifts g%")});
        const int64_t held = tx->Run(sqlite ? "SELECT COUNT(*) FROM sqlite_stmt"
                                            : "SELECT COUNT(*) FROM pg_prepared_statements")
                                 .Int(0, 0);
        // Exactly one matching statement gives its number of runs. Otherwise the result is the
        // negated number of matches: 0 when the statement isn't held, -2 when it was prepared
        // twice. Neither can pass for the positive counts expected below.
        return std::pair(runs.size() == 1 ? runs.Int(0, 0) : -static_cast<int64_t>(runs.size()), held);
    };
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(api.Post("gift/getList", 27, {}, &a)["result"], 0);
    const auto [runs, held] = look();
    EXPECT_EQ(runs, 5);
    for (int i = 0; i < 5; ++i)
        api.Post("gift/getList", 27, {}, &a);
    // Ten runs of the one statement and an unchanged number held: the second five requests
    // prepared nothing new.
    EXPECT_EQ(look(), std::pair(int64_t{10}, held));

    // Friend rankings of 1 to 150 friends: a statement for each.
    std::string friends;
    // The list grows by one id per round, "1001", then "1001,1002" and so on. 150 different
    // statements are more than the 128 that may be held, so the older ones have to make room.
    for (int n = 1; n <= 150; ++n) {
        friends += (n > 1 ? "," : "") + std::to_string(1000 + n);
        const Json r = api.Post("rank/getFriendList", 38,
                                {{"local", "0"},
                                 {"period", "20"},
                                 {"keyword", "Adventure"},
                                 {"friend_list", friends},
                                 {"range_min", "0"},
                                 {"range_max", "10"}},
                                &a);
        ASSERT_EQ(r["result"], 0) << r.dump();
    }
    look();  // its own statements prepared again, so that the next look counts with them
    EXPECT_LE(look().second, 128);
    EXPECT_EQ(api.Post("gift/getList", 27, {}, &a)["result"], 0);
    // The count is back at 1 and not 11: the gift list's statement was dropped during the friend
    // rankings and prepared afresh for the request just made.
    EXPECT_EQ(look().first, 1);
}

// A store made before the gift list's and the rankings' indexes gets them when it is opened, and keeps its
// gifts and scores.
TEST_P(Stores, AnOlderStoreGetsTheNewIndexes) {
    Api api(GetParam());
    const User a = api.Login("a"), b = api.Login("b");
    api.Seed(R"({"gifts": [{"appid": 1, "receiver": ")" + a.id +
             R"(", "sender": "GM", "item_id": 7, "item_count": 1},
                          {"appid": 1, "sender": "GM", "item_id": 8, "item_count": 1}]})");
    Score(api, a, "rank/setScore", 33, 10);
    Score(api, b, "rank/setScore", 33, 20);
    // Each database names its own automatic indexes differently, and these are filtered out so
    // that one list of names fits both. Sorting by name makes the result comparable as a vector.
    const std::string indexes =
        GetParam() == "sqlite"
            ? "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name IN ('gifts', 'scores') "
              "AND name NOT LIKE 'sqlite_%' ORDER BY name"
            : "SELECT indexname FROM pg_indexes WHERE tablename IN ('gifts', 'scores') "
              "AND indexname NOT LIKE '%_pkey' ORDER BY indexname";
    auto names = [&] {
        std::vector<std::string> out;
        api.store().Transact([&](platform::Transaction& tx) {
            const platform::Rows r = tx.Run(indexes);
            for (size_t i = 0; i < r.size(); ++i)
                out.push_back(r.Text(i, 0));
        });
        return out;
    };
    // Must stay in alphabetical order, as the query returns it.
    const std::vector<std::string> now = {"gifts_for_receiver", "scores_in_country_order", "scores_in_order"};
    EXPECT_EQ(names(), now);
    // Puts the store back into its earlier shape by swapping the three current indexes for the
    // older ones. The gifts and scores written above stay in place, so the upgrade has real rows
    // to index.
    api.store().Transact([&](platform::Transaction& tx) {
        for (const char* name : {"gifts_for_receiver", "scores_in_order", "scores_in_country_order"})
            tx.Run(std::string("DROP INDEX ") + name);
        tx.Run("CREATE INDEX gifts_by_receiver ON gifts (appid, receiver_id)");
        tx.Run("CREATE INDEX scores_by_rank ON scores (appid, keyword, period, season, score DESC, reached)");
        tx.Run(
            "CREATE INDEX scores_by_country ON scores (appid, keyword, period, season, country, score DESC, "
            "reached)");
    });
    // Without the lower version number, the next opening would have no sign that this store is
    // behind, and the old indexes would remain.
    platform::SetSchemaVersion(api.store(), 2);
    // Opening is what brings the indexes up to date; the returned store isn't needed. The checks
    // that follow go on through api's own store, which stayed open meanwhile.
    platform::Store::Open(api.url());
    // An exact match, so it proves both that the new indexes exist and that the three older ones
    // are gone.
    EXPECT_EQ(names(), now);
    const Json list = api.Post("gift/getList", 27, {}, &a);
    ASSERT_EQ(list["gift_list"].size(), 2u);
    EXPECT_EQ(list["gift_list"][0]["item_id"], 7);
    EXPECT_EQ(list["gift_list"][1]["item_id"], 8);
    const Json around = api.Post("rank/getListAroundMe", 36,
                                 {{"local", "0"},
                                  {"period", "20"},
                                  {"keyword", "Adventure"},
                                  {"range_upper", "1"},
                                  {"row_count", "5"}},
                                 &a);
    // b's 20 stands before a's 10. The window asks for five rows and gets the two there are.
    EXPECT_EQ(Ids(around), (std::vector<std::string>{b.id, a.id}));
    EXPECT_EQ(around["my_rank"], 2);
}

// Kept statements and transactions: a statement that fails to prepare or to run, first in its transaction
// or later, rolls the transaction back and leaves the connection serving; one first run in a transaction
// that rolled back runs again in the next; a transaction that runs nothing commits; reads that commit
// without waiting leave the connection to the next.
TEST_P(Stores, AFailedStatementRollsItsTransactionBackAndTheConnectionServesOn) {
    Api api(GetParam());
    platform::Store& store = api.store();
    store.Transact(
        [](platform::Transaction& tx) { tx.Run("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT)"); });
    const std::string insert = "INSERT INTO t (k, v) VALUES (?, ?)";
    auto rows = [&] { return Count(api, "t"); };
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::vector<platform::Value>>> steps;  // the last one fails
    };
    // A broken text fails when it is prepared; a repeated primary key prepares well and fails only
    // when it runs. Each kind is tried as the first statement and after a successful write,
    // because the transaction is in a different state in the two cases.
    const std::vector<Case> cases = {
        {"a broken text first", {{"SELEC nothing", {}}}},
        {"a broken text after a write", {{insert, {int64_t{1}, std::string("a")}}, {"SELEC nothing", {}}}},
        {"a failing run first", {{"INSERT INTO t (k, v) VALUES (1, 'x'), (1, 'y')", {}}}},
        {"a failing run after a write",
         {{insert, {int64_t{1}, std::string("a")}}, {insert, {int64_t{1}, std::string("b")}}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The error has to reach the caller as a StoreError after the rollback; a Transact that
        // swallowed it would report lost writes as done.
        EXPECT_THROW(store.Transact([&](platform::Transaction& tx) {
            for (const auto& [sql, params] : k.steps)
                tx.Run(sql, params);
        }),
                     platform::StoreError);
        // Proves two things: the write before the failure is gone, and the connection can still
        // run a query. The cases also rely on it, since they reuse key 1 and a leftover row would
        // make a later insert fail too early.
        EXPECT_EQ(rows(), 0);
    }
    // The insert, first run in transactions that rolled back, runs from its kept statement.
    store.Transact([&](platform::Transaction& tx) { tx.Run(insert, {int64_t{2}, std::string("b")}); });
    EXPECT_EQ(rows(), 1);
    auto empty = store.Begin(platform::Access::Write);
    empty->Commit();
    // Ends the empty transaction here and not at the end of the test, so it doesn't stay open
    // beside the ones that follow.
    empty.reset();
    {
        // Leaves the scope without a Commit, which must undo the insert: key 3 doesn't appear in
        // the count below.
        auto rolledBack = store.Begin(platform::Access::Write);
        rolledBack->Run(insert, {int64_t{3}, std::string("c")});
    }
    EXPECT_EQ(rows(), 1);
    // Reads that commit one after another, and a write after them, on the one connection.
    for (int i = 0; i < 3; ++i) {
        auto read = store.Begin(platform::Access::Read);
        EXPECT_EQ(read->Run("SELECT COUNT(*) FROM t").Int(0, 0), 1);
        read->Commit();
    }
    store.Transact([&](platform::Transaction& tx) { tx.Run(insert, {int64_t{4}, std::string("d")}); });
    // The two rows are keys 2 and 4; those written with keys 1 and 3 were rolled back.
    EXPECT_EQ(rows(), 2);
    // Without a user there is no session, so -105 is the proper answer. It is a refusal by the
    // server's own rules and not a store failure, which shows that requests still get through.
    EXPECT_EQ(api.Post("gift/getList", 27, {}, nullptr)["result"], -105);  // the server's requests go on
}

// Statements sent together (one trip on PostgreSQL) answer in order; a failure is its own statement's and
// those after it, and the connection serves on.
TEST_P(Stores, StatementsRunTogetherAnswerInOrderAndKeepAFailureToItsOwn) {
    Api api(GetParam());
    platform::Store& store = api.store();
    store.Transact([](platform::Transaction& tx) {
        tx.Run("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT)");
        tx.Run("INSERT INTO t (k, v) VALUES (1, 'a'), (2, 'b')");
    });
    const std::string pick = "SELECT v FROM t WHERE k = ?";
    {
        // A statement new to the connection twice in one trip, and another after it.
        auto tx = store.Begin(platform::Access::Read);
        // Using the same text twice is the hard case: the second use comes before any reply has
        // confirmed that the first was prepared. The different parameters show that each answer
        // belongs to its own statement.
        std::vector<platform::Outcome> out =
            tx->RunTogether({{pick, {int64_t{1}}}, {pick, {int64_t{2}}}, {"SELECT COUNT(*) FROM t", {}}});
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[0].Take().Text(0, 0), "a");
        EXPECT_EQ(out[1].Take().Text(0, 0), "b");
        EXPECT_EQ(out[2].Take().Int(0, 0), 2);
        tx->Commit();
    }
    {
        auto tx = store.Begin(platform::Access::Read);
        // The last statement is valid and would succeed alone. It fails because it comes after the
        // broken one, while the answer before the failure stays usable.
        std::vector<platform::Outcome> out =
            tx->RunTogether({{pick, {int64_t{2}}}, {"SELEC nothing", {}}, {pick, {int64_t{1}}}});
        ASSERT_EQ(out.size(), 3u);
        // Take hands out the statement's rows or throws its failure, so an error surfaces when
        // that outcome is taken and not when the batch is sent.
        EXPECT_EQ(out[0].Take().Text(0, 0), "b");
        EXPECT_THROW(out[1].Take(), platform::StoreError);
        EXPECT_THROW(out[2].Take(), platform::StoreError);
    }
    // The text used on both sides of the failure has to run again in a new transaction, so the
    // failure must not have spoiled the kept statement.
    auto tx = store.Begin(platform::Access::Read);
    EXPECT_EQ(tx->Run(pick, {int64_t{1}}).Text(0, 0), "a");
    tx->Commit();
    tx.reset();

    // The gift list read beside the session is given only to the session's own user.
    const User a = api.Login("a"), b = api.Login("b");
    api.Seed(R"({"gifts": [{"appid": 1, "receiver": ")" + a.id +
             R"(", "sender": "GM", "item_id": 7, "item_count": 2, "message": "for you"}]})");
    // The body is built by hand to name a while the request carries b's session. Because the list
    // may be read in the same trip that looks up the session, the rows can be at hand before the
    // mismatch is known.
    Json body = Api::Common(a.id);
    body["cmd"] = "27";
    const platform::ApiReply other = api.Raw("gift/getList", body, b.session);
    EXPECT_EQ(other.result, -105) << other.body;
    // The refusal alone isn't enough: the message of a's gift must not appear anywhere in the
    // reply.
    EXPECT_EQ(other.body.find("for you"), std::string::npos) << other.body;
    EXPECT_EQ(api.Post("gift/getList", 27, {}, &a)["gift_list"].size(), 1u);
}

// The last statements of a transaction sent with its commit (in one trip on PostgreSQL): what they read and
// wrote is kept and a Commit after them does nothing, or, when one of them fails, nothing of the transaction
// is kept; the connection serves on.
TEST_P(Stores, StatementsSentWithTheCommitKeepAllTheirTransactionOrNothing) {
    Api api(GetParam());
    platform::Store& store = api.store();
    store.Transact([](platform::Transaction& tx) {
        tx.Run("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT)");
        tx.Run("INSERT INTO t (k, v) VALUES (1, 'a')");
    });
    const std::string pick = "SELECT v FROM t WHERE k = ?";
    const std::string insert = "INSERT INTO t (k, v) VALUES (?, ?)";
    const std::string count = "SELECT COUNT(*) FROM t";
    using platform::Access;
    {
        // Reads alone, and reads after an earlier trip of their transaction.
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(earlier ? "after a trip" : "alone");
            auto tx = store.Begin(Access::Read);
            if (earlier) EXPECT_EQ(tx->Run(count).Int(0, 0), 1);
            std::vector<platform::Outcome> out =
                tx->RunTogetherAndCommit({{pick, {int64_t{1}}}, {count, {}}});
            ASSERT_EQ(out.size(), 2u);
            EXPECT_EQ(out[0].Take().Text(0, 0), "a");
            EXPECT_EQ(out[1].Take().Int(0, 0), 1);
            EXPECT_NO_THROW(tx->Commit());
        }
    }
    {
        auto tx = store.Begin(Access::Write);
        tx->Run(insert, {int64_t{2}, std::string("b")});
        std::vector<platform::Outcome> out =
            tx->RunTogetherAndCommit({{insert, {int64_t{3}, std::string("c")}}, {count, {}}});
        // The count is 3 because it sees the row from the beginning, key 2 from the earlier trip
        // and key 3 from its own batch.
        EXPECT_EQ(out[1].Take().Int(0, 0), 3);
        EXPECT_NO_THROW(tx->Commit());
    }
    EXPECT_EQ(Count(api, "t"), 3);
    {
        // Key 4 goes in on an earlier trip, key 5 in the batch, and then key 1 collides with the
        // existing row. The first outcome reports success, yet it says nothing about the commit: a
        // caller has to take all outcomes before relying on the writes.
        auto tx = store.Begin(Access::Write);
        tx->Run(insert, {int64_t{4}, std::string("d")});
        std::vector<platform::Outcome> out =
            tx->RunTogetherAndCommit({{insert, {int64_t{5}, std::string("e")}},
                                      {insert, {int64_t{1}, std::string("x")}},
                                      {pick, {int64_t{1}}}});
        ASSERT_EQ(out.size(), 3u);
        EXPECT_NO_THROW(out[0].Take());
        EXPECT_THROW(out[1].Take(), platform::StoreError);
        EXPECT_THROW(out[2].Take(), platform::StoreError);
    }
    // Still 3, so keys 4 and 5 are both gone, the one from the earlier trip included.
    EXPECT_EQ(Count(api, "t"), 3);
    {
        auto tx = store.Begin(Access::Read);
        std::vector<platform::Outcome> out = tx->RunTogetherAndCommit({{"SELEC nothing", {}}, {count, {}}});
        EXPECT_THROW(out[0].Take(), platform::StoreError);
        EXPECT_THROW(out[1].Take(), platform::StoreError);
    }
    const User a = api.Login("a");
    api.Seed(R"({"gifts": [{"appid": 1, "receiver": ")" + a.id +
             R"(", "sender": "GM", "item_id": 7, "item_count": 2, "message": "for you"}]})");
    // Requests after the failed batches must work repeatedly, not just once.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(api.Post("gift/getList", 27, {}, &a)["gift_list"].size(), 1u);
    EXPECT_EQ(Count(api, "t"), 3);
}

// The parameter itself becomes the suffix of the test's name. GoogleTest allows only letters,
// digits and underscores there, so a new store's name has to keep to these.
INSTANTIATE_TEST_SUITE_P(Both, Stores, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// ---------------------------------------------------------------- one store is enough below

TEST(ServerOperations, MailCarriesOnlyTheChallengeAndIsCheckedOnce) {
    Api api("sqlite");
    User a = api.Login("a"), b = api.Login("b");
    // The sender is passed apart from the session's user so that the two can be made to differ;
    // the receiver is b throughout.
    auto send = [&](const User& from, const std::string& sender, const std::string& title, int item) {
        return api.Post("pobox/send", 50,
                        {{"sender_id", sender},
                         {"sender_name", "A"},
                         {"receiver", b.id},
                         {"title", title},
                         {"message", "Come on!!"},
                         {"item_id", std::to_string(item)},
                         {"item_count", "1"}},
                        &from);
    };
    EXPECT_EQ(send(a, a.id, "Fight", 900)["result"], 0);
    // Sent with the same item as the mail before and differing only in its title, which makes it
    // arrive as type 10 without the item, while "Fight" arrives as type 30 with item 900.
    EXPECT_EQ(send(a, a.id, "Hello", 900)["result"], 0);
    EXPECT_EQ(send(a, b.id, "Fight", 900)["result"], -105);  // a sender other than the session's user
    Json mails = api.Post("pobox/getList", 47, {}, &b);
    ASSERT_EQ(mails["mail_list"].size(), 2u);
    EXPECT_EQ(mails["mail_list"][0]["mail_type"], 10);  // newest first; no item travels
    EXPECT_EQ(mails["mail_list"][0]["item_id"], 0);
    EXPECT_EQ(mails["mail_list"][1]["mail_type"], 30);
    EXPECT_EQ(mails["mail_list"][1]["item_id"], 900);
    EXPECT_EQ(mails["mail_list"][1]["sender_id"], a.id);
    const std::string no = std::to_string(mails["mail_list"][1]["mail_no"].get<int>());
    // Having sent the mail gives a no right to check it; that belongs to the receiver.
    EXPECT_EQ(api.Post("pobox/check", 49, {{"mail_no", no}}, &a)["result"], -1);  // not a's
    for (int round = 0; round < 2; ++round) {  // checked again: answered as the first time
        Json checked = api.Post("pobox/check", 49, {{"mail_no", no}}, &b);
        EXPECT_EQ(checked["result"], 0);
        EXPECT_EQ(checked["item_id"], 900);
        EXPECT_EQ(checked["item_count"], 1);
        // Moves the clock between the two checks. Otherwise both would carry the same time, and
        // the query below couldn't tell whether the second had overwritten the first.
        if (round == 0) api.now += 1000;
    }
    {
        auto tx = api.store().Begin(platform::Access::Read);
        EXPECT_EQ(tx->Run("SELECT checked_ms FROM mails WHERE mail_no = ?", {std::stoll(no)}).Int(0, 0),
                  api.now - 1000);  // the first check's time stays
    }
    // The checked mail no longer counts; what remains is "Hello".
    EXPECT_EQ(api.Post("pobox/getListCount", 48, {}, &b)["count"], 1);
}

TEST(ServerOperations, TalkAndSupportListsRunNewestFirstAndMarkWhatIsRead) {
    Api api("sqlite");
    User a = api.Login("a");
    for (int i = 0; i < 3; ++i)
        api.Post("talk/post", 52,
                 {{"type", "30"},
                  {"parent_no", "0"},
                  {"group_no", "0"},
                  {"user_id", a.id},
                  {"user_name", "A"},
                  {"user_photo", ""},
                  {"title", "talk"},
                  {"content", "post " + std::to_string(i)},
                  {"security", "111"}},
                 &a);
    // Newest first, the posts are 2, 1, 0. The range from 1 up to but not including 3 skips the
    // newest and gives "post 1" and "post 0".
    Json talks = api.Post("talk/getList", 51,
                          {{"group_no", "0"}, {"type", "0"}, {"range_min", "1"}, {"range_max", "3"}}, &a);
    ASSERT_EQ(talks["talk_list"].size(), 2u);
    EXPECT_EQ(talks["talk_list"][0]["content"], "post 1");
    EXPECT_EQ(talks["talk_list"][1]["content"], "post 0");
    // An exact date can be expected because this test doesn't move the clock from where Api
    // started it.
    EXPECT_EQ(talks["talk_list"][0]["write_date"], "2026-01-06 00:00:00");

    auto cs = [&] {
        return api.Post("cs/getList", 53,
                        {{"user_id", a.id}, {"category", "qna"}, {"range_min", "0"}, {"range_max", "20"}},
                        &a);
    };
    api.Post(
        "cs/post", 54,
        {{"user_id", a.id}, {"user_name", "A"}, {"user_photo", ""}, {"category", "qna"}, {"message", "help"}},
        &a);
    // read_cnt is 1 while the other side hasn't read the message. It falls to 0 below, once the
    // support answer has been seeded.
    EXPECT_EQ(cs()["cstalk_list"][0]["read_cnt"], 1);
    api.Seed(R"({"answers": [{"appid": 1, "user": ")" + a.id +
             R"(", "gm_name": "Support", "message": "done"}]})");
    Json list = cs();
    ASSERT_EQ(list["cstalk_list"].size(), 2u);
    EXPECT_EQ(list["cstalk_list"][0]["gm_name"], "Support");
    EXPECT_EQ(list["cstalk_list"][0]["read_cnt"], 1);
    EXPECT_EQ(list["cstalk_list"][1]["read_cnt"], 0);  // read by the other side
    // Listing the conversation didn't mark the answer as read; that takes cs/setRead with the
    // answer's number.
    EXPECT_EQ(api.Post("cs/getUnreadCount", 57, {{"user_id", a.id}, {"category", "qna"}}, &a)["count"], 1);
    const std::string answer = std::to_string(list["cstalk_list"][0]["no"].get<int>());
    api.Post("cs/setRead", 55, {{"user_id", a.id}, {"category", "qna"}, {"no", answer}}, &a);
    EXPECT_EQ(api.Post("cs/getUnreadCount", 57, {{"user_id", a.id}, {"category", "qna"}}, &a)["count"], 0);
    // Another user's support conversation is not reachable with one's own session.
    User b = api.Login("b");
    EXPECT_EQ(api.Post("cs/getList", 53,
                       {{"user_id", a.id}, {"category", "qna"}, {"range_min", "0"}, {"range_max", "5"}},
                       &b)["result"],
              -105);
}

TEST(ServerOperations, RefusalsNameTheirCauseAndAreNotAccepted) {
    Api api("sqlite");
    User a = api.Login("a"), b = api.Login("b");
    Json ok = Api::Common(a.id);
    ok["cmd"] = "27";
    // Changes a single field of a copy of the valid body, so a case differs from an acceptable
    // request in one point. A null value removes the field, which means this helper can't send a
    // field that is itself null.
    auto with = [&](const char* key, Json value) {
        Json body = ok;
        if (value.is_null())
            body.erase(key);
        else
            body[key] = std::move(value);
        return engine::DumpJson(body);
    };
    // Method and type come last with defaults, so only the cases about them need to spell them
    // out.
    struct Case {
        const char* name;
        std::string path;
        std::string body;
        std::string session;
        int result;
        int status;
        std::string method = "POST";
        std::string type = "application/json";
    };
    const std::string mine = a.session;
    // Where a command needs fields of its own, the closing brace is cut off the valid body and the
    // fields are appended as text. The limits are passed by the smallest step: 0 to 101 asks for
    // 101 rows where 100 are allowed. "Another path's command" sends 24 to the path of 27, so the
    // number must match the path as well as exist.
    const std::vector<Case> cases = {
        {"not JSON", "gift/getList", "{", mine, -100, 400},
        {"a JSON array", "gift/getList", "[1]", mine, -100, 400},
        {"not UTF-8", "gift/getList", "{\"cmd\":\"27\",\"x\":\"\xff\"}", mine, -100, 400},
        {"a common field missing", "gift/getList", with("country", nullptr), mine, -100, 400},
        {"a common field not text", "gift/getList", with("market", 20), mine, -100, 400},
        {"cmd not decimal", "gift/getList", with("cmd", "2x"), mine, -100, 400},
        {"GET", "gift/getList", with("cmd", "27"), mine, -100, 400, "GET"},
        {"not JSON by type", "gift/getList", with("cmd", "27"), mine, -100, 400, "POST", "text/plain"},
        {"an unknown path", "gift/steal", with("cmd", "27"), mine, -101, 404},
        {"a page path", "wallpage/notice", with("cmd", "27"), mine, -101, 404},
        {"an unused command", "user/getInfo", with("cmd", "17"), mine, -101, 404},
        {"another path's command", "gift/getList", with("cmd", "24"), mine, -102, 400},
        {"a wrong app password", "gift/getList", with("apppw", "0000"), mine, -104, 403},
        {"an unknown app", "gift/getList", with("appid", "9"), mine, -104, 403},
        {"no session", "gift/getList", with("cmd", "27"), "", -105, 401},
        {"another user's session", "gift/getList", with("cmd", "27"), b.session, -105, 401},
        {"a range over 100 rows", "talk/getList",
         with("cmd", "51").substr(0, with("cmd", "51").size() - 1) +
             R"(,"group_no":"0","type":"0","range_min":"0","range_max":"101"})",
         mine, -106, 400},
        {"a reversed range", "talk/getList",
         with("cmd", "51").substr(0, with("cmd", "51").size() - 1) +
             R"(,"group_no":"0","type":"0","range_min":"5","range_max":"4"})",
         mine, -106, 400},
        {"a text over its length", "coupon/verify",
         with("cmd", "30").substr(0, with("cmd", "30").size() - 1) + R"(,"coupon_num":")" +
             std::string(101, 'x') + "\"}",
         mine, -106, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ApiRequest r;
        r.method = c.method;
        r.contentType = c.type;
        r.path = c.path;
        r.body = c.body;
        // An empty session leaves the authorization out altogether, unlike a header with an empty
        // token.
        if (!c.session.empty()) r.authorization = "Bearer " + c.session;
        platform::ApiReply reply = api.service().Handle(r);
        EXPECT_FALSE(reply.accepted);
        EXPECT_EQ(reply.status, c.status);
        auto json = engine::ParseJson(reply.body);
        // Stops before the pointer is used if the reply can't be parsed. Even a refused request
        // gets a JSON object with a code and a text, whatever its HTTP status.
        ASSERT_TRUE(json && json->is_object());
        EXPECT_EQ((*json)["result"], c.result);
        EXPECT_FALSE((*json)["result_message"].get<std::string>().empty());
    }
    // The command travels back whenever it can be read.
    platform::ApiRequest wrong;
    wrong.path = "gift/getList";
    wrong.body = with("apppw", "0000");
    // A refused request still names its command, in the same text form as it was sent.
    EXPECT_EQ((*engine::ParseJson(api.service().Handle(wrong).body))["cmd"], "27");
    // TooLarge is given the path and no body, so the command number 30 has to be found from the
    // path alone. The whole text is compared, which also fixes the order of the fields.
    EXPECT_EQ(api.service().TooLarge("coupon/verify").body,
              R"({"cmd":"30","result":-103,"result_message":"the body is over the size limit"})");
}

}  // namespace
