// A raw ENet client that breaks the relay's rules: each breach ends its connection with the reason, or is
// dropped, and the other players and the relay carry on. Each test runs its own relay on a free port.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "tests/relay/relay_fixture.h"

namespace relaytest {
namespace {

using kits::NetArray;
using kits::NetValue;
using wire::DisconnectReason;

// value() throws when the encoder refuses the message, so a test that means to write an oversized
// one has to pass a larger `max`.
engine::Bytes Encoded(const wire::Message& m, size_t max = wire::kMaxMessage) {
    return wire::Encode(m, max).value();
}

// Built by hand so that the version and app id can be wrong, and so that a caller expecting a
// refusal doesn't wait for Welcome as RawClient::Hello does.
wire::Message HelloOf(const std::string& user, int version = wire::kProtocolVersion,
                      const std::string& app = "heromerge") {
    return wire::Message(wire::Type::Hello).Add(version).Add(app).Add("1").Add(user).Add("nick");
}

// An event into room `room` carrying bytes, `size` bytes in all.
engine::Bytes EventOfSize(const std::string& room, size_t size) {
    // The raised limit lets the encoder write past kMaxMessage, which is what the case one byte
    // over needs.
    auto with = [&](size_t n) { return Encoded(Event(room, 1, NetValue(engine::Bytes(n, 7))), 1 << 20); };
    // Measures what the message costs around its payload: with a base of 16030, the other items
    // take 30 bytes, so a size of 16385 needs a payload of 16355. Probing close to the sizes asked
    // for matters if the encoding of a length depends on its value; the check below catches a
    // miss.
    const size_t base = with(16000).size();
    engine::Bytes b = with(16000 + size - base);
    EXPECT_EQ(b.size(), size);
    return b;
}

// The encoding of `m` with the first byte of the text `marker` replaced by `byte`.
engine::Bytes Patched(const wire::Message& m, const std::string& marker, uint8_t byte) {
    // Overwriting one byte in place keeps every length in the message right, so the text's content
    // is the only thing wrong. The first match is the one patched, so `marker` must not occur
    // earlier in the encoding.
    engine::Bytes b = Encoded(m);
    auto it = std::search(b.begin(), b.end(), marker.begin(), marker.end());
    EXPECT_NE(it, b.end());
    *it = byte;
    return b;
}

TEST(RelayHostile, BreachesEndTheConnectionWithTheirReason) {
    struct Case {
        const char* name;
        // True: H is welcomed and has joined its own room "h" before the bytes go out. False: the
        // bytes are the first message on the connection.
        bool greet;
        // Called only when its case runs, so a failed check inside a helper is reported under that
        // case's name.
        std::function<engine::Bytes()> bytes;
        DisconnectReason reason;
    };
    const std::vector<Case> cases = {
        {"anything before hello", false, [] { return Encoded(wire::Message(wire::Type::Ping).Add(0.0)); },
         DisconnectReason::NoHello},
        {"a second hello", true, [] { return Encoded(HelloOf("again")); }, DisconnectReason::NoHello},
        {"another protocol version", false, [] { return Encoded(HelloOf("H", 99)); },
         DisconnectReason::ProtocolVersion},
        {"a hello without an app id", false, [] { return Encoded(HelloOf("H", 1, "")); },
         DisconnectReason::Malformed},
        {"an unknown type", true, [] { return engine::Bytes{0x7f}; }, DisconnectReason::UnknownType},
        {"a message only the relay sends, with a forged sender", true,
         [] {
             // The items are those of a call as the relay delivers it, sender's actor first. A
             // client able to send this type could speak for any actor, so the type itself is
             // refused.
             return Encoded(wire::Message(wire::Type::RpcCall)
                                .Add(1)
                                .Add(1001)
                                .Add("Win")
                                .Add(0)
                                .Add(NetArray{})
                                .Add(0.0));
         },
         DisconnectReason::UnknownType},
        {"16 KiB and a byte", true, [] { return EventOfSize("h", wire::kMaxMessage + 1); },
         DisconnectReason::TooLarge},
        {"an empty message", true, [] { return engine::Bytes{}; }, DisconnectReason::Malformed},
        {"a message cut short", true,
         [] {
             engine::Bytes b = Encoded(Rpc("h", "Move", {1, 2}, 0.0));
             b.resize(b.size() - 3);
             return b;
         },
         DisconnectReason::Malformed},
        {"text that is not UTF-8", true, [] { return Patched(Rpc("h", "Mxve", {}, 0.0), "xve", 0xff); },
         DisconnectReason::Malformed},
        {"arrays 5 deep", true,
         [] {
             // The arguments (one array) hold four more; the encoder would refuse to write it.
             engine::Bytes b = Encoded(wire::Message(wire::Type::Rpc).Add("h").Add(1001).Add("Move").Add(0));
             // Each pass opens one more array holding a single item: the first is the argument
             // list itself, the other four are nested in it.
             for (int i = 0; i < 5; ++i)
                 b.insert(b.end(), {10, 1});
             b.insert(b.end(), {2, 1, 0, 0, 0});
             // The call still lacks its last item, the sent time. A ping is one type byte and a
             // number, so its encoding without the first byte supplies that item, leaving the
             // depth as the only breach.
             const engine::Bytes sent = Encoded(wire::Message(wire::Type::Ping).Add(0.0));
             b.insert(b.end(), sent.begin() + 1, sent.end());
             return b;
         },
         DisconnectReason::TooLarge},
        {"an item of the wrong kind", true,
         [] { return Encoded(wire::Message(wire::Type::Ping).Add("now")); }, DisconnectReason::Malformed},
        {"an item more than the type takes", true,
         [] { return Encoded(wire::Message(wire::Type::Ping).Add(0.0).Add(1)); },
         DisconnectReason::Malformed},
        {"a call target out of range", true,
         [] {
             wire::Message m = Rpc("h", "Move", {}, 0.0);
             // Item 3 follows room, view id and method. It stays an integer, so only its range is
             // wrong; Rpc itself takes the enum.
             m.items[3] = NetValue(7);
             return Encoded(m);
         },
         DisconnectReason::Malformed},
        {"a tick's streams with a view id and no values", true,
         [] {
             // After the room and the sent time come pairs of view id and values: 1001 has its
             // array, 1002 ends the message without one.
             return Encoded(wire::Message(wire::Type::Streams)
                                .Add("h")
                                .Add(0.0)
                                .Add(1001)
                                .Add(kits::NetArray{1})
                                .Add(1002));
         },
         DisconnectReason::Malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh relay for each case, so the "cut off" looked for in its stderr can't come from
        // an earlier one.
        RelayProcess relay;
        RawClient other(relay.port());
        ASSERT_TRUE(other.Hello("other"));
        RawClient h(relay.port());
        if (c.greet) {
            ASSERT_TRUE(h.Hello("H"));
            // With H a member of "h", the messages naming that room have no fault but the one
            // under test.
            h.Send(CreateRoom("h", Room(0)));
            ASSERT_TRUE(h.Wait(wire::Type::JoinedRoom));
        }
        h.SendBytes(c.bytes());
        // A time-out gives nullopt, which equals no reason, so a client left connected fails here
        // too.
        EXPECT_EQ(h.WaitDisconnect(), c.reason);
        // The relay goes on serving the others.
        EXPECT_TRUE(other.Sync());
        EXPECT_NE(relay.stderrText().find("cut off"), std::string::npos);
    }
}

// The hostile client H and its victim A share room "r".
struct Pair {
    // Declared before the clients: their initialisers read its port, and it is destroyed after
    // them.
    RelayProcess relay;
    RawClient a{relay.port()};
    RawClient h{relay.port()};
    // EXPECT rather than ASSERT, since a fatal assertion returns from its function and can't be
    // used in a constructor.
    Pair() {
        EXPECT_TRUE(a.Hello("A"));
        EXPECT_TRUE(h.Hello("H"));
        // A creates the room before H joins, which makes A actor 1 and H actor 2; tests below rely
        // on those numbers.
        a.Send(CreateRoom("r", Room(0)));
        EXPECT_TRUE(a.Wait(wire::Type::JoinedRoom));
        h.Send(JoinRoom("r"));
        EXPECT_TRUE(h.Wait(wire::Type::JoinedRoom));
        EXPECT_TRUE(a.Wait(wire::Type::PlayerEntered));
    }
    // Once both pongs are back, whatever H's earlier messages made the relay send A has come.
    void Settle() {
        // H goes first: its pong shows that the relay has handled H's messages, and only then does
        // A's pong come behind whatever they caused.
        EXPECT_TRUE(h.Sync());
        EXPECT_TRUE(a.Sync());
    }
};

// The upper edge of the size rule: exactly kMaxMessage bytes pass, while one byte more ends the
// connection in the table above.
TEST(RelayHostile, AMessageOf16KiBPasses) {
    Pair p;
    p.h.SendBytes(EventOfSize("r", wire::kMaxMessage));
    auto e = p.a.Wait(wire::Type::Event);
    ASSERT_TRUE(e);
    wire::Fields f(*e);
    EXPECT_EQ(f.Int(), 2);  // H's actor
    EXPECT_TRUE(p.h.connected());
}

TEST(RelayHostile, A65KiBPacketReachesNobody) {
    Pair p;
    p.h.SendBytes(Encoded(Event("r", 1, NetValue(engine::Bytes(65 * 1024, 7))), 1 << 20));
    EXPECT_TRUE(p.a.Sync());
    EXPECT_FALSE(p.a.Has(wire::Type::Event));
    // The relay still greets a newcomer.
    RawClient c(p.relay.port());
    EXPECT_TRUE(c.Hello("C"));
}

TEST(RelayHostile, TrafficForAnotherRoomIsDropped) {
    Pair p;
    RawClient b(p.relay.port());
    ASSERT_TRUE(b.Hello("B"));
    b.Send(CreateRoom("elsewhere", Room(0)));
    ASSERT_TRUE(b.Wait(wire::Type::JoinedRoom));
    // H, active only in "r", names "elsewhere" in everything it sends.
    p.h.Send(Rpc("elsewhere", "Win", {}, 0.0, kits::RpcTarget::All));
    // Asks for caching, so that the newcomer at the end would receive this event if the room had
    // accepted it.
    p.h.Send(Event("elsewhere", 1, 1, kits::EventCaching::AddToRoomCache, 0.0, kits::EventReceivers::All));
    p.h.Send(
        wire::Message(wire::Type::SetRoomProperties).Add("elsewhere").Add(kits::PropertyTable{{"x", 1}}));
    // Actor 1 of "elsewhere" is B, its creator, so the message names a player who exists there.
    p.h.Send(wire::Message(wire::Type::SetPlayerProperties)
                 .Add("elsewhere")
                 .Add(1)
                 .Add(kits::PropertyTable{{"x", 1}}));
    p.h.Send(wire::Message(wire::Type::LoadLevel).Add("elsewhere").Add("Scene"));
    p.Settle();
    ASSERT_TRUE(b.Sync());
    // Neither that room nor H's own takes them.
    for (auto type : {wire::Type::RpcCall, wire::Type::Event, wire::Type::RoomProperties,
                      wire::Type::PlayerProperties, wire::Type::LevelLoaded}) {
        EXPECT_FALSE(b.Has(type)) << wire::TypeName(type);
        // A would see the traffic if the relay ignored the room's name and used the sender's own
        // room.
        EXPECT_FALSE(p.a.Has(type)) << wire::TypeName(type);
    }
    // Naming a room one isn't in costs the message, not the connection.
    EXPECT_TRUE(p.h.connected());
    // Nothing was cached there either: a newcomer to "elsewhere" gets no event.
    RawClient c(p.relay.port());
    ASSERT_TRUE(c.Hello("C"));
    c.Send(JoinRoom("elsewhere"));
    ASSERT_TRUE(c.Wait(wire::Type::JoinedRoom));
    // The pong comes behind any cached events sent on joining, so their absence can be checked at
    // once.
    ASSERT_TRUE(c.Sync());
    EXPECT_FALSE(c.Has(wire::Type::Event));
}

TEST(RelayHostile, SentTimesOutsideTheLastTwoSecondsBecomeTheReceiptTime) {
    Pair p;
    const double before = p.h.Sync().value();
    // NaN needs its own case: it compares false with every number, so a check that only asks "too
    // early or too late?" would let it through.
    const std::vector<std::pair<const char*, double>> claims = {
        {"the future", before + 1e6}, {"long ago", before - 1000.0}, {"not a number", std::nan("")}};
    for (const auto& [name, claim] : claims) {
        SCOPED_TRACE(name);
        // The relay's clock is read before the call is sent and again after A has it, so a receipt
        // time must lie between. With readings of 5.00 and 5.02, 5.01 passes, while a claim of
        // 1000005 or -995 fails one bound and NaN fails both.
        const double sent = p.h.Sync().value();
        p.h.Send(Rpc("r", "Move", {1}, claim));
        auto call = p.a.Wait(wire::Type::RpcCall);
        ASSERT_TRUE(call);
        const double after = p.a.Sync().value();
        wire::Fields f(*call);
        EXPECT_EQ(f.Int(), 2);  // the relay's actor for H
        // Fields are read in order, so view id, method, target and arguments have to be taken
        // before the sent time.
        f.Int(), f.Text(), f.Int(), f.Array();
        const double got = f.Number();
        EXPECT_GE(got, sent);
        EXPECT_LE(got, after);
    }
    // A time the relay's clock just showed stands as sent.
    const double now = p.h.Sync().value();
    p.h.Send(Rpc("r", "Move", {1}, now));
    auto call = p.a.Wait(wire::Type::RpcCall);
    ASSERT_TRUE(call);
    wire::Fields f(*call);
    f.Int(), f.Int(), f.Text(), f.Int(), f.Array();
    // Exact equality: a time within the window is passed on unchanged, not rounded or restamped.
    EXPECT_EQ(f.Number(), now);
}

TEST(RelayHostile, AUserIdAlreadyOnlineIsRefused) {
    RelayProcess relay;
    RawClient a(relay.port());
    ASSERT_TRUE(a.Hello("S1"));
    RawClient twin(relay.port());
    // Sent without waiting for a Welcome, as the answer expected is a disconnect.
    twin.Send(HelloOf("S1"));
    EXPECT_EQ(twin.WaitDisconnect(), DisconnectReason::UserOnline);
    // The refusal falls on the newcomer; the connection that already holds the id stays.
    EXPECT_TRUE(a.Sync());
}

TEST(RelayHostile, AFloodOverTheRateIsCutOff) {
    RelayProcess relay({"--rate", "1", "--burst", "5"});
    RawClient h(relay.port());
    ASSERT_TRUE(h.Hello("H"));
    // Sent back to back without waiting for pongs, which would pace them; 20 pings far exceed the
    // burst of 5.
    for (int i = 0; i < 20; ++i)
        h.Send(wire::Message(wire::Type::Ping).Add(0.0));
    EXPECT_EQ(h.WaitDisconnect(), DisconnectReason::RateLimit);
}

}  // namespace
}  // namespace relaytest
