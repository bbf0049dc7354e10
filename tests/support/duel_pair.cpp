/*
 * Sets up two engines on one shared hub and moves them frame by frame. The constructor gives each
 * its settings and user id, Start loads the first scene, and JoinOneRoom steps both until they
 * meet in a room. Waiting is counted in frames, not in wall-clock time, so a condition that never
 * holds ends in false after a fixed number of steps.
 */
#include "tests/support/duel_pair.h"

#include "kits/services.h"

namespace testsupport {

namespace {
engine::EngineConfig ConfigIn(const std::filesystem::path& dir) {
    engine::EngineConfig c = DefaultTestConfig();
    c.dataDir = dir;
    return c;
}
}  // namespace

// The folders and the hub are members declared before the drivers, so they exist here already and
// outlive both engines.
DuelPair::DuelPair(const std::function<void(Driver&)>& setup)
    : a_(std::make_unique<Driver>(ConfigIn(dirA_.path()))),
      b_(std::make_unique<Driver>(ConfigIn(dirB_.path()))) {
    kits::RealtimeSettings settings;
    settings.appIdRealtime = "duel-test";
    settings.appIdChat = "duel-test-chat";
    for (auto [d, user] : {std::pair{a_.get(), kUserA}, std::pair{b_.get(), kUserB}}) {
        // The init captures copy the structured bindings, which a C++17 lambda cannot capture by
        // name.
        In(*d, [&, d = d, user = user] {
            kits::Services& s = kits::Services::Of(d->engine());
            s.UseHub(hub, false);
            s.SetRealtimeSettings(settings);
            s.realtime().SetUserId(user);
            s.realtime().SetNickName(user);
            if (setup) setup(*d);
        });
    }
}

DuelPair::~DuelPair() {
    // B was made last; it goes first so each engine is torn down in the order it was made, in reverse.
    b_.reset();
    a_.reset();
}

kits::Realtime& DuelPair::realtimeA() {
    return kits::Services::Of(a_->engine()).realtime();
}

kits::Realtime& DuelPair::realtimeB() {
    return kits::Services::Of(b_->engine()).realtime();
}

kits::RoomOptions DuelPair::TwoPlayers() {
    kits::RoomOptions o;
    o.maxPlayers = 2;
    o.publishUserId = true;
    return o;
}

void DuelPair::Start(std::string_view firstScene) {
    a_->Start(firstScene);
    b_->Start(firstScene);
}

void DuelPair::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        hub->Advance(a_->engine().config().fixedDeltaTime);
        a_->StepFrames(1);
        b_->StepFrames(1);
    }
}

// The test after the loop covers the last frame: a limit of 3 allows 3 steps and 4 tests, and a
// limit of 0 tests once without stepping.
bool DuelPair::StepUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Step();
    }
    return done();
}

bool DuelPair::JoinOneRoom(const std::string& room, const kits::RoomOptions& options) {
    kits::Realtime& ra = realtimeA();
    kits::Realtime& rb = realtimeB();
    In(*a_, [&] { ra.Connect(); });
    In(*b_, [&] { rb.Connect(); });
    if (!StepUntil([&] { return ra.IsConnectedAndReady() && rb.IsConnectedAndReady(); })) return false;
    In(*a_, [&] { ra.CreateRoom(room, options); });
    if (!StepUntil([&] { return ra.InRoom(); })) return false;
    In(*b_, [&] { rb.JoinRoom(room); });
    return StepUntil([&] {
        // The InRoom tests stand first because CurrentRoom is dereferenced after them.
        return rb.InRoom() && ra.InRoom() && ra.CurrentRoom()->PlayerCount() == 2 &&
               rb.CurrentRoom()->PlayerCount() == 2;
    });
}

}  // namespace testsupport
