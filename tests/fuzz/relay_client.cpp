// The realtime and chat links' reading of what the relay sends, without a connection. An input is a run of
// packets, each a selector byte (bit 0: to the chat link, else to the realtime link), a 16-bit
// little-endian length and that many bytes. What must hold:
// - a packet that does not decode, or whose items do not fit its type, reaches the game as nothing and
//   leaves the link's counts and actor number as they were;
// - what a packet that decodes hands the game comes from that one packet: at most a few messages.
// Redirects are left out: one opens a connection to the address it names, which the relay tests cover.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kits/relay_realtime.h"
#include "kits/wire.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/driver.h"

namespace {

namespace wire = kits::wire;

struct Harness {
    Harness() {
        driver.engine().SetLogSink([this](engine::LogLevel, std::string_view m) {
            dropped = dropped || m.find("dropped") != std::string_view::npos;
        });
    }
    testsupport::Driver driver;
    bool dropped = false;
};

Harness& TheHarness() {
    static Harness* harness = new Harness;
    return *harness;
}

struct Counts {
    int actor, players, inRooms, rooms;
    bool operator==(const Counts&) const = default;
};

Counts CountsOf(const kits::RealtimeLink& link) {
    return {link.ActorNumber(), link.CountOfPlayers(), link.CountOfPlayersInRooms(), link.CountOfRooms()};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TheHarness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Harness& h = TheHarness();
    kits::RelayPacketFeed feed;
    size_t at = 0;
    while (at + 3 <= size) {
        const bool chat = data[at] & 1;
        const size_t length = data[at + 1] | (static_cast<size_t>(data[at + 2]) << 8);
        at += 3;
        const engine::ByteView packet(data + at, std::min(length, size - at));
        at += packet.size();
        auto decoded = wire::Decode(packet);
        if (decoded.ok() && decoded->type == wire::Type::Redirect) continue;

        h.dropped = false;
        if (chat) {
            feed.ToChat(packet);
            const auto due = feed.chat().TakeDue();
            if (!decoded.ok() || h.dropped) FUZZ_CHECK(due.empty());
            FUZZ_CHECK(due.size() <= 1);
        } else {
            const Counts before = CountsOf(feed.realtime());
            feed.ToRealtime(packet);
            const bool dropped = h.dropped;
            const auto due = feed.realtime().TakeDue();
            if (!decoded.ok() || dropped) {
                FUZZ_CHECK(due.empty());
                FUZZ_CHECK(CountsOf(feed.realtime()) == before);
            }
            FUZZ_CHECK(due.size() <= 2 + wire::kMaxEntries);
        }
    }
    return 0;
}
