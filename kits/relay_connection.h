#pragma once
// One ENet connection to the relay, shared by the realtime and chat links: connecting to "HOST:PORT",
// messages of kits/wire in and out, a ping every 2 s (the relay cuts off a peer silent for 10 s), and the
// relay's clock as this client sees it. Everything runs on the caller's thread: Poll takes what the network
// has without waiting.
//
//   RelayConnection c;
//   c.Open("127.0.0.1:8640");
//   for (auto& e : c.Poll()) if (e.kind == RelayConnection::Event::Connected) c.Send(hello);
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"
#include "kits/wire.h"

struct _ENetHost;
struct _ENetPeer;

namespace kits {

struct RelayAddress {
    std::string host;
    uint16_t port = 0;
};
// "HOST:PORT" with a port from 1 to 65535.
engine::Result<RelayAddress> ParseRelayAddress(std::string_view text);

class RelayConnection {
  public:
    static constexpr double kPingSeconds = 2.0;

    struct Event {
        enum class Kind { Connected, Received, Disconnected };
        Kind kind = Kind::Received;
        wire::Message message;                                         // Received
        wire::DisconnectReason reason = wire::DisconnectReason::None;  // Disconnected: the relay's reason
    };

    RelayConnection() = default;
    ~RelayConnection();
    RelayConnection(const RelayConnection&) = delete;
    RelayConnection& operator=(const RelayConnection&) = delete;

    // Starts connecting (a Connected or Disconnected event follows). Closes any connection first.
    engine::Status Open(std::string_view address);
    // Ends the connection at once; no event follows.
    void Close();
    bool open() const { return host_ != nullptr; }
    bool connected() const { return peer_ != nullptr && connected_; }
    const std::string& address() const { return address_; }

    // False when not connected or the message does not fit the wire (logged).
    bool Send(const wire::Message& m, uint8_t channel = wire::kReliableChannel);
    // What one packet from the relay becomes: a Received event in `out`, or nothing (logged) when it does not
    // decode. A Welcome, ChatWelcome or Pong sets the clock first.
    void Received(engine::ByteView packet, std::vector<Event>& out);
    // What the network has now; pings once greeted. A received Welcome, ChatWelcome or Pong also sets the
    // clock before it is handed out.
    std::vector<Event> Poll();
    // Waits (up to `timeout`) until the relay answered everything sent before: a ping and its pong, on the
    // ordered channel. What arrives meanwhile is kept for the next Poll. A connection under way is waited
    // for first (and, once the hello went out, its welcome); before the hello there is nothing to ask.
    // False when the connection ended or the time ran out. For tests and tools that need the relay to have
    // caught up.
    bool Settle(std::chrono::milliseconds timeout);

    // The hello went out: the clock starts at its welcome.
    void HelloSent();
    bool greeted() const { return greeted_; }
    // Seconds on the relay's clock: its welcome's time, then each pong's, as of its arrival. Never ahead
    // of the relay (which takes a sent time from the future for the time of receipt), behind it by the
    // way back, and never running back on this connection. 0 before the first welcome.
    double Now() const;

  private:
    static double Local();
    void Service(int waitMs, std::vector<Event>& out);
    void Take(std::vector<Event>& out, wire::Message m);
    void Ping();

    _ENetHost* host_ = nullptr;
    _ENetPeer* peer_ = nullptr;
    bool connected_ = false;
    std::string address_;
    std::vector<Event> held_;  // taken while settling

    bool greeted_ = false;
    double helloAt_ = 0.0;
    double lastPing_ = 0.0;
    double offset_ = 0.0;
    mutable double floor_ = 0.0;
    // The clock value of the last settling ping, and whether its pong came.
    double settlePing_ = -1.0;
    bool settled_ = false;
};

}  // namespace kits
