/*
 * Carries wire messages between one client and the relay over a single ENet peer and keeps an
 * estimate of the relay's clock. Open resolves the address and starts connecting; Service then
 * pumps ENet and turns what happened into events, with Take updating the clock before a message is
 * handed on. Poll drains the network without waiting, while Settle blocks in short waits and parks
 * its events in held_, which the next Poll returns first. The owner has to keep calling Poll,
 * because regular pings go out and incoming packets are taken in during such calls, not in the
 * background.
 */
#include "kits/relay_connection.h"

#include <enet/enet.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/log.h"

namespace kits {

namespace {

// Connect attempts and a relay gone quiet end within this (ENet's peer time-out, in ms).
constexpr enet_uint32 kTimeoutMinMs = 3000;
constexpr enet_uint32 kTimeoutMaxMs = 10000;

bool EnetReady() {
    // The static runs this once per process and keeps the result, so a failed start is not retried
    // by later Opens. The clean-up is registered after success alone.
    static const bool ready = [] {
        if (enet_initialize() != 0) return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    return ready;
}

}  // namespace

engine::Result<RelayAddress> ParseRelayAddress(std::string_view text) {
    // The last colon splits, so the host part may hold colons itself: "::1:8640" gives host "::1"
    // and port 8640.
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return engine::Error{"relay address '" + std::string(text) + "' is not HOST:PORT"};
    const std::string_view portText = text.substr(colon + 1);
    int port = 0;
    auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // from_chars stops at the first character that is no digit, so the end check refuses "8640x";
    // an empty port fails through ec, and "70000" parses but falls to the range.
    if (ec != std::errc() || end != portText.data() + portText.size() || port < 1 || port > 65535)
        return engine::Error{"relay address '" + std::string(text) + "' has no port from 1 to 65535"};
    return RelayAddress{std::string(text.substr(0, colon)), static_cast<uint16_t>(port)};
}

RelayConnection::~RelayConnection() {
    Close();
}

double RelayConnection::Local() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

engine::Status RelayConnection::Open(std::string_view address) {
    Close();
    auto parsed = ParseRelayAddress(address);
    if (!parsed) return parsed.error();
    if (!EnetReady()) return engine::Error{"the network library did not start"};
    ENetAddress to{};
    if (enet_address_set_host(&to, parsed->host.c_str()) != 0)
        return engine::Error{"relay host '" + parsed->host + "' not found"};
    to.port = parsed->port;
    host_ = enet_host_create(nullptr, 1, wire::kChannelCount, 0, 0);
    if (!host_) return engine::Error{"no network endpoint for the relay connection"};
    // This merely starts the attempt. Its outcome arrives through Service, as a connect event or,
    // when the attempt times out, a disconnect event.
    peer_ = enet_host_connect(host_, &to, wire::kChannelCount, 0);
    if (!peer_) {
        Close();
        return engine::Error{"cannot connect to the relay at " + std::string(address)};
    }
    enet_peer_timeout(peer_, 0, kTimeoutMinMs, kTimeoutMaxMs);
    address_ = std::string(address);
    return engine::Status::Ok();
}

void RelayConnection::Close() {
    if (peer_ && connected_) {
        enet_peer_disconnect_now(peer_, 0);
        enet_host_flush(host_);
    }
    if (host_) enet_host_destroy(host_);
    host_ = nullptr;
    peer_ = nullptr;
    connected_ = false;
    // floor_ stays as it is, so after a close Now stands still at its last reading until another
    // welcome restarts the clock.
    greeted_ = false;
    helloAt_ = 0.0;
    held_.clear();
    settlePing_ = -1.0;
}

bool RelayConnection::Send(const wire::Message& m, uint8_t channel) {
    if (!connected()) return false;
    auto bytes = wire::Encode(m);
    if (!bytes) {
        engine::Log::Error("relay: " + std::string(wire::TypeName(m.type)) +
                           " not sent: " + bytes.error().message);
        return false;
    }
    const enet_uint32 flags = channel == wire::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0;
    ENetPacket* packet = enet_packet_create(bytes->data(), bytes->size(), flags);
    // ENet takes over the packet when the send succeeds; after a refused send it still belongs to
    // this function and must be destroyed here.
    if (!packet || enet_peer_send(peer_, channel, packet) != 0) {
        if (packet) enet_packet_destroy(packet);
        return false;
    }
    // Out now, not at the next poll: a call's latency is the network's alone.
    enet_host_flush(host_);
    return true;
}

void RelayConnection::HelloSent() {
    helloAt_ = Local();
}

double RelayConnection::Now() const {
    if (!greeted_) return floor_;
    // A later pong can lower offset_. If 100.00 was already given out and the new estimate says
    // 99.95, callers keep getting 100.00 until the estimate passes it.
    floor_ = std::max(floor_, Local() + offset_);
    return floor_;
}

void RelayConnection::Ping() {
    lastPing_ = Local();
    Send(wire::Message(wire::Type::Ping).Add(lastPing_));
}

void RelayConnection::Take(std::vector<Event>& out, wire::Message m) {
    const double now = Local();
    if (m.type == wire::Type::Welcome || m.type == wire::Type::ChatWelcome) {
        wire::Fields f(m);
        const double relayTime = f.Number();
        // A welcome saying 500.0 that arrives at local 80.0 gives offset 420.0, so at local 81.0
        // Now returns 501.0.
        if (f.ok() && std::isfinite(relayTime)) {
            // A new connection keeps nothing of the last one's clock.
            offset_ = relayTime - now;
            floor_ = 0.0;
            greeted_ = true;
            lastPing_ = now;
        }
    } else if (m.type == wire::Type::Pong) {
        wire::Fields f(m);
        const double sent = f.Number();
        const double relayTime = f.Number();
        // A pong whose echoed send time lies in the future or over 30 s back does not touch the
        // clock, though its event is still handed out.
        if (f.ok() && std::isfinite(relayTime) && sent <= now && sent >= now - 30.0) {
            if (greeted_) offset_ = relayTime - now;
            if (sent == settlePing_) settled_ = true;
        }
    }
    out.push_back({Event::Kind::Received, std::move(m), wire::DisconnectReason::None});
}

void RelayConnection::Received(engine::ByteView packet, std::vector<Event>& out) {
    auto m = wire::Decode(packet);
    if (!m.ok()) {
        engine::Log::Warning("relay: an undecodable message dropped: " + m.error().message);
        return;
    }
    Take(out, std::move(*m));
}

void RelayConnection::Service(int waitMs, std::vector<Event>& out) {
    if (!host_) return;
    ENetEvent event;
    while (host_ && enet_host_service(host_, &event, static_cast<enet_uint32>(waitMs)) > 0) {
        // Just the first call may wait; the rest drain what is already there.
        waitMs = 0;
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                connected_ = true;
                out.push_back({Event::Kind::Connected, {}, wire::DisconnectReason::None});
                break;
            case ENET_EVENT_TYPE_RECEIVE: {
                // The view points into ENet's packet, so decoding has to finish before the packet
                // is destroyed.
                Received(engine::ByteView(event.packet->data, event.packet->dataLength), out);
                enet_packet_destroy(event.packet);
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT:
                // ENet has already reset the peer, so the pointer is dropped here. host_ stays
                // until Close, which keeps open() true meanwhile.
                peer_ = nullptr;
                connected_ = false;
                greeted_ = false;
                out.push_back(
                    {Event::Kind::Disconnected, {}, static_cast<wire::DisconnectReason>(event.data)});
                return;
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }
}

std::vector<RelayConnection::Event> RelayConnection::Poll() {
    std::vector<Event> out;
    out.swap(held_);
    Service(0, out);
    if (greeted_ && Local() - lastPing_ >= kPingSeconds) Ping();
    return out;
}

bool RelayConnection::Settle(std::chrono::milliseconds timeout) {
    const double until = Local() + std::chrono::duration<double>(timeout).count();
    auto ended = [this] {
        return std::any_of(held_.begin(), held_.end(),
                           [](const Event& e) { return e.kind == Event::Kind::Disconnected; });
    };
    // A connection under way first comes up (and is greeted, when a hello went out).
    while (host_ && !ended() && (!connected() || (helloAt_ > 0.0 && !greeted_)) && Local() < until)
        Service(2, held_);
    if (!connected() || ended()) return false;
    // Nothing but a hello may go first.
    if (helloAt_ == 0.0) return true;
    settled_ = false;
    settlePing_ = Local();
    lastPing_ = settlePing_;
    if (!Send(wire::Message(wire::Type::Ping).Add(settlePing_))) return false;
    while (!settled_ && connected() && Local() < until)
        Service(2, held_);
    return settled_;
}

}  // namespace kits
