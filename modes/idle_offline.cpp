#include "modes/idle_offline.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "foundation/heros_data.h"
#include "foundation/stage_data.h"
#include "modes/idle_battle_manager.h"

namespace {

struct Side {
    double health = 0;
    double dps = 0;
    int count = 0;
};

// The fighters of one side and their running healths, kept apart so that a new wave only resets the
// healths of the list it brings.
struct Team {
    const std::vector<OfflineFighter>* who = nullptr;
    std::vector<double> h;

    void Reset(const std::vector<OfflineFighter>& fighters) {
        who = &fighters;
        h.resize(fighters.size());
        for (size_t i = 0; i < fighters.size(); ++i)
            h[i] = fighters[i].h;
    }

    Side Living() const {
        Side s;
        for (size_t i = 0; i < h.size(); ++i) {
            if (h[i] <= 0) continue;
            s.health += h[i];
            s.dps += (*who)[i].dps;
            ++s.count;
        }
        return s;
    }
};

// The time `damage` needs to take `health`, at least 1 s; a side without health and without damage
// against it is beaten at once, so that bout too lasts the minimum.
double TimeToBeat(double health, double damage) {
    double t = 0;
    if (damage > 0)
        t = health / damage;
    else if (health > 0)
        t = std::numeric_limits<double>::infinity();
    return std::max(t, 1.0);
}

// Spreads `damage` evenly over the living fighters; the number still standing. Fighters that fall are set
// to 0 and reported.
template <class Fallen>
int Spread(Team& team, const Side& side, double damage, Fallen fallen) {
    const double each = damage / side.count;
    int standing = 0;
    for (size_t i = 0; i < team.h.size(); ++i) {
        double& h = team.h[i];
        if (h <= 0) continue;
        h -= each;
        if (h > 0) {
            ++standing;
        } else {
            h = 0;
            fallen(i);
        }
    }
    return standing;
}

double SubtractTimes(double x, double step, int64_t times) {
    return IdleOffline::SubtractRounds(x, std::span<const double>(&step, 1), times);
}

// The total health of the living fighters of `h` after `blows` equal blows of `each`, when every one of
// them would stand one blow more; NaN when one would not.
double HealthAfter(const std::vector<double>& h, double each, int64_t blows) {
    double health = 0;
    for (const double v : h) {
        if (v <= 0) continue;
        const double now = SubtractTimes(v, each, blows);
        if (!(now - each > 0)) return std::numeric_limits<double>::quiet_NaN();
        health += now;
    }
    return health;
}

void Strike(std::vector<double>& h, double each, int64_t blows) {
    for (double& v : h)
        if (v > 0) v = SubtractTimes(v, each, blows);
}

// How many j from 0 on satisfy `ok`, below `limit`, for an `ok` that holds on a leading run of j.
template <class Ok>
int64_t LeadingRun(int64_t limit, Ok ok) {
    if (limit <= 0 || !ok(0)) return 0;
    int64_t good = 0, bad = limit, step = 1;
    while (step < bad - good) {
        if (!ok(good + step)) {
            bad = good + step;
            break;
        }
        good += step;
        step *= 2;
    }
    while (bad - good > 1) {
        const int64_t mid = good + (bad - good) / 2;
        (ok(mid) ? good : bad) = mid;
    }
    return good + 1;
}

// `gold` after `times` waves that each pay `each` (not negative), held at the largest int.
int64_t AddCapped(int64_t gold, int64_t each, int64_t times) {
    if (each == 0 || gold >= INT_MAX) return gold;
    if (times >= (INT_MAX - gold) / each + 1) return INT_MAX;
    return gold + times * each;
}

// The wave rule: the wave number goes up, from the boss wave on to wave 1 of the next stage.
void AdvanceWaves(int& stage, int& wave, int64_t waves) {
    if (waves <= 0) return;
    if (wave >= IdleOffline::kBossWave) {
        ++stage;
        wave = 1;
        --waves;
    } else if (wave < 1) {
        const int64_t up = std::min<int64_t>(waves, 1 - int64_t{wave});
        wave = static_cast<int>(wave + up);
        waves -= up;
        if (waves == 0) return;
    }
    const int64_t at = (wave - 1) + waves;
    stage = static_cast<int>(stage + at / IdleOffline::kBossWave);
    wave = static_cast<int>(at % IdleOffline::kBossWave + 1);
}

const std::vector<OfflineFighter> kNoEnemies;

// One calculation. Most of a long absence is spent in runs of bouts that play alike: a squad beaten bout
// after bout while the wave loses the same health each time, waves swept in one bout that each cost the
// squad the same damage, and waves that leave the squad as they found it. Such a run is measured and taken
// in one step; every bout that ends it is played as it stands.
class Battle {
  public:
    Battle(OfflineResult& r, std::vector<OfflineFighter> left, const OfflineWaveLookup& waves,
           int64_t seconds)
        : r_(r), left_(std::move(left)), waves_(waves), time_(static_cast<double>(seconds)) {
        players_.Reset(r_.players);
        enemies_.Reset(left_);
    }

    void Run() {
        while (time_ > 0) {
            const Side players = players_.Living();
            if (players.health <= 0) break;
            const Side enemies = enemies_.Living();
            const double toBeatSquad = TimeToBeat(players.health, enemies.dps);
            const double toSweep = TimeToBeat(enemies.health, players.dps);
            if (fresh_) {
                if (SweptWaves(players, enemies, toBeatSquad, toSweep)) continue;
                StartRepeat();
            }
            if (beatenInARow_ >= kFewBouts && BeatenBouts(players, enemies, toBeatSquad, toSweep)) continue;
            Bout(players, enemies, toBeatSquad, toSweep);
        }
        r_.ran = r_.bouts > 0;
        r_.gold = static_cast<int>(gold_);
        for (size_t i = 0; i < r_.players.size(); ++i)
            r_.players[i].h = players_.h[i];
        // Bosses cannot be skipped by going away: a boss wave not won is waiting at wave 1.
        if (r_.ran && r_.wave >= IdleOffline::kBossWave) {
            r_.bossPending = true;
            r_.wave = 1;
            return;
        }
        r_.enemies = *enemies_.who;
        for (size_t i = 0; i < r_.enemies.size(); ++i)
            r_.enemies[i].h = enemies_.h[i];
    }

  private:
    void Bout(const Side& players, const Side& enemies, double toBeatSquad, double toSweep) {
        const double t = std::min({toBeatSquad, toSweep, time_});
        ++r_.bouts;
        fresh_ = false;

        // A bout as long as one side's time to beat the other beats that side, whatever the rounding of
        // time x damage. A squad beaten in a bout keeps its healths and comes back unchanged in the next one.
        const double d = enemies.dps * t;
        const bool beaten = t >= toBeatSquad || d >= players.health;
        const int playersStanding = beaten ? 0 : Spread(players_, players, d, [](size_t) {});

        // A swept wave falls as a whole: each of its living enemies pays once and stays down, also when the
        // squad falls in the same bout, so that the next bout wins the wave.
        const double dd = players.dps * t;
        const bool swept = enemies.health <= 0 || t >= toSweep || dd >= enemies.health;
        int enemiesStanding = 0;
        if (swept) {
            for (size_t i = 0; i < enemies_.h.size(); ++i) {
                if (enemies_.h[i] <= 0) continue;
                Pay(i);
                enemies_.h[i] = 0;
            }
        } else {
            enemiesStanding = Spread(enemies_, enemies, dd, [this](size_t i) { Pay(i); });
        }
        time_ -= t;
        beatenInARow_ = beaten && enemiesStanding == enemies.count ? beatenInARow_ + 1 : 0;
        if (repeat_.on) {
            repeat_.times.push_back(t);
            repeat_.on = repeat_.times.size() <= kRepeatBouts;
        }

        if (playersStanding == 0 || enemiesStanding > 0) return;
        const bool repeats = repeat_.on && players_.h == repeat_.players && time_ > 0;
        repeat_.on = false;
        Won(1);
        if (repeats) RepeatedWaves();
    }

    void Pay(size_t i) {
        const int64_t reward = (*enemies_.who)[i].KillReward();
        gold_ = std::min<int64_t>(gold_ + reward, INT_MAX);
        repeat_.gold += reward;
        repeat_.on = repeat_.on && reward >= 0 && repeat_.gold <= INT_MAX;
    }

    // `waves` waves won, the first ones of them bringing the list of enemies there is now again.
    void Won(int64_t waves) {
        AdvanceWaves(r_.stage, r_.wave, waves);
        same_ -= waves - 1;
        if (same_ > 0) {
            --same_;
            enemies_.Reset(*enemies_.who);
        } else {
            const OfflineWaves next = waves_(r_.stage, r_.wave);
            same_ = std::max<int64_t>(next.count, 1) - 1;
            enemies_.Reset(next.enemies ? *next.enemies : kNoEnemies);
        }
        fresh_ = true;
    }

    // A squad beaten in this bout while the wave stands comes back unchanged; the wave loses the same health
    // in each such bout until one of its enemies would fall, it would be swept, or the time runs short.
    bool BeatenBouts(const Side& players, const Side& enemies, double toBeatSquad, double toSweep) {
        const double t = toBeatSquad;
        if (!(t <= toSweep && t <= time_) || enemies.count == 0) return false;
        const double dd = players.dps * t;
        const double each = dd / enemies.count;
        if (!std::isfinite(each) || each < 0) return false;
        auto alike = [&](int64_t j) {
            if (!(SubtractTimes(time_, t, j) >= t)) return false;
            const double health = HealthAfter(enemies_.h, each, j);
            return health > 0 && t < TimeToBeat(health, players.dps) && dd < health;
        };
        const int64_t bouts = LeadingRun(std::numeric_limits<int64_t>::max(), alike);
        if (bouts < 2) return false;
        Strike(enemies_.h, each, bouts);
        time_ = SubtractTimes(time_, t, bouts);
        r_.bouts += bouts;
        beatenInARow_ = 0;
        fresh_ = false;
        repeat_.on = false;
        return true;
    }

    // A wave swept in one bout while the whole squad stands, brought again by the waves after it: each such
    // wave costs every fighter of the squad the same damage and pays the same gold.
    bool SweptWaves(const Side& players, const Side& enemies, double toBeatSquad, double toSweep) {
        if (same_ + 1 < kFewWaves) return false;
        const double t = toSweep;
        const double d = enemies.dps * t;
        if (!(t < toBeatSquad && t <= time_ && d < players.health)) return false;
        const double each = d / players.count;
        if (!std::isfinite(each) || each < 0) return false;
        int64_t pay = 0;
        for (size_t i = 0; i < enemies_.h.size(); ++i) {
            if (enemies_.h[i] <= 0) continue;
            const int64_t reward = (*enemies_.who)[i].KillReward();
            if (reward < 0) return false;
            pay += reward;
            if (pay > INT_MAX) return false;
        }
        auto alike = [&](int64_t j) {
            if (!(SubtractTimes(time_, t, j) >= t)) return false;
            const double health = HealthAfter(players_.h, each, j);
            return health > 0 && t < TimeToBeat(health, enemies.dps) && d < health;
        };
        const int64_t waves = LeadingRun(same_ + 1, alike);
        if (waves < 2) return false;
        Strike(players_.h, each, waves);
        time_ = SubtractTimes(time_, t, waves);
        r_.bouts += waves;
        gold_ = AddCapped(gold_, pay, waves);
        Won(waves);
        return true;
    }

    // A wave about to be played whose list comes again next: it is watched, and when it leaves the squad as
    // it found it, the waves after it play it over again.
    void StartRepeat() {
        repeat_.on = same_ >= kFewWaves;
        if (!repeat_.on) return;
        repeat_.players = players_.h;
        repeat_.times.clear();
        repeat_.gold = 0;
    }

    void RepeatedWaves() {
        const std::span<const double> times(repeat_.times);
        auto alike = [&](int64_t j) {
            double left = IdleOffline::SubtractRounds(time_, times, j);
            for (const double t : times) {
                if (!(left >= t)) return false;
                left -= t;
            }
            return true;
        };
        const int64_t waves = LeadingRun(same_ + 1, alike);
        if (waves == 0) return;
        time_ = IdleOffline::SubtractRounds(time_, times, waves);
        r_.bouts += waves * static_cast<int64_t>(times.size());
        gold_ = AddCapped(gold_, repeat_.gold, waves);
        Won(waves);
    }

    // Runs shorter than this are played: measuring them costs more.
    static constexpr int64_t kFewWaves = 4;
    static constexpr int kFewBouts = 3;  // beaten bouts played before a run of them is measured
    static constexpr size_t kRepeatBouts = 16;

    OfflineResult& r_;
    std::vector<OfflineFighter> left_;  // the enemies the run left on the field
    const OfflineWaveLookup& waves_;
    double time_;
    int64_t gold_ = 0;
    Team players_;
    Team enemies_;
    int64_t same_ = 0;      // waves after this one that bring its list again
    int beatenInARow_ = 0;  // bouts just played in which the squad was beaten and no enemy fell
    bool fresh_ = false;    // no bout of this wave played yet
    struct {
        bool on = false;
        std::vector<double> players;  // the squad's healths when the wave began
        std::vector<double> times;    // the lengths of its bouts
        int64_t gold = 0;
    } repeat_;
};

}  // namespace

OfflineResult IdleOffline::Calculate(OfflineRun run, const OfflineWaveLookup& waves) {
    OfflineResult r;
    r.stage = run.stage;
    r.wave = run.wave;
    r.players = std::move(run.players);
    if (run.secondsAway < kMinimumSeconds) {
        r.enemies = std::move(run.enemies);
        return r;
    }
    Battle(r, std::move(run.enemies), waves, run.secondsAway).Run();
    return r;
}

double IdleOffline::SubtractRounds(double x, std::span<const double> steps, int64_t rounds) {
    auto round = [steps](double v) {
        for (const double s : steps)
            v -= s;
        return v;
    };
    bool onGrid = true;
    for (const double s : steps)
        onGrid = onGrid && std::isfinite(s) && s >= 0;
    // Within one binary order of magnitude [lo, 2 lo) every double is a whole number of units, and
    // subtracting a step moves x by a whole number of units that depends on nothing but the step and, for a
    // step ending in half a unit (rounded to even), on whether x is odd. So rounds are measured and repeated
    // for as long as x stays above lo.
    while (rounds > 0) {
        const double a = round(x);
        --rounds;
        if (a == x) return x;  // nothing moves, now or later
        x = a;
        if (!(x > 0)) return x;
        if (!onGrid || rounds < 2) continue;
        int exp = 0;
        std::frexp(x, &exp);
        // Below the smallest normal order of magnitude one unit holds down to 0.
        const bool low = exp <= std::numeric_limits<double>::min_exponent;
        const double unit = low ? std::numeric_limits<double>::denorm_min() : std::ldexp(1.0, exp - 53);
        const int64_t floor = low ? 0 : int64_t{1} << 52;
        const double b = round(x);
        if (b == x) return x;
        if (!(b > 0)) return b;
        const double c = round(b);
        rounds -= 2;
        if (c == b || !(c > 0)) return c;
        if (!(c >= static_cast<double>(floor + 1) * unit)) {
            x = c;
            continue;
        }
        const auto units = [unit](double v) { return static_cast<int64_t>(v / unit); };
        const int64_t u0 = units(x), u1 = units(b), u2 = units(c);
        // Two rounds that move x alike give the move of every round after them, a round's move depending on
        // x's parity alone; rounds that move it unalike are taken one at a time.
        if (u0 - u1 != u1 - u2) {
            x = c;
            continue;
        }
        const int64_t move = u1 - u2;
        const int64_t repeats = std::min((u2 - floor - 1) / move, rounds);
        x = static_cast<double>(u2 - repeats * move) * unit;
        rounds -= repeats;
    }
    return x;
}

OfflineWaves OfflineWaveTable::Wave(int stage, int wave) {
    const Stage& s = At(stage);
    const int units = static_cast<int>(s.units.size());
    auto build = [&s, units, stage](int w, std::vector<OfflineFighter>& out) {
        out.clear();
        if (w >= IdleOffline::kBossWave && s.boss) out.push_back(*s.boss);
        const int n = IdleBattleManager::GetWaveEnemyCount(units, stage, w);
        for (int i = 0; i < n; ++i)
            if (const auto& f = s.units[static_cast<size_t>(i)]) out.push_back(*f);
    };
    if (wave < 1 || wave > IdleOffline::kBossWave) {
        build(wave, other_);
        return {&other_, 1};
    }
    const size_t at = static_cast<size_t>(wave - 1);
    if (!cached_.built[at]) {
        build(wave, cached_.waves[at]);
        cached_.built[at] = true;
    }
    // The waves before the boss wave that bring as many of the row's enemies bring the same ones.
    int64_t count = 1;
    const int n = IdleBattleManager::GetWaveEnemyCount(units, stage, wave);
    while (wave + count < IdleOffline::kBossWave &&
           IdleBattleManager::GetWaveEnemyCount(units, stage, static_cast<int>(wave + count)) == n)
        ++count;
    return {&cached_.waves[at], count};
}

std::vector<OfflineFighter> OfflineWaveTable::Left(int stage, int wave, std::span<const float> health) {
    const Stage& s = At(stage);
    std::vector<OfflineFighter> out;
    if (wave >= IdleOffline::kBossWave && s.boss) out.push_back(*s.boss);
    for (size_t i = 0; i < health.size() && i < s.units.size(); ++i)
        if (health[i] > 0 && s.units[i]) out.push_back(*s.units[i]);
    return out;
}

const OfflineWaveTable::Stage& OfflineWaveTable::At(int stage) {
    if (cached_.stage == stage) return cached_;
    cached_ = Stage{};
    cached_.stage = stage;
    cached_.waves.resize(IdleOffline::kBossWave);
    cached_.built.assign(IdleOffline::kBossWave, false);
    const StageDBData* row = stages_.FindIdleWave(stage);
    if (!row) return cached_;
    const int level = IdleBattleManager::GetEnemyLevel(stage);
    for (size_t i = 0; i < row->units.size() && i < IdleBattleManager::kSquadSlots; ++i)
        cached_.units.push_back(Fighter(row->units[i], static_cast<int>(i), level, false, stage));
    cached_.boss = Fighter(row->boss, 6, level, true, stage);
    return cached_;
}

std::optional<OfflineFighter> OfflineWaveTable::Fighter(const std::string& key, int slot, int level,
                                                        bool isBoss, int stage) const {
    const SHeroDB* hero = heroes_.FindByKey(key);
    // A skill acts at once and never stands on the field.
    if (!hero || hero->Category == "Skill") return std::nullopt;
    const HeroStat stat = HerosData::GetStat(*hero, level);
    OfflineFighter f;
    f.key = key;
    f.slot = slot;
    f.h = isBoss ? IdleBattleManager::GetEnemyBossHealth(stage, stat.maxHealth) : stat.maxHealth;
    f.dps = stat.dps;
    f.tier = stat.tier;
    f.level = stat.level;
    f.isBoss = isBoss;
    return f;
}
