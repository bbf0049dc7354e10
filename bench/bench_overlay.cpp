// The platform-services overlay's lists: the Home list rebuilt from 100 notices, 100 gifts and 100 mails,
// and the ranking window filled with 100 rows, each followed by the frame that lays the rows out (and, in
// the second pair, by the draw list of that frame).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "app/register_game.h"
#include "engine/render/draw_list.h"
#include "platform_services/hvx_sdk_main.h"
#include "platform_services/overlay_scene.h"
#include "platform_services/ui_window_ranking.h"

namespace {

// Starts the overlay scene on an engine with its own data folder and prepares 100 entries for each
// list. The benchmarks then pass these to the windows' own list handlers through `Home` and
// `Ranking`, so no reply from a server is needed, and the caller's next `Step` lays the rows out.
// Building it stays outside the timed loops.
struct Overlay {
    // The process id in the folder name keeps two runs at the same time from sharing, and at exit
    // deleting, each other's data.
    Overlay()
        : dir(std::filesystem::temp_directory_path() / ("bench-overlay-" + std::to_string(::getpid()))) {
        engine::EngineConfig config;
        config.contentDir = GAME_CONTENT_DIR;
        config.dataDir = dir;
        e = std::make_unique<engine::Engine>(config);
        e->SetLogSink([](engine::LogLevel, std::string_view) {});
        RegisterGame(*e);
        e->LoadData();
        VexConnector* con = VexConnector::Instance();
        con->settings().rootDocument = "http://127.0.0.1:1/zembrix_api.json";  // no server: nothing is sent
        con->doInit();
        // Replaces the sender with one that drops each request.
        con->Helper()->SetSender([](const WWWHelper::Request&) {});
        e->Start(HalvexSDK::kOverlayScene);
        for (int i = 0; i < 3; ++i)
            e->Step();
        // Both windows are looked up only after the scene has started and run three frames; the
        // pointers are used from here on without a null check.
        main = e->FindObjectOfType<HalvexSDK::HVXSDKMain>();
        ranking = e->FindObjectOfType<HalvexSDK::UIWindowRanking>();
        // Item 7 is the id that the gifts and mails below carry, so their rows have a name to look
        // up.
        main->SetItemList({{7, "Crystal"}});
        main->ShowMe();
        ranking->ShowMe("Adventure");
        for (int i = 0; i < 100; ++i) {
            NoticeInfoData n;
            n.notice_no = i;
            // Alternates two notice types, 30 for even numbers and 10 for odd ones.
            n.notice_type = i % 2 ? 10 : 30;
            n.contents = "Server maintenance on Sunday, and a weekend event " + std::to_string(i);
            notices.push_back(n);
            GiftItemData g;
            g.gift_no = i;
            g.item_id = 7;
            g.item_count = i;
            g.message = "A gift for every hero who played this week " + std::to_string(i);
            gifts.push_back(g);
            MailData m;
            m.mail_no = i;
            // Cycles through types 10, 20 and 30, so mail 4 has type 20.
            m.mail_type = 10 + 10 * (i % 3);
            m.item_id = 7;
            m.item_count = 2;
            m.message = "Good game yesterday! Let's team up again " + std::to_string(i);
            mails.push_back(m);
            RankingData r;
            r.rank = i + 1;
            r.uniqid = std::to_string(i);
            r.name = "Player " + std::to_string(i);
            r.country = i % 2 ? "kr" : "jp";
            r.level = 30;
            // Scores fall by 731 a row, in step with the rank: 1000000 for rank 1, 927631 for rank
            // 100.
            r.score = 1000000 - i * 731;
            rows.push_back(r);
        }
    }
    // The engine goes first, so it is gone before its data folder is deleted; left to member
    // order, it would outlive this body. The error code keeps a failed delete from throwing out of
    // the destructor.
    ~Overlay() {
        e.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Delivers the same three lists on each call, so every iteration rebuilds from equal input.
    void Home() {
        main->Halvex_OnNoticeList(notices);
        main->Halvex_OnGiftList(gifts);
        main->Halvex_OnMailList(mails);
    }
    // Opens the window again before handing it the rows, so the cost of `ShowMe` is part of each
    // timed iteration.
    void Ranking() {
        ranking->ShowMe("Adventure");
        ranking->Halvex_OnRankingListAroundMe(VexDefine::Command::GETRANKLIST_AROUNDME, "0", rows, 50, 0);
    }

    std::filesystem::path dir;
    std::unique_ptr<engine::Engine> e;
    // Not owned: both are found through `e` and must not be used once it is reset.
    HalvexSDK::HVXSDKMain* main = nullptr;
    HalvexSDK::UIWindowRanking* ranking = nullptr;
    std::vector<NoticeInfoData> notices;
    std::vector<GiftItemData> gifts;
    std::vector<MailData> mails;
    std::vector<RankingData> rows;
};

void BM_HomeListRebuild(benchmark::State& state) {
    Overlay o;
    for (auto _ : state) {
        o.Home();
        o.e->Step();
    }
    // Read once after the loop, so it shows the rows left by the last rebuild, summed over the
    // three lists.
    state.counters["rows"] =
        static_cast<double>(o.main->_NoticeRowListBuffer.size() + o.main->_GiftRowListBuffer.size() +
                            o.main->_MailRowListBuffer.size());
}
BENCHMARK(BM_HomeListRebuild)->Unit(benchmark::kMillisecond);

void BM_RankingWindow100(benchmark::State& state) {
    Overlay o;
    for (auto _ : state) {
        o.Ranking();
        o.e->Step();
    }
    state.counters["rows"] = static_cast<double>(o.ranking->_rowWorldTableListBuffer.size());
}
BENCHMARK(BM_RankingWindow100)->Unit(benchmark::kMillisecond);

// The same with the draw list of the frame collected, as a drawn frame would.
void BM_HomeListRebuildAndCollect(benchmark::State& state) {
    Overlay o;
    auto& graphics = o.e->System<engine::Graphics>();
    for (auto _ : state) {
        o.Home();
        o.e->Step();
        // Collected after the step, so the list reflects the rows just laid out; using the command
        // count keeps the compiler from dropping the result.
        benchmark::DoNotOptimize(graphics.Collect().commands.size());
    }
}
BENCHMARK(BM_HomeListRebuildAndCollect)->Unit(benchmark::kMillisecond);

void BM_RankingWindow100AndCollect(benchmark::State& state) {
    Overlay o;
    auto& graphics = o.e->System<engine::Graphics>();
    for (auto _ : state) {
        o.Ranking();
        o.e->Step();
        benchmark::DoNotOptimize(graphics.Collect().commands.size());
    }
}
BENCHMARK(BM_RankingWindow100AndCollect)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
