// The relay-server program under duel traffic on loopback: N duels (1, 100, 1,000), each two raw ENet
// clients in one room, each sending 30 board calls a second (the board mirror's MoveEnemy) to the other.
// The same clients then talk as direct ENet pairs, peer to peer, with the same load; that is the reference.
// Reported, as counters: the median and 99th-percentile latency of one call through the relay and directly
// (`relay_p50_us`, `relay_p99_us`, `direct_p50_us`, `direct_p99_us`), what the relay adds (`added_p50_us`,
// `added_p99_us`), the relay's CPU (`relay_core`: the share of its one core; `relay_us_per_duel_s`: CPU
// microseconds a duel costs it a second), and `ratio`: the added 99th percentile over the 2-ms bound.
//
// The relay runs as its own process pinned to one core; the clients run on threads of this process, on the
// other cores. That they keep up shows in `client_cpu` (the busiest client thread's share of its core),
// `send_late_p99_us` (how late a call left against its 30-a-second schedule) and `delivered` (calls that
// came over calls sent; a reliable channel, so 1.0).
//
// The measured period is RELAY_BENCH_SECONDS (default 3 s; the real run takes 60):
//   RELAY_BENCH_SECONDS=60 bench_relay --benchmark_filter=Duels/1000
// RELAY_BENCH_MAX_DUELS leaves out the larger runs (the smoke run in the test build); RELAY_BENCH_LOG prints
// the relay's log at the end of each run.
//
// RandomPairs: players matched the way the game's launcher does it (hello, a random join on {"Rank": 1} for
// two, a room of their own with those lobby properties and a 30-s player TTL when none fits), through two
// relays on a private redis-server, the players alternating between them and following a redirect to the
// other; a pairing is both in one room, after which both leave and disconnect. `pairs_s` and the time from a
// player's first connect to its pairing (`pair_p50_ms`, `pair_p99_ms`); `ratio`: `pairs_s` over the same
// through one relay on its memory directory in the same run (`one_relay_pairs_s`). Each half measures
// RELAY_PAIR_SECONDS (default 2 s); Looking:N keeps N players on their way into a room at once, and
// RELAY_PAIR_MAX_LOOKING leaves out the larger N (the smoke run).
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kits/wire.h"
#include "servers/relay/relay.h"
#include "tests/support/process.h"

namespace {

namespace wire = kits::wire;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr double kCallsPerSecond = 30.0;
constexpr double kBoundMicros = 2000.0;
constexpr double kWarmSeconds = 0.5;
constexpr double kDrainSeconds = 0.3;
constexpr int kMaxThreads = 6;
constexpr size_t kConnectsAtOnce = 32;

double EnvSeconds() {
    const char* text = std::getenv("RELAY_BENCH_SECONDS");
    const double v = text ? std::atof(text) : 0.0;
    return v > 0.0 ? v : 3.0;
}

int EnvMaxDuels() {
    const char* text = std::getenv("RELAY_BENCH_MAX_DUELS");
    const int v = text ? std::atoi(text) : 0;
    return v > 0 ? v : 1 << 30;
}

double ThreadCpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// A process's CPU seconds so far, from the scheduler's own account (nanoseconds).
double ProcessCpu(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = 0.0;
    in >> ns;
    return ns * 1e-9;
}

// The cores this process may use; the last one is the relay's.
std::vector<int> AllowedCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cores;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set)) cores.push_back(c);
    return cores;
}

void PinThread(const std::vector<int>& cores) {
    if (cores.empty()) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cores)
        CPU_SET(c, &set);
    sched_setaffinity(0, sizeof set, &set);
}

double Percentile(std::vector<float>& v, double q) {
    if (v.empty()) return 0.0;
    const size_t at = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(at), v.end());
    return v[at];
}

// ---------------------------------------------------------------- the relay process

class Relay {
  public:
    Relay(int maxPeers, std::optional<int> core, std::vector<std::string> extra = {}) {
        char pattern[] = "/tmp/heromerge-bench-relay-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        // The child takes the spawning thread's cores.
        cpu_set_t before;
        sched_getaffinity(0, sizeof before, &before);
        if (core) PinThread({*core});
        std::vector<std::string> args = {RELAY_SERVER_PATH, "--port", "0", "--max-peers",
                                         std::to_string(maxPeers)};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string line;
        std::tie(pid_, line) = testsupport::SpawnAndRead(
            args, dir_ + "/stderr",
            [](const std::string& text) { return text.find('\n') != std::string::npos; },
            std::chrono::seconds(30));
        sched_setaffinity(0, sizeof before, &before);
        if (std::sscanf(line.c_str(), "listening on udp://127.0.0.1:%d/", &port_) != 1)
            throw std::runtime_error("relay-server did not start: " + line);
    }
    ~Relay() {
        if (pid_ > 0) {
            if (std::getenv("RELAY_BENCH_LOG"))
                std::fprintf(stderr, "%s", testsupport::ReadAll(dir_ + "/stderr").c_str());
            kill(pid_, SIGTERM);
            testsupport::WaitFor(pid_, std::chrono::seconds(30));
        }
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }

  private:
    std::string dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// ---------------------------------------------------------------- the clients

enum class Mode { Direct, Relay };

struct Client {
    ENetPeer* peer = nullptr;
    Client* other = nullptr;  // the opponent
    int duel = 0;
    bool first = false;  // created the room
    int stage = 0;       // relay set-up: 0 connecting, 1 greeted, 3 joining, 2 in the room
    double nextSend = 0.0;
    int32_t seq = 0;
    // When each of the last calls left, by sequence number.
    std::array<double, 1024> sentAt{};
};

// One thread's duels: the first players' peers on one host, the second players' on another.
class Worker {
  public:
    Worker(Mode mode, std::vector<int> duels, int relayPort) : mode_(mode), clients_(duels.size() * 2) {
        const size_t n = duels.size();
        ENetAddress local{};
        enet_address_set_host_ip(&local, "127.0.0.1");
        local.port = 0;
        hostA_ = enet_host_create(nullptr, n, wire::kChannelCount, 0, 0);
        hostB_ = enet_host_create(mode == Mode::Direct ? &local : nullptr, n, wire::kChannelCount, 0, 0);
        if (!hostA_ || !hostB_) throw std::runtime_error("enet_host_create failed");
        ENetAddress to{};
        enet_address_set_host_ip(&to, "127.0.0.1");
        if (mode == Mode::Direct) {
            ENetAddress bound{};
            enet_socket_get_address(hostB_->socket, &bound);
            to.port = bound.port;
        } else {
            to.port = static_cast<enet_uint16>(relayPort);
        }
        to_ = to;
        for (size_t i = 0; i < n; ++i) {
            Client& a = clients_[2 * i];
            Client& b = clients_[2 * i + 1];
            a.duel = b.duel = duels[i];
            a.first = true;
            a.other = &b;
            b.other = &a;
        }
    }
    ~Worker() {
        for (Client& c : clients_)
            if (c.peer && mode_ == Mode::Relay) enet_peer_disconnect_now(c.peer, 0);
        if (hostA_) enet_host_flush(hostA_), enet_host_destroy(hostA_);
        if (hostB_) enet_host_flush(hostB_), enet_host_destroy(hostB_);
    }

    // Connected (and, through the relay, in the duel's room); false after 30 s without.
    bool SetUp() {
        const double until = Now() + 30.0;
        size_t started = 0;
        while (Now() < until) {
            // A few connections at a time: a burst of thousands overflows the relay's socket, and ENet
            // retries a lost connect only after seconds.
            while (started < clients_.size() && started - ready_ < kConnectsAtOnce) {
                Connect(started / 2);
                started += 2;
            }
            Pump([&](Client& c, ENetEvent& e) { Arrived(c, e); });
            if (ready_ == clients_.size()) return true;
            Wait(0.005);
        }
        size_t connected = 0;
        std::array<size_t, 4> stages{};
        for (const Client& c : clients_)
            connected += c.peer != nullptr, ++stages[static_cast<size_t>(c.stage)];
        std::fprintf(stderr, "bench_relay: set up %zu of %zu (%zu connected; stages %zu %zu %zu %zu)\n",
                     ready_, clients_.size(), connected, stages[0], stages[1], stages[2], stages[3]);
        return false;
    }

    // Sends on schedule until `end`, counting calls that left in [from, end), then reads what is still under
    // way for a moment.
    void Run(double from, double end) {
        const double gap = 1.0 / kCallsPerSecond;
        for (size_t i = 0; i < clients_.size(); ++i)  // spread over the first period
            clients_[i].nextSend =
                Now() + gap * static_cast<double>(i) / static_cast<double>(clients_.size());
        latencies_.reserve(static_cast<size_t>((end - from) * kCallsPerSecond * clients_.size() * 1.1));
        double cpuFrom = -1.0, cpuUntil = 0.0;
        auto received = [&](Client& c, ENetEvent& e) { Received(c, e, from, end); };
        for (double now = Now(); now < end + kDrainSeconds; now = Now()) {
            if (cpuFrom < 0 && now >= from) cpuFrom = ThreadCpu();
            if (now < end) cpuUntil = ThreadCpu();
            double next = end + kDrainSeconds;
            if (now < end) {
                for (Client& c : clients_) {
                    if (c.nextSend <= now) {
                        if (c.nextSend >= from)
                            lateness_.push_back(static_cast<float>((now - c.nextSend) * 1e6));
                        Send(c, now, from);
                        c.nextSend += gap;
                    }
                    next = std::min(next, c.nextSend);
                }
                enet_host_flush(hostA_);
                enet_host_flush(hostB_);
            }
            Pump(received);
            Wait(std::min(next - Now(), 0.001));
        }
        cpu_ = cpuFrom < 0 ? 0.0 : cpuUntil - cpuFrom;
    }

    std::vector<float> latencies_, lateness_;
    size_t sent_ = 0, arrived_ = 0;
    double cpu_ = 0.0;

  private:
    static double Now() { return Seconds(Clock::now().time_since_epoch()).count(); }

    void Connect(size_t i) {
        Client& a = clients_[2 * i];
        Client& b = clients_[2 * i + 1];
        a.peer = enet_host_connect(hostA_, &to_, wire::kChannelCount, static_cast<enet_uint32>(i));
        if (!a.peer) throw std::runtime_error("enet_host_connect failed");
        a.peer->data = &a;
        if (mode_ == Mode::Relay) {
            b.peer = enet_host_connect(hostB_, &to_, wire::kChannelCount, static_cast<enet_uint32>(i));
            if (!b.peer) throw std::runtime_error("enet_host_connect failed");
            b.peer->data = &b;
        }
    }

    template <class OnReceive>
    void Pump(OnReceive&& onReceive) {
        for (ENetHost* host : {hostA_, hostB_}) {
            ENetEvent e;
            while (enet_host_service(host, &e, 0) > 0) {
                if (e.type == ENET_EVENT_TYPE_CONNECT) {
                    Connected(host, e);
                } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                    if (auto* c = static_cast<Client*>(e.peer->data)) onReceive(*c, e);
                    enet_packet_destroy(e.packet);
                } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
                    if (auto* c = static_cast<Client*>(e.peer->data)) c->peer = nullptr;
                }
            }
        }
    }

    // Until a socket can be read or `seconds` passed.
    void Wait(double seconds) {
        if (seconds <= 0.0) return;
        pollfd fds[2] = {{hostA_->socket, POLLIN, 0}, {hostB_->socket, POLLIN, 0}};
        timespec ts{0, static_cast<long>(seconds * 1e9)};
        ppoll(fds, 2, &ts, nullptr);
    }

    void Connected(ENetHost* host, ENetEvent& e) {
        if (mode_ == Mode::Direct) {
            if (host == hostB_) {  // the second player's end of a direct pair
                Client& b = clients_[2 * e.data + 1];
                b.peer = e.peer;
                e.peer->data = &b;
            }
            // Each pair is ready once both ends know of it.
            ++ready_;
            return;
        }
        Client& c = *static_cast<Client*>(e.peer->data);
        Post(c, wire::Message(wire::Type::Hello)
                    .Add(wire::kProtocolVersion)
                    .Add("heromerge")
                    .Add("1")
                    .Add((c.first ? "a" : "b") + std::to_string(c.duel))
                    .Add("Bench"));
    }

    // The relay's answers while setting up.
    void Arrived(Client& c, ENetEvent& e) {
        auto m = wire::Decode(engine::ByteView(e.packet->data, e.packet->dataLength));
        if (!m.ok()) return;
        const std::string room = "duel-" + std::to_string(c.duel);
        if (m->type == wire::Type::Welcome && c.first) {
            kits::RoomOptions duel;
            duel.maxPlayers = 2;
            kits::PropertyTable options = wire::OptionsTable(duel);
            Post(c, wire::Message(wire::Type::CreateRoom)
                        .Add(room)
                        .Add(std::move(options))
                        .Add(kits::PropertyTable{})
                        .Add(kits::PropertyTable{}));
        } else if (m->type == wire::Type::JoinedRoom && c.first) {
            ++ready_;
            // The room is there: the opponent may join it once greeted.
            if (c.other->stage == 1) Join(*c.other);
            c.stage = 2;
        } else if (m->type == wire::Type::Welcome) {
            c.stage = 1;
            if (c.other->stage == 2) Join(c);
        } else if (m->type == wire::Type::JoinedRoom) {
            c.stage = 2;
            ++ready_;
        } else if (m->type == wire::Type::JoinFailed) {
            const auto* why = m->items.size() == 3 ? std::get_if<kits::NetValue>(&m->items[2]) : nullptr;
            const std::string* text = why ? why->Get<std::string>() : nullptr;
            std::fprintf(stderr, "bench_relay: duel %d: %s\n", c.duel, text ? text->c_str() : "join failed");
        }
    }

    void Join(Client& c) {
        c.stage = 3;
        Post(c, wire::Message(wire::Type::JoinRoom)
                    .Add("duel-" + std::to_string(c.duel))
                    .Add(kits::PropertyTable{}));
    }

    void Post(Client& c, const wire::Message& m) {
        auto bytes = wire::Encode(m);
        if (!bytes.ok() || !c.peer) return;
        ENetPacket* p = enet_packet_create(bytes->data(), bytes->size(), ENET_PACKET_FLAG_RELIABLE);
        if (enet_peer_send(c.peer, wire::kReliableChannel, p) != 0) enet_packet_destroy(p);
    }

    // A board move, as the mirror sends it: value, hero key, from, to, and the score (here the call's
    // sequence number, which finds its send time at the other end).
    void Send(Client& c, double now, double from) {
        const int32_t seq = c.seq++;
        c.sentAt[static_cast<size_t>(seq) % c.sentAt.size()] = now;
        if (now >= from) ++sent_;
        Post(c, wire::Message(wire::Type::Rpc)
                    .Add("duel-" + std::to_string(c.duel))
                    .Add(1001)
                    .Add("MoveEnemy")
                    .Add(static_cast<int32_t>(kits::RpcTarget::Others))
                    .Add(kits::NetValue(kits::NetArray{4, "Knight_3", 5, 9, seq}))
                    .Add(0.0));
    }

    void Received(Client& c, ENetEvent& e, double from, double end) {
        const double now = Now();
        auto m = wire::Decode(engine::ByteView(e.packet->data, e.packet->dataLength));
        if (!m.ok()) return;
        const wire::Type want = mode_ == Mode::Direct ? wire::Type::Rpc : wire::Type::RpcCall;
        if (m->type != want || m->items.size() < 5) return;
        const auto* args = std::get_if<kits::NetValue>(&m->items[4]);
        const kits::NetArray* a = args ? args->Get<kits::NetArray>() : nullptr;
        const int32_t* seq = a && a->size() == 5 ? (*a)[4].Get<int32_t>() : nullptr;
        if (!seq) return;
        const double sent = c.other->sentAt[static_cast<size_t>(*seq) % c.other->sentAt.size()];
        if (sent < from || sent >= end) return;
        ++arrived_;
        latencies_.push_back(static_cast<float>((now - sent) * 1e6));
    }

    Mode mode_;
    ENetHost* hostA_ = nullptr;
    ENetHost* hostB_ = nullptr;
    std::vector<Client> clients_;
    ENetAddress to_{};
    size_t ready_ = 0;
};

struct PhaseResult {
    double p50 = 0.0, p99 = 0.0;
    double delivered = 0.0;
    double clientCpu = 0.0;
    double lateP99 = 0.0;
    double relayCore = 0.0;
};

PhaseResult RunPhase(Mode mode, int duels, double seconds, const std::vector<int>& clientCores,
                     const Relay* relay) {
    const int threads = std::min(duels, kMaxThreads);
    std::vector<std::vector<int>> split(static_cast<size_t>(threads));
    for (int d = 0; d < duels; ++d)
        split[static_cast<size_t>(d % threads)].push_back(d);
    std::vector<std::unique_ptr<Worker>> workers(static_cast<size_t>(threads));
    std::atomic<bool> failed{false};
    double from = 0.0, end = 0.0;
    const auto now = [] { return Seconds(Clock::now().time_since_epoch()).count(); };
    // Everyone set up, then one common period.
    std::barrier ready(threads + 1, [&]() noexcept {
        from = now() + kWarmSeconds;
        end = from + seconds;
    });
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            PinThread(clientCores);
            try {
                workers[static_cast<size_t>(t)] =
                    std::make_unique<Worker>(mode, split[static_cast<size_t>(t)], relay ? relay->port() : 0);
                if (!workers[static_cast<size_t>(t)]->SetUp()) failed = true;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "bench_relay: %s\n", e.what());
                failed = true;
            }
            ready.arrive_and_wait();
            if (!failed) workers[static_cast<size_t>(t)]->Run(from, end);
        });
    ready.arrive_and_wait();
    PhaseResult r;
    double relayFrom = 0.0;
    if (relay && !failed) {
        std::this_thread::sleep_for(Seconds(from - now()));
        relayFrom = ProcessCpu(relay->pid());
        std::this_thread::sleep_for(Seconds(end - now()));
        r.relayCore = (ProcessCpu(relay->pid()) - relayFrom) / seconds;
    }
    for (std::thread& t : pool)
        t.join();
    if (failed) throw std::runtime_error("set-up failed");
    std::vector<float> all, late;
    size_t sent = 0, arrived = 0;
    for (auto& w : workers) {
        all.insert(all.end(), w->latencies_.begin(), w->latencies_.end());
        late.insert(late.end(), w->lateness_.begin(), w->lateness_.end());
        sent += w->sent_;
        arrived += w->arrived_;
        r.clientCpu = std::max(r.clientCpu, w->cpu_ / seconds);
    }
    workers.clear();
    r.p50 = Percentile(all, 0.50);
    r.p99 = Percentile(all, 0.99);
    r.lateP99 = Percentile(late, 0.99);
    r.delivered = sent ? static_cast<double>(arrived) / static_cast<double>(sent) : 0.0;
    return r;
}

struct EnetOnce {
    EnetOnce() {
        if (enet_initialize() != 0) throw std::runtime_error("enet_initialize failed");
    }
    ~EnetOnce() { enet_deinitialize(); }
};

void BM_Duels(benchmark::State& state) {
    static EnetOnce enet;
    const int duels = static_cast<int>(state.range(0));
    if (duels > EnvMaxDuels()) {
        state.SkipWithError("left out (RELAY_BENCH_MAX_DUELS)");
        for (auto _ : state) {
        }
        return;
    }
    const double seconds = EnvSeconds();
    std::vector<int> cores = AllowedCores();
    std::optional<int> relayCore;
    if (cores.size() > 1) {
        relayCore = cores.back();
        cores.pop_back();
    }
    PhaseResult direct, relayed;
    for (auto _ : state) {
        direct = RunPhase(Mode::Direct, duels, seconds, cores, nullptr);
        Relay relay(2 * duels + 16, relayCore);
        relayed = RunPhase(Mode::Relay, duels, seconds, cores, &relay);
    }
    const double added50 = relayed.p50 - direct.p50, added99 = relayed.p99 - direct.p99;
    state.counters["ratio"] = added99 / kBoundMicros;
    state.counters["relay_p50_us"] = relayed.p50;
    state.counters["relay_p99_us"] = relayed.p99;
    state.counters["direct_p50_us"] = direct.p50;
    state.counters["direct_p99_us"] = direct.p99;
    state.counters["added_p50_us"] = added50;
    state.counters["added_p99_us"] = added99;
    state.counters["relay_core"] = relayed.relayCore;
    state.counters["relay_us_per_duel_s"] = relayed.relayCore * 1e6 / duels;
    state.counters["client_cpu"] = std::max(direct.clientCpu, relayed.clientCpu);
    state.counters["send_late_p99_us"] = std::max(direct.lateP99, relayed.lateP99);
    state.counters["delivered"] = std::min(direct.delivered, relayed.delivered);
}
// ---------------------------------------------------------------- random-join pairings

// A private redis-server on a unix socket in a temporary folder of its own, stopped and removed at the end.
class Redis {
  public:
    Redis() {
        dir_ = testsupport::MakeTempDir("heromerge-bench-redis");
        socket_ = dir_ / "redis.sock";
        pid_ = testsupport::Spawn(
            {REDIS_SERVER_PATH, "--port", "0", "--unixsocket", socket_.string(), "--unixsocketperm", "700",
             "--dir", dir_.string(), "--save", "", "--appendonly", "no", "--daemonize", "no"},
            -1, dir_ / "redis.out", dir_ / "redis.err");
        // Up once its socket takes a connection.
        if (testsupport::AwaitUnixSocket(socket_, pid_, std::chrono::seconds(30))) return;
        const std::string why = testsupport::ReadAll(dir_ / "redis.out");
        Stop();
        throw std::runtime_error("redis-server did not start: " + why);
    }
    ~Redis() { Stop(); }
    std::string directory() const { return "unix:" + socket_.string(); }

  private:
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            testsupport::WaitFor(pid_, std::chrono::seconds(30));
            pid_ = -1;
        }
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir_, socket_;
    pid_t pid_ = -1;
};

// One player looking for a duel, as the game's launcher does: hello, a random join on {"Rank": 1} for two,
// and a room of its own with those lobby properties when none fits.
struct Seeker {
    enum class Stage { Idle, Connecting, Greeting, Joining, Creating, Waiting, Leaving, Done };
    ENetPeer* peer = nullptr;
    Stage stage = Stage::Idle;
    int user = 0;
    int port = 0;
    double started = 0.0;
    std::string room;
    int others = 0;  // the other active players it knows of in its room
};

struct PairResult {
    double perSecond = 0.0;
    double p50 = 0.0, p99 = 0.0;  // ms from a player's first connect to both being in one room
    double redirects = 0.0;       // redirects followed, a pairing
    size_t failures = 0;
    double clientCpu = 0.0;
};

// Players on one thread, spread in turn over `ports`: `looking` of them at a time on their way into a room
// (a fresh one comes as soon as one is in), and those waiting in rooms of their own until someone joins.
class Pairing {
  public:
    Pairing(std::vector<int> ports, int looking, size_t peers) : ports_(std::move(ports)), looking_(looking) {
        host_ = enet_host_create(nullptr, peers, wire::kChannelCount, 0, 0);
        if (!host_) throw std::runtime_error("enet_host_create failed");
    }
    ~Pairing() {
        for (Seeker& s : seekers_)
            if (s.peer) enet_peer_disconnect_now(s.peer, 0);
        enet_host_flush(host_);
        enet_host_destroy(host_);
    }

    PairResult Run(double seconds) {
        from_ = Now() + kWarmSeconds;
        end_ = from_ + seconds;
        double cpuFrom = -1.0, cpuUntil = 0.0;
        for (double now = Now(); now < end_; now = Now()) {
            if (cpuFrom < 0 && now >= from_) cpuFrom = ThreadCpu();
            int looking = 0;
            for (auto it = seekers_.begin(); it != seekers_.end();) {
                if (it->stage == Seeker::Stage::Done) {
                    it = seekers_.erase(it);
                    continue;
                }
                // No free place for its connection last time: again.
                if (it->stage == Seeker::Stage::Idle) Connect(*it, it->port);
                looking += it->stage < Seeker::Stage::Waiting;
                ++it;
            }
            for (; looking < looking_; ++looking)
                Start(seekers_.emplace_back(), ports_[next_++ % ports_.size()]);
            Pump();
            Wait(0.001);
        }
        cpuUntil = ThreadCpu();
        PairResult r;
        r.perSecond = static_cast<double>(pairs_) / seconds;
        r.p50 = Percentile(waits_, 0.50);
        r.p99 = Percentile(waits_, 0.99);
        r.redirects = pairs_ ? static_cast<double>(redirects_) / static_cast<double>(pairs_) : 0.0;
        r.failures = failures_;
        r.clientCpu = cpuFrom < 0 ? 0.0 : (cpuUntil - cpuFrom) / seconds;
        return r;
    }

  private:
    static double Now() { return Seconds(Clock::now().time_since_epoch()).count(); }
    bool Measured(double now) const { return now >= from_ && now < end_; }

    void Start(Seeker& s, int port) {
        s.user = nextUser_++;
        s.started = Now();
        Connect(s, port);
    }

    void Connect(Seeker& s, int port) {
        ENetAddress to{};
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = static_cast<enet_uint16>(port);
        s.port = port;
        s.peer = enet_host_connect(host_, &to, wire::kChannelCount, 0);
        s.stage = s.peer ? Seeker::Stage::Connecting : Seeker::Stage::Idle;
        if (s.peer) s.peer->data = &s;
    }

    // Lets the connection go (and the player, unless it connects elsewhere next).
    void Drop(Seeker& s) {
        if (s.peer) {
            s.peer->data = nullptr;
            enet_peer_disconnect(s.peer, 0);
        }
        s.peer = nullptr;
        s.stage = Seeker::Stage::Done;
    }

    void Fail(Seeker& s, const std::string& why) {
        if (failures_++ < 5) std::fprintf(stderr, "bench_relay: player %d: %s\n", s.user, why.c_str());
        Forget(s);
        Drop(s);
    }

    void Pump() {
        ENetEvent e;
        while (enet_host_service(host_, &e, 0) > 0) {
            auto* s = static_cast<Seeker*>(e.peer->data);
            if (e.type == ENET_EVENT_TYPE_CONNECT && s) {
                s->stage = Seeker::Stage::Greeting;
                Post(*s, wire::Message(wire::Type::Hello)
                             .Add(wire::kProtocolVersion)
                             .Add("heromerge")
                             .Add("1")
                             .Add("p" + std::to_string(s->user))
                             .Add("Bench"));
            } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                if (s) Arrived(*s, e);
                enet_packet_destroy(e.packet);
            } else if (e.type == ENET_EVENT_TYPE_DISCONNECT && s) {
                s->peer = nullptr;
                Fail(*s, "cut off (" + std::to_string(e.data) + ")");
            }
        }
    }

    void Wait(double seconds) {
        pollfd fd{host_->socket, POLLIN, 0};
        timespec ts{0, static_cast<long>(seconds * 1e9)};
        ppoll(&fd, 1, &ts, nullptr);
    }

    void Post(Seeker& s, const wire::Message& m) {
        auto bytes = wire::Encode(m);
        if (!bytes.ok() || !s.peer) return;
        ENetPacket* p = enet_packet_create(bytes->data(), bytes->size(), ENET_PACKET_FLAG_RELIABLE);
        if (enet_peer_send(s.peer, wire::kReliableChannel, p) != 0) enet_packet_destroy(p);
    }

    void JoinRandom(Seeker& s) {
        s.stage = Seeker::Stage::Joining;
        Post(s, wire::Message(wire::Type::JoinRandom)
                    .Add(kits::PropertyTable{{"Rank", 1}})
                    .Add(2)
                    .Add(kits::PropertyTable{}));
    }

    void Create(Seeker& s) {
        kits::RoomOptions duel;
        duel.maxPlayers = 2;
        duel.customRoomProperties = {{"Rank", 1}};
        duel.customRoomPropertiesForLobby = {"Rank"};
        duel.playerTtl = 30000;
        s.stage = Seeker::Stage::Creating;
        Post(s, wire::Message(wire::Type::CreateRoom)
                    .Add(std::string())
                    .Add(wire::OptionsTable(duel))
                    .Add(duel.customRoomProperties)
                    .Add(kits::PropertyTable{}));
    }

    void Arrived(Seeker& s, ENetEvent& e) {
        auto m = wire::Decode(engine::ByteView(e.packet->data, e.packet->dataLength));
        if (!m.ok()) return Fail(s, "an unreadable message");
        wire::Fields f(*m);
        switch (m->type) {
            case wire::Type::Welcome:
                if (s.stage == Seeker::Stage::Greeting) JoinRandom(s);
                return;
            case wire::Type::JoinFailed:
                if (s.stage == Seeker::Stage::Joining) return Create(s);
                return Fail(s, "create failed");
            case wire::Type::Redirect: {
                // The room is on the other relay: a fresh connection there, greeted, asks the same.
                f.Int();
                f.Text(wire::kMaxRoomName);
                const std::string address = f.Text();
                int port = 0;
                if (std::sscanf(address.c_str(), "127.0.0.1:%d", &port) != 1)
                    return Fail(s, "a redirect to " + address);
                if (Measured(Now())) ++redirects_;
                Drop(s);
                return Connect(s, port);
            }
            case wire::Type::JoinedRoom: {
                s.room = f.Text(wire::kMaxRoomName);
                f.Table();
                f.Table();
                f.Int();
                f.Text();
                f.Int();
                s.others = f.Int() - 1;
                s.stage = Seeker::Stage::Waiting;
                rooms_[s.room].push_back(&s);
                return Check(s.room);
            }
            case wire::Type::PlayerEntered:
                if (s.stage != Seeker::Stage::Waiting) return;
                ++s.others;
                return Check(s.room);
            case wire::Type::PlayerLeft:
                if (s.stage == Seeker::Stage::Waiting) --s.others;
                return;
            case wire::Type::LeftRoom:
                if (s.stage == Seeker::Stage::Leaving) Drop(s);
                return;
            default:
                return;
        }
    }

    // A pairing: two of these players, each knowing of the other, and no one else in the room.
    void Check(const std::string& room) {
        auto it = rooms_.find(room);
        if (it == rooms_.end()) return;
        std::vector<Seeker*>& in = it->second;
        if (in.size() != 2 || in[0]->others != 1 || in[1]->others != 1) return;
        const double now = Now();
        if (Measured(now)) ++pairs_;
        for (Seeker* s : in) {
            if (Measured(now)) waits_.push_back(static_cast<float>((now - s->started) * 1e3));
            s->stage = Seeker::Stage::Leaving;
            Post(*s, wire::Message(wire::Type::LeaveRoom).Add(false));
        }
        rooms_.erase(it);
    }

    // Out of the room it waits in.
    void Forget(Seeker& s) {
        auto it = rooms_.find(s.room);
        if (it == rooms_.end()) return;
        std::erase(it->second, &s);
        if (it->second.empty()) rooms_.erase(it);
    }

    std::vector<int> ports_;
    int looking_;
    std::list<Seeker> seekers_;  // stable: peers point at theirs
    ENetHost* host_ = nullptr;
    std::map<std::string, std::vector<Seeker*>> rooms_;
    size_t next_ = 0;
    int nextUser_ = 0;
    double from_ = 0.0, end_ = 0.0;
    size_t pairs_ = 0, redirects_ = 0, failures_ = 0;
    std::vector<float> waits_;
};

double EnvPairSeconds() {
    const char* text = std::getenv("RELAY_PAIR_SECONDS");
    const double v = text ? std::atof(text) : 0.0;
    return v > 0.0 ? v : 2.0;
}

// Random-join pairings a second through two relays on one Redis (clients alternating between them, each
// following a redirect to the other's room), against the same through one relay on its memory directory.
// `ratio`: the two relays' pairings a second over the one relay's. Also the p50/p99 time from a player's
// first connect to the pairing on both, redirects a pairing, the busiest relay's share of its core and the
// client thread's. RELAY_PAIR_SECONDS (default 2) is each
// half's measured period.
void BM_RandomPairs(benchmark::State& state) {
    static EnetOnce enet;
    const int looking = static_cast<int>(state.range(0));
    if (const char* most = std::getenv("RELAY_PAIR_MAX_LOOKING"); most && looking > std::atoi(most)) {
        state.SkipWithError("left out (RELAY_PAIR_MAX_LOOKING)");
        for (auto _ : state) {
        }
        return;
    }
    const double seconds = EnvPairSeconds();
    // Players waiting in rooms besides those looking, and connections closing until the relay acknowledges.
    const int peers = 4 * looking + 64;
    PairResult alone, shared;
    // The busiest relay's share of its core over a run (warm-up included).
    const auto busiest = [&](std::vector<const Relay*> relays, auto&& run) {
        std::vector<double> before;
        for (const Relay* r : relays)
            before.push_back(ProcessCpu(r->pid()));
        run();
        double most = 0.0;
        for (size_t i = 0; i < relays.size(); ++i)
            most = std::max(most, (ProcessCpu(relays[i]->pid()) - before[i]) / (seconds + kWarmSeconds));
        return most;
    };
    double aloneCore = 0.0, sharedCore = 0.0;
    for (auto _ : state) {
        {
            Relay relay(peers, std::nullopt);
            aloneCore = busiest({&relay}, [&] {
                alone = Pairing({relay.port()}, looking, static_cast<size_t>(peers)).Run(seconds);
            });
        }
        Redis redis;
        Relay a(peers, std::nullopt, {"--directory", redis.directory()});
        Relay b(peers, std::nullopt, {"--directory", redis.directory()});
        sharedCore = busiest({&a, &b}, [&] {
            shared = Pairing({a.port(), b.port()}, looking, static_cast<size_t>(peers)).Run(seconds);
        });
    }
    if (alone.perSecond <= 0.0 || shared.perSecond <= 0.0) state.SkipWithError("no pairing came about");
    state.counters["ratio"] = alone.perSecond > 0.0 ? shared.perSecond / alone.perSecond : 0.0;
    state.counters["pairs_s"] = shared.perSecond;
    state.counters["pair_p50_ms"] = shared.p50;
    state.counters["pair_p99_ms"] = shared.p99;
    state.counters["redirects"] = shared.redirects;
    state.counters["one_relay_pairs_s"] = alone.perSecond;
    state.counters["one_relay_p50_ms"] = alone.p50;
    state.counters["one_relay_p99_ms"] = alone.p99;
    state.counters["failures"] = static_cast<double>(alone.failures + shared.failures);
    state.counters["relay_core"] = sharedCore;
    state.counters["one_relay_core"] = aloneCore;
    state.counters["client_cpu"] = std::max(alone.clientCpu, shared.clientCpu);
}

// The relay's own work for one call of a duel, apart from ENet and the network: decoding it, checking it
// and re-encoding it for the opponent. `ratio`: that time over what one core has for each call at 1,000
// duels (60,000 calls a second: 16.7 us).
class NullOutput : public relay::RelayOutput {
  public:
    void Send(relay::PeerId, const engine::Bytes& message, uint8_t) override { bytes += message.size(); }
    void Disconnect(relay::PeerId, kits::wire::DisconnectReason) override { ++cut; }
    size_t bytes = 0, cut = 0;
};

engine::Bytes Encoded(const wire::Message& m) {
    auto bytes = wire::Encode(m);
    if (!bytes.ok()) throw std::runtime_error(bytes.error().message);
    return *bytes;
}

void BM_ForwardCall(benchmark::State& state) {
    NullOutput out;
    relay::Relay relay(relay::RelayConfig{}, out, [](const std::string&) {});
    double now = 0.0;
    for (relay::PeerId id : {1u, 2u}) {
        relay.Connected(id, now);
        relay.Received(id,
                       Encoded(wire::Message(wire::Type::Hello)
                                   .Add(wire::kProtocolVersion)
                                   .Add("heromerge")
                                   .Add("1")
                                   .Add("u" + std::to_string(id))
                                   .Add("Bench")),
                       now);
    }
    kits::RoomOptions duel;
    duel.maxPlayers = 2;
    relay.Received(1,
                   Encoded(wire::Message(wire::Type::CreateRoom)
                               .Add("duel-0")
                               .Add(wire::OptionsTable(duel))
                               .Add(kits::PropertyTable{})
                               .Add(kits::PropertyTable{})),
                   now);
    relay.Received(2, Encoded(wire::Message(wire::Type::JoinRoom).Add("duel-0").Add(kits::PropertyTable{})),
                   now);
    const engine::Bytes call = Encoded(wire::Message(wire::Type::Rpc)
                                           .Add("duel-0")
                                           .Add(1001)
                                           .Add("MoveEnemy")
                                           .Add(static_cast<int32_t>(kits::RpcTarget::Others))
                                           .Add(kits::NetValue(kits::NetArray{4, "Knight_3", 5, 9, 120}))
                                           .Add(0.0));
    const size_t before = out.bytes;
    for (auto _ : state) {
        now += 1.0 / kCallsPerSecond;  // within the peer's rate
        relay.Received(1, call, now);
    }
    if (out.cut || out.bytes == before) state.SkipWithError("the call was not forwarded");
    state.counters["ratio"] =
        benchmark::Counter(1.0 / (kCallsPerSecond * 2000.0),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ForwardCall);

BENCHMARK(BM_Duels)->ArgName("Duels")->Arg(1)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_RandomPairs)->ArgName("Looking")->Arg(1)->Arg(32)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
