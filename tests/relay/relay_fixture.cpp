/*
 * Starts relay and Redis processes for tests and talks to the relay through ENet clients that
 * speak its wire messages directly. A process object owns a child and a temporary directory: its
 * constructor returns once the child is ready, and its destructor ends the child and removes the
 * directory. A client decodes what arrives into its own inbox, and the waiting calls take messages
 * out by type. Clients share one unlocked list through which a waiting client also serves the
 * others, so they must be created, used and destroyed on one thread. The helpers at the end build
 * and read messages whose field order is the protocol.
 */
#include "tests/relay/relay_fixture.h"

#include <enet/enet.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "tests/support/process.h"

namespace relaytest {

namespace {

// ENet once for the whole program.
struct EnetOnce {
    EnetOnce() {
        // A throw here leaves the static in InitEnet unconstructed, so the next client tries the
        // initialisation again.
        if (enet_initialize() != 0) throw std::runtime_error("enet_initialize failed");
    }
    ~EnetOnce() { enet_deinitialize(); }
};
void InitEnet() {
    static EnetOnce once;
}

// Every live client, so waiting on one keeps the others answering their acks.
std::vector<RawClient*>& Clients() {
    // Holds plain pointers without owning them: a client adds itself when constructed and must be
    // erased before its memory goes.
    static std::vector<RawClient*> all;
    return all;
}

}  // namespace

// ---------------------------------------------------------------- the relay process

RelayProcess::RelayProcess(std::vector<std::string> extra) {
    dir_ = testsupport::MakeTempDir("heromerge-relay");
    // Port 0 lets the system pick a free port, so relays can run side by side; the first output
    // line tells which one it was.
    std::vector<std::string> args{RELAY_SERVER_PATH, "--port", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::tie(pid_, line_) = testsupport::SpawnAndRead(
        args, dir_ / "stderr", [](const std::string& text) { return text.find('\n') != std::string::npos; },
        std::chrono::seconds(30));
    if (std::sscanf(line_.c_str(), "listening on udp://127.0.0.1:%d/", &port_) != 1 || port_ <= 0) {
        // The destructor does not run when a constructor throws, so the child is ended here.
        // Stopping it first also means its stderr is complete when read for the message.
        Stop(SIGKILL);
        throw std::runtime_error("relay-server did not start: " + line_ +
                                 testsupport::ReadAll(dir_ / "stderr"));
    }
}

RelayProcess::~RelayProcess() {
    if (pid_ > 0) Stop(SIGTERM);
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string RelayProcess::stderrText() const {
    return testsupport::ReadAll(dir_ / "stderr");
}

// Leaves pid_ as it is, which suits SIGSTOP and SIGCONT. After a signal that ends the process,
// Stop is still needed to collect it.
void RelayProcess::Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
}

// Returns the result of the wait, or -1 when there is no process left to stop.
int RelayProcess::Stop(int signal) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    const int code = testsupport::WaitFor(pid_, std::chrono::seconds(30));
    // Forgetting the pid makes a later Signal, Stop or destructor a no-op, so none of them can hit
    // a process that has since been given the same number.
    pid_ = -1;
    return code;
}

// ---------------------------------------------------------------- a private Redis

RedisServer::RedisServer() {
    dir_ = testsupport::MakeTempDir("heromerge-redis");
    // The path is fixed for the object's life, so a server started again after Kill listens where
    // the earlier one did.
    socket_ = dir_ / "redis.sock";
    Start();
}

RedisServer::~RedisServer() {
    Kill();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void RedisServer::Start() {
    std::error_code ec;
    // A server ended by SIGKILL leaves its socket file behind; clear it before the new one starts.
    std::filesystem::remove(socket_, ec);
    // Port 0 turns TCP off, leaving just the socket. With snapshots and the append-only file off,
    // a restarted server comes up empty. Not daemonizing keeps pid_ the server itself, not a
    // parent that has already exited.
    pid_ = testsupport::Spawn(
        {REDIS_SERVER_PATH, "--port", "0", "--unixsocket", socket_.string(), "--unixsocketperm", "700",
         "--dir", dir_.string(), "--save", "", "--appendonly", "no", "--daemonize", "no"},
        -1, dir_ / "redis.out", dir_ / "redis.err");
    // Up once its socket takes a connection.
    if (testsupport::AwaitUnixSocket(socket_, pid_, 30s)) return;
    Kill();
    throw std::runtime_error("redis-server did not start: " + testsupport::ReadAll(dir_ / "redis.out"));
}

// Sends one command as an array of length-prefixed strings: {"CLIENT", "KILL"} becomes "*2", "$6",
// "CLIENT", "$4", "KILL", each ended by CRLF. Lengths count bytes, so an argument may hold spaces
// or line breaks. A failed connection or a short write gives an empty reply.
std::string RedisServer::Command(const std::vector<std::string>& args) {
    std::string request = "*" + std::to_string(args.size()) + "\r\n";
    for (const std::string& a : args)
        request += "$" + std::to_string(a.size()) + "\r\n" + a + "\r\n";
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_.c_str());
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        // Stops at the first CRLF, enough for one-line replies such as ":2"; a longer reply may
        // come back incomplete. If the connection ends early, what has arrived is returned.
        while (reply.find("\r\n") == std::string::npos) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            reply.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    return reply;
}

// SIGKILL gives the server no chance to shut down in order. Calling this again, or from the
// destructor after a test has done so, does nothing.
void RedisServer::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    testsupport::WaitFor(pid_, std::chrono::seconds(30));
    pid_ = -1;
}

std::vector<std::string> OnRedis(const RedisServer& redis, std::vector<std::string> extra) {
    extra.insert(extra.begin(), {"--directory", redis.directory()});
    return extra;
}

// For runs expected to end by themselves, such as a refused argument. Output goes to files that
// are read after the wait, so no pipe needs draining while the relay runs.
RelayRun RunRelay(const std::vector<std::string>& args) {
    const auto dir = testsupport::MakeTempDir("heromerge-relay-run");
    std::vector<std::string> all{RELAY_SERVER_PATH};
    all.insert(all.end(), args.begin(), args.end());
    RelayRun run;
    const pid_t pid = testsupport::Spawn(all, -1, dir / "out", dir / "err");
    run.code = testsupport::WaitFor(pid, std::chrono::seconds(30));
    run.out = testsupport::ReadAll(dir / "out");
    run.err = testsupport::ReadAll(dir / "err");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return run;
}

// ---------------------------------------------------------------- raw clients

RawClient::RawClient(int port) {
    InitEnet();
    // A null address makes a client-side host; it has room for one peer and no bandwidth limits.
    host_ = enet_host_create(nullptr, 1, wire::kChannelCount, 0, 0);
    if (!host_) throw std::runtime_error("enet_host_create failed");
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = static_cast<enet_uint16>(port);
    ENetPeer* peer = enet_host_connect(host_, &address, wire::kChannelCount, 0);
    if (!peer) throw std::runtime_error("enet_host_connect failed");
    Clients().push_back(this);
    const auto until = std::chrono::steady_clock::now() + 15s;
    // peer_ stays null until ENet reports the connection, and the other methods take null to mean
    // not connected. The other clients are served meanwhile, or they could time out during a slow
    // connect.
    while (!peer_ && std::chrono::steady_clock::now() < until) {
        ENetEvent event;
        if (enet_host_service(host_, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) peer_ = peer;
        PumpOthers(this);
    }
    if (!peer_) {
        // The throw skips the destructor, so the entry is erased here; otherwise the next
        // PumpOthers would follow a dangling pointer.
        std::erase(Clients(), this);
        enet_host_destroy(host_);
        throw std::runtime_error("no connection to the relay");
    }
}

RawClient::~RawClient() {
    std::erase(Clients(), this);
    if (peer_) {
        // Notifies the relay without waiting for its answer, so it sees the connection end now and
        // not after a timeout. After a disconnect from the relay peer_ is null and there is nobody
        // to tell.
        enet_peer_disconnect_now(peer_, 0);
        enet_host_flush(host_);
    }
    enet_host_destroy(host_);
}

void RawClient::Pump(int waitMs) {
    ENetEvent event;
    while (enet_host_service(host_, &event, static_cast<enet_uint32>(waitMs)) > 0) {
        // Just the first call may wait; the rest drain what is already there and return.
        waitMs = 0;
        if (event.type == ENET_EVENT_TYPE_RECEIVE) {
            auto m = wire::Decode(engine::ByteView(event.packet->data, event.packet->dataLength));
            // Freed before the result is checked, so the throw below does not leak the packet.
            enet_packet_destroy(event.packet);
            if (!m.ok())
                throw std::runtime_error("the relay sent an undecodable message: " + m.error().message);
            inbox_.push_back(std::move(*m));
        } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
            // The inbox is kept, so messages that came before the disconnect can still be taken.
            // The event's data carries the relay's reason; ENet sets it to 0 when the peer timed
            // out.
            peer_ = nullptr;
            cutOff_ = static_cast<wire::DisconnectReason>(event.data);
        }
    }
}

// Uses a zero wait so the others cost the waiting client almost no time. Their messages stay in
// their own inboxes until asked for.
void RawClient::PumpOthers(RawClient* except) {
    for (RawClient* c : Clients())
        if (c != except && c->peer_) c->Pump(0);
}

void RawClient::SendBytes(const engine::Bytes& bytes, uint8_t channel) {
    // Sending after a disconnect is silently dropped; a test sees the cut through WaitDisconnect.
    if (!peer_) return;
    ENetPacket* packet = enet_packet_create(
        bytes.data(), bytes.size(), channel == wire::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0);
    // ENet takes ownership of the packet only when the send succeeds. The flush puts it on the
    // wire now, since the test may not service this host again for a while.
    if (enet_peer_send(peer_, channel, packet) != 0) enet_packet_destroy(packet);
    enet_host_flush(host_);
}

void RawClient::Send(const wire::Message& m, uint8_t channel) {
    auto bytes = wire::Encode(m);
    if (!bytes.ok()) throw std::runtime_error("test message not encodable: " + bytes.error().message);
    SendBytes(*bytes, channel);
}

void RawClient::Patient(std::chrono::milliseconds limit) {
    if (peer_) {
        const auto ms = static_cast<enet_uint32>(limit.count());
        // Zero keeps ENet's default retry limit. With the minimum and maximum equal, unanswered
        // reliable packets end the connection after about that time: 30s gives 30000 for both.
        // This covers the client's side alone; the relay has its own timeout.
        enet_peer_timeout(peer_, 0, ms, ms);
    }
}

// Looks at the inbox without reading the network, so call Sync first if the absence of a message
// is to mean anything.
bool RawClient::Has(wire::Type type) const {
    return std::any_of(inbox_.begin(), inbox_.end(), [&](const wire::Message& m) { return m.type == type; });
}

std::optional<wire::Message> RawClient::Wait(wire::Type type, std::chrono::milliseconds timeout) {
    return WaitAny({type}, timeout);
}

// Removes and returns the oldest message of a wanted type and leaves the rest in order. With Pong
// then JoinFailed queued, asking for Redirect or JoinFailed yields JoinFailed and keeps the Pong.
std::optional<wire::Message> RawClient::WaitAny(const std::vector<wire::Type>& types,
                                                std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto it = std::find_if(inbox_.begin(), inbox_.end(), [&](const wire::Message& m) {
            return std::find(types.begin(), types.end(), m.type) != types.end();
        });
        if (it != inbox_.end()) {
            wire::Message m = std::move(*it);
            inbox_.erase(it);
            return m;
        }
        // Checked after the inbox, so a message that arrived ahead of a disconnect, or is queued
        // when the time is up, is still returned.
        if (!peer_ || std::chrono::steady_clock::now() >= until) return std::nullopt;
        Pump(2);
        PumpOthers(this);
    }
}

// Returns at once if the connection has already ended. Messages that arrive during the wait stay
// in the inbox.
std::optional<wire::DisconnectReason> RawClient::WaitDisconnect(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (peer_ && std::chrono::steady_clock::now() < until) {
        Pump(2);
        PumpOthers(this);
    }
    return cutOff_;
}

// Gives the first number of the Welcome, or nothing if none came; when the relay refused,
// WaitDisconnect then tells the reason.
std::optional<double> RawClient::Hello(const std::string& userId, const std::string& appVersion,
                                       const std::string& appId) {
    Send(wire::Message(wire::Type::Hello)
             .Add(wire::kProtocolVersion)
             .Add(appId)
             .Add(appVersion)
             .Add(userId)
             .Add("nick-" + userId));
    auto w = Wait(wire::Type::Welcome);
    if (!w) return std::nullopt;
    wire::Fields f(*w);
    return f.Number();
}

std::optional<double> RawClient::ChatHello(const std::string& userId, const std::string& appId) {
    Send(wire::Message(wire::Type::ChatHello).Add(wire::kProtocolVersion).Add(appId).Add("1.0").Add(userId));
    auto w = Wait(wire::Type::ChatWelcome);
    if (!w) return std::nullopt;
    wire::Fields f(*w);
    return f.Number();
}

// A round trip used as a barrier: ENet keeps order within a channel, so whatever the relay sent
// ahead of the Pong on its channel is in the inbox when this returns. The result is the Pong's
// second number; the first is skipped.
std::optional<double> RawClient::Sync() {
    Send(wire::Message(wire::Type::Ping).Add(0.0));
    auto pong = Wait(wire::Type::Pong);
    if (!pong) return std::nullopt;
    wire::Fields f(*pong);
    f.Number();
    return f.Number();
}

// ---------------------------------------------------------------- messages

kits::RoomOptions Room(int maxPlayers, int playerTtl, std::vector<std::string> lobby) {
    kits::RoomOptions o;
    o.maxPlayers = maxPlayers;
    o.playerTtl = playerTtl;
    o.customRoomPropertiesForLobby = std::move(lobby);
    return o;
}

wire::Message CreateRoom(const std::string& name, const kits::RoomOptions& options,
                         const kits::PropertyTable& roomProps, const kits::PropertyTable& playerProps) {
    return wire::Message(wire::Type::CreateRoom)
        .Add(name)
        .Add(wire::OptionsTable(options))
        .Add(roomProps)
        .Add(playerProps);
}

wire::Message JoinRoom(const std::string& name, const kits::PropertyTable& playerProps) {
    return wire::Message(wire::Type::JoinRoom).Add(name).Add(playerProps);
}

wire::Message JoinRandom(const kits::PropertyTable& expected, int expectedMax) {
    return wire::Message(wire::Type::JoinRandom).Add(expected).Add(expectedMax).Add(kits::PropertyTable{});
}

wire::Message Rejoin(const std::string& name) {
    return wire::Message(wire::Type::RejoinRoom).Add(name);
}

wire::Message Leave(bool inactive) {
    return wire::Message(wire::Type::LeaveRoom).Add(inactive);
}

wire::Message Rpc(const std::string& room, const std::string& method, kits::NetArray args, double sentTime,
                  kits::RpcTarget target) {
    return wire::Message(wire::Type::Rpc)
        .Add(room)
        .Add(1001)
        .Add(method)
        .Add(static_cast<int32_t>(target))
        .Add(std::move(args))
        .Add(sentTime);
}

// The parameters put caching before receivers, but the message carries receivers first; swapping
// the two casts would compile and send the wrong values.
wire::Message Event(const std::string& room, int code, kits::NetValue content, kits::EventCaching caching,
                    double sentTime, kits::EventReceivers receivers) {
    return wire::Message(wire::Type::RaiseEvent)
        .Add(room)
        .Add(code)
        .Add(std::move(content))
        .Add(static_cast<int32_t>(receivers))
        .Add(static_cast<int32_t>(caching))
        .Add(kits::NetArray{})
        .Add(sentTime);
}

std::unique_ptr<RawClient> Chatter(const RelayProcess& relay, const std::string& user) {
    auto c = std::make_unique<RawClient>(relay.port());
    // EXPECT and not ASSERT, which cannot be used in a function returning a value. The client is
    // returned even if its hello failed.
    EXPECT_TRUE(c->ChatHello(user)) << user;
    return c;
}

kits::NetValue Names(std::vector<std::string> names) {
    kits::NetArray a;
    for (auto& n : names)
        a.emplace_back(n);
    return kits::NetValue(std::move(a));
}

// Works for messages made of plain values; std::get throws if an item holds another alternative.
std::vector<kits::NetValue> Values(const wire::Message& m) {
    std::vector<kits::NetValue> out;
    for (const auto& item : m.items)
        out.push_back(std::get<kits::NetValue>(item));
    return out;
}

kits::RoomError FailError(const wire::Message& m) {
    wire::Fields f(m);
    // Skips the join kind that precedes the error.
    f.Int();
    return static_cast<kits::RoomError>(f.Int());
}

// Fields are read strictly in order, so the calls with unused results are needed to step over the
// tables and the text between the wanted values. Anything after the player count is left unread.
Joined ReadJoined(const wire::Message& m) {
    wire::Fields f(m);
    Joined j;
    j.room = f.Text(wire::kMaxRoomName);
    f.Table();
    f.Table();
    j.master = f.Int();
    f.Text();
    j.yourActor = f.Int();
    j.players = f.Int();
    return j;
}

}  // namespace relaytest
