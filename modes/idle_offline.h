#pragma once
// The idle run's offline result: the time spent outside the idle scene is played as bouts between the
// squad that stood on the field and the enemies that faced it. Each bout lasts as long as one side needs
// to beat the other (at least 1 s, never more than the time left); both sides' damage is spread evenly over
// their living fighters, and a won wave brings the next wave's enemies, wave 10 being the boss wave.
//
// The calculation works on records alone, so it can be played without a scene; the stage table and the
// hero table reach it through one lookup.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class HerosData;
class StageData;

// One fighter of the calculation: its running health and damage per second; an enemy also carries the
// squad slot it stands at and what its defeat pays.
struct OfflineFighter {
    std::string key;
    int slot = 0;
    double h = 0;
    double dps = 0;
    int tier = 0;
    int level = 0;
    bool isBoss = false;

    // tier x level x 10.
    int64_t KillReward() const { return int64_t{tier} * level * 10; }
};

// The enemies of one wave at full health, in spawn order, and for how many waves from that one on (this
// one included, in the order the run takes them) they stay the same, so that a run of equal waves is read
// once. The list is read until the next look-up.
struct OfflineWaves {
    const std::vector<OfflineFighter>* enemies = nullptr;  // none: no enemy
    int64_t count = 1;
};

// The enemies of wave `wave` of stage `stage` (wave 10: led by the stage boss at boss health).
using OfflineWaveLookup = std::function<OfflineWaves(int stage, int wave)>;

struct OfflineRun {
    std::vector<OfflineFighter> players;
    std::vector<OfflineFighter> enemies;
    int64_t secondsAway = 0;
    int stage = 1;
    int wave = 1;
};

struct OfflineResult {
    std::vector<OfflineFighter> players;
    std::vector<OfflineFighter> enemies;  // none when the boss is left pending
    int stage = 1;
    int wave = 1;
    int gold = 0;  // capped at the largest int
    int64_t bouts = 0;
    bool ran = false;          // at least one bout was played
    bool bossPending = false;  // the time ran out in the boss wave: the run goes back to wave 1
};

class IdleOffline {
  public:
    static constexpr int64_t kMinimumSeconds = 60;
    static constexpr int kBossWave = 10;

    // Under a minute away (the clock set back included), or with no living player, nothing is played.
    // Bouts and waves that play alike are taken many at a time, with the very result of playing them one
    // by one.
    static OfflineResult Calculate(OfflineRun run, const OfflineWaveLookup& waves);

    // x after `rounds` rounds of x -= steps[0], x -= steps[1], ..., each subtraction rounded to double as
    // a bout rounds it, for steps that are finite and not negative; a round that takes x to 0 or below
    // ends the rounds there.
    static double SubtractRounds(double x, std::span<const double> steps, int64_t rounds);
};

// The enemies of the stage table at a stage's level, computed once a stage: a stage's level and rows do
// not change between its waves.
class OfflineWaveTable {
  public:
    OfflineWaveTable(const StageData& stages, const HerosData& heroes) : stages_(stages), heroes_(heroes) {}

    OfflineWaves Wave(int stage, int wave);
    // The enemies the run left on the field: position i of the wave's list stood at slot i.
    std::vector<OfflineFighter> Left(int stage, int wave, std::span<const float> health);

  private:
    struct Stage {
        int stage = 0;
        std::vector<std::optional<OfflineFighter>> units;  // by position of the row's list
        std::optional<OfflineFighter> boss;
        std::vector<std::vector<OfflineFighter>> waves;  // by wave, from 1 to the boss wave, once asked
        std::vector<bool> built;
    };

    const Stage& At(int stage);
    std::optional<OfflineFighter> Fighter(const std::string& key, int slot, int level, bool isBoss,
                                          int stage) const;

    const StageData& stages_;
    const HerosData& heroes_;
    Stage cached_;
    std::vector<OfflineFighter> other_;  // a wave outside the stage's ten
};
