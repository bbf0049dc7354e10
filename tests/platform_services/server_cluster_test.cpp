// scripts/serve-cluster: two servers on one PostgreSQL cluster behind nginx. A session made through one
// server holds on the other, and a server killed under load loses none of the writes it confirmed.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "tests/platform_services/server_api.h"

using testplatform::HttpApi;
using testplatform::Json;
using testplatform::User;

namespace {

using namespace std::chrono_literals;

struct Write {
    User user;
    std::string keyword;
    std::string data;
};

TEST(PlatformCluster, ASessionHoldsOnEveryServerAndAKilledServerLosesNoConfirmedWrite) {
    testsupport::PlatformCluster cluster(2, testplatform::kBaseSeed);
    const auto& servers = cluster.servers();
    const std::string front = "http://127.0.0.1:" + std::to_string(cluster.frontPort()) + "/";

    HttpApi viaFront(cluster.frontPort());
    auto doc = viaFront.http().Get("/zembrix_api.json");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->body, R"({"release_ip":")" + front + R"(","debug_ip":")" + front + "\"}");

    HttpApi first(servers[0].port), second(servers[1].port);
    const User a = first.Login("device-a");
    const User b = second.Login("device-b");
    ASSERT_FALSE(a.session.empty());
    ASSERT_FALSE(b.session.empty());
    EXPECT_EQ(second.Post("pobox/getListCount", 48, {}, &a)["result"], 0);
    EXPECT_EQ(first.Post("pobox/getListCount", 48, {}, &b)["result"], 0);

    // One client set through the front: each client saves under keys of its own and notes what was confirmed.
    constexpr int kClients = 8;
    std::atomic<bool> stop{false};
    std::atomic<int> confirmed{0};
    std::mutex mutex;
    std::vector<Write> writes;
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&, i] {
            HttpApi api(cluster.frontPort());
            const User u = api.Login("client-" + std::to_string(i));
            for (int n = 0; n < 5000 && !stop && !u.session.empty(); ++n) {
                Write w{u, "w" + std::to_string(n), std::to_string(i) + "-" + std::to_string(n)};
                if (api.Post("user/savePlayerData", 14, {{"keyword", w.keyword}, {"data", w.data}},
                             &u)["result"] != 0)
                    continue;
                std::lock_guard lock(mutex);
                writes.push_back(std::move(w));
                ++confirmed;
            }
        });
    auto waitFor = [&](int count) {
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (confirmed < count && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        return confirmed >= count;
    };
    EXPECT_TRUE(waitFor(80));
    ASSERT_EQ(kill(servers[0].pid, SIGKILL), 0);
    // The front sends new requests to the server left.
    const int atKill = confirmed;
    EXPECT_TRUE(waitFor(atKill + 80));
    stop = true;
    for (auto& t : clients)
        t.join();
    ASSERT_FALSE(writes.empty());
    for (const Write& w : writes) {
        SCOPED_TRACE(w.user.id + " " + w.keyword);
        EXPECT_EQ(viaFront.Post("user/loadPlayerData", 15, {{"keyword", w.keyword}}, &w.user)["data"],
                  w.data);
    }
    EXPECT_EQ(cluster.Stop(), 0);
}

}  // namespace
