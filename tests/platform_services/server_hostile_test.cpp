// The platform-server program against clients that mean harm, on each store: bodies built to exhaust it,
// every transfer form over the limit, headers without end, slow clients, numbers past every range and texts
// no store can keep. Nothing refused may reach the store or the journal.
#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "servers/platform/http_front.h"
#include "tests/platform_services/server_api.h"
#include "tests/support/raw_http.h"

using testplatform::Api;
using testplatform::Json;
using testplatform::User;
using testsupport::PlatformServer;
using testsupport::RawConnection;

namespace {

using namespace std::chrono_literals;

// A server of its own on a fresh store, with a journal; one user logged in.
struct Bed {
    // The extra options go ahead of the journal option, and each step needs the one before it: the
    // store is seeded before the server opens it, the server must be up before its port can be
    // read, and the login goes through `api`.
    explicit Bed(const std::string& kind, std::vector<std::string> extra = {}) : fresh(kind, dir.path()) {
        testsupport::SeedPlatformStore(fresh.url(), testplatform::kBaseSeed);
        extra.insert(extra.end(), {"--journal", (dir / "journal").string()});
        server = std::make_unique<PlatformServer>(fresh.url(), extra);
        api = std::make_unique<testplatform::HttpApi>(server->port());
        user = Login("device-1");
    }

    // One request on a connection of its own.
    testsupport::RawReply Exchange(const std::string& request) {
        // Send's result is dropped on purpose: a server may refuse an 8 MB request before it has
        // taken all of it, and the reply alone decides the case.
        RawConnection c(server->port());
        c.Send(request);
        return c.Read();
    }
    // The header section is left open, so a caller can add its own length or transfer headers and
    // must end it with an empty line itself.
    static std::string Head(const std::string& path, const std::string& headers) {
        return "POST /v1.2/" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers;
    }
    // `headers` holds whole lines, each with its CRLF. The length counts the bytes as sent, so a
    // gzip body is announced by its compressed size.
    static std::string Post(const std::string& path, const std::string& body, const std::string& headers) {
        return Head(path, "Content-Type: application/json\r\n" + headers) +
               "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    std::string Auth() const { return "Authorization: Bearer " + user.session + "\r\n"; }

    Json Call(const std::string& path, int cmd, const Json& fields, const User* as) {
        return api->Post(path, cmd, fields, as);
    }
    User Login(const std::string& device) { return api->Login(device); }

    // Opens the store a second time beside the running server, so the count comes from what was
    // committed and not from what the server says.
    int64_t LogRows() {
        auto store = platform::Store::Open(fresh.url());
        return store->Transact(
            [](platform::Transaction& tx) { return tx.Run("SELECT COUNT(*) FROM logs").Int(0, 0); });
    }
    // A journal that does not exist yet counts as 0 lines, since the first getline fails.
    int JournalLines() {
        std::ifstream in(dir / "journal");
        int n = 0;
        for (std::string line; std::getline(in, line);)
            ++n;
        return n;
    }
    // Asks for a document that needs no session, on a new connection. The timeout turns a server
    // that hangs into a plain false instead of a test that never ends.
    bool Answers() {
        httplib::Client c("127.0.0.1", server->port());
        c.set_read_timeout(10s);
        auto res = c.Get("/zembrix_api.json");
        return res && res->status == 200;
    }

    // The order of these members matters: `fresh` is built from the path of `dir`, and destruction
    // runs backwards, so the server object goes before the store and folder it works on.
    testsupport::TempDir dir;
    testsupport::FreshStore fresh;
    std::unique_ptr<PlatformServer> server;
    std::unique_ptr<testplatform::HttpApi> api;
    User user;
};

// A play log of `user`: the operation that writes a log row, so whatever is accepted shows in the store.
Json PlayLog(const User& user) {
    // These are the fields of an acceptable log. A case spoils one thing at a time by adding to
    // this text, so a refusal can be put down to that addition.
    Json b = Api::Common(user.id);
    b["cmd"] = "22";
    for (const char* k : {"action", "label", "value1", "value2"})
        b[k] = "1";
    b["jsondata"] = "";
    return b;
}

// The play log's text with `member` ("\"name\":value") added last.
std::string With(const User& user, const std::string& member) {
    // Works on the text because a JSON object holds a name once. Adding `"cmd":"99999999999"`
    // leaves the good "22" in front and the bad value behind it, and the cases expect the request
    // to be refused for the later one.
    std::string text = engine::DumpJson(PlayLog(user));
    text.pop_back();
    return text + "," + member + "}";
}

// Nested(2) gives `[[]]`. Placed as a member of the play log it lies inside one more level, the
// outer object, so Nested(63) makes a body 64 levels deep and Nested(64) one of 65.
std::string Nested(size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// KeysObject(2) gives `{"k0":0,"k1":0}`. The names are all different, so the number asked for is
// also the number of distinct keys.
std::string KeysObject(size_t keys) {
    std::string out = "{";
    for (size_t i = 0; i < keys; ++i)
        out += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    return out + "}";
}

std::string Chunked(const std::string& body) {
    std::string out;
    // Pieces of 65536 bytes, the last one shorter because substr stops at the end. The 8 MB pad
    // with the log around it makes 128 full chunks and a small one; an empty body leaves just the
    // closing chunk.
    for (size_t at = 0; at < body.size(); at += 65536) {
        const std::string part = body.substr(at, 65536);
        char size[16];
        // A chunk's size is written in hex without a prefix: a full piece is `10000`, which fits
        // the buffer with room to spare.
        std::snprintf(size, sizeof size, "%zx", part.size());
        out += std::string(size) + "\r\n" + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

std::string Gzip(const std::string& text) {
    z_stream z{};
    // Adding 16 to the 15 window bits makes zlib write a gzip header and trailer instead of its
    // own format.
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound is the largest size the output can reach, so one deflate call with Z_FINISH
    // completes the stream and no loop is needed.
    std::string out(deflateBound(&z, text.size()), '\0');
    // zlib declares its input pointer without const but does not write through it, so the cast
    // leaves `text` unchanged.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // The buffer was sized for the worst case. It is cut to the bytes really written, or the body
    // would end in a run of zeros.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The parameter is the kind of store, handed to Bed, so each test of this suite runs once per
// kind.
class Hostile : public ::testing::TestWithParam<std::string> {};

// The cases share one server and run in order, so damage done by one shows in those after it.
// Accepted cases stand among the refused ones to prove that the limit itself, and not the form of
// the request, is what gets refused.
TEST_P(Hostile, EveryHostileRequestIsRefusedAndNothingOfItIsKept) {
    Bed bed(GetParam());
    const User& u = bed.user;
    const std::string auth = bed.Auth();
    const std::string json = "Content-Type: application/json\r\n";
    // 8 << 20 is 8388608 bytes of padding, and the log around it makes the body a little longer
    // still.
    const std::string eightMegabytes = With(u, "\"pad\":\"" + std::string(8 << 20, 'x') + "\"");
    std::string headers;
    // The loop runs on the total size, not on a count: lines of 114 to 117 bytes reach 1048576
    // bytes after about nine thousand of them.
    for (int i = 0; headers.size() < (1 << 20); ++i)
        headers += "X-Filler-" + std::to_string(i) + ": " + std::string(100, 'y') + "\r\n";
    // `result` is compared with the reply's JSON except under status 431, so the 0 given there is
    // not checked.
    struct Case {
        const char* name;
        std::string request;
        int status;
        int result;  // 0 with status 200: accepted
    };
    // Limits come in pairs, one step over and exactly at it. The 20,000 keys lose their braces
    // through substr, so they join the log's own top level instead of a nested object. The
    // announced length of 8 MB is followed by a single byte, so the 413 has to come from the
    // header alone. 2^63 is one more than a signed 64-bit number holds, and 2^64 - 1 is the last
    // an unsigned one does. The gzip body is small on the wire and gets a 400, not the 413 of an
    // oversize body.
    const std::vector<Case> cases = {
        {"nested 100,000 levels", bed.Post("log/setPlayLog", With(u, "\"deep\":" + Nested(100000)), auth),
         400, -100},
        {"nested 65 levels", bed.Post("log/setPlayLog", With(u, "\"deep\":" + Nested(64)), auth), 400, -100},
        {"nested 64 levels", bed.Post("log/setPlayLog", With(u, "\"deep\":" + Nested(63)), auth), 200, 0},
        {"an object of 1001 keys", bed.Post("log/setPlayLog", With(u, "\"pad\":" + KeysObject(1001)), auth),
         400, -100},
        {"an object of 1000 keys", bed.Post("log/setPlayLog", With(u, "\"pad\":" + KeysObject(1000)), auth),
         200, 0},
        {"20,000 keys at the top",
         bed.Post("log/setPlayLog", With(u, KeysObject(20000).substr(1, KeysObject(20000).size() - 2)), auth),
         400, -100},
        {"a chunked body of 8 MB",
         bed.Head("log/setPlayLog", json + auth + "Transfer-Encoding: chunked\r\n\r\n") +
             Chunked(eightMegabytes),
         413, -103},
        {"a chunked body under the limit",
         bed.Head("log/setPlayLog", json + auth + "Transfer-Encoding: chunked\r\n\r\n") +
             Chunked(engine::DumpJson(PlayLog(u))),
         200, 0},
        {"a length of 8 MB",
         bed.Head("log/setPlayLog", json + auth + "Content-Length: 8388608\r\n\r\n") + "{", 413, -103},
        {"a body with no length",
         bed.Head("log/setPlayLog", json + auth + "\r\n") + eightMegabytes.substr(0, 100000), 400, -100},
        {"a gzip body inflating to 8 MB",
         bed.Post("log/setPlayLog", Gzip(eightMegabytes), auth + "Content-Encoding: gzip\r\n"), 400, -100},
        {"a header section of 1 MB", bed.Post("log/setPlayLog", engine::DumpJson(PlayLog(u)), auth + headers),
         431, 0},
        {"a cmd past the int range", bed.Post("log/setPlayLog", With(u, "\"cmd\":\"99999999999\""), auth),
         400, -102},
        {"a cmd of 2^64 - 1", bed.Post("log/setPlayLog", With(u, "\"cmd\":18446744073709551615"), auth), 400,
         -102},
        {"a number of 2^64 - 1", bed.Post("log/setPlayLog", With(u, "\"action\":18446744073709551615"), auth),
         400, -100},
        {"a number of 2^63", bed.Post("log/setPlayLog", With(u, "\"action\":9223372036854775808"), auth), 400,
         -100},
        {"a number past 2^64", bed.Post("log/setPlayLog", With(u, "\"action\":100000000000000000000"), auth),
         400, -100},
        {"a text holding a NUL", bed.Post("log/setPlayLog", With(u, "\"jsondata\":\"a\\u0000b\""), auth), 400,
         -100},
        {"a key holding a NUL", bed.Post("log/setPlayLog", With(u, "\"a\\u0000b\":\"\""), auth), 400, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted anew before each request, because accepted cases raise both numbers for the ones
        // that follow.
        const int64_t rows = bed.LogRows();
        const int lines = bed.JournalLines();
        auto reply = bed.Exchange(c.request);
        EXPECT_EQ(reply.status, c.status) << reply.body.substr(0, 300);
        const bool accepted = c.status == 200;
        // The 431 reply is judged by its status alone; the others must carry the JSON reply object
        // a game client reads.
        if (c.status != 431) {
            auto body = engine::ParseJson(reply.body);
            ASSERT_TRUE(body && body->is_object()) << reply.body.substr(0, 300);
            EXPECT_EQ((*body)["result"], c.result);
            if (!accepted) EXPECT_FALSE((*body)["result_message"].get<std::string>().empty());
        }
        // An accepted request adds exactly one row and one journal line, a refused one neither.
        // This would catch a request that is answered with an error after it has been written.
        EXPECT_EQ(bed.LogRows(), rows + (accepted ? 1 : 0));
        EXPECT_EQ(bed.JournalLines(), lines + (accepted ? 1 : 0));
        // An assertion, not an expectation: once the server stops answering, the remaining cases
        // would say nothing.
        ASSERT_TRUE(bed.Answers());
    }
}

// A NUL cannot be kept by PostgreSQL: both stores refuse it rather than one keeping it and one cutting it.
TEST_P(Hostile, ATextWithANulIsRefusedOnEveryStore) {
    Bed bed(GetParam());
    // Joined from pieces because a literal with the NUL inside would end there when turned into a
    // string. This one keeps all 12 bytes.
    const std::string text = std::string("before") + '\0' + "after";
    Json saved = bed.Call("user/savePlayerData", 14, {{"keyword", "slot"}, {"data", text}}, &bed.user);
    EXPECT_EQ(saved["result"], -100);
    // An empty answer shows that not even the part before the NUL was stored.
    EXPECT_EQ(bed.Call("user/loadPlayerData", 15, {{"keyword", "slot"}}, &bed.user)["data"], "");
    Json posted = bed.Call("talk/post", 52,
                           {{"type", "30"},
                            {"parent_no", "0"},
                            {"group_no", "0"},
                            {"user_id", bed.user.id},
                            {"user_name", "A"},
                            {"user_photo", ""},
                            {"title", "t"},
                            {"content", text},
                            {"security", "0"}},
                           &bed.user);
    EXPECT_EQ(posted["result"], -100);
    Json talks =
        bed.Call("talk/getList", 51,
                 {{"group_no", "0"}, {"type", "0"}, {"range_min", "0"}, {"range_max", "10"}}, &bed.user);
    // A post cut at the NUL would still be listed, so the list has to be empty.
    EXPECT_EQ(talks["talk_list"].size(), 0u);
    // The store itself refuses one too, never cutting it short.
    auto store = platform::Store::Open(bed.fresh.url());
    const bool pg = store->backend() == platform::Backend::Postgres;
    // Both outcomes are checked: PostgreSQL must throw, SQLite must not. What counts is that the
    // text is bound as a parameter, not that a row changes.
    try {
        store->Transact([&](platform::Transaction& tx) {
            tx.Run("UPDATE player_data SET data = ? WHERE user_id = -1", {text});
        });
        EXPECT_FALSE(pg) << "PostgreSQL took a text it cannot keep";
    } catch (const platform::StoreError& e) {
        EXPECT_TRUE(pg) << e.what();
        // The message has to name the NUL, so an error with another cause, such as a bad
        // statement, does not pass for the refusal.
        EXPECT_NE(std::string(e.what()).find("NUL"), std::string::npos) << e.what();
    }
}

// 64 connections that send a byte now and then hold no worker: an ordinary request is answered beside them
// (in well under a second on an idle machine; the bound here leaves room for a busy one).
TEST_P(Hostile, SlowClientsLeaveAnOrdinaryRequestAnswered) {
    Bed bed(GetParam());
    const std::string request = bed.Post("log/setPlayLog", engine::DumpJson(PlayLog(bed.user)), bed.Auth());
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 64; ++i) {
        slow.push_back(std::make_unique<RawConnection>(bed.server->port()));
        // Half stop inside the header section, half inside the body.
        const size_t cut = i % 2 ? 10 : request.size() - 10;
        ASSERT_TRUE(slow.back()->Send(request.substr(0, cut)));
    }
    // Each round waits, sends an ordinary request and only then feeds the slow connections, so all
    // 64 are open and unfinished while that request is served.
    for (int round = 0; round < 2; ++round) {
        std::this_thread::sleep_for(1500ms);
        httplib::Client c("127.0.0.1", bed.server->port());
        c.set_connection_timeout(3s);
        c.set_read_timeout(3s);
        Json login = Api::Common("");
        // A new keyword per round makes each login that of a new device, so it has to write to the
        // store and not just find a user.
        login.update({{"cmd", "8"}, {"keyword", "ordinary-" + std::to_string(round)}, {"email", ""}});
        auto res = c.Post("/v1.2/user/getUniqID", engine::DumpJson(login), "application/json");
        ASSERT_TRUE(res) << "round " << round << ": " << httplib::to_string(res.error());
        EXPECT_EQ(res->status, 200);
        for (size_t i = 0; i < slow.size(); ++i) {
            const size_t cut = i % 2 ? 10 : request.size() - 10;
            // Round 0 sends the byte at `cut`, round 1 the one after it. Those stopped in the body
            // lack 10 bytes and get 2, so no slow request is ever completed.
            EXPECT_TRUE(slow[i]->Send(request.substr(cut + static_cast<size_t>(round), 1)));
            EXPECT_TRUE(slow[i]->Waiting()) << "slow connection " << i << " was cut";
        }
    }
}

// The store's name becomes the end of the test's name, which allows letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Both, Hostile, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// ---------------------------------------------------------------- the front end, on one store

TEST(PlatformServerFront, ARequestMustArriveWithinItsDeadlineWhileKeptAliveOnesGoOn) {
    Bed bed("sqlite", {"--request-timeout", "2"});
    const std::string request = bed.Post("log/setPlayLog", engine::DumpJson(PlayLog(bed.user)), bed.Auth());
    RawConnection trickle(bed.server->port());
    // A keep-alive connection asks every half second for longer than the deadline: each request has its own.
    httplib::Client alive("127.0.0.1", bed.server->port());
    alive.set_keep_alive(true);
    alive.set_read_timeout(10s);
    // Read after the trickling connection was opened, so the time measured can come out a little
    // under the real 2 seconds. The lower bound of 1500 ms further down allows for that.
    const auto start = std::chrono::steady_clock::now();
    size_t sent = 0;
    bool cut = false;
    // Ten rounds of up to half a second make about 5 seconds, well past the deadline of 2.
    for (int i = 0; i < 10; ++i) {
        // Sending to a connection the other side has just closed can still succeed, so a failed
        // send alone would miss the cut; ClosedWithin looks for it and also sets the pace.
        cut = !trickle.Send(request.substr(sent++, 1)) || trickle.ClosedWithin(500ms);
        auto res = alive.Get("/zembrix_api.json");
        ASSERT_TRUE(res) << "request " << i;
        EXPECT_EQ(res->status, 200);
        if (cut) break;
    }
    // The idle timeout is longer than the pauses: only the deadline can have cut it.
    if (!cut) cut = trickle.ClosedWithin(8s);
    EXPECT_TRUE(cut);
    // The cut must not come early either: a server that drops an unfinished request at once would
    // fail here.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1500ms);
    EXPECT_TRUE(bed.Answers());
}

TEST(PlatformServerFront, ConnectionsOfOneAddressAreCappedAndOthersStillServed) {
    Bed bed("sqlite", {"--max-per-address", "4"});
    // HTTP/1.1 without a Connection header keeps the connection open after the reply, so it goes
    // on holding its place.
    const std::string request = "GET /zembrix_api.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // A connection of 127.0.0.1 that has been answered and is kept alive; the server may still be closing
    // the ones the bed used, so a refused attempt is tried again.
    auto answered = [&]() -> std::unique_ptr<RawConnection> {
        for (int attempt = 0; attempt < 50; ++attempt) {
            auto c = std::make_unique<RawConnection>(bed.server->port());
            c->Send(request);
            // Handed out only after a 200, which proves that the server took the connection in and
            // did not turn it away.
            if (c->Read(10s).status == 200) return c;
            std::this_thread::sleep_for(100ms);
        }
        return nullptr;
    };
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(answered());
        ASSERT_TRUE(held.back());
    }
    RawConnection fifth(bed.server->port());
    fifth.Send(request);
    // Status 0 means that no HTTP reply was read: a connection over the cap gets no error page.
    EXPECT_EQ(fifth.Read(10s).status, 0);
    RawConnection elsewhere(bed.server->port(), "127.0.0.2");
    elsewhere.Send(request);
    EXPECT_EQ(elsewhere.Read().status, 200);
    // A closed connection frees its place.
    held.pop_back();
    // Three are still held, so this one is the fourth again and fits under the cap.
    EXPECT_TRUE(answered());
}

// Connections opened together are answered side by side: a request its handler holds holds no other
// connection's, though the front has fewer threads than it may have connections.
TEST(PlatformServerFront, ConnectionsOpenedTogetherAreAnsweredSideBySide) {
    constexpr int kClients = 4;
    // Declared ahead of `front` because its handler holds these by reference: they must outlive
    // it.
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    // Each request waits until all four are inside the handler. wait_for lets go of the mutex
    // meanwhile, so the others can get in. Served one after another, the first would wait out its
    // 5 seconds and answer "alone".
    platform::HttpFront front(platform::FrontOptions{}, [&](const platform::HttpRequest&) {
        std::unique_lock lock(mutex);
        ++arrived;
        changed.notify_all();
        const bool met = changed.wait_for(lock, 5s, [&] { return arrived >= kClients; });
        return platform::HttpReply{200, "text/plain", met ? "met" : "alone"};
    });
    // Asking for port 0 lets the system pick a free one, which ListenOn writes back here.
    int port = 0;
    std::string why;
    const int fd = platform::ListenOn("127.0.0.1", 0, port, why);
    ASSERT_GE(fd, 0) << why;
    front.Start(fd);
    std::vector<std::unique_ptr<RawConnection>> clients;
    for (int i = 0; i < kClients; ++i)
        clients.push_back(std::make_unique<RawConnection>(port));
    // All requests go out before any reply is read; reading after each send would itself put them
    // in a row.
    for (auto& c : clients)
        c->Send("GET /meet HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    for (auto& c : clients) {
        // Longer than the handler's 5 seconds, so a request left alone is reported by its text and
        // not as a missing reply.
        const testsupport::RawReply reply = c->Read(20s);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, "met");
    }
    front.Stop(5s);
}

TEST(PlatformServerFront, ASecondServerOnAPortInUseExitsOneAndTheFirstGoesOn) {
    Bed bed("sqlite");
    // The second server gets a store of its own, so the port is the only thing the two can clash
    // over.
    testsupport::TempDir other;
    // The time limit matters if the test fails: a server that did start would not end by itself.
    auto run = testsupport::RunPlatformServer({"serve", "--port", std::to_string(bed.server->port()),
                                               "--storage", "sqlite:" + (other / "p.db").string()},
                                              std::chrono::seconds(20));
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("cannot listen on 127.0.0.1:" + std::to_string(bed.server->port())),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(run.out.empty());
    // device-10 to device-17 are new to the store, so each login has to create a user and shows
    // that the first server still writes.
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(bed.Login("device-" + std::to_string(i + 10)).id.empty());
}

// What the server keeps about players is the owner's alone, and the device key is not in it.
TEST(PlatformServerFront, TheStoreAndJournalAreTheOwnersAloneAndHoldNoDeviceKey) {
    testsupport::TempDir dir;
    const std::string db = (dir / "p.db").string();
    { std::ofstream(dir / "journal") << ""; }
    // The files exist beforehand, readable by everyone. The server has to narrow what it finds,
    // not just create new files with tight permissions.
    std::filesystem::permissions(dir / "journal", std::filesystem::perms(0644));
    testsupport::SeedPlatformStore("sqlite:" + db, testplatform::kBaseSeed);
    std::filesystem::permissions(db, std::filesystem::perms(0644));
    PlatformServer server("sqlite:" + db, {"--journal", (dir / "journal").string()});
    httplib::Client c("127.0.0.1", server.port());
    Json body = Api::Common("");
    body.update({{"cmd", "8"}, {"keyword", "secret-device-key"}, {"email", ""}});
    auto res = c.Post("/v1.2/user/getUniqID", engine::DumpJson(body), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // Checked while the server runs, because SQLite removes its -wal and -shm files when the last
    // connection closes cleanly.
    for (const char* name : {"p.db", "p.db-wal", "p.db-shm", "journal"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(std::filesystem::exists(dir / name));
        EXPECT_EQ(std::filesystem::status(dir / name).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    EXPECT_EQ(server.Stop(), 0);
    // Read after the stop, when nothing is being written any more. A -wal file that is gone by
    // then reads as empty and passes.
    for (const char* name : {"p.db", "p.db-wal", "journal"}) {
        SCOPED_TRACE(name);
        std::ifstream in(dir / name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find("secret-device-key"), std::string::npos);
    }
    std::ifstream journal(dir / "journal");
    std::string line;
    ASSERT_TRUE(std::getline(journal, line));
    // The journal keeps the request body as a string inside its own JSON, hence the escaped quotes
    // around the masked key.
    EXPECT_NE(line.find(R"(\"keyword\":\"***\")"), std::string::npos) << line;
}

}  // namespace
