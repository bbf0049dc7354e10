// The platform-server program: its command line, its stores across restarts and servers, the body limit,
// the root document and pictures, and ending on SIGTERM.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "tests/platform_services/server_api.h"

using testplatform::Api;
using testplatform::Json;
using testsupport::PlatformServer;

namespace {

// Takes the port once, when it is made. A server started later may have another port and needs a
// Client of its own.
struct Client : testplatform::HttpApi {
    explicit Client(const PlatformServer& s) : HttpApi(s.port()) {}
};

// Exit code 2 stands for a command line that is refused before anything is started; failures while
// starting up give 1, as the tests below check.
TEST(PlatformServerProgram, BadCommandLinesExitTwoWithTheReason) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // Each entry pairs the arguments with a part of the message they must cause. 70000 is a number
    // but lies past 65535, the last port, so it gets the same message as a word. A folder that
    // does not exist counts as a bad argument too.
    const std::vector<Case> cases = {
        {{}, "give a command"},
        {{"launch"}, "unknown command launch"},
        {{"serve", "--verbose"}, "unknown option --verbose"},
        {{"serve", "--port", "http"}, "--port takes a number"},
        {{"serve", "--port", "70000"}, "--port takes a number"},
        {{"serve", "--port"}, "--port needs a value"},
        {{"serve", "--max-body", "-1"}, "--max-body takes bytes"},
        {{"serve", "--tls-cert", "cert.pem"}, "--tls-cert and --tls-key go together"},
        {{"serve", "--bind", "0.0.0.0"}, "plain HTTP is served only on a loopback address"},
        {{"serve", "--files", "/no/such/folder"}, "--files: /no/such/folder is not a folder"},
        {{"seed", "seed.json"}, "seed needs --storage URL and a FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        auto run = testsupport::RunPlatformServer(c.args);
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("usage:"), std::string::npos);
    }
}

TEST(PlatformServerProgram, AStoreThatCannotBeOpenedExitsOneNamingIt) {
    testsupport::TempDir dir;
    // SQLite can create a missing file but not the folders above it, so this path cannot be
    // opened. The message must name it.
    const std::string missing = (dir / "no" / "such" / "platform.db").string();
    auto run = testsupport::RunPlatformServer({"serve", "--port", "0", "--storage", "sqlite:" + missing});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find(missing), std::string::npos) << run.err;
    // A host that is a path makes the PostgreSQL client look for a socket in that folder. It does
    // not exist, so the connection fails at once and without a network.
    run = testsupport::RunPlatformServer(
        {"serve", "--port", "0", "--storage", "postgresql:///platform?host=" + (dir / "nowhere").string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("the PostgreSQL store platform"), std::string::npos) << run.err;
    run = testsupport::RunPlatformServer({"serve", "--port", "0", "--storage", "mysql://root:secret@db/x"});
    EXPECT_EQ(run.code, 1);
    // The URL carries a password. An error that repeats the URL as given would put it on the
    // terminal or in a log.
    EXPECT_EQ(run.err.find("secret"), std::string::npos) << run.err;
}

class Program : public ::testing::TestWithParam<std::string> {};

TEST_P(Program, ANewerSchemaIsRefused) {
    testsupport::TempDir dir;
    testsupport::FreshStore fresh(GetParam(), dir.path());
    {
        // Opening and marking happen in a block of their own, so this handle on the store is
        // closed before the server opens it.
        auto store = platform::Store::Open(fresh.url());
        platform::SetSchemaVersion(*store, platform::kSchemaVersion + 1);
    }
    auto run = testsupport::RunPlatformServer({"serve", "--port", "0", "--storage", fresh.url()});
    EXPECT_EQ(run.code, 1);
    const std::string newer = "holds schema version " + std::to_string(platform::kSchemaVersion + 1) +
                              ", newer than this server's " + std::to_string(platform::kSchemaVersion);
    EXPECT_NE(run.err.find(newer), std::string::npos) << run.err;
    // Nothing on standard output: the server must give up before it reports itself as started.
    EXPECT_TRUE(run.out.empty());
}

TEST_P(Program, ARestartKeepsTheDataAndTwoServersShareOneStore) {
    testsupport::TempDir dir;
    testsupport::FreshStore fresh(GetParam(), dir.path());
    testsupport::SeedPlatformStore(fresh.url(), testplatform::kBaseSeed);
    testplatform::User user;
    {
        // The first server lives in this block alone. Only what it wrote to the store can reach
        // the two started afterwards.
        PlatformServer server(fresh.url());
        Client c(server);
        user = c.Login("device-1");
        ASSERT_FALSE(user.id.empty());
        EXPECT_EQ(c.Post("rank/setScore", 33,
                         {{"period", "20"},
                          {"keyword", "Adventure"},
                          {"point", "12"},
                          {"level", "3"},
                          {"name", "Rin"},
                          {"photo_url", ""},
                          {"info", ""}},
                         &user)["result"],
                  0);
        // A clean exit is part of the check: the later servers must find the data after an
        // ordinary stop.
        EXPECT_EQ(server.Stop(), 0);
    }
    PlatformServer a(fresh.url()), b(fresh.url());
    Client ca(a), cb(b);
    // `user` logged in on the server that is gone, and its session is used on `b` without a new
    // login. The reply proves two things at once: the session is kept in the store, and so is the
    // score of 12.
    Json around = cb.Post("rank/getListAroundMe", 36,
                          {{"local", "0"},
                           {"period", "20"},
                           {"keyword", "Adventure"},
                           {"range_upper", "0"},
                           {"row_count", "5"}},
                          &user);
    EXPECT_EQ(around["my_point"], 12);
    EXPECT_EQ(around["rank_list"][0]["name"], "Rin");
    // A session opened on one server holds on the other; the same device is the same user on both.
    testplatform::User other = ca.Login("device-2");
    EXPECT_EQ(cb.Post("pobox/getListCount", 48, {}, &other)["result"], 0);
    // A login with a known device key must find the user the other server created, not make a
    // second one.
    EXPECT_EQ(cb.Login("device-2").id, other.id);
}

// A request whose body is still arriving when SIGTERM comes is answered before the server ends.
TEST_P(Program, SigtermEndsTheServerAfterTheRequestUnderWay) {
    testsupport::TempDir dir;
    testsupport::FreshStore fresh(GetParam(), dir.path());
    testsupport::SeedPlatformStore(fresh.url(), testplatform::kBaseSeed);
    PlatformServer server(fresh.url());
    Json body = Api::Common("");
    body["cmd"] = "8";
    body["keyword"] = "late-device";
    body["email"] = "";
    const std::string text = engine::DumpJson(body);
    // The length announced is that of the whole body, so after the first part the server knows
    // that more is to come.
    const std::string head =
        "POST /v1.2/user/getUniqID HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        "Connection: close\r\nContent-Length: " +
        std::to_string(text.size()) + "\r\n\r\n";
    // A plain socket, because the test decides where the request is split and when each part is
    // sent.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(server.port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The whole header section and 20 bytes of the body: enough for the request to be under way,
    // too little for it to be handled.
    const std::string first = head + text.substr(0, 20);
    ASSERT_EQ(send(fd, first.data(), first.size(), 0), static_cast<ssize_t>(first.size()));
    // Gives the server time to accept the connection and read this part. If the signal came first,
    // the request might not count as begun.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Sent directly and not through Stop, which returns the exit code and so has to wait for the
    // end, while this request still needs the rest of its body.
    kill(server.pid(), SIGTERM);
    // Lets the signal take effect first, so the rest of the body reaches a server that is already
    // shutting down.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string rest = text.substr(20);
    ASSERT_EQ(send(fd, rest.data(), rest.size(), 0), static_cast<ssize_t>(rest.size()));
    std::string reply;
    char buf[4096];
    // The request asked for the connection to be closed, so the end of the stream marks the end of
    // the reply and its length need not be read.
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;)
        reply.append(buf, static_cast<size_t>(n));
    close(fd);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200")) << reply;
    EXPECT_NE(reply.find("\"result\":0"), std::string::npos) << reply;
    // The signal in the middle of a request must still lead to exit code 0.
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    // Nothing listens any more.
    httplib::Client late("127.0.0.1", server.port());
    EXPECT_FALSE(late.Get("/zembrix_api.json"));
}

INSTANTIATE_TEST_SUITE_P(Both, Program, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// A body of exactly `size` bytes for app/pingCheck.
std::string PingBodyOf(size_t size) {
    Json body = Api::Common("");
    body["cmd"] = "4";
    // The empty pad is in place while the size is taken, so its name and quotes are counted and
    // each x then adds exactly one byte. If the bare text had 100 bytes, a size of 4096 would take
    // 3996 of them. `size` must not be below the bare length, or the subtraction wraps around.
    body["pad"] = "";
    const size_t bare = engine::DumpJson(body).size();
    body["pad"] = std::string(size - bare, 'x');
    return engine::DumpJson(body);
}

TEST(PlatformServerProgram, TakesABodyAtTheLimitAndRefusesOneByteOver) {
    testsupport::TempDir dir;
    const std::string storage = "sqlite:" + (dir / "p.db").string();
    testsupport::SeedPlatformStore(storage, testplatform::kBaseSeed);
    // A limit of 4096 bytes keeps the bodies small and lets the test hit it exactly: 4096 passes,
    // 4097 does not.
    PlatformServer server(storage, {"--max-body", "4096", "--journal", (dir / "journal").string()});
    httplib::Client c("127.0.0.1", server.port());
    auto at = c.Post("/v1.2/app/pingCheck", PingBodyOf(4096), "application/json");
    ASSERT_TRUE(at);
    EXPECT_EQ(at->status, 200);
    EXPECT_EQ((*engine::ParseJson(at->body))["result"], 0.0);
    auto over = c.Post("/v1.2/app/pingCheck", PingBodyOf(4097), "application/json");
    ASSERT_TRUE(over);
    EXPECT_EQ(over->status, 413);
    // Compared as a whole, so the refusal keeps the form clients know: the cmd, a result and a
    // message.
    EXPECT_EQ(over->body, R"({"cmd":"4","result":-103,"result_message":"the body is over the size limit"})");
    // Only the accepted body is journalled, with the app password masked.
    std::ifstream journal(dir / "journal");
    std::string line, all;
    int lines = 0;
    while (std::getline(journal, line)) {
        ++lines;
        all += line;
    }
    // Two requests were sent and one line is expected: the refused one leaves no trace.
    EXPECT_EQ(lines, 1);
    EXPECT_NE(all.find(R"(\"apppw\":\"***\")"), std::string::npos) << all;
    // The whole text is searched, so the password may not turn up in another field either.
    EXPECT_EQ(all.find("1234"), std::string::npos);
}

TEST(PlatformServerProgram, ServesHttpsWithItsCertificateAndRefusesOneItCannotLoad) {
    testsupport::TempDir dir;
    const std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
    // Makes a certificate signed by its own key. The openssl program has to be installed, and a
    // failure ends the test here.
    ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost -keyout " +
                           key + " -out " + cert + " >/dev/null 2>&1")
                              .c_str()),
              0);
    const std::string storage = "sqlite:" + (dir / "p.db").string();
    testsupport::SeedPlatformStore(storage, testplatform::kBaseSeed);
    {
        PlatformServer server(storage, {"--tls-cert", cert, "--tls-key", key});
        httplib::SSLClient c("127.0.0.1", server.port());
        // No authority vouches for a certificate that signed itself, so the client would refuse
        // the connection if it checked.
        c.enable_server_certificate_verification(false);
        auto doc = c.Get("/zembrix_api.json");
        ASSERT_TRUE(doc) << httplib::to_string(doc.error());
        // The root document tells clients where to go on, so under TLS it must name https and the
        // port really in use.
        const std::string self = "https://127.0.0.1:" + std::to_string(server.port()) + "/";
        EXPECT_EQ(doc->body, R"({"release_ip":")" + self + R"(","debug_ip":")" + self + "\"}");
        Json login = Api::Common("");
        login.update({{"cmd", "8"}, {"keyword", "tls-device"}, {"email", ""}});
        auto res = c.Post("/v1.2/user/getUniqID", engine::DumpJson(login), "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ((*engine::ParseJson(res->body))["result"], 0);
    }
    { std::ofstream(dir / "bad.pem") << "not a certificate"; }
    // The key is the good one from above, so the certificate is the only thing that can fail to
    // load.
    auto run = testsupport::RunPlatformServer({"serve", "--port", "0", "--storage", storage, "--tls-cert",
                                               (dir / "bad.pem").string(), "--tls-key", key});
    // Code 1 and not 2: the options are well formed, and the fault shows only when the file is
    // read.
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("cannot load the certificate " + (dir / "bad.pem").string()), std::string::npos)
        << run.err;
}

TEST(PlatformServerProgram, ServesItsRootDocumentAndThePicturesBelowItsFolderOnly) {
    testsupport::TempDir dir;
    // The secret lies beside the served folder, not in it, and a link inside points to it. That
    // gives two ways out to try: by the path and by the link.
    std::filesystem::create_directories(dir / "files" / "banners");
    std::ofstream(dir / "files" / "banners" / "new.png") << "PNGDATA";
    std::ofstream(dir / "secret.txt") << "secret";
    std::filesystem::create_symlink(dir / "secret.txt", dir / "files" / "link.txt");
    PlatformServer server("sqlite:" + (dir / "p.db").string(), {"--files", (dir / "files").string()});
    httplib::Client c("127.0.0.1", server.port());
    auto doc = c.Get("/zembrix_api.json");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->body,
              R"({"release_ip":")" + server.address() + R"(","debug_ip":")" + server.address() + "\"}");
    auto picture = c.Get("/files/banners/new.png");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->body, "PNGDATA");
    // The file holds plain text, so the type can only come from its name.
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
    // %2e is an encoded dot, so the second path climbs out just like the first once it is decoded.
    // All of them get the same 404, whether the target lies outside, is a folder or does not
    // exist, so the reply does not tell which.
    for (const char* path : {"/files/../secret.txt", "/files/banners/%2e%2e/%2e%2e/secret.txt",
                             "/files/link.txt", "/files/banners", "/files/.hidden", "/files/none.png"}) {
        SCOPED_TRACE(path);
        auto res = c.Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404);
        EXPECT_EQ(res->body.find("secret"), std::string::npos);
    }
}

}  // namespace
