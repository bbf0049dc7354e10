// Room traffic as the relay passes it on: each call, event and stream reaches exactly the players its
// target names, with the sender's actor in place of the room's name and every other item as it was sent.
// Each test runs its own relay on a free port.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/relay/relay_fixture.h"

namespace relaytest {
namespace {

using kits::EventCaching;
using kits::EventReceivers;
using kits::NetArray;
using kits::NetValue;
using kits::RpcTarget;

// Three players in room "r": A (actor 1, the master), B (2) and C (3).
struct Trio {
    RelayProcess relay;
    RawClient a{relay.port()};
    RawClient b{relay.port()};
    RawClient c{relay.port()};
    Trio() {
        EXPECT_TRUE(a.Hello("A"));
        EXPECT_TRUE(b.Hello("B"));
        EXPECT_TRUE(c.Hello("C"));
        a.Send(CreateRoom("r", Room(3)));
        EXPECT_TRUE(a.Wait(wire::Type::JoinedRoom));
        b.Send(JoinRoom("r"));
        EXPECT_TRUE(b.Wait(wire::Type::JoinedRoom));
        c.Send(JoinRoom("r"));
        EXPECT_TRUE(c.Wait(wire::Type::JoinedRoom));
        for (RawClient* p : {&a, &b, &c})
            while (p->Wait(wire::Type::PlayerEntered, 0ms)) {
            }
    }
    std::vector<RawClient*> all() { return {&a, &b, &c}; }
};

TEST(RelayForward, EachCallEventAndStreamReachesItsTargetsAsSent) {
    Trio t;
    const NetArray args{4, "Knight_3", 5, 9, NetArray{1.5f, engine::Bytes{1, 2}}, NetValue()};
    struct Case {
        const char* name;
        // B's message, for a sent time the relay's clock showed.
        std::function<wire::Message(double)> send;
        uint8_t channel;
        // What the receivers get, for that sent time.
        std::function<wire::Message(double)> expected;
        std::vector<int> receivers;  // actors
    };
    auto call = [&](RpcTarget target) {
        return [&, target](double sent) { return Rpc("r", "MoveEnemy", args, sent, target); };
    };
    auto delivered = [&](RpcTarget target) {
        return [&, target](double sent) {
            return wire::Message(wire::Type::RpcCall)
                .Add(2)
                .Add(1001)
                .Add("MoveEnemy")
                .Add(static_cast<int32_t>(target))
                .Add(args)
                .Add(sent);
        };
    };
    auto event = [&](EventReceivers to, NetArray targets = {}) {
        return [&, to, targets](double sent) {
            wire::Message m = Event("r", 7, NetValue(args), EventCaching::DoNotCache, sent, to);
            m.items[5] = NetValue(targets);
            return m;
        };
    };
    auto raised = [&](double sent) {
        return wire::Message(wire::Type::Event).Add(2).Add(7).Add(NetValue(args)).Add(sent);
    };
    const std::vector<Case> cases = {
        {"a call to the others",
         call(RpcTarget::Others),
         wire::kReliableChannel,
         delivered(RpcTarget::Others),
         {1, 3}},
        {"a call to all (it ran on its sender)",
         call(RpcTarget::All),
         wire::kReliableChannel,
         delivered(RpcTarget::All),
         {1, 3}},
        {"a call to the master",
         call(RpcTarget::MasterClient),
         wire::kReliableChannel,
         delivered(RpcTarget::MasterClient),
         {1}},
        {"an event to the others", event(EventReceivers::Others), wire::kReliableChannel, raised, {1, 3}},
        {"an event to all", event(EventReceivers::All), wire::kReliableChannel, raised, {1, 2, 3}},
        {"an event to the master", event(EventReceivers::MasterClient), wire::kReliableChannel, raised, {1}},
        {"an event to named actors", event(EventReceivers::Others, {3}), wire::kReliableChannel, raised, {3}},
        {"a stream",
         [&](double sent) {
             return wire::Message(wire::Type::Stream).Add("r").Add(1001).Add(args).Add(sent);
         },
         wire::kSequencedChannel,
         [&](double sent) {
             return wire::Message(wire::Type::StreamData).Add(2).Add(1001).Add(args).Add(sent);
         },
         {1, 3}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const double sent = t.b.Sync().value();
        t.b.Send(k.send(sent), k.channel);
        const wire::Message want = k.expected(sent);
        for (int actor = 1; actor <= 3; ++actor) {
            SCOPED_TRACE("actor " + std::to_string(actor));
            RawClient& p = *t.all()[static_cast<size_t>(actor - 1)];
            const bool receives =
                std::find(k.receivers.begin(), k.receivers.end(), actor) != k.receivers.end();
            if (receives) {
                auto got = p.Wait(want.type);
                ASSERT_TRUE(got);
                EXPECT_EQ(*got, want);
            } else {
                ASSERT_TRUE(t.b.Sync());  // B's message has been handled
                ASSERT_TRUE(p.Sync());
                EXPECT_FALSE(p.Has(want.type));
            }
        }
    }
}

// A tick's streams come in one message, so that a player with many units on the field stays within its rate;
// each goes on as a stream of its own.
TEST(RelayForward, ATicksStreamsInOneMessageGoOnOneByOneToTheOthers) {
    RelayProcess relay({"--rate", "1", "--burst", "6"});  // 40 streams one by one would be cut
    RawClient a{relay.port()};
    RawClient b{relay.port()};
    ASSERT_TRUE(a.Hello("A"));
    ASSERT_TRUE(b.Hello("B"));
    a.Send(CreateRoom("r", Room(2)));
    ASSERT_TRUE(a.Wait(wire::Type::JoinedRoom));
    b.Send(JoinRoom("r"));
    ASSERT_TRUE(b.Wait(wire::Type::JoinedRoom));
    const double sent = b.Sync().value();
    wire::Message tick = wire::Message(wire::Type::Streams).Add("r").Add(sent);
    for (int view = 1001; view <= 1040; ++view)
        tick.Add(view).Add(NetArray{engine::Vector3(static_cast<float>(view), 0, 0), 100.0f});
    b.Send(tick, wire::kSequencedChannel);
    for (int view = 1001; view <= 1040; ++view) {
        auto got = a.Wait(wire::Type::StreamData);
        ASSERT_TRUE(got) << view;
        EXPECT_EQ(*got, wire::Message(wire::Type::StreamData)
                            .Add(2)
                            .Add(view)
                            .Add(NetArray{engine::Vector3(static_cast<float>(view), 0, 0), 100.0f})
                            .Add(sent));
    }
    ASSERT_TRUE(b.Sync());                        // one message against B's rate: still in
    EXPECT_FALSE(b.Has(wire::Type::StreamData));  // never back to its sender
}

}  // namespace
}  // namespace relaytest
