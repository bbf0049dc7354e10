// Finding the server: the root document's addresses for release and debug builds, and every document that
// cannot be used.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "platform_services/hvx_setting.h"
#include "tests/platform_services/connector_fixture.h"

using testplatform::ServerGame;

namespace {

// Serves one root document, with the status given.
class DocumentServer {
  public:
    // The handler is registered before the server listens and holds its own copies of status, body
    // and type, so it stays valid after the constructor returns. By then the server is accepting,
    // and a test can use address() at once.
    DocumentServer(int status, std::string body, std::string type = "application/json") {
        server_.Get("/zembrix_api.json", [=](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, type.c_str());
        });
        // Binding is split from listening so that the system-chosen port is known before the
        // thread starts.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~DocumentServer() {
        // Stopping makes listen_after_bind return, which lets the join end; a std::thread
        // destroyed while still joinable would terminate the program.
        server_.stop();
        thread_.join();
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/zembrix_api.json"; }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Gives a loopback port on which nothing listens: binding to port 0 lets the kernel pick a free
// one, getsockname reads it back, and closing the socket gives it up again.
int ClosedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    // sin_port is in network byte order, while the address text needs the host's.
    return ntohs(addr.sin_port);
}

// Keeps every answer rather than the last one, so that a lookup answering twice shows up.
struct Outcome {
    std::vector<bool> answers;
    std::string base;
};

// Runs one lookup in a game of its own. Frames are stepped with short real sleeps, because the
// answer comes from a real HTTP exchange. After 20 s without an answer the list stays empty, which
// fails the caller's comparison.
Outcome LookUp(const std::string& rootDocument, bool debug) {
    testgame::Game game;
    VexConnector* c = VexConnector::Instance();
    c->settings().rootDocument = rootDocument;
    Outcome out;
    c->OnCheckServerConnection.Add([&](bool ok) { out.answers.push_back(ok); });
    c->SetHVXDebugMode(debug);
    c->SetHVXDebugMode(debug);  // one lookup at a time: this one is not started
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (out.answers.empty() && std::chrono::steady_clock::now() < until) {
        game.driver.StepFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Leaves time for a second answer, in case the repeated SetHVXDebugMode did start another
    // lookup.
    game.driver.StepFrames(5);
    out.base = c->RootIP();
    // The empty check comes first so that answers[0] is not read after a time-out.
    EXPECT_EQ(c->DidIGotServerIP(), !out.answers.empty() && out.answers[0]);
    return out;
}

TEST(Lookup, TakesTheAddressOfTheBuildAndRefusesDocumentsItCannotUse) {
    // The base address expected after each failed lookup.
    const std::string fallback = "http://127.0.0.1:8630/zembrix_api/";
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool debug;
        bool ok;
        std::string base;
    };
    const std::vector<Case> cases = {
        {"release", 200, R"({"release_ip":"http://rel.example:81/","debug_ip":"http://dbg.example/"})", false,
         true, "http://rel.example:81/v1.2/"},
        {"debug", 200, R"({"release_ip":"http://rel.example/","debug_ip":"https://dbg.example/api/"})", true,
         true, "https://dbg.example/api/v1.2/"},
        {"a missing slash", 200, R"({"release_ip":"http://rel.example:81"})", false, true,
         "http://rel.example:81/v1.2/"},
        {"an HTML error page", 500, "<html><body>error</body></html>", false, false, fallback},
        {"a JSON error status", 500, R"({"release_ip":"http://rel.example/"})", false, false, fallback},
        {"an empty address", 200, R"({"release_ip":"","debug_ip":"http://dbg.example/"})", false, false,
         fallback},
        {"a relative address", 200, R"({"release_ip":"/api/"})", false, false, fallback},
        {"another scheme", 200, R"({"release_ip":"ftp://rel.example/"})", false, false, fallback},
        {"a number", 200, R"({"release_ip":12})", false, false, fallback},
        {"not an object", 200, R"(["http://rel.example/"])", false, false, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentServer server(c.status, c.body);
        Outcome out = LookUp(server.address(), c.debug);
        EXPECT_EQ(out.answers, std::vector<bool>{c.ok});
        EXPECT_EQ(out.base, c.base);
    }
    SCOPED_TRACE("no server");
    // Here the connection itself fails, with the same outcome as an unusable document.
    Outcome none = LookUp("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/zembrix_api.json", false);
    EXPECT_EQ(none.answers, std::vector<bool>{false});
    EXPECT_EQ(none.base, fallback);
}

TEST(Lookup, FindsThePlatformServerAndSubscribesTheDispatcherOnce) {
    ServerGame g;
    ASSERT_TRUE(g.Connect());
    EXPECT_EQ(g.connector->RootIP(), g.server->address() + "v1.2/");
    g.connector->doInit();  // a second configuration adds no second dispatcher
    int ids = 0;
    // Counts how often one login reply is handled: a dispatcher subscribed twice would raise this
    // event twice.
    g.connector->OnGetUniqId.Add([&](const std::string&) { ++ids; });
    ASSERT_TRUE(g.SignIn());
    // SignIn returns as soon as the id is set, so these frames let a duplicate event arrive before
    // the count is checked.
    g.game.driver.StepFrames(5);
    EXPECT_EQ(ids, 1);
    EXPECT_EQ(g.connector->userData().m_session_key.size(), 64u);
    EXPECT_EQ(HVXSetting::configData()._uniqId, g.connector->UniqID());
}

}  // namespace
