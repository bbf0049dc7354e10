// What proves a player to the server, on both stores: device keys kept only as hashes, sessions that end,
// and the operations that need no session, which may not speak for another user. Scores past the range the
// clients read.
#include <gtest/gtest.h>

#include "tests/platform_services/server_api.h"

using testplatform::Api;
using testplatform::Json;
using testplatform::User;

namespace {

constexpr int64_t kDayMs = 24LL * 3600 * 1000;

class Credentials : public ::testing::TestWithParam<std::string> {};

int64_t Count(Api& api, const std::string& sql) {
    return api.store().Transact([&](platform::Transaction& tx) { return tx.Run(sql).Int(0, 0); });
}

Json Gifts(Api& api, const User& u) {
    return api.Post("gift/getList", 27, {}, &u);
}

TEST_P(Credentials, TheDeviceKeyIsKeptOnlyAsItsHash) {
    Api api(GetParam());
    const User a = api.Login("plain-device-key");
    EXPECT_EQ(Count(api, "SELECT COUNT(*) FROM users WHERE device_key = 'plain-device-key'"), 0);
    EXPECT_EQ(Count(api, "SELECT COUNT(*) FROM users WHERE device_key = '" +
                             platform::Sha256Hex("plain-device-key") + "'"),
              1);
    EXPECT_EQ(api.Login("plain-device-key").id, a.id);
    EXPECT_NE(api.Login("other-device-key").id, a.id);
}

// A store of the first schema kept device keys as sent: after the upgrade the same device is the same user,
// and its session still holds.
TEST_P(Credentials, AnUpgradedStoreKeepsItsUsersAndSessions) {
    Api api(GetParam());
    const User a = api.Login("old-device");
    api.store().Transact([&](platform::Transaction& tx) {
        tx.Run("UPDATE users SET device_key = 'old-device' WHERE id = ?", {int64_t{std::stoi(a.id)}});
        tx.Run("DROP INDEX sessions_by_user");
        tx.Run("ALTER TABLE sessions DROP COLUMN used_ms");
    });
    platform::SetSchemaVersion(api.store(), 1);
    platform::Store::Open(api.url());
    EXPECT_EQ(Count(api, "SELECT COUNT(*) FROM users WHERE device_key = 'old-device'"), 0);
    EXPECT_EQ(Gifts(api, a)["result"], 0);
    EXPECT_EQ(api.Login("old-device").id, a.id);
}

TEST_P(Credentials, ANewSessionOfADeviceEndsItsOlderOnes) {
    Api api(GetParam());
    const User first = api.Login("device-A");
    const User other = api.Login("device-B");
    const User second = api.Login("device-A");
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(Gifts(api, first)["result"], -105);
    EXPECT_EQ(Gifts(api, second)["result"], 0);
    EXPECT_EQ(Gifts(api, other)["result"], 0);
}

TEST_P(Credentials, ASessionUnusedFor30DaysEnds) {
    Api api(GetParam());
    const User a = api.Login("device-A");
    const User idle = api.Login("device-B");
    api.now += 30 * kDayMs - 1;
    EXPECT_EQ(Gifts(api, a)["result"], 0);  // a use: the thirty days start again
    api.now += 1;
    EXPECT_EQ(Gifts(api, idle)["result"], -105);
    api.now += 30 * kDayMs - 2;
    EXPECT_EQ(Gifts(api, a)["result"], 0);
    api.now += 30 * kDayMs;
    EXPECT_EQ(Gifts(api, a)["result"], -105);
    // Signing in again opens a new one.
    EXPECT_EQ(Gifts(api, api.Login("device-A"))["result"], 0);
}

// The notice lists and the ping log need no session; with one they are the session user's, and another
// user's "uniqid" beside it is refused. Without one they are the "uniqid"'s (the overlay asks for notices
// before its login).
TEST_P(Credentials, OperationsWithoutASessionSpeakOnlyForTheSessionsUser) {
    Api api(GetParam());
    api.Seed(R"({"notices": [{"appid": 1, "notice_no": 1, "contents": "one"},
                             {"appid": 1, "notice_no": 2, "contents": "two"}]})");
    const User a = api.Login("a"), b = api.Login("b");
    ASSERT_EQ(api.Post("notice/setLog", 26, {{"notice_no", "2"}, {"hold_type", "20"}}, &a)["result"], 0);
    const User aWithoutSession{a.id, ""};
    const User bClaimingA{a.id, b.session};
    const User aWithoutId{"", a.session};
    struct Case {
        const char* name;
        const User* as;
        int result;
        size_t notices;
    };
    const std::vector<Case> cases = {
        {"the session's own user", &a, 0, 1},
        {"the session's user, no uniqid", &aWithoutId, 0, 1},
        {"a uniqid without a session", &aWithoutSession, 0, 1},
        {"another user's uniqid", &bClaimingA, -105, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json list = api.Post("notice/getList", 24, {}, c.as);
        EXPECT_EQ(list["result"], c.result);
        if (c.result == 0) EXPECT_EQ(list["notice_list"].size(), c.notices);
        EXPECT_EQ(api.Post("notice/getListCount", 25, {}, c.as)["result"], c.result);
    }
    // The ping log is kept under the session's user, or the "uniqid" without a session.
    EXPECT_EQ(api.Post("app/pingResult", 5, {{"timezone", ""}, {"ping", "12"}}, &aWithoutSession)["result"],
              0);
    EXPECT_EQ(api.Post("app/pingResult", 5, {{"timezone", ""}, {"ping", "12"}}, &bClaimingA)["result"], -105);
    EXPECT_EQ(api.Post("app/pingResult", 5, {{"timezone", ""}, {"ping", "12"}}, &aWithoutId)["result"], 0);
    EXPECT_EQ(Count(api, "SELECT COUNT(*) FROM logs WHERE cmd = 5 AND user_id IS NULL"), 0);
    EXPECT_EQ(Count(api, "SELECT COUNT(*) FROM logs WHERE cmd = 5 AND user_id = " + a.id), 2);
    EXPECT_EQ(Count(api, "SELECT COUNT(*) FROM logs WHERE cmd = 5"), 2);
}

// Added scores stop at the 32-bit range the clients read, so the reply and the lists show one value.
TEST_P(Credentials, ScoresPastTheIntRangeStopAtItEverywhere) {
    Api api(GetParam());
    const User a = api.Login("a");
    auto add = [&](int64_t point) {
        return api.Post("rank/addScore", 34,
                        {{"period", "20"},
                         {"keyword", "Adventure"},
                         {"point", std::to_string(point)},
                         {"level", "1"},
                         {"name", "A"},
                         {"photo_url", nullptr},
                         {"info", nullptr}},
                        &a);
    };
    auto listed = [&] {
        Json list = api.Post("rank/getList", 35,
                             {{"local", "0"},
                              {"period", "20"},
                              {"keyword", "Adventure"},
                              {"range_min", "0"},
                              {"range_max", "10"}},
                             &a);
        return std::pair{list["rank_list"][0]["score"].get<int64_t>(), list["my_point"].get<int64_t>()};
    };
    EXPECT_EQ(add(2147483647)["my_score"], 2147483647);
    EXPECT_EQ(add(2147483647)["my_score"], 2147483647);
    EXPECT_EQ(listed(), (std::pair<int64_t, int64_t>{2147483647, 2147483647}));
    EXPECT_EQ(add(-1)["my_score"], 2147483646);
    EXPECT_EQ(add(2147483648LL)["result"], -100);  // one point past the range is refused outright
    for (int i = 0; i < 3; ++i)
        add(-2147483647LL - 1);
    EXPECT_EQ(listed(), (std::pair<int64_t, int64_t>{-2147483648LL, -2147483648LL}));
}

// A session speaks for its own app only, and never stands in for the app's password.
TEST_P(Credentials, ASessionHoldsOnlyInItsOwnAppAndBehindItsPassword) {
    Api api(GetParam());
    api.Seed(R"({"apps": [{"appid": 2, "password": "5678"}]})");
    const User a = api.Login("device-A");
    struct Case {
        const char* appid;
        const char* password;
        std::string session;
        int result;
    };
    const Case cases[] = {
        {"1", "1234", a.session, 0},          {"2", "5678", a.session, -105}, {"1", "5678", a.session, -104},
        {"3", "1234", a.session, -104},       {"x", "1234", a.session, -104}, {"1", "1234", "", -105},
        {"1", "1234", "not-a-session", -105},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.appid) + " " + k.password + " " + k.session);
        Json body = Api::Common(a.id);
        body["appid"] = k.appid;
        body["apppw"] = k.password;
        body["cmd"] = "27";
        const platform::ApiReply reply = api.Raw("gift/getList", body, k.session);
        EXPECT_EQ(reply.result, k.result) << reply.body;
    }
}

INSTANTIATE_TEST_SUITE_P(Both, Credentials, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
