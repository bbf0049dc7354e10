// The relay's message parser, and the relay behind it. An input is a run of frames, each a selector byte
// (bit 0: which of two peers sends it; bit 1: the relay ticks first), a 16-bit little-endian length and
// that many message bytes. What must hold:
// - bytes the parser refuses cut their sender off, as undecodable, too large or of an unknown type;
// - a message it takes encodes again, and encoding what that decodes to gives the same bytes;
// - everything the relay sends is a well-formed relay message on one of its channels, and it cuts off
//   only peers that are connected.
#include <cstddef>
#include <cstdint>
#include <set>

#include "kits/wire.h"
#include "servers/relay/relay.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

namespace wire = kits::wire;

struct Output : relay::RelayOutput {
    std::set<relay::PeerId> connected;
    relay::PeerId lastCut = 0;
    wire::DisconnectReason lastReason = wire::DisconnectReason::None;

    void Send(relay::PeerId peer, const engine::Bytes& message, uint8_t channel) override {
        FUZZ_CHECK(connected.count(peer) == 1);
        FUZZ_CHECK(channel < wire::kChannelCount);
        auto m = wire::Decode(message);
        FUZZ_CHECK(m.ok());
        FUZZ_CHECK(static_cast<uint8_t>(m->type) >= static_cast<uint8_t>(wire::Type::Welcome));
    }
    void Disconnect(relay::PeerId peer, wire::DisconnectReason reason) override {
        FUZZ_CHECK(connected.erase(peer) == 1);
        lastCut = peer;
        lastReason = reason;
    }
};

void CheckReencodes(const wire::Message& m) {
    auto bytes = wire::Encode(m);
    FUZZ_CHECK(bytes.ok());
    auto again = wire::Decode(*bytes);
    FUZZ_CHECK(again.ok());
    auto twice = wire::Encode(*again);
    FUZZ_CHECK(twice.ok());
    FUZZ_CHECK(*twice == *bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Output out;
    relay::Relay relay(relay::RelayConfig{}, out, [](const std::string&) {});
    double now = 0.0;
    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t selector = data[at];
        const size_t length = data[at + 1] | (static_cast<size_t>(data[at + 2]) << 8);
        at += 3;
        const engine::ByteView bytes(data + at, std::min(length, size - at));
        at += bytes.size();

        // A step on the clock a peer's rate always allows.
        now += 0.05;
        if (selector & 2) relay.Tick(now);
        const relay::PeerId peer = 1 + (selector & 1);
        if (!out.connected.count(peer)) {
            out.connected.insert(peer);
            relay.Connected(peer, now);
        }
        auto decoded = wire::Decode(bytes);
        out.lastCut = 0;
        relay.Received(peer, bytes, now);
        if (decoded.ok()) {
            CheckReencodes(*decoded);
        } else {
            FUZZ_CHECK(out.lastCut == peer);
            FUZZ_CHECK(out.lastReason == wire::DisconnectReason::Malformed ||
                       out.lastReason == wire::DisconnectReason::TooLarge ||
                       out.lastReason == wire::DisconnectReason::UnknownType);
        }
    }
    relay.Shutdown();
    FUZZ_CHECK(out.connected.empty());
    return 0;
}
