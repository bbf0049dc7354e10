// Two game processes duelling through relay-server processes, headless and in real time: each player's road
// runs from the battle tab's league card through the arena lobby into the waiting room and the duel, and what
// the duel leaves is read back from each player's own save. One player swipes its board, the other keeps
// still, so the swiper wins when the 20-s clock runs out.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/png.h"
#include "engine/storage/preference_store.h"
#include "tests/relay/relay_fixture.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using relaytest::OnRedis;
using relaytest::RedisServer;
using relaytest::RelayProcess;
using testsupport::TempDir;

namespace {

constexpr int kTickets = 5;
constexpr int kSoulStones = 100;

// The league card's Enter at frame `at`, the lobby's Squad (the squad editor fills the arena squad from the
// heroes owned), the back key closing the editor, then the lobby's Battle (pointer positions from the
// window's bottom left). A player who swipes drags 60 pixels over its own board (the lower one), round the
// four ways, from 7 s after the Battle, in the duel.
//
// The second player comes 5 s after the first: two players looking at the same moment both find no room and
// both make one, and would wait apart for a third.
std::string Input(int at, bool swipes) {
    auto tap = [](int frame, int x, int y) {
        return std::to_string(frame) + " down " + std::to_string(x) + " " + std::to_string(y) + "\n" +
               std::to_string(frame + 2) + " up " + std::to_string(x) + " " + std::to_string(y) + "\n";
    };
    auto key = [](int frame, const char* name) {
        return std::to_string(frame) + " key " + name + " down\n" + std::to_string(frame + 2) + " key " +
               name + " up\n";
    };
    std::string lines =
        tap(at, 520, 1026) + tap(at + 60, 272, 150) + key(at + 120, "Escape") + tap(at + 180, 612, 150);
    const int dx[] = {-60, 0, 60, 0}, dy[] = {0, -60, 0, 60};
    for (int f = at + 580, i = 0; swipes && f < at + 2500; f += 24, ++i) {
        const int x = 360 + dx[i % 4], y = 340 + dy[i % 4];
        lines += std::to_string(f) + " down 360 340\n" + std::to_string(f + 2) + " move " +
                 std::to_string(360 + dx[i % 4] / 2) + " " + std::to_string(340 + dy[i % 4] / 2) + "\n" +
                 std::to_string(f + 4) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n" +
                 std::to_string(f + 6) + " up " + std::to_string(x) + " " + std::to_string(y) + "\n";
    }
    return lines;
}
constexpr int kFirst = 400, kSecond = 700;

std::unique_ptr<engine::SqlitePreferenceStore> OpenStore(const fs::path& data) {
    auto secret = engine::ReadPreferenceSecret(fs::path(GAME_CONTENT_DIR) / "settings.json");
    EXPECT_TRUE(secret.ok());
    if (!secret.ok()) return nullptr;
    fs::create_directories(data);
    auto store = engine::SqlitePreferenceStore::Open(data / "prefs.db",
                                                     engine::PreferenceStoreOptions::Encrypted(*secret));
    EXPECT_TRUE(store.ok());
    return store.ok() ? std::move(store).value() : nullptr;
}

struct Save {
    int tickets = 0, points = 0, soulStones = 0;
};

// One player: a data folder of its own with a text user id (the realtime service's id is "S" and it), a few
// tickets and soul stones, no arena points yet, past the arena's lock (the second stage, whose welcome back
// was seen) and its first practice and visit.
class Player {
  public:
    Player(const fs::path& root, const std::string& name, const std::string& userId, int enterAt, bool swipes)
        : dir_(root / name), data_(dir_ / "data") {
        fs::create_directories(dir_);
        {
            auto store = OpenStore(data_);
            EXPECT_TRUE(store && store->SetString("PlayerUserID", userId) &&
                        store->SetInt("PlayerTicket", kTickets) && store->SetInt("PlayerCube", kSoulStones) &&
                        store->SetInt("PlayerHighStage", 2) && store->SetBool("IsPractics", false) &&
                        store->SetBool("ArenaIsFirst", false) &&
                        store->SetString("TalkStats", R"({"items":[30]})"));
        }
        std::ofstream(dir_ / "input.txt") << Input(enterAt, swipes);
    }

    void Start(const std::string& relay, int frames, int seed, int duelSeconds = 20) {
        std::vector<std::string> args = {GAME_BINARY,
                                         "--headless",
                                         "--realtime",
                                         "--frames",
                                         std::to_string(frames),
                                         "--seed",
                                         std::to_string(seed),
                                         "--data-dir",
                                         data_.string(),
                                         "--input",
                                         (dir_ / "input.txt").string(),
                                         "--screenshot",
                                         (dir_ / "last.png").string(),
                                         "--set",
                                         "realtime.relay=" + relay,
                                         "--set",
                                         "arenaDuelSeconds=" + std::to_string(duelSeconds)};
        // The system libraries' own leaks are not the game's.
        setenv("LSAN_OPTIONS", "suppressions=" GAME_LSAN_SUPPRESSIONS, 1);
        pid_ = testsupport::Spawn(args, -1, dir_ / "out", dir_ / "err");
        ASSERT_GT(pid_, 0);
    }

    // The exit code (-1: killed or past the limit).
    int Wait(std::chrono::milliseconds limit = 150s) {
        const int code = testsupport::WaitFor(pid_, limit);
        pid_ = -1;
        return code;
    }
    void Kill() {
        if (pid_ > 0) kill(pid_, SIGKILL);
        Wait(10s);
    }

    Save Read() const {
        Save s;
        if (auto store = OpenStore(data_)) {
            s.tickets = store->GetInt("PlayerTicket", -1);
            s.points = store->GetInt("ArenaRankPoint", 0);
            s.soulStones = store->GetInt("PlayerCube", -1);
        }
        return s;
    }
    // The duel began: its start spends the ticket.
    bool WaitForTheDuel(std::chrono::seconds limit) const {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (Read().tickets == kTickets - 1) return true;
            std::this_thread::sleep_for(250ms);
        }
        return false;
    }

    // Pixels of the last picture in the colours of the board's tiles (a few edges on the menu).
    int TilePixels() const {
        std::ifstream in(dir_ / "last.png", std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto picture = engine::DecodePng(bytes);
        if (!picture) return -1;
        int count = 0;
        const auto& px = picture->pixels();
        for (size_t i = 0; i + 3 < px.size(); i += 4) {
            const int r = px[i], g = px[i + 1], b = px[i + 2];
            if (r > 110 && r < 150 && g > 80 && g < 115 && b > 50 && b < 85) ++count;
        }
        return count;
    }

    std::string err() const { return testsupport::ReadAll(dir_ / "err"); }

    ~Player() {
        if (pid_ > 0) Kill();
    }

  private:
    fs::path dir_, data_;
    pid_t pid_ = -1;
};

std::string Address(const RelayProcess& relay) {
    return "127.0.0.1:" + std::to_string(relay.port());
}

void ExpectWonAndLost(const Player& winner, const Player& loser) {
    const Save w = winner.Read(), l = loser.Read();
    EXPECT_EQ(w.tickets, kTickets - 1);
    EXPECT_EQ(l.tickets, kTickets - 1);
    EXPECT_GT(w.points, 0);
    EXPECT_EQ(l.points, 0);  // a defeat takes a point, down to none
    EXPECT_GT(w.soulStones, kSoulStones);
}

TEST(DuelProcesses, TwoPlayersDuelThroughOneRelayAndEachSaveHoldsItsResult) {
    TempDir dir;
    RelayProcess relay;
    Player still(dir.path(), "a", "1001", kFirst, false), swiper(dir.path(), "b", "1002", kSecond, true);
    still.Start(Address(relay), 3400, 1);
    swiper.Start(Address(relay), 3400, 2);
    EXPECT_EQ(swiper.Wait(), 0) << swiper.err();
    EXPECT_EQ(still.Wait(), 0) << still.err();
    ExpectWonAndLost(swiper, still);
}

TEST(DuelProcesses, TwoPlayersOnTwoRelaysOfOneDirectoryMeetThroughARedirect) {
    TempDir dir;
    RedisServer redis;
    RelayProcess first(OnRedis(redis)), second(OnRedis(redis));
    Player still(dir.path(), "a", "1001", kFirst, false), swiper(dir.path(), "b", "1002", kSecond, true);
    still.Start(Address(first), 3400, 1);
    swiper.Start(Address(second), 3400, 2);
    EXPECT_EQ(swiper.Wait(), 0) << swiper.err();
    EXPECT_EQ(still.Wait(), 0) << still.err();
    ExpectWonAndLost(swiper, still);
}

TEST(DuelProcesses, APlayerKilledMidDuelLosesByWalkover) {
    TempDir dir;
    RelayProcess relay;
    // The one who stays keeps still too, and the clock is long: only the walkover can make a winner.
    Player stays(dir.path(), "a", "1001", kFirst, false), killed(dir.path(), "b", "1002", kSecond, false);
    stays.Start(Address(relay), 3400, 1, 60);
    killed.Start(Address(relay), 3400, 2, 60);
    ASSERT_TRUE(killed.WaitForTheDuel(90s));
    std::this_thread::sleep_for(3s);
    killed.Kill();
    EXPECT_EQ(stays.Wait(), 0) << stays.err();
    const Save s = stays.Read();
    EXPECT_EQ(s.tickets, kTickets - 1);
    EXPECT_GT(s.points, 0);
}

TEST(DuelProcesses, TheRelayStoppingMidDuelSendsBothBackToTheMenu) {
    TempDir dir;
    RelayProcess relay;
    // Both keep still, so the menu they come back to stays on the screen.
    Player a(dir.path(), "a", "1001", kFirst, false), b(dir.path(), "b", "1002", kSecond, false);
    a.Start(Address(relay), 2500, 1);
    b.Start(Address(relay), 2500, 2);
    ASSERT_TRUE(b.WaitForTheDuel(90s));
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(relay.Stop(), 0);
    EXPECT_EQ(a.Wait(), 0) << a.err();
    EXPECT_EQ(b.Wait(), 0) << b.err();
    // No board fills the last picture (a duel's two take some 200,000 pixels); nobody won or lost.
    EXPECT_LT(a.TilePixels(), 5000);
    EXPECT_LT(b.TilePixels(), 5000);
    EXPECT_EQ(a.Read().points, 0);
    EXPECT_EQ(b.Read().points, 0);
}

}  // namespace
