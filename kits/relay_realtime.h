#pragma once
// The realtime and chat kits over the relay (servers/relay): the same kits as the in-process ones, their
// link an ENet connection to the relay at the settings' "relay" address. What the relay sends is taken at
// the start of each frame and reaches the game in order, as the hub's messages do.
//
// The relay's clock is the server time: taken from its welcome and from a ping every 2 s, afresh on each
// connection. A room that lives on another relay (Redirect) is asked for again there, on a new connection.
// The relay ending the connection is reported as DisconnectCause::ByServer and logged with its reason.
#include <chrono>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "kits/chat.h"
#include "kits/local_realtime.h"
#include "kits/relay_connection.h"
#include "kits/scripted_peer.h"

namespace kits {

class RelayRealtimeLink;
class RelayChatLink;

class RelayRealtime final : public RealtimeClient {
  public:
    RelayRealtime(engine::Engine& engine, RealtimeSettings settings);

    // ---- read back
    const RelayConnection& connection() const;
    // Waits until the relay answered everything this client sent (what came meanwhile waits for the next
    // frame); false when not connected or after `timeout`.
    bool Settle(std::chrono::milliseconds timeout = std::chrono::seconds(20));

  private:
    RelayRealtime(engine::Engine& engine, RealtimeSettings settings, RelayRealtimeLink* link);
    RelayRealtimeLink* relay_;
};

class RelayChat final : public ChatClient {
  public:
    RelayChat(engine::Engine& engine, std::string relayAddress);

    const RelayConnection& connection() const;
    bool Settle(std::chrono::milliseconds timeout = std::chrono::seconds(20));

  private:
    RelayChat(engine::Engine& engine, RelayChatLink* link);
    RelayChatLink* relay_;
};

// A realtime link and a chat link that never connect, handed the relay's packets as if they had arrived:
// what each makes of them reaches the game through its TakeDue. For the fuzz programs.
class RelayPacketFeed {
  public:
    RelayPacketFeed();
    ~RelayPacketFeed();
    RelayPacketFeed(const RelayPacketFeed&) = delete;
    RelayPacketFeed& operator=(const RelayPacketFeed&) = delete;

    RealtimeLink& realtime();
    ChatLink& chat();
    void ToRealtime(engine::ByteView packet);
    void ToChat(engine::ByteView packet);

  private:
    std::unique_ptr<RelayRealtimeLink> realtime_;
    std::unique_ptr<RelayChatLink> chat_;
};

// Links for a ScriptedPeer on the relay: synchronous, each request answered by the relay before it returns.
PeerLinks MakeRelayPeerLinks(const std::string& relayAddress);

}  // namespace kits
