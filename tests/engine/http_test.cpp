/*
 * Runs the engine's HTTP client against real servers on the loopback address and checks what each
 * finished request reports. Every test sends requests, then steps frames until they are done,
 * because a reply that has come in is handed over only by a later frame. The fixture's server
 * offers one path per situation, from plain text to a redirect and a reply that dawdles. Errors
 * are sorted into kinds: no usable exchange, an unwelcome status, a timeout, or a body that does
 * not fit what was asked for. The last test brings its own TLS server and certificate.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/codec/json_record.h"
#include "engine/net/http.h"
#include "engine/render/png.h"
#include "tests/support/driver.h"
#include "tests/support/temp_dir.h"

using engine::HttpError;

namespace {

// A port on 127.0.0.1 that nothing listens on.
int ClosedPort() {
    // The zeroed address asks for port 0, so the system picks a free one on bind and getsockname
    // tells which. The socket never listens and is closed at once, which leaves a port that
    // refuses connections.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// Unequal sides and a single red pixel let a test tell a properly decoded picture from a blank or
// a turned one.
std::vector<uint8_t> TestPng() {
    engine::Texture2D t(3, 2);
    t.SetPixel(1, 0, engine::Color(1, 0, 0, 1));
    return engine::EncodePng(t);
}

// Runs a server on 127.0.0.1 for one test; handlers that wait are released when the test ends.
template <class Server>
class LocalServer {
  public:
    // Passes whatever the server type needs: nothing for the plain one, certificate and key paths
    // for the TLS one.
    template <class... Args>
    explicit LocalServer(Args&&... args) : server_(std::forward<Args>(args)...) {}
    // Binding comes before the thread so that the port is known when this returns. The wait for
    // the listener is bounded at 500 times 2 ms, about a second. Handlers are added before this
    // call.
    void Start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 500 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The order matters: the flag lets a waiting handler leave its loop, stop ends the listening,
    // and only then can the join return promptly. A std::thread destroyed while still joinable
    // would end the program.
    ~LocalServer() {
        released = true;
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    Server& server() { return server_; }
    int port() const { return port_; }
    std::atomic<bool> released{false};

  private:
    Server server_;
    int port_ = 0;
    std::thread thread_;
};

class Http : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& s = server_.server();
        s.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("héllo wörld", "text/plain; charset=utf-8");
        });
        s.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
            // The length is given because the first byte is zero; without it the string would come
            // out empty.
            res.set_content(std::string("\x00\x01\xff\x00", 4), "application/octet-stream");
        });
        s.Get("/png", [](const httplib::Request&, httplib::Response& res) {
            auto png = TestPng();
            res.set_content(std::string(png.begin(), png.end()), "image/png");
        });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(5000, 'x'), "text/plain");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("{\"result\":-1}", "application/json");
        });
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Up to 500 times 10 ms, five seconds, which is far beyond the 0.3 s timeout used
            // against it, yet cut short once the server is being torn down.
            for (int i = 0; i < 500 && !server_.released; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("late", "text/plain");
        });
        s.Post("/moved", [this](const httplib::Request&, httplib::Response& res) {
            // A 307 keeps the method and the body, so the POST arrives at /echo as a POST. The
            // address is built per request, when the port is already known.
            res.set_redirect(Url("/echo"), 307);
        });
        // Sends back what arrived, so a test can check the body and headers as the server saw
        // them.
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            engine::OrderedJson j;
            j["body"] = req.body;
            j["type"] = req.get_header_value("Content-Type");
            j["token"] = req.get_header_value("X-Token");
            res.set_content(j.dump(), "application/json");
        });
        server_.Start();
        // A failed bind leaves no usable port, and the test stops here rather than in every
        // request.
        ASSERT_GT(server_.port(), 0);
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server_.port()) + path;
    }
    engine::HttpClient& client() { return driver_.engine().System<engine::HttpClient>(); }
    // Frames at the fixed step, with real time passing for the workers.
    bool StepUntilDone(const std::shared_ptr<engine::HttpRequest>& r) {
        // Gives up after 5000 frames, at least five seconds of sleeping, and then returns false. A
        // request already done costs no frame, so calls can be chained for several requests sent
        // together.
        for (int i = 0; i < 5000 && !r->isDone(); ++i) {
            driver_.StepFrames(1);
            if (!r->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return r->isDone();
    }

    // Declared before the driver and so destroyed after it: the client is gone before the server
    // stops.
    LocalServer<httplib::Server> server_;
    testsupport::Driver driver_;
};

// Sends in its first Update and records what the request looked like in each later step.
class Sender : public engine::Component {
  public:
    // Set by the scene before the first Update, which calls it without a check.
    std::function<std::shared_ptr<engine::HttpRequest>()> send;
    std::shared_ptr<engine::HttpRequest> request;
    uint64_t sentFrame = 0, doneFrame = 0;
    bool doneInSendingFrame = false;
    void Update() override {
        // An empty request means nothing has been sent yet, so sending happens once.
        if (!request) {
            request = send();
            sentFrame = engine::Time::frameCount();
            // Hold this frame until the reply is in, so the next step of this frame could see it.
            auto& client = engine::Engine::Get().System<engine::HttpClient>();
            for (int i = 0; i < 5000 && client.completedWaiting() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else if (request->isDone() && !doneFrame) {
            // Zero stands for "not seen yet", so only the first frame that finds the request done
            // is kept.
            doneFrame = engine::Time::frameCount();
        }
    }
    // Runs later in the same frame as the sending Update, when the reply is already waiting; it
    // would catch a completion handed over too early.
    void LateUpdate() override {
        if (request && engine::Time::frameCount() == sentFrame && request->isDone())
            doneInSendingFrame = true;
    }
};

}  // namespace

TEST_F(Http, GetsTextBytesAndPictures) {
    auto text = client().Get(Url("/text"));
    auto bytes = client().GetBytes(Url("/bytes"));
    auto picture = client().GetPicture(Url("/png"));
    // Holds however fast the server answers, since no frame has been stepped yet.
    EXPECT_FALSE(text->isDone());
    ASSERT_TRUE(StepUntilDone(text) && StepUntilDone(bytes) && StepUntilDone(picture));
    EXPECT_TRUE(text->ok()) << text->errorMessage();
    EXPECT_EQ(text->status(), 200);
    EXPECT_EQ(text->body(), "héllo wörld");
    EXPECT_TRUE(bytes->ok());
    EXPECT_EQ(std::vector<uint8_t>(bytes->bytes().begin(), bytes->bytes().end()),
              (std::vector<uint8_t>{0, 1, 0xff, 0}));
    ASSERT_TRUE(picture->ok()) << picture->errorMessage();
    ASSERT_TRUE(picture->texture());
    EXPECT_EQ(picture->texture()->width(), 3);
    EXPECT_EQ(picture->texture()->GetPixel(1, 0), engine::Color(1, 0, 0, 1));

    // Bodies that are not what was asked for.
    auto notText = client().Get(Url("/png"));
    auto notPng = client().GetPicture(Url("/text"));
    ASSERT_TRUE(StepUntilDone(notText) && StepUntilDone(notPng));
    EXPECT_EQ(notText->error(), HttpError::Decode);
    EXPECT_EQ(notPng->error(), HttpError::Decode);
    // The exchange itself went well, so the status stays readable next to the decoding error.
    EXPECT_EQ(notPng->status(), 200);
    EXPECT_FALSE(notPng->texture());
}

TEST_F(Http, LimitsOnBodiesAndPictureSizes) {
    engine::HttpOptions small;
    // The reply is 5000 bytes: a limit of 4999 refuses it and a limit of 5000 lets it through, so
    // the limit itself is still allowed. The picture side below is tried the same way, with 2 and
    // 3.
    small.maxBodyBytes = 4999;
    engine::HttpOptions enough;
    enough.maxBodyBytes = 5000;
    auto cut = client().Get(Url("/big"), small);
    auto whole = client().Get(Url("/big"), enough);
    engine::HttpOptions narrow;
    narrow.maxPictureSide = 2;  // the test picture is 3 x 2
    engine::HttpOptions wide;
    wide.maxPictureSide = 3;
    auto refused = client().GetPicture(Url("/png"), narrow);
    auto taken = client().GetPicture(Url("/png"), wide);
    ASSERT_TRUE(StepUntilDone(cut) && StepUntilDone(whole) && StepUntilDone(refused) && StepUntilDone(taken));
    EXPECT_EQ(cut->error(), HttpError::Decode);
    // A body over the limit is dropped whole, not handed over cut short.
    EXPECT_TRUE(cut->body().empty());
    EXPECT_TRUE(whole->ok());
    EXPECT_EQ(whole->body().size(), 5000u);
    EXPECT_EQ(refused->error(), HttpError::Decode);
    EXPECT_FALSE(refused->texture());
    ASSERT_TRUE(taken->ok()) << taken->errorMessage();
    EXPECT_EQ(taken->texture()->width(), 3);
}

TEST_F(Http, PostsJsonWithHeaders) {
    engine::HttpOptions options;
    options.headers = {{"X-Token", "abc123"}};
    // The body holds a character outside ASCII, to show that the text reaches the server
    // unchanged.
    auto r = client().PostJson(Url("/echo"), R"({"cmd":7,"name":"한"})", options);
    ASSERT_TRUE(StepUntilDone(r));
    ASSERT_TRUE(r->ok()) << r->errorMessage();
    auto echo = engine::ParseJson(r->body());
    ASSERT_TRUE(echo);
    EXPECT_EQ((*echo)["body"], R"({"cmd":7,"name":"한"})");
    EXPECT_EQ((*echo)["type"], "application/json");
    EXPECT_EQ((*echo)["token"], "abc123");

    // Header texts cannot add lines to the request.
    options.headers = {{"X-Token", "a\r\nX-Admin: 1"}};
    auto smuggled = client().PostJson(Url("/echo"), "{}", options);
    options.headers = {{"Bad Name", "x"}};
    auto badName = client().PostJson(Url("/echo"), "{}", options);
    auto badUrl = client().Get(Url("/text\r\nX-Admin: 1"));
    ASSERT_TRUE(StepUntilDone(smuggled) && StepUntilDone(badName) && StepUntilDone(badUrl));
    // All three end as ordinary finished requests with a network error, so the caller learns of a
    // malformed header or address in the same way as of a failed connection.
    EXPECT_EQ(smuggled->error(), HttpError::Network);
    EXPECT_EQ(badName->error(), HttpError::Network);
    EXPECT_EQ(badUrl->error(), HttpError::Network);
}

TEST_F(Http, RedirectsAreFollowedUnlessTheRequestSaysNot) {
    engine::HttpOptions stay;
    stay.followRedirects = false;
    stay.headers = {{"X-Token", "abc123"}};
    // Only the headers are set here, so this request relies on the default of following redirects.
    auto followed = client().PostJson(Url("/moved"), "{}", {.headers = stay.headers});
    auto kept = client().PostJson(Url("/moved"), "{}", stay);
    ASSERT_TRUE(StepUntilDone(followed) && StepUntilDone(kept));
    ASSERT_TRUE(followed->ok()) << followed->errorMessage();
    // The token was given for /moved; finding it in the echo shows that custom headers go along to
    // the new address.
    EXPECT_EQ((*engine::ParseJson(followed->body()))["token"], "abc123");
    // Left unfollowed, the redirect counts as a status error, and its code is still there for the
    // caller.
    EXPECT_EQ(kept->error(), HttpError::Status);
    EXPECT_EQ(kept->status(), 307);
}

TEST_F(Http, StatusNetworkAndTimeoutErrorsAreToldApart) {
    auto missing = client().Get(Url("/missing"));
    auto refused = client().Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/text");
    engine::HttpOptions quick;
    // Real time, not frame time: the sleeps in StepUntilDone are what let it run out.
    quick.timeoutSeconds = 0.3;
    auto slow = client().Get(Url("/slow"), quick);
    auto notHttp = client().Get("ftp://127.0.0.1/file");
    ASSERT_TRUE(StepUntilDone(missing) && StepUntilDone(refused) && StepUntilDone(slow) &&
                StepUntilDone(notHttp));

    EXPECT_EQ(missing->error(), HttpError::Status);
    EXPECT_EQ(missing->status(), 404);
    EXPECT_EQ(missing->body(), "{\"result\":-1}");  // an error reply keeps its body
    EXPECT_FALSE(missing->ok());
    EXPECT_EQ(refused->error(), HttpError::Network) << refused->errorMessage();
    // No reply came, so there is no status to report.
    EXPECT_EQ(refused->status(), 0);
    EXPECT_EQ(slow->error(), HttpError::Timeout) << slow->errorMessage();
    EXPECT_EQ(notHttp->error(), HttpError::Network);
}

TEST_F(Http, CompletionNeverArrivesInTheFrameThatSentTheRequest) {
    driver_.RegisterScene("Net", [this](engine::Scene) {
        auto* s = engine::GameObject::Create("Sender")->AddComponent<Sender>();
        s->send = [this] { return client().Get(Url("/text")); };
    });
    // The single frame stepped next holds the sender's first Update, which sends and then blocks
    // until the reply is in.
    driver_.Start("Net");
    driver_.StepFrames(1);
    auto* sender = driver_.engine().FindObjectOfType<Sender>();
    ASSERT_TRUE(sender && sender->request);
    EXPECT_EQ(client().completedWaiting(), 1u);  // the reply was in during that frame...
    EXPECT_FALSE(sender->request->isDone());     // ...and held back
    EXPECT_FALSE(sender->doneInSendingFrame);
    driver_.StepFrames(1);
    EXPECT_TRUE(sender->request->ok());
    // Sent in frame n, seen done in frame n + 1, neither sooner nor later.
    EXPECT_EQ(sender->doneFrame, sender->sentFrame + 1);
}

namespace {
class Downloader : public engine::Component {
  public:
    std::string url, body;
    uint64_t resumedFrame = 0;
    bool finished = false;
    void Start() override { StartCoroutine(Fetch()); }
    // The local r keeps the request alive while the routine is suspended; the lines after the wait
    // run once it is done.
    engine::Routine Fetch() {
        auto r = engine::Engine::Get().System<engine::HttpClient>().Get(url);
        co_await r->Wait();
        body = r->body();
        resumedFrame = engine::Time::frameCount();
        finished = true;
    }
};
}  // namespace

TEST_F(Http, RoutinesWaitForARequest) {
    driver_.RegisterScene("Net", [this](engine::Scene) {
        // The address can be set after the component is added because Start, which reads it, waits
        // for the first frame.
        engine::GameObject::Create("Downloader")->AddComponent<Downloader>()->url = Url("/text");
    });
    driver_.Start("Net");
    auto* d = driver_.engine().FindObjectOfType<Downloader>();
    // Waits on the component's flag, since the request itself is known only inside the routine.
    for (int i = 0; i < 5000 && !d->finished; ++i) {
        driver_.StepFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(d->finished);
    EXPECT_EQ(d->body, "héllo wörld");
}

TEST_F(Http, ShuttingDownWithRequestsUnderWayIsSafe) {
    // A driver of its own, so that it can be deleted in mid-test while the fixture's server is
    // still holding both replies back.
    auto* engine = new testsupport::Driver();
    auto& c = engine->engine().System<engine::HttpClient>();
    auto slow = c.Get(Url("/slow"));
    auto other = c.Get(Url("/slow"));
    engine->StepFrames(2);
    delete engine;  // aborts the requests and joins the workers
    // The test's own pointers outlive the client; the aborted requests stay undone rather than
    // turning into errors.
    EXPECT_FALSE(slow->isDone());
    EXPECT_FALSE(other->isDone());
}

// A server whose certificate no trusted root signed is refused.
TEST(Https, UntrustedCertificatesAreRefused) {
    testsupport::TempDir dir;
    const auto certPath = dir / "cert.pem", keyPath = dir / "key.pem";
    {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        ASSERT_TRUE(key);
        X509* cert = X509_new();
        // Versions count from zero in this field, so 2 means an X.509 v3 certificate.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from an hour ago until an hour from now, and below named after the very host it
        // serves, so that neither the dates nor the name is the cause of the refusal.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same and the certificate is signed with its own key, so no
        // chain leads to a known root.
        X509_set_issuer_name(cert, name);
        // X509_sign returns the signature's size, or 0 on failure.
        ASSERT_GT(X509_sign(cert, key, EVP_sha256()), 0);
        FILE* f = fopen(certPath.c_str(), "w");
        PEM_write_X509(f, cert);
        fclose(f);
        f = fopen(keyPath.c_str(), "w");
        // No cipher and no passphrase, so the server can load the key without being asked for one.
        PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
        fclose(f);
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    LocalServer<httplib::SSLServer> server(certPath.c_str(), keyPath.c_str());
    // Turns false when the certificate or key could not be loaded; without this check a broken
    // server would also give the network error expected below.
    ASSERT_TRUE(server.server().is_valid());
    server.server().Get("/text", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("secret", "text/plain");
    });
    server.Start();
    testsupport::Driver driver;
    auto r = driver.engine().System<engine::HttpClient>().Get(
        "https://127.0.0.1:" + std::to_string(server.port()) + "/text");
    for (int i = 0; i < 5000 && !r->isDone(); ++i) {
        driver.StepFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(r->isDone());
    EXPECT_EQ(r->error(), HttpError::Network) << r->errorMessage();
    // The handler would answer with this text, so it must not show up in a request that was
    // refused.
    EXPECT_NE(r->body(), "secret");
}
