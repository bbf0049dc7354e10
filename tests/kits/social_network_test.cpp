/*
 * Drives the social network kit through login, graph requests and shares, with outcomes chosen by
 * the test. Requests go in through social(), while local() steers the replies and exposes what was
 * recorded. Results arrive by callback on a later engine step, not inside the call, so each test
 * sends, steps and then checks. Steering therefore has to come before the request it is meant for.
 * Graph requests also need a login first, which the LogIn helper provides.
 */
#include <algorithm>

#include "engine/codec/json_record.h"
#include "tests/kits/kit_fixture.h"

using kits::DialogOutcome;
using kits::GraphMethod;
using kits::GraphResult;
using kits::ShareResult;
using kits::SocialLoginResult;

namespace {

class SocialNetworkTest : public kittest::KitTest {
  protected:
    // Both accessors reach the same network: what a test sets through local() decides what
    // social() answers.
    kits::SocialNetwork& social() { return services().socialNetwork(); }
    kits::LocalSocialNetwork& local() { return *services().localSocialNetwork(); }

    // Passes no callback and reads the state instead, one step later. The ASSERT returns only from
    // this helper, so a failed login does not by itself stop the calling test.
    void LogIn() {
        social().LogInWithReadPermissions({"public_profile"}, {});
        Step();
        ASSERT_TRUE(social().IsLoggedIn());
    }
    // Makes a graph request look synchronous: it sends, steps once and returns the captured reply.
    // The check before Step holds the rule that a callback never runs inside the request. If no
    // reply came within that step, value() throws.
    GraphResult Graph(std::string_view path, GraphMethod method = GraphMethod::Get,
                      kits::GraphForm form = {}) {
        std::optional<GraphResult> got;
        social().GraphRequest(path, method, std::move(form), [&](const GraphResult& r) { got = r; });
        EXPECT_FALSE(got);
        Step();
        return got.value();
    }
};

TEST_F(SocialNetworkTest, LoginHidesTheGameWhileItsDialogIsUpAndKeepsThePermissions) {
    // All three callbacks write to one list, so their order relative to each other can be checked
    // as well as their arrival.
    std::vector<std::string> log;
    social().Initialize([&] { log.push_back("initialized"); },
                        [&](bool shown) { log.push_back(shown ? "shown" : "hidden"); });
    EXPECT_FALSE(social().IsInitialized());
    Step();
    EXPECT_TRUE(social().IsInitialized());
    social().ActivateApp();
    EXPECT_EQ(local().appActivations(), 1);

    // The delay keeps the dialog open past the next single step, which makes the state in between
    // visible: the game is hidden and nobody is logged in yet. The 30 further steps see the dialog
    // through.
    local().SetDelay(0.5);
    social().LogInWithReadPermissions(
        {"public_profile", "email", "user_friends"}, [&](const SocialLoginResult& r) {
            log.push_back(r.outcome == DialogOutcome::Completed ? "logged in" : "not");
        });
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"initialized", "hidden"}));
    EXPECT_FALSE(social().IsLoggedIn());
    Step(30);
    // "shown" comes before "logged in", so the game is visible again by the time the login
    // callback runs.
    EXPECT_EQ(log, (std::vector<std::string>{"initialized", "hidden", "shown", "logged in"}));
    ASSERT_TRUE(social().AccessToken());
    EXPECT_EQ(social().AccessToken()->userId, "local-social-user");
    EXPECT_EQ(social().AccessToken()->permissions,
              (std::vector<std::string>{"public_profile", "email", "user_friends"}));
    social().LogOut();
    EXPECT_FALSE(social().IsLoggedIn());
}

TEST_F(SocialNetworkTest, ACancelledOrFailedLoginLeavesThePlayerLoggedOut) {
    for (DialogOutcome outcome : {DialogOutcome::Cancelled, DialogOutcome::Failed}) {
        local().SetLoginOutcome(outcome);
        std::optional<SocialLoginResult> got;
        social().LogInWithReadPermissions({"public_profile"}, [&](const SocialLoginResult& r) { got = r; });
        Step();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->outcome, outcome);
        // A cancelled login carries an error text too, so a non-empty error does not tell a
        // failure from a cancel; only the outcome does.
        EXPECT_FALSE(got->error.empty());
        EXPECT_FALSE(social().IsLoggedIn());
    }
}

TEST_F(SocialNetworkTest, GraphRequestsAnswerFromTheSteeredProfile) {
    local().SetProfile({"u-42", "Hana", "https://pictures.example/u-42.png"});
    local().SetFriends({{"f1", "Ari"}, {"f2", "Bo"}});
    // Without a login the request still gets its reply through the callback, with the error set.
    EXPECT_EQ(Graph("me?fields=id,name,picture").error, "not logged in");
    LogIn();

    auto profile = engine::ParseJson(Graph("me?fields=id,name,picture").rawResult);
    ASSERT_TRUE(profile);
    EXPECT_EQ((*profile)["id"], "u-42");
    EXPECT_EQ((*profile)["name"], "Hana");
    EXPECT_EQ((*profile)["picture"]["data"]["url"], "https://pictures.example/u-42.png");
    // The leading slash is optional, and only the requested fields come back: asking for id alone
    // gives an object with one member.
    auto idOnly = engine::ParseJson(Graph("/me?fields=id").rawResult);
    EXPECT_EQ(idOnly->size(), 1u);

    GraphResult picture = Graph("/me/picture");
    EXPECT_TRUE(picture.error.empty());
    ASSERT_NE(picture.texture, nullptr);
    EXPECT_GT(picture.texture->width(), 0);
    // With no picture set, the same request reports an error, so a reply without an error can be
    // relied on to carry a texture.
    local().SetPicture(nullptr);
    EXPECT_FALSE(Graph("/me/picture").error.empty());

    auto friends = engine::ParseJson(Graph("/me/friends").rawResult);
    ASSERT_TRUE(friends);
    ASSERT_EQ((*friends)["data"].size(), 2u);
    EXPECT_EQ((*friends)["data"][1]["name"], "Bo");
    EXPECT_EQ((*friends)["data"][1]["id"], "f2");

    kits::GraphForm form;
    form.fields = {{"message", "hello"}};
    form.files.push_back({"image", "shot.png", {1, 2, 3}});
    EXPECT_TRUE(Graph("me/photos", GraphMethod::Post, form).error.empty());
    EXPECT_FALSE(Graph("me/photos").error.empty());  // a post, not a read
    EXPECT_FALSE(Graph("../etc/passwd").error.empty());

    // Just one Post was sent, so the first match is the upload. begin() and end() come from
    // separate calls, which works only while requests() returns a reference to one list.
    auto post = std::find_if(local().requests().begin(), local().requests().end(),
                             [](const auto& r) { return r.method == GraphMethod::Post; });
    ASSERT_NE(post, local().requests().end());
    EXPECT_EQ(post->path, "me/photos");
    EXPECT_EQ(post->form.fields.at(0).second, "hello");
    EXPECT_EQ(post->form.files.at(0).bytes, (engine::Bytes{1, 2, 3}));
}

TEST_F(SocialNetworkTest, ATestCanSetAnyReply) {
    LogIn();
    GraphResult broken;
    broken.error = "network down";
    // A set reply wins over the built-in answer. It is stored with a leading slash and asked for
    // without one, so both spellings must lead to the same entry.
    local().SetGraphReply("/me/friends", broken);
    EXPECT_EQ(Graph("me/friends").error, "network down");
    // Neither error nor result: the reply must arrive with an empty body and not fall back to the
    // profile JSON.
    GraphResult empty;
    local().SetGraphReply("me?fields=id,name,picture", empty);
    EXPECT_EQ(Graph("me?fields=id,name,picture").rawResult, "");
}

TEST_F(SocialNetworkTest, SharesReportTheSteeredOutcomeAndKeepWhatTheyWereGiven) {
    for (DialogOutcome outcome :
         {DialogOutcome::Completed, DialogOutcome::Cancelled, DialogOutcome::Failed}) {
        local().SetShareOutcome(outcome);
        std::vector<ShareResult> results;
        social().ShareLink({"https://store.example/game", "", "", ""},
                           [&](const ShareResult& r) { results.push_back(r); });
        social().ShareFeed(
            {"", "https://store.example/game", "Glimmerholt", "My Best Record", "My Stage : 7", "", ""},
            [&](const ShareResult& r) { results.push_back(r); });
        // Neither share may report inside its own call; both results are due on the next step.
        EXPECT_TRUE(results.empty());
        Step();
        ASSERT_EQ(results.size(), 2u);
        for (const ShareResult& r : results) {
            EXPECT_EQ(r.outcome, outcome);
            // A post id is present exactly when the share completed, and both kinds of share
            // follow this.
            EXPECT_EQ(r.postId.empty(), outcome != DialogOutcome::Completed);
        }
    }
    // One entry for each of the three rounds, so cancelled and failed shares are recorded too.
    // Index 2 is the failed round.
    ASSERT_EQ(local().feedShares().size(), 3u);
    EXPECT_EQ(local().feedShares()[0].linkCaption, "My Best Record");
    EXPECT_EQ(local().linkShares()[2].url, "https://store.example/game");
}

TEST_F(SocialNetworkTest, AResultForADestroyedReceiverIsDropped) {
    LogIn();
    kittest::Receiver* r = NewReceiver();
    bool called = false;
    // The callback is tied to the receiver r. Its body uses r, so running it after r is destroyed
    // would touch a dead object.
    social().GraphRequest("me/friends", GraphMethod::Get, {},
                          kits::Callback<const GraphResult&>(r, [&called, r](const GraphResult&) {
                              called = true;
                              r->name();
                          }));
    social().ShareFeed(
        {}, kits::Callback<const ShareResult&>(r, [&called](const ShareResult&) { called = true; }));
    // Destroyed before any step, while both replies are still pending. The two steps then give
    // them time to arrive and be dropped.
    engine::Destroy(r->gameObject());
    Step(2);
    EXPECT_FALSE(called);
}

}  // namespace
