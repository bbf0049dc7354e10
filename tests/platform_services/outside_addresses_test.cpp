// Where the client sends what: the app password and the session key only to https or this machine and
// never on through a redirect, pictures only from the picture hosts, and what the overlay shows when the
// server cannot be reached.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "engine/render/png.h"
#include "platform_services/overlay_data.h"
#include "platform_services/overlay_kit.h"
#include "tests/platform_services/overlay_fixture.h"
#include "tests/support/content_copy.h"

using namespace HalvexSDK;
using testoverlay::Overlay;

namespace {

// An http server on 127.0.0.1 for one test; it counts the requests it gets.
class LocalServer {
  public:
    // The server is already listening when the constructor returns, without handlers. A test adds
    // its own before it gives the address to the client.
    LocalServer() {
        port_ = server.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalServer() {
        // Set before stopping, because a handler may be waiting for it: the listening thread
        // cannot finish, nor the join return, while a handler still runs.
        released = true;
        server.stop();
        thread_.join();
    }
    std::string Address(const std::string& host = "127.0.0.1") const {
        return "http://" + host + ":" + std::to_string(port_) + "/";
    }

    httplib::Server server;
    // Raised by the handlers a test installs, on the server's threads, while the test's thread
    // reads it; hence atomic.
    std::atomic<int> hits{0};
    std::atomic<bool> released{false};

  private:
    int port_ = 0;
    std::thread thread_;
};

// Frames with real time passing, for at most 20 s.
bool StepUntil(testgame::Game& game, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        // A frame is stepped before the first check, so the condition is never tested on the
        // untouched state.
        game.driver.StepFrames(1);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Looks for the text anywhere in the errors logged so far, so a test with several cases clears the
// list before each one.
bool Logged(const testgame::Game& game, const std::string& part) {
    return std::any_of(game.errors.begin(), game.errors.end(),
                       [&](const std::string& e) { return e.find(part) != std::string::npos; });
}

}  // namespace

TEST(OutsideAddresses, TheHostOfAnAddress) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"HTTPS://Pics.Example.com:443/a.png", "pics.example.com"},
        {"http://127.0.0.1:8630/v1.2/", "127.0.0.1"},
        {"http://user@127.0.0.1/", "127.0.0.1"},
        {"http://127.0.0.1@evil.example/", "evil.example"},
        {"http://[::1]:8630/", "::1"},
        {"http://host?x=1", "host"},
        {"ftp://127.0.0.1/", std::nullopt},
        {"http:///path", std::nullopt},
        {"http://[::1/", std::nullopt},
        {"127.0.0.1:8630", std::nullopt},
    };
    for (const auto& [url, host] : cases)
        EXPECT_EQ(HttpHost(url), host) << url;
}

TEST(OutsideAddresses, ThePasswordAndSessionKeyGoOnlyToHttpsOrThisMachine) {
    const std::pair<const char*, bool> cases[] = {
        {"https://platform.example/", true},  {"http://127.0.0.1:8630/", true},
        {"http://127.9.0.1/", true},          {"http://localhost:8630/", true},
        {"http://[::1]:8630/", true},         {"http://platform.example/", false},
        {"http://127.0.0.1.example/", false}, {"http://127.0.0.1@platform.example/", false},
        {"http://10.0.0.2:8630/", false},     {"http://127.0.0.256/", false},
    };
    testgame::Game game;
    VexConnector* con = VexConnector::Instance();
    con->doInit();
    std::vector<WWWHelper::Request> sent;
    // The sender only records, so nothing goes out on the network, and a recorded request means
    // that the address passed the check.
    con->Helper()->SetSender([&](const WWWHelper::Request& r) { sent.push_back(r); });
    std::vector<VexDefine::Command> unanswered;
    con->OnNoReply.Add([&](VexDefine::Command c) { unanswered.push_back(c); });
    // A recognisable key, so that the log can be searched for it below.
    con->userData().m_session_key = "secret-session";
    for (const auto& [address, allowed] : cases) {
        SCOPED_TRACE(address);
        sent.clear();
        unanswered.clear();
        game.errors.clear();
        con->SetRootIP(address);
        // No frames are stepped after this call: a refusal is reported at once, through OnNoReply,
        // lastError and the log.
        con->GetNoticeList();
        ASSERT_EQ(sent.size(), allowed ? 1u : 0u);
        EXPECT_EQ(unanswered.size(), allowed ? 0u : 1u);
        if (allowed) continue;
        EXPECT_EQ(unanswered[0], VexDefine::Command::NOTICELIST);
        EXPECT_EQ(con->lastError()->cause, "insecure address");
        EXPECT_TRUE(Logged(game, "go only to https or loopback addresses"));
        EXPECT_FALSE(Logged(game, "secret-session"));
    }
}

TEST(OutsideAddresses, ARequestIsNotSentOnThroughARedirect) {
    // Declared before the redirecting server, whose handler refers to it, so that it is destroyed
    // after it.
    LocalServer elsewhere;
    elsewhere.server.Post(".*", [&](const httplib::Request&, httplib::Response& res) {
        ++elsewhere.hits;
        res.set_content(R"({"cmd":"24","result":0})", "application/json");
    });
    LocalServer server;
    server.server.Post(".*", [&](const httplib::Request& req, httplib::Response& res) {
        ++server.hits;
        res.set_redirect(elsewhere.Address() + req.path.substr(1), 307);
    });
    testgame::Game game;
    VexConnector* con = VexConnector::Instance();
    con->doInit();
    con->userData().m_session_key = "secret-session";
    // A loopback address passes the address check, which leaves the redirect as the only reason to
    // fail.
    con->SetRootIP(server.Address());
    con->GetNoticeList();
    ASSERT_TRUE(StepUntil(game, [&] { return con->lastError().has_value(); }));
    EXPECT_EQ(server.hits, 1);
    EXPECT_EQ(elsewhere.hits, 0);
}

TEST(OutsideAddresses, PicturesComeOnlyFromThePictureHosts) {
    testgame::Game game;
    VexConnector* con = VexConnector::Instance();
    // Nothing answers on port 1: only whether a download starts counts here.
    struct Case {
        std::vector<std::string> hosts;
        const char* url;
        bool fetched;
    };
    const Case cases[] = {
        {{}, "http://127.0.0.1:1/a.png", true},  // none set: the server's host (127.0.0.1 by default)
        {{}, "http://localhost:1/a.png", false},
        {{"localhost"}, "http://LOCALHOST:1/a.png", true},
        {{"localhost"}, "http://127.0.0.1:1/a.png", false},
        {{"localhost", "127.0.0.1"}, "http://127.0.0.1:1/a.png", true},
        {{"localhost"}, "file:///etc/passwd", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        game.errors.clear();
        con->settings().pictureHosts = c.hosts;
        // A refused address gives a null request.
        EXPECT_EQ(FetchPicture(c.url) != nullptr, c.fetched);
        if (!c.fetched && std::string_view(c.url).starts_with("http"))
            EXPECT_TRUE(Logged(game, "is not one of the picture hosts"));
    }
}

TEST(OutsideAddresses, APictureIsNotFetchedOnThroughARedirect) {
    LocalServer elsewhere;
    elsewhere.server.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
        ++elsewhere.hits;
        // A real picture, so that a redirect that was followed would end in success and fail the
        // check on ok().
        engine::Texture2D t(2, 2);
        auto png = engine::EncodePng(t);
        res.set_content(std::string(png.begin(), png.end()), "image/png");
    });
    LocalServer pictures;
    pictures.server.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
        // The target is reachable but goes by a host name outside the list set below.
        res.set_redirect(elsewhere.Address("localhost") + "b.png", 302);
    });
    testgame::Game game;
    VexConnector::Instance()->settings().pictureHosts = {"127.0.0.1"};
    auto request = FetchPicture(pictures.Address() + "a.png");
    ASSERT_TRUE(request);
    ASSERT_TRUE(StepUntil(game, [&] { return request->isDone(); }));
    EXPECT_FALSE(request->ok());
    EXPECT_EQ(elsewhere.hits, 0);
}

TEST(OutsideAddresses, ThePictureHostsSetting) {
    testsupport::TempDir content;
    testsupport::CopyGameContent(content.path());
    // The lambda closes the input file when it returns, before the same file is written again.
    auto settings = engine::ParseJson([&] {
        std::ifstream in(content / "settings.json");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    ASSERT_TRUE(settings);
    (*settings)["pictureHosts"] = engine::OrderedJson::array({"Pics.Example.com", 5, "cdn.example"});
    // The temporary stream is flushed and closed at the end of this statement, before the game
    // reads the file.
    std::ofstream(content / "settings.json") << engine::DumpJson(*settings);
    testsupport::TempDir data;
    engine::EngineConfig config = testgame::GameConfig(data.path());
    config.contentDir = content.path();
    testgame::Game game(config);
    // The number 5 is dropped with a logged error, while the valid names around it are kept, in
    // lower case.
    EXPECT_EQ(VexConnector::Instance()->settings().pictureHosts,
              (std::vector<std::string>{"pics.example.com", "cdn.example"}));
    EXPECT_TRUE(Logged(game, "\"pictureHosts\" is a list of host names"));
}

TEST(OutsideAddresses, WithoutAServerTheOverlaySaysSoWithinTheRequestTimeOut) {
    // A server that takes the address lookup and never answers it.
    LocalServer silent;
    silent.server.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
        // Holds the request open until the LocalServer is destroyed. The overlay is declared after
        // it and so goes first.
        while (!silent.released)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        res.set_content("{}", "application/json");
    });
    Overlay o;
    o.con->settings().rootDocument = silent.Address() + "zembrix_api.json";
    // Far below the 20 s that StepUntil allows, so the toast has to come from the request's own
    // time-out.
    o.con->settings().timeoutSeconds = 0.5;
    o.settings->sdkState = GlobalDefine::SDKState::RANKING;
    o.Open();
    UIWindowRanking* ranking = o.ranking();
    EXPECT_TRUE(ranking->imgLoading->activeSelf());
    const std::string text = HalvexSDKData::Get().Texts(GlobalDefine::UILanguage::English).strConnectFailed;
    // Searches afresh on each call, as the toast does not exist until the lookup has failed.
    auto toast = [&]() -> ToastManager* {
        for (ToastManager* t : engine::FindObjectsOfType<ToastManager>())
            if (t->_textMessage->text == text) return t;
        return nullptr;
    };
    ASSERT_TRUE(StepUntil(o.game, [&] { return toast() != nullptr; }));
    EXPECT_FALSE(ranking->imgLoading->activeSelf());
    // Over every window, red.
    EXPECT_EQ(toast()->transform()->parent(), o.canvas()->transform());
    // Later siblings are drawn over earlier ones, so the last index puts the toast on top.
    EXPECT_EQ(toast()->transform()->GetSiblingIndex(), o.canvas()->transform()->childCount() - 1);
    EXPECT_EQ(toast()->_imgBackground->color, engine::Color(1, 0, 0, 200 / 255.0f));

    // A login that gets no answer says the same, once per opening.
    o.Close();
    // Makes the connector act as if the lookup had succeeded, so that reopening goes straight to
    // the login.
    o.con->isConnected = true;
    o.con->SetRootIP("http://platform.example/");  // not sent there: as good as no reply
    o.Open();
    EXPECT_TRUE(Logged(o.game, "go only to https or loopback addresses"));
    int shown = 0;
    // Only toasts on the reopened canvas count. Opening sends several requests and none gets a
    // reply here, yet the message must appear once.
    for (ToastManager* t : engine::FindObjectsOfType<ToastManager>())
        shown += t->_textMessage->text == text && t->transform()->parent() == o.canvas()->transform();
    EXPECT_EQ(shown, 1);
}
