// The offline result over long absences, from the game's own stage and hero tables and from a few made-up
// waves, against a recorded trace: every paid amount, the stage and wave reached, the number of bouts and
// the exact healths the records are left with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/heros_data.h"
#include "foundation/stage_data.h"
#include "modes/idle_offline.h"
#include "tests/modes/idle_fixture.h"
#include "tests/modes/offline_fixture.h"
#include "tests/modes/scene_fixture.h"
#include "tests/support/golden.h"

namespace {

constexpr int64_t kHour = 3600;
constexpr int64_t kAways[] = {kHour, 8 * kHour, 24 * kHour, 7 * 24 * kHour};

OfflineFighter F(double h, double dps, int tier = 1, int level = 1) {
    return offlinetest::Fighter("Made", 0, h, dps, tier, level);
}

// Every wave of every stage brings `wave`.
OfflineWaveLookup Repeating(std::vector<OfflineFighter> wave) {
    return [wave](int, int) { return OfflineWaves{&wave, INT64_MAX}; };
}

class IdleOfflineAway : public ::testing::Test {
  protected:
    scenetest::SceneGame game;
    OfflineWaveTable table{*StageData::Instance(), *HerosData::Instance()};

    // The idle squad at `level`, at full health, as the field gives it.
    static std::vector<OfflineFighter> Squad(int level) {
        std::vector<OfflineFighter> out;
        for (size_t i = 0; i < idletest::kSquad.size(); ++i) {
            const std::optional<HeroStat> stat = HerosData::Instance()->GetStat(idletest::kSquad[i], level);
            if (!stat) continue;
            OfflineFighter f;
            f.key = idletest::kSquad[i];
            f.slot = static_cast<int>(i);
            f.h = stat->maxHealth;
            f.dps = stat->dps;
            out.push_back(f);
        }
        return out;
    }

    // The run left at `stage` and `wave` with the enemies of the slots in `living` standing.
    OfflineRun Left(std::vector<OfflineFighter> players, int stage, int wave, std::vector<int> living) {
        std::vector<float> health(StageData::kIdleUnits, 0);
        for (int slot : living)
            health[static_cast<size_t>(slot)] = 1;
        OfflineRun run;
        run.players = std::move(players);
        run.enemies = table.Left(stage, wave, health);
        run.stage = stage;
        run.wave = wave;
        return run;
    }
};

TEST_F(IdleOfflineAway, LongAbsencesPayAndMoveAsRecorded) {
    struct Case {
        std::string name;
        OfflineRun run;
        OfflineWaveLookup waves;  // the stage table's when empty
    };
    const Case cases[] = {
        {"a strong squad from stage 2", Left(Squad(600), 2, 2, {0, 1}), {}},
        {"the squad loses at stage 150", Left(Squad(1), 150, 4, {0, 1}), {}},
        {"the table's last row past stage 200", Left(Squad(868), 204, 1, {0}), {}},
        {"a boss wave left standing", Left(Squad(40), 30, 10, {0, 1, 2}), {}},
        {"the table's first stage with no enemy left", Left(Squad(5), 1, 1, {}), {}},
        // Each side needs exactly 10 s for the other, in every wave.
        {"a tie in every wave", OfflineRun{{F(100, 10)}, {F(100, 10, 2, 3)}, 0, 7, 4},
         Repeating({F(100, 10, 2, 3)})},
        // Twelve enemies swept in the 1-s minimum, every wave.
        {"a wave a second", OfflineRun{std::vector<OfflineFighter>(6, F(1e9, 1e6)), {}, 0, 1, 1},
         Repeating(std::vector<OfflineFighter>(12, F(100, 1, 2, 5)))},
        // Damages that do not divide the healths: the squad is worn down wave after wave, its members fall
        // one by one and the last ones are beaten bout after bout.
        {"a squad worn down",
         OfflineRun{{F(52000.5, 61.3), F(31000.25, 47.9), F(9000, 13.1)}, {F(700, 3.7, 1, 2)}, 0, 3, 5},
         Repeating({F(640.75, 3.7, 1, 2), F(390.5, 2.9, 2, 2), F(1210, 0.3, 3, 1)})},
        // A squad that cannot hurt the wave: beaten in every bout, and nothing else moves.
        {"a squad without damage", OfflineRun{{F(300, 0)}, {F(50, 7.3)}, 0, 5, 2}, Repeating({F(50, 7.3)})},
    };
    std::string trace;
    for (const Case& c : cases)
        for (const int64_t seconds : kAways) {
            OfflineRun run = c.run;
            run.secondsAway = seconds;
            const OfflineWaveLookup waves =
                c.waves ? c.waves : [this](int stage, int wave) { return table.Wave(stage, wave); };
            trace += offlinetest::Trace(c.name, seconds, IdleOffline::Calculate(std::move(run), waves));
        }
    testsupport::ExpectGolden("modes", "idle_offline_away", trace);
}

}  // namespace
