// The platform-server program under load on each store: gift/getList and rank/getListAroundMe over HTTP on
// loopback, one keep-alive connection per client thread. Reported: requests per second and the median and
// 99th-percentile latency of one request.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/codec/json_record.h"
#include "tests/support/platform_server.h"

namespace {

using Json = engine::OrderedJson;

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

// One server on a fresh store with users, scores and gifts, made on first use and kept for the run.
class Bed {
  public:
    explicit Bed(const std::string& kind) {
        std::string pattern = (std::filesystem::temp_directory_path() / "heromerge-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        store_ = std::make_unique<testsupport::FreshStore>(kind, dir_);
        testsupport::SeedPlatformStore(store_->url(), R"({"apps": [{"appid": 1, "password": "1234"}]})");
        server_ = std::make_unique<testsupport::PlatformServer>(store_->url());
        httplib::Client c("127.0.0.1", server_->port());
        Json gifts = Json::array();
        for (int i = 0; i < kUsers; ++i) {
            auto r = c.Post("/v1.2/user/getUniqID",
                            Body("", 8, {{"keyword", "bench-" + std::to_string(i)}, {"email", ""}}),
                            "application/json");
            if (!r) throw std::runtime_error("the server does not answer");
            Json reply = *engine::ParseJson(r->body);
            User u{reply["uniqid"], reply["session_key"]};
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
            for (int g = 0; g < kGiftsEach; ++g)
                gifts.push_back(
                    {{"appid", 1}, {"receiver", u.id}, {"sender", "GM"}, {"item_id", g}, {"item_count", 1}});
            users_.push_back(std::move(u));
        }
        testsupport::SeedPlatformStore(store_->url(), engine::DumpJson(Json{{"gifts", gifts}}));
    }
    ~Bed() {
        server_.reset();
        store_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    int port() const { return server_->port(); }
    const User& user(size_t i) const { return users_[i % users_.size()]; }

  private:
    std::filesystem::path dir_;
    std::unique_ptr<testsupport::FreshStore> store_;
    std::unique_ptr<testsupport::PlatformServer> server_;
    std::vector<User> users_;
};

Bed* BedFor(const std::string& kind) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Bed>> beds;
    std::lock_guard lock(mutex);
    auto& bed = beds[kind];
    if (!bed) bed = std::make_unique<Bed>(kind);
    return bed.get();
}

void Load(benchmark::State& state, const std::string& kind, bool ranking) {
    Bed* bed = nullptr;
    try {
        bed = BedFor(kind);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    httplib::Client c("127.0.0.1", bed->port());
    c.set_keep_alive(true);
    c.set_tcp_nodelay(true);
    std::vector<double> micros;
    size_t i = static_cast<size_t>(state.thread_index()) * 97;
    for (auto _ : state) {
        const User& u = bed->user(i++);
        const std::string body = ranking ? Body(u.id, 36,
                                                {{"local", "0"},
                                                 {"period", "20"},
                                                 {"keyword", "Adventure"},
                                                 {"range_upper", "7"},
                                                 {"row_count", "15"}})
                                         : Body(u.id, 27, Json::object());
        httplib::Headers auth{{"Authorization", "Bearer " + u.session}};
        const auto start = std::chrono::steady_clock::now();
        auto res = c.Post(ranking ? "/v1.2/rank/getListAroundMe" : "/v1.2/gift/getList", auth, body,
                          "application/json");
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (!res || res->status != 200) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) {
        return micros[std::min(micros.size() - 1, static_cast<size_t>(q * micros.size()))];
    };
    state.counters["rps"] =
        benchmark::Counter(static_cast<double>(micros.size()), benchmark::Counter::kIsRate);
    state.counters["p50_us"] = benchmark::Counter(at(0.5), benchmark::Counter::kAvgThreads);
    state.counters["p99_us"] = benchmark::Counter(at(0.99), benchmark::Counter::kAvgThreads);
}

void BM_GiftList_Sqlite(benchmark::State& state) {
    Load(state, "sqlite", false);
}
void BM_GiftList_Postgres(benchmark::State& state) {
    Load(state, "postgresql", false);
}
void BM_RankAroundMe_Sqlite(benchmark::State& state) {
    Load(state, "sqlite", true);
}
void BM_RankAroundMe_Postgres(benchmark::State& state) {
    Load(state, "postgresql", true);
}
BENCHMARK(BM_GiftList_Sqlite)->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(BM_GiftList_Postgres)->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(BM_RankAroundMe_Sqlite)->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(BM_RankAroundMe_Postgres)->UseRealTime()->Threads(1)->Threads(8);

}  // namespace

BENCHMARK_MAIN();
