// relay-server: the realtime rooms of the game over ENet (UDP), on one thread.
#include <enet/enet.h>
#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "servers/relay/options.h"
#include "servers/relay/relay.h"

namespace {

volatile std::sig_atomic_t gStop = 0;

void OnSignal(int) {
    gStop = 1;
}

// ENet's largest packet: a larger one is dropped by ENet itself; up to it the relay reads the message and
// cuts off a peer sending more than --max-message.
constexpr size_t kEnetPacketLimit = 64 * 1024;

class EnetOutput : public relay::RelayOutput {
  public:
    void Send(relay::PeerId peer, const engine::Bytes& message, uint8_t channel) override {
        auto it = peers.find(peer);
        if (it == peers.end()) return;
        const enet_uint32 flags = channel == kits::wire::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0;
        ENetPacket* packet = enet_packet_create(message.data(), message.size(), flags);
        if (packet && enet_peer_send(it->second, channel, packet) != 0) enet_packet_destroy(packet);
    }
    void Disconnect(relay::PeerId peer, kits::wire::DisconnectReason reason) override {
        auto it = peers.find(peer);
        if (it == peers.end()) return;
        // A peer cut off reads what was queued for it first. At shutdown nobody waits for acknowledgements
        // that may never come: the queue goes and the reason is sent at once.
        if (reason == kits::wire::DisconnectReason::ServerShutdown)
            enet_peer_disconnect(it->second, static_cast<enet_uint32>(reason));
        else
            enet_peer_disconnect_later(it->second, static_cast<enet_uint32>(reason));
        peers.erase(it);
    }

    std::map<relay::PeerId, ENetPeer*> peers;
};

relay::PeerId IdOf(const ENetPeer* peer) {
    return static_cast<relay::PeerId>(reinterpret_cast<uintptr_t>(peer->data));
}

}  // namespace

int main(int argc, char** argv) {
    auto parsed = relay::ParseOptions(argc, argv);
    if (!parsed.ok()) {
        std::cerr << "relay-server: " << parsed.error().message << "\n" << relay::kUsage;
        return 2;
    }
    const relay::Options& o = *parsed;
    if (o.help) {
        std::cout << relay::kUsage;
        return 0;
    }
    if (enet_initialize() != 0) {
        std::cerr << "relay-server: cannot start ENet\n";
        return 1;
    }
    ENetAddress address{};
    enet_address_set_host_ip(&address, o.bind.c_str());  // checked with the options
    address.port = static_cast<enet_uint16>(o.port);
    ENetHost* host = enet_host_create(&address, o.maxPeers, kits::wire::kChannelCount, 0, 0);
    if (!host) {
        std::cerr << "relay-server: cannot listen on udp://" << o.bind << ":" << o.port << "/\n";
        return 1;
    }
    host->maximumPacketSize = std::max(kEnetPacketLimit, o.config.maxMessage);
    ENetAddress bound{};
    if (enet_socket_get_address(host->socket, &bound) != 0) bound = address;
    const std::string publicAddress =
        o.publicAddress.empty() ? o.bind + ":" + std::to_string(bound.port) : o.publicAddress;

    auto log = [](const std::string& line) { std::cerr << "relay: " << line << "\n"; };
    std::unique_ptr<relay::Directory> directory;
    if (o.redis) {
        auto connected = relay::ConnectRedis(*o.redis, publicAddress, log);
        if (!connected.ok()) {
            std::cerr << "relay-server: directory " << o.directory
                      << " unreachable: " << connected.error().message << "\n";
            enet_host_destroy(host);
            enet_deinitialize();
            return 1;
        }
        directory = std::move(connected).value();
    }

    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    const auto start = std::chrono::steady_clock::now();
    auto now = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    EnetOutput out;
    relay::Relay relay(o.config, out, log, directory.get());

    std::cout << "listening on udp://" << o.bind << ":" << bound.port << "/" << std::endl;
    std::cerr << "relay: public address " << publicAddress << ", directory " << o.directory << "\n";

    relay::PeerId nextId = 1;
    // Timers walk every peer and room: under traffic at most every 10 ms, not after each burst of events
    // (but at once when a room changed, for the shared directory; room traffic changes none).
    constexpr double kTickEvery = 0.010;
    double lastTick = -kTickEvery;
    while (!gStop) {
        ENetEvent event;
        int timeout = 20;
        while (!gStop && enet_host_service(host, &event, timeout) > 0) {
            timeout = 0;
            switch (event.type) {
                case ENET_EVENT_TYPE_CONNECT: {
                    const relay::PeerId id = nextId++;
                    event.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
                    enet_peer_timeout(event.peer, 0, o.peerTimeoutMs, o.peerTimeoutMs);
                    out.peers[id] = event.peer;
                    relay.Connected(id, now());
                    break;
                }
                case ENET_EVENT_TYPE_RECEIVE:
                    if (out.peers.count(IdOf(event.peer)))
                        relay.Received(IdOf(event.peer),
                                       engine::ByteView(event.packet->data, event.packet->dataLength), now());
                    enet_packet_destroy(event.packet);
                    break;
                case ENET_EVENT_TYPE_DISCONNECT:
                    out.peers.erase(IdOf(event.peer));
                    relay.Disconnected(IdOf(event.peer), now());
                    event.peer->data = nullptr;
                    break;
                case ENET_EVENT_TYPE_NONE:
                    break;
            }
        }
        if (const double t = now(); t - lastTick >= kTickEvery || relay.DirectoryBehind()) {
            relay.Tick(t);
            lastTick = t;
        }
    }

    // Everyone hears why, within a second; then the rest is dropped. (A peer being disconnected no longer
    // counts in connectedPeers, so the peers' own states tell when all have answered.)
    relay.Shutdown();
    enet_host_flush(host);
    auto anyLeft = [&] {
        for (size_t i = 0; i < host->peerCount; ++i)
            if (host->peers[i].state != ENET_PEER_STATE_DISCONNECTED) return true;
        return false;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    ENetEvent event;
    while (anyLeft() && std::chrono::steady_clock::now() < until)
        if (enet_host_service(host, &event, 20) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
    enet_host_destroy(host);
    enet_deinitialize();
    return 0;
}
