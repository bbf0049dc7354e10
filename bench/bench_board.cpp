// The merge board: the pure slide-and-merge rule with the new tile after a changing move, in moves per
// second, beside a table-driven 64-bit bitboard move written here (boards of hero tiles 1 to 15, what four
// bits a cell hold); the slide alone against the bitboard's move in one run, as a ratio; and the board
// object's whole swipe step with its figures.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "app/register_game.h"
#include "board/block_manager.h"
#include "board/board.h"
#include "board/slide_rule.h"
#include "engine/render/camera.h"
#include "foundation/app_manager.h"
#include "foundation/device.h"
#include "foundation/heros_data.h"
#include "foundation/object_pooler.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kTop = 15;  // the highest tile; two of them merge into one of 15

// ---------------------------------------------------------------- the games both moves play

struct Turn {
    BoardValues values;
    SlideDirection direction;
    int start;
    bool forward;
};

uint64_t Next(uint64_t& s) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
}

const std::vector<Turn>& Turns() {
    static const std::vector<Turn> turns = [] {
        std::vector<Turn> out(4096);
        uint64_t s = 0x9e3779b97f4a7c15ULL;
        for (Turn& t : out) {
            for (int& v : t.values) {
                const int r = static_cast<int>(Next(s) % 24);
                v = r < 8 ? 0 : (r - 8) % kTop + 1;  // a third empty, the rest tiles 1 to 15
            }
            t.direction = static_cast<SlideDirection>(Next(s) % 4);
            t.start = static_cast<int>(Next(s) % kBoardCells);
            t.forward = Next(s) % 2 == 0;
        }
        return out;
    }();
    return turns;
}

// The rule's step: the slide, then a tile of 1 on the new tile's cell when the move changed the board.
BoardValues RuleStep(const Turn& t) {
    const SlideResult r = Slide(t.values, t.direction, kTop, {});
    BoardValues grid = r.grid;
    if (r.changed)
        if (const int cell = FindNewTileCell(grid, t.start, t.forward, -1); cell >= 0)
            grid[static_cast<size_t>(cell)] = 1;
    return grid;
}

// ---------------------------------------------------------------- the bitboard reference

// Cell i in the four bits at 4 x i: a row is 16 bits with its column 0 lowest, a column read front first is
// made the same way, so one table of line moves serves every direction.
class Bitboard {
  public:
    Bitboard() {
        for (uint32_t line = 0; line < 65536; ++line) {
            int v[4], out[4] = {0, 0, 0, 0};
            for (int p = 0; p < 4; ++p)
                v[p] = static_cast<int>((line >> (4 * p)) & 0xF);
            int to = 0;
            for (int p = 0; p < 4; ++p) {
                if (!v[p]) continue;
                int q = p + 1;
                while (q < 4 && !v[q])
                    ++q;
                if (q < 4 && v[q] == v[p]) {
                    out[to++] = v[p] + 1 > kTop ? kTop : v[p] + 1;
                    v[q] = 0;
                } else {
                    out[to++] = v[p];
                }
            }
            uint16_t packed = 0;
            for (int p = 0; p < 4; ++p)
                packed = static_cast<uint16_t>(packed | (out[p] << (4 * p)));
            front_[line] = packed;
            spread_[line] = 0;
            for (int p = 0; p < 4; ++p)
                spread_[line] |= static_cast<uint64_t>((line >> (4 * p)) & 0xF) << (16 * p);
        }
        // Packing toward the high end: the line turned round, moved, and turned back.
        for (uint32_t line = 0; line < 65536; ++line)
            back_[line] = Reverse(front_[Reverse(static_cast<uint16_t>(line))]);
    }

    static uint64_t Pack(const BoardValues& v) {
        uint64_t b = 0;
        for (int i = 0; i < kBoardCells; ++i)
            b |= static_cast<uint64_t>(v[static_cast<size_t>(i)]) << (4 * i);
        return b;
    }
    static BoardValues Unpack(uint64_t b) {
        BoardValues v{};
        for (int i = 0; i < kBoardCells; ++i)
            v[static_cast<size_t>(i)] = static_cast<int>((b >> (4 * i)) & 0xF);
        return v;
    }

    uint64_t Move(uint64_t b, SlideDirection d) const {
        uint64_t out = 0;
        switch (d) {
            case SlideDirection::Left:
            case SlideDirection::Right: {
                const uint16_t* table = d == SlideDirection::Left ? front_.data() : back_.data();
                for (int r = 0; r < 4; ++r)
                    out |= static_cast<uint64_t>(table[(b >> (16 * r)) & 0xFFFF]) << (16 * r);
                break;
            }
            case SlideDirection::Up:
            case SlideDirection::Down: {
                const uint16_t* table = d == SlideDirection::Up ? front_.data() : back_.data();
                for (int c = 0; c < 4; ++c) {
                    const uint64_t column = b >> (4 * c);
                    const uint32_t line =
                        static_cast<uint32_t>((column & 0xF) | ((column >> 12) & 0xF0) |
                                              ((column >> 24) & 0xF00) | ((column >> 36) & 0xF000));
                    out |= spread_[table[line]] << (4 * c);
                }
                break;
            }
        }
        return out;
    }

    static int NewTileCell(uint64_t b, int start, bool forward) {
        int cell = start;
        for (int i = 0; i < kBoardCells; ++i) {
            if (((b >> (4 * cell)) & 0xF) == 0) return cell;
            cell = forward ? (cell + 1) & 15 : (cell + 15) & 15;
        }
        return -1;
    }

    uint64_t Step(const Turn& t, uint64_t b) const {
        const uint64_t moved = Move(b, t.direction);
        if (moved == b) return moved;
        const int cell = NewTileCell(moved, t.start, t.forward);
        return cell < 0 ? moved : moved | (uint64_t{1} << (4 * cell));
    }

  private:
    static uint16_t Reverse(uint16_t line) {
        return static_cast<uint16_t>(((line & 0xF) << 12) | ((line & 0xF0) << 4) | ((line >> 4) & 0xF0) |
                                     (line >> 12));
    }
    std::array<uint16_t, 65536> front_{};
    std::array<uint16_t, 65536> back_{};
    std::array<uint64_t, 65536> spread_{};  // a line's cells down column 0
};

const Bitboard& Reference() {
    static const auto board = [] {
        auto b = std::make_unique<Bitboard>();
        // Both moves must play the same games, or the figures compare nothing.
        for (const Turn& t : Turns())
            if (Bitboard::Unpack(b->Step(t, Bitboard::Pack(t.values))) != RuleStep(t)) {
                std::fprintf(stderr, "the bitboard reference and the slide rule disagree\n");
                std::abort();
            }
        return b;
    }();
    return *board;
}

void BM_SlideRuleStep(benchmark::State& state) {
    Reference();
    const std::vector<Turn>& turns = Turns();
    size_t i = 0;
    for (auto _ : state) {
        BoardValues grid = RuleStep(turns[i]);
        benchmark::DoNotOptimize(grid);
        i = (i + 1) % turns.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("moves");
}
BENCHMARK(BM_SlideRuleStep);

void BM_BitboardReferenceStep(benchmark::State& state) {
    const Bitboard& reference = Reference();
    const std::vector<Turn>& turns = Turns();
    std::vector<uint64_t> packed;
    for (const Turn& t : turns)
        packed.push_back(Bitboard::Pack(t.values));
    size_t i = 0;
    for (auto _ : state) {
        uint64_t b = reference.Step(turns[i], packed[i]);
        benchmark::DoNotOptimize(b);
        i = (i + 1) % turns.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("moves");
}
BENCHMARK(BM_BitboardReferenceStep);

// This thread's processor time in nanoseconds: a busy machine that takes the processor away between the
// two moves' turns charges neither.
int64_t ThreadNanos() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The slide alone (the rule with its step list, the bitboard's line tables) over the same boards in one
// run, turn and turn about: `ratio` is the rule's time over the bitboard's, `ratio_16int` over the
// bitboard's with its packing from and back to the 16 values the rule takes and gives.
void BM_SlideOverBitboard(benchmark::State& state) {
    const Bitboard& reference = Reference();
    const std::vector<Turn>& turns = Turns();
    std::vector<uint64_t> packed;
    for (const Turn& t : turns)
        packed.push_back(Bitboard::Pack(t.values));
    int64_t rule = 0, bitboard = 0, bitboard16 = 0;
    for (auto _ : state) {
        const int64_t t0 = ThreadNanos();
        for (const Turn& t : turns) {
            SlideResult r = Slide(t.values, t.direction, kTop, {});
            benchmark::DoNotOptimize(r);
        }
        const int64_t t1 = ThreadNanos();
        for (size_t i = 0; i < turns.size(); ++i) {
            uint64_t b = reference.Move(packed[i], turns[i].direction);
            benchmark::DoNotOptimize(b);
        }
        const int64_t t2 = ThreadNanos();
        for (const Turn& t : turns) {
            BoardValues grid = Bitboard::Unpack(reference.Move(Bitboard::Pack(t.values), t.direction));
            benchmark::DoNotOptimize(grid);
        }
        const int64_t t3 = ThreadNanos();
        rule += t1 - t0;
        bitboard += t2 - t1;
        bitboard16 += t3 - t2;
    }
    const double moves = static_cast<double>(state.iterations()) * static_cast<double>(turns.size());
    state.counters["ratio"] = static_cast<double>(rule) / static_cast<double>(bitboard);
    state.counters["ratio_16int"] = static_cast<double>(rule) / static_cast<double>(bitboard16);
    state.counters["rule_ns"] = static_cast<double>(rule) / moves;
    state.counters["bitboard_ns"] = static_cast<double>(bitboard) / moves;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(turns.size()));
    state.SetLabel("slides");
}
BENCHMARK(BM_SlideOverBitboard);

// ---------------------------------------------------------------- the board object

struct Board {
    testsupport::TempDir dir;
    std::unique_ptr<engine::Engine> engine;
    BlockManager* board = nullptr;
    uint64_t seed = 12345;

    Board() {
        engine::EngineConfig config;
        config.contentDir = GAME_CONTENT_DIR;
        config.dataDir = dir.path();
        engine = std::make_unique<engine::Engine>(config);
        engine->SetLogSink([](engine::LogLevel, std::string_view) {});
        RegisterGame(*engine);
        Device::SetLanguage(engine::SystemLanguage::English);
        Device::SetUniqueIdentifier("bench-board");
        engine->RegisterScene("Board", [this](engine::Scene) {
            BuildAppManager();
            engine::GameObject* camera = engine::GameObject::Create("Main Camera");
            camera->SetTag("MainCamera");
            camera->transform()->SetPosition({0, 0, -10});
            camera->AddComponent<engine::Camera>()->orthographicSize = 6.0f;
            board = BuildBoard();
        });
        engine->Start("Board");
        for (int i = 0; i < 1000 && !(ObjectPooler::Instance()->isLoadComplete &&
                                      ObjectFastPooler::Instance()->isLoadComplete);
             ++i)
            engine->Step();
        StageData::Instance()->mode = StageMode::StageBattle;
        StageData::Instance()->state = BattleState::Play;
        HerosData::Instance()->SetHeroSlot(std::vector<std::string>{
            "Soul", "SheepFarmer", "SheepMilita", "SheepFootman", "SheepKnight", "SheepPike", "FlyingSheep",
            "WizardSheep", "SheepSiege", "WindGolem", "WindDragon", "SheepKing"});
        SoundManager::instance()->SetSfxMute(true);
        Reset();
    }

    // A fresh half-full board of low tiles, in play.
    void Reset() {
        board->InitBlock();
        board->ClearAll();
        board->backUpBlocks.clear();
        for (int i = 0; i < kBoardCells; ++i)
            if (Next(seed) % 2) board->SetNumber(i, static_cast<int>(Next(seed) % 4) + 1, 1);
        board->isPlay = true;
        engine->Step();
    }
};

void BM_BoardSwipeStep(benchmark::State& state) {
    Board b;
    const engine::Vector2 gestures[] = {engine::Vector2::up(), engine::Vector2::left(),
                                        engine::Vector2::down(), engine::Vector2::right()};
    for (auto _ : state) {
        state.PauseTiming();
        // The new tile lands and the joining figures reach their cells between swipes.
        for (int i = 0; i < 8 || b.board->GetSearchCount() > 0; ++i)
            b.engine->Step();
        if (b.board->isNoMoreMove || b.board->GetHeroActiveCount() >= 14) b.Reset();
        b.board->gesture = gestures[Next(b.seed) % 4];
        state.ResumeTiming();
        b.board->Update();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("swipes");
}
BENCHMARK(BM_BoardSwipeStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
