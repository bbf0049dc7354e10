// The platform-server program under load over HTTP on loopback, one connection per client thread:
// gift/getList and rank/getListAroundMe on each store, directly and through nginx in front of two servers
// (scripts/serve-cluster), with 1, 8 and 50 clients, and beside 64 slow clients that send a byte every 4 s.
// Reported: requests per second and the median and 99th-percentile latency of one request, and both as
// ratios to the server's own HTTP front (libmicrohttpd) in this process answering "hello" with as many
// clients, the ceiling of that stack on this machine: `ratio` (requests per second; higher is better, also
// as `rps_x_hello`) and `p99_x_hello` (lower is better).
//
// The tail under load, for the figure of 50 clients over 30 s:
//   bench_platform_server --benchmark_filter=Clients50 --benchmark_min_time=30
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/codec/json_record.h"
#include "servers/platform/http_front.h"
#include "tests/support/platform_server.h"
#include "tests/support/raw_http.h"
#include "tests/support/temp_dir.h"

namespace {

using Json = engine::OrderedJson;
using Clock = std::chrono::steady_clock;

constexpr int kUsers = 400;
constexpr int kGiftsEach = 5;

struct User {
    std::string id;
    std::string session;
};

Json Common(const std::string& uniqid) {
    return {{"appid", "1"},    {"apppw", "1234"},  {"appver", "0.1"},  {"appvc", "1"},
            {"country", "kr"}, {"language", "ko"}, {"dmodel", ""},     {"dos", ""},
            {"market", "20"},  {"scrwidth", "0"},  {"scrheight", "0"}, {"uniqid", uniqid}};
}

std::string Body(const std::string& uniqid, int cmd, const Json& fields) {
    Json b = Common(uniqid);
    b["cmd"] = std::to_string(cmd);
    for (auto& [k, v] : fields.items())
        b[k] = v;
    return engine::DumpJson(b);
}

constexpr const char* kSeed = R"({"apps": [{"appid": 1, "password": "1234"}]})";

// Users with scores and gifts, made through the server at `port` (by eight clients at once) on the store at
// `storage`.
std::vector<User> Populate(int port, const std::string& storage) {
    std::vector<User> users(kUsers);
    std::atomic<bool> failed{false};
    std::vector<std::thread> makers;
    for (int t = 0; t < 8; ++t)
        makers.emplace_back([&, t] {
            httplib::Client c("127.0.0.1", port);
            c.set_keep_alive(true);
            for (int i = t; i < kUsers && !failed; i += 8) {
                auto r = c.Post("/v1.2/user/getUniqID",
                                Body("", 8, {{"keyword", "bench-" + std::to_string(i)}, {"email", ""}}),
                                "application/json");
                std::optional<Json> reply;
                if (auto parsed = r ? engine::ParseJson(r->body) : engine::ParseJson(""); parsed)
                    reply = *parsed;
                if (!reply || !reply->contains("session_key")) {
                    failed = true;
                    return;
                }
                User u{(*reply)["uniqid"], (*reply)["session_key"]};
                httplib::Headers auth{{"Authorization", "Bearer " + u.session}};
                c.Post("/v1.2/rank/setScore", auth,
                       Body(u.id, 33,
                            {{"period", "20"},
                             {"keyword", "Adventure"},
                             {"point", std::to_string((i * 7919) % 1000)},
                             {"level", "1"},
                             {"name", "player " + std::to_string(i)},
                             {"photo_url", ""},
                             {"info", ""}}),
                       "application/json");
                users[static_cast<size_t>(i)] = std::move(u);
            }
        });
    for (auto& t : makers)
        t.join();
    if (failed) throw std::runtime_error("the server does not answer");
    Json gifts = Json::array();
    for (const User& u : users)
        for (int g = 0; g < kGiftsEach; ++g)
            gifts.push_back(
                {{"appid", 1}, {"receiver", u.id}, {"sender", "GM"}, {"item_id", g}, {"item_count", 1}});
    testsupport::SeedPlatformStore(storage, engine::DumpJson(Json{{"gifts", gifts}}));
    return users;
}

// Where the load goes: one server on a fresh store, or the front of a cluster; made on first use, kept for
// the run.
class Bed {
  public:
    virtual ~Bed() = default;
    virtual int port() const = 0;
    const User& user(size_t i) const { return users_[i % users_.size()]; }

  protected:
    std::vector<User> users_;
};

class ServerBed final : public Bed {
  public:
    explicit ServerBed(const std::string& kind) {
        store_ = std::make_unique<testsupport::FreshStore>(kind, dir_.path());
        testsupport::SeedPlatformStore(store_->url(), kSeed);
        server_ = std::make_unique<testsupport::PlatformServer>(store_->url());
        users_ = Populate(server_->port(), store_->url());
    }
    int port() const override { return server_->port(); }

  private:
    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::FreshStore> store_;
    std::unique_ptr<testsupport::PlatformServer> server_;
};

class ClusterBed final : public Bed {
  public:
    ClusterBed() : cluster_(2, kSeed) { users_ = Populate(cluster_.frontPort(), cluster_.storage()); }
    int port() const override { return cluster_.frontPort(); }

  private:
    testsupport::PlatformCluster cluster_;
};

// The ceiling: the server's HTTP front, with the options the program serves with, answering "hello" to
// every request.
class HelloBed final : public Bed {
  public:
    HelloBed()
        : front_(platform::FrontOptions{}, [](const platform::HttpRequest&) {
              platform::HttpReply reply;
              reply.contentType = "text/plain";
              reply.body = "hello";
              return reply;
          }) {
        std::string why;
        const int fd = platform::ListenOn("127.0.0.1", 0, port_, why);
        if (fd < 0) throw std::runtime_error("the hello server cannot listen: " + why);
        front_.Start(fd);
        users_.push_back({"1", "hello"});
    }
    ~HelloBed() override { front_.Stop(std::chrono::seconds(5)); }
    int port() const override { return port_; }

  private:
    platform::HttpFront front_;
    int port_ = 0;
};

Bed* BedFor(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Bed>> beds;
    std::lock_guard lock(mutex);
    auto& bed = beds[name];
    if (!bed) {
        if (name == "hello")
            bed = std::make_unique<HelloBed>();
        else if (name == "front")
            bed = std::make_unique<ClusterBed>();
        else
            bed = std::make_unique<ServerBed>(name);
    }
    return bed.get();
}

// One client's requests: gift lists or rankings of the bed's users in turn.
class Client {
  public:
    Client(Bed& bed, bool ranking, size_t first)
        : bed_(bed), ranking_(ranking), next_(first), http_("127.0.0.1", bed.port()) {
        http_.set_keep_alive(true);
        http_.set_tcp_nodelay(true);
        http_.set_read_timeout(std::chrono::seconds(30));
    }
    // The latency in microseconds; negative when the request failed.
    double Call() {
        const User& u = bed_.user(next_++);
        const std::string body = ranking_ ? Body(u.id, 36,
                                                 {{"local", "0"},
                                                  {"period", "20"},
                                                  {"keyword", "Adventure"},
                                                  {"range_upper", "7"},
                                                  {"row_count", "15"}})
                                          : Body(u.id, 27, Json::object());
        httplib::Headers auth{{"Authorization", "Bearer " + u.session}};
        const auto start = Clock::now();
        auto res = http_.Post(ranking_ ? "/v1.2/rank/getListAroundMe" : "/v1.2/gift/getList", auth, body,
                              "application/json");
        const double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        return res && res->status == 200 ? micros : -1;
    }

  private:
    Bed& bed_;
    bool ranking_;
    size_t next_;
    httplib::Client http_;
};

struct Figures {
    double rps = 0;  // of one client
    double p50 = 0;
    double p99 = 0;
};

Figures Summarize(std::vector<double>& micros, Clock::duration elapsed) {
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) {
        return micros[std::min(micros.size() - 1, static_cast<size_t>(q * micros.size()))];
    };
    return {static_cast<double>(micros.size()) / std::chrono::duration<double>(elapsed).count(), at(0.5),
            at(0.99)};
}

// The hello server's figures per client with `clients` clients at once, measured once.
Figures Ceiling(int clients) {
    static std::mutex mutex;
    static std::map<int, Figures> known;
    std::lock_guard lock(mutex);
    if (auto it = known.find(clients); it != known.end()) return it->second;
    Bed* bed = BedFor("hello");
    std::vector<Figures> each(static_cast<size_t>(clients));
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t)
        threads.emplace_back([&, t] {
            Client c(*bed, false, 0);
            for (int warm = 0; warm < 200; ++warm)
                c.Call();
            std::vector<double> micros;
            const auto start = Clock::now();
            while (Clock::now() - start < std::chrono::seconds(1))
                if (double m = c.Call(); m >= 0) micros.push_back(m);
            if (!micros.empty()) each[static_cast<size_t>(t)] = Summarize(micros, Clock::now() - start);
        });
    for (auto& t : threads)
        t.join();
    Figures f;
    for (const Figures& e : each) {
        f.rps += e.rps / clients;
        f.p50 += e.p50 / clients;
        f.p99 += e.p99 / clients;
    }
    return known[clients] = f;
}

// Calls until the benchmark has enough, then reports the figures of this client: `threaded` for counters that
// are averaged over the clients of a run.
void Measure(benchmark::State& state, Client& c, const Figures& ceiling, bool threaded) {
    std::vector<double> micros;
    const auto start = Clock::now();
    for (auto _ : state) {
        const double m = c.Call();
        if (m < 0) {
            state.SkipWithError("a request failed");
            break;
        }
        micros.push_back(m);
    }
    if (micros.empty()) return;
    const Figures f = Summarize(micros, Clock::now() - start);
    const auto each = threaded ? benchmark::Counter::kAvgThreads : benchmark::Counter::kDefaults;
    state.counters["rps"] =
        benchmark::Counter(static_cast<double>(micros.size()), benchmark::Counter::kIsRate);
    state.counters["p50_us"] = benchmark::Counter(f.p50, each);
    state.counters["p99_us"] = benchmark::Counter(f.p99, each);
    state.counters["max_us"] = benchmark::Counter(micros.back(), each);
    if (ceiling.rps > 0) {
        state.counters["ratio"] = benchmark::Counter(f.rps / ceiling.rps, each);
        state.counters["rps_x_hello"] = benchmark::Counter(f.rps / ceiling.rps, each);
        state.counters["p99_x_hello"] = benchmark::Counter(f.p99 / ceiling.p99, each);
    }
}

void Load(benchmark::State& state, const std::string& bedName, bool ranking) {
    Bed* bed = nullptr;
    Figures ceiling;
    try {
        bed = BedFor(bedName);
        ceiling = Ceiling(state.threads());
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    Client c(*bed, ranking, static_cast<size_t>(state.thread_index()) * 97);
    Measure(state, c, ceiling, true);
}

void BM_Hello(benchmark::State& state) {
    Load(state, "hello", false);
}
void BM_GiftList_Sqlite(benchmark::State& state) {
    Load(state, "sqlite", false);
}
void BM_GiftList_Postgres(benchmark::State& state) {
    Load(state, "postgresql", false);
}
void BM_GiftList_FrontOfTwo(benchmark::State& state) {
    Load(state, "front", false);
}
void BM_RankAroundMe_Sqlite(benchmark::State& state) {
    Load(state, "sqlite", true);
}
void BM_RankAroundMe_Postgres(benchmark::State& state) {
    Load(state, "postgresql", true);
}
void BM_RankAroundMe_FrontOfTwo(benchmark::State& state) {
    Load(state, "front", true);
}
BENCHMARK(BM_Hello)->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(BM_GiftList_Sqlite)->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(BM_GiftList_Postgres)->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(BM_GiftList_FrontOfTwo)->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(BM_RankAroundMe_Sqlite)->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(BM_RankAroundMe_Postgres)->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(BM_RankAroundMe_FrontOfTwo)->UseRealTime()->Threads(1)->Threads(8);

// The tail with 50 clients at once.
void BM_Clients50_GiftList_Postgres(benchmark::State& state) {
    Load(state, "postgresql", false);
}
void BM_Clients50_GiftList_FrontOfTwo(benchmark::State& state) {
    Load(state, "front", false);
}
BENCHMARK(BM_Clients50_GiftList_Postgres)->UseRealTime()->Threads(50);
BENCHMARK(BM_Clients50_GiftList_FrontOfTwo)->UseRealTime()->Threads(50);

// One ordinary client beside 64 connections that each send one byte of a request every 4 s.
void BM_BesideSlowClients_GiftList_Sqlite(benchmark::State& state) {
    Bed* bed = nullptr;
    try {
        bed = BedFor("sqlite");
        Ceiling(1);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const std::string request =
        "POST /v1.2/gift/getList HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n";
    std::vector<std::unique_ptr<testsupport::RawConnection>> slow;
    for (int i = 0; i < 64; ++i)
        slow.push_back(std::make_unique<testsupport::RawConnection>(bed->port()));
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        for (size_t at = 0; !done && at < request.size(); ++at) {
            for (auto& c : slow)
                c->Send(request.substr(at, 1));
            for (int i = 0; i < 40 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    Client c(*bed, false, 0);
    Measure(state, c, Ceiling(1), false);
    done = true;
    trickle.join();
}
BENCHMARK(BM_BesideSlowClients_GiftList_Sqlite)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
