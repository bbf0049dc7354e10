// What the connector puts on the wire, read back from the server's journal: every body's members in order,
// texts and numbers as they travel, absent texts as null, and the ids passed.
#include <gtest/gtest.h>

#include <map>

#include "foundation/player_data.h"
#include "platform_services/halvex_rank_manager.h"
#include "servers/platform/store.h"
#include "tests/platform_services/connector_fixture.h"

using testplatform::ServerGame;

namespace {

std::string Common(const std::string& uniqid) {
    // Returns an unfinished JSON object: it ends with a comma, and the caller appends the
    // request's own members and the closing brace. The id goes in unescaped, which suits plain
    // ids, and the app password appears as the journal masks it.
    return R"({"appid":"1","apppw":"***","appver":"0.1","appvc":"1","country":"jp","language":"ko","dmodel":"",)"
           R"("dos":"","market":"20","scrwidth":"0","scrheight":"0","uniqid":")" +
           uniqid + "\",";
}

TEST(Wire, EveryRequestCarriesTheCommonFieldsThenItsOwnInOrder) {
    ServerGame g;
    ASSERT_TRUE(g.Connect());
    ASSERT_TRUE(g.SignIn());
    VexConnector& c = *g.connector;
    const std::string me = c.UniqID();
    struct Case {
        std::string path;
        std::function<void()> send;
        // Closes the object that Common opens, so the two joined must equal the whole body,
        // character for character.
        std::string own;  // the members after the common fields
    };
    // Most numbers travel as texts, while screen_width and ad_type are bare numbers. An absent
    // optional becomes null but an empty text stays "", as postScore and addScore show. Some
    // arguments don't travel: the friend ranking sends the device's country jp and not the "kr"
    // passed, and PostCSTalk and Login send the signed-in id in place of the one given.
    const std::vector<Case> cases = {
        {"v1.2/log/setCurrencyLog", [&] { c.SetCurrencyLog(12, "Gem", "상자 보상", 30, 530); },
         R"("cmd":"23","level":"12","type":"Gem","label":"상자 보상","value":"30","total":"530"})"},
        {"v1.2/rank/postScore",
         [&] { c.PostScore(20, "Adventure", 7, 3, std::nullopt, std::nullopt, std::nullopt); },
         R"("cmd":"32","period":"20","keyword":"Adventure","point":"7","level":"3","name":null,"photo_url":null,"info":null})"},
        {"v1.2/rank/addScore", [&] { c.AddScore(20, std::nullopt, 1, 1, "Rin", "", "i"); },
         R"("cmd":"34","period":"20","keyword":null,"point":"1","level":"1","name":"Rin","photo_url":"","info":"i"})"},
        {"v1.2/rank/getListAroundMe", [&] { c.GetRankingListAroundMe("0", 20, "Adventure", 0, 15); },
         R"("cmd":"36","local":"0","period":"20","keyword":"Adventure","range_upper":"0","row_count":"15"})"},
        {"v1.2/rank/getFriendList",
         [&] { c.GetFriendRankingList("kr", 20, "Adventure", std::nullopt, 0, 10); },
         R"("cmd":"38","local":"jp","period":"20","keyword":"Adventure","friend_list":null,"range_min":"0","range_max":"10"})"},
        {"v1.2/ad/getList", [&] { c.GetAdmobList(); },
         R"("cmd":"44","screen_width":0,"ad_type":30,"limit":"5"})"},
        {"v1.2/ad/setView/7", [&] { c.SetAdView(7); }, R"("cmd":"45","ad_no":"7"})"},
        {"v1.2/pobox/send", [&] { c.SendMail(me, "Rin", "77", "Fight", "Come on!!", 900, 1); },
         R"("cmd":"50","sender_id":")" + me +
             R"(","sender_name":"Rin","receiver":"77","title":"Fight","message":"Come on!!","item_id":"900","item_count":"1"})"},
        {"v1.2/talk/post", [&] { c.PostTalk(30, 0, 0, "Rin", "", "talk", "hi", 111); },
         R"("cmd":"52","type":"30","parent_no":"0","group_no":"0","user_id":")" + me +
             R"(","user_name":"Rin","user_photo":"","title":"talk","content":"hi","security":"111"})"},
        {"v1.2/cs/post", [&] { c.PostCSTalk("ignored", "Rin", "", "qna", "help"); },
         R"("cmd":"54","user_id":")" + me +
             R"(","user_name":"Rin","user_photo":"","category":"qna","message":"help"})"},
        {"v1.2/user/savePlayerData", [&] { c.SavePlayerData(me, "slot", "{}"); },
         R"("cmd":"14","keyword":"slot","data":"{}"})"},
        {"v1.2/user/login", [&] { c.Login("someone-else", "", ""); },
         R"("cmd":"9","password":"","userid":""})"},
        {"v1.2/app/pingCheck", [&] { c.PingCheck(); }, R"("cmd":"4"})"},
    };
    for (const auto& k : cases)
        k.send();
    // One more than the cases, for the sign-in request that comes first: 1 + 13 = 14 lines.
    const auto journal = g.JournalOf(1 + cases.size());
    // Looked up by path, so the check doesn't depend on the order of arrival. A later body with
    // the same path would replace an earlier one, so each case needs a path of its own.
    std::map<std::string, std::string> byPath;
    for (const auto& line : journal)
        byPath[line.path] = line.body;
    // The device key is masked in the journal: the store shows it went out, as the hash it keeps.
    EXPECT_EQ(journal.front().body, Common("") + R"("cmd":"8","keyword":"***","email":""})");
    // Opens the server's own storage to see what it kept of the device key, which must be the
    // SHA-256 in hex and belong to the id that the client was given.
    auto store = platform::Store::Open(g.storage);
    const platform::Rows device = store->Transact([](platform::Transaction& tx) {
        return tx.Run("SELECT id FROM users WHERE device_key = ?",
                      {platform::Sha256Hex("device-under-test")});
    });
    ASSERT_EQ(device.size(), 1u);
    EXPECT_EQ(device.Text(0, 0), me);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path);
        // A path that never arrived gives an empty body here and so fails the comparison under its
        // own trace.
        EXPECT_EQ(byPath[k.path], Common(me) + k.own);
    }
    // The ids passed go as "uniqid"; the logout comes last, as it ends the session.
    c.LoadPlayerData(me, "slot");
    // Waiting for the load request to reach the journal before Logout fixes the order of the last
    // two lines, which are checked by position.
    ASSERT_EQ(g.JournalOf(2 + cases.size()).size(), 2 + cases.size());
    c.Logout(me);
    const auto last = g.JournalOf(3 + cases.size());
    ASSERT_EQ(last.size(), 3 + cases.size());
    // The logout body still carries the id, so the id is cleared only after that request has been
    // built.
    EXPECT_EQ(last[last.size() - 2].body, Common(me) + R"("cmd":"15","keyword":"slot"})");
    EXPECT_EQ(last.back().body, Common(me) + R"("cmd":"10"})");
}

TEST(Wire, AppVersionCountryAndLanguageGoAsTheServerReadsThem) {
    // No server is needed: the body is built and read directly, without sending it.
    testgame::Game game;
    VexConnector* c = VexConnector::Instance();
    // Set in capitals to show that the body carries both codes in lower case.
    c->m_DeviceCountry = "KR";
    c->m_DeviceLanguage = "KO";
    struct Case {
        std::string version;
        bool debug;
        std::string sent;
    };
    // The version is cut to 10 characters after the debug "D" has been put in front. "123456789"
    // with its D is exactly 10 and stays whole, while "1234567890" with its D is 11 and loses the
    // 0. Without debug, "1.2.3.4.5.6" is cut to "1.2.3.4.5.", final dot included.
    const Case cases[] = {
        {"0.1", false, "0.1"},
        {"0.1", true, "D0.1"},
        {"1.2.3.4.5.6", false, "1.2.3.4.5."},
        {"123456789", true, "D123456789"},
        {"1234567890", true, "D123456789"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.version);
        c->m_AppVersion = k.version;
        c->settings().rootDocument = "http://127.0.0.1:1/";  // the lookup that the flag starts finds nothing
        c->SetHVXDebugMode(k.debug);
        auto body = c->BuildRequestParamsForPost();
        EXPECT_EQ(body["appver"], k.sent);
        EXPECT_EQ(body["country"], "kr");
        EXPECT_EQ(body["language"], "ko");
        // Nobody has signed in, so the id is present but empty.
        EXPECT_EQ(body["uniqid"], "");
        game.driver.StepFrames(1);
    }
    // The trailing space belongs to the name. A code without a name, such as 101, gives an empty
    // text.
    EXPECT_EQ(MarketCodeToName().getMarketName(20), "for Google Play ");
    EXPECT_EQ(MarketCodeToName().getMarketName(101), "");
    // Each pair ends with "&", the last one too. Empty values are kept, and the space in "x y" is
    // not escaped.
    EXPECT_EQ(VexConnector::GetQueryParametersInString({{"a", "1"}, {"b", ""}, {"c", "x y"}}), "a=1&c=x y&");
}

TEST(Wire, NothingIsSentBeforeTheConnectorIsConfigured) {
    ServerGame g;
    // Called before Connect, with a total of 5; the later call has a total of 10, so the two can
    // be told apart in the journal.
    g.connector->SetCurrencyLog(1, "Gem", "상자 보상", 5, 5);
    g.game.driver.StepFrames(30);
    // The early call is dropped quietly: it leaves no error, even after 30 frames.
    EXPECT_FALSE(g.connector->lastError());
    ASSERT_TRUE(g.Connect());
    ASSERT_TRUE(g.SignIn());
    g.connector->SetCurrencyLog(1, "Gem", "상자 보상", 5, 10);
    const auto journal = g.JournalOf(2);
    // Just the sign-in and the second log. Had the first been queued until the connection was up,
    // there would be a third line or a total of 5.
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[1].path, "v1.2/log/setCurrencyLog");
    EXPECT_NE(journal[1].body.find(R"("total":"10")"), std::string::npos);
}

// The game's own posts: the ranking score of a cleared stage and its currency logs.
TEST(Wire, TheGamePostsItsScoresAndCurrencyLogs) {
    ServerGame g;
    ASSERT_TRUE(g.Connect());
    ASSERT_TRUE(g.SignIn());
    const std::string me = g.connector->UniqID();
    HalvexRankManager* ranks = HalvexRankManager::Instance();
    // Set before SetScore, because the address goes out in the score's body.
    ranks->photoURL = "https://example.com/me.png";
    ranks->SetScore("Adventure", 42, 7);
    // The score is also kept on the client at once, without waiting for the server's reply.
    EXPECT_EQ(engine::FindData<SDKUserSObj>()->RankPoint, 42);
    PlayerData::Instance()->AddCristal(30, "상자 보상");
    // Three lines: the sign-in, the score and the currency log.
    const auto journal = g.JournalOf(3);
    std::map<std::string, std::string> byPath;
    for (const auto& line : journal)
        byPath[line.path] = line.body;
    // With no name chosen, the score goes out under "Vaelkin" followed by the user's id.
    EXPECT_EQ(
        byPath["v1.2/rank/setScore"],
        Common(me) +
            R"("cmd":"33","period":"20","keyword":"Adventure","point":"42","level":"7","name":"Vaelkin)" +
            me + R"(","photo_url":"https://example.com/me.png","info":""})");
    // Only the middle of the body is compared. The level before it and the total after it depend
    // on the player's data, so they are left out.
    EXPECT_NE(byPath["v1.2/log/setCurrencyLog"].find(R"("type":"Gem","label":"상자 보상","value":"30")"),
              std::string::npos);
}

}  // namespace
