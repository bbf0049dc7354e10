#pragma once
// The relay-server program on a free UDP port of its own, and raw ENet clients that speak its wire message
// by message (or send it any bytes at all).
//
//   RelayProcess relay;
//   RawClient a(relay.port());
//   a.Hello("S1");                                 // waits for Welcome
//   a.Send(CreateRoom("r", TwoPlayers()));
//   auto joined = a.Wait(wire::Type::JoinedRoom);  // nullopt on time-out
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/bytes.h"
#include "kits/net_value.h"
#include "kits/realtime.h"
#include "kits/wire.h"

struct _ENetHost;
struct _ENetPeer;

namespace relaytest {

namespace wire = kits::wire;
using namespace std::chrono_literals;

class RelayProcess {
  public:
    explicit RelayProcess(std::vector<std::string> extra = {});
    ~RelayProcess();
    RelayProcess(const RelayProcess&) = delete;
    RelayProcess& operator=(const RelayProcess&) = delete;

    int port() const { return port_; }
    const std::string& firstLine() const { return line_; }
    std::string stderrText() const;
    // Sends `signal` and waits for the end: the exit code, or -1.
    int Stop(int signal = 15);
    // Sends `signal` and goes on (SIGSTOP, SIGCONT).
    void Signal(int signal);

  private:
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string line_;
};

// A private redis-server on a unix socket in a fresh temporary folder, for relays sharing a directory.
class RedisServer {
  public:
    RedisServer();  // started and answering
    ~RedisServer();
    RedisServer(const RedisServer&) = delete;
    RedisServer& operator=(const RedisServer&) = delete;

    // The relay's --directory value.
    std::string directory() const { return "unix:" + socket_.string(); }
    // Killed at once, as a crash or a lost machine would.
    void Kill();
    // Started again on the same socket (empty).
    void Start();
    // One command over the socket; its reply as Redis sends it.
    std::string Command(const std::vector<std::string>& args);

  private:
    std::filesystem::path dir_, socket_;
    pid_t pid_ = -1;
};

// A relay on `redis`'s directory, with `extra` options.
std::vector<std::string> OnRedis(const RedisServer& redis, std::vector<std::string> extra = {});

struct RelayRun {
    int code = -1;
    std::string out, err;
};
// relay-server with `args` to its end (for bad command lines).
RelayRun RunRelay(const std::vector<std::string>& args);

class RawClient {
  public:
    explicit RawClient(int port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    void SendBytes(const engine::Bytes& bytes, uint8_t channel = wire::kReliableChannel);
    void Send(const wire::Message& m, uint8_t channel = wire::kReliableChannel);
    // The first message of `type` that came or comes within `timeout` (taken from what came); nullopt else.
    std::optional<wire::Message> Wait(wire::Type type, std::chrono::milliseconds timeout = 10s);
    // The same for the first of any of `types`.
    std::optional<wire::Message> WaitAny(const std::vector<wire::Type>& types,
                                         std::chrono::milliseconds timeout = 10s);
    // The relay's reason once it cuts this client off; nullopt while connected after `timeout`.
    std::optional<wire::DisconnectReason> WaitDisconnect(std::chrono::milliseconds timeout = 10s);
    bool connected() const { return peer_ != nullptr; }
    // Keeps the connection through a relay that does not answer for up to `limit`.
    void Patient(std::chrono::milliseconds limit);
    // Everything that came and was not taken by Wait, in order.
    const std::deque<wire::Message>& inbox() const { return inbox_; }
    bool Has(wire::Type type) const;

    // Hello under `userId`; the relay time of Welcome (nullopt when none came).
    std::optional<double> Hello(const std::string& userId, const std::string& appVersion = "1",
                                const std::string& appId = "heromerge");
    // ChatHello under `userId`: a chat connection. The relay time of ChatWelcome (nullopt when none came).
    std::optional<double> ChatHello(const std::string& userId, const std::string& appId = "heromerge");
    // A ping and its pong: the relay time. Once it is back, everything the relay sent this client before
    // has come (one reliable ordered channel).
    std::optional<double> Sync();

  private:
    void Pump(int waitMs);
    static void PumpOthers(RawClient* except);

    _ENetHost* host_ = nullptr;
    _ENetPeer* peer_ = nullptr;
    std::deque<wire::Message> inbox_;
    std::optional<wire::DisconnectReason> cutOff_;
};

// ---- client messages
kits::RoomOptions Room(int maxPlayers = 2, int playerTtl = 0, std::vector<std::string> lobby = {});
wire::Message CreateRoom(const std::string& name, const kits::RoomOptions& options,
                         const kits::PropertyTable& roomProps = {},
                         const kits::PropertyTable& playerProps = {});
wire::Message JoinRoom(const std::string& name, const kits::PropertyTable& playerProps = {});
wire::Message JoinRandom(const kits::PropertyTable& expected, int expectedMax = 0);
wire::Message Rejoin(const std::string& name);
wire::Message Leave(bool inactive);
wire::Message Rpc(const std::string& room, const std::string& method, kits::NetArray args, double sentTime,
                  kits::RpcTarget target = kits::RpcTarget::Others);
wire::Message Event(const std::string& room, int code, kits::NetValue content,
                    kits::EventCaching caching = kits::EventCaching::DoNotCache, double sentTime = 0.0,
                    kits::EventReceivers receivers = kits::EventReceivers::Others);

// A chat connection to `relay` under `user`, greeted.
std::unique_ptr<RawClient> Chatter(const RelayProcess& relay, const std::string& user);
kits::NetValue Names(std::vector<std::string> names);
// The items of a message, as values (for messages that carry no table).
std::vector<kits::NetValue> Values(const wire::Message& m);

// JoinFailed's error, JoinedRoom's own actor, master and player count.
kits::RoomError FailError(const wire::Message& m);
struct Joined {
    std::string room;
    int yourActor = 0;
    int master = 0;
    int players = 0;
};
Joined ReadJoined(const wire::Message& m);

}  // namespace relaytest
