#include "modes/idle_offline.h"

#include <algorithm>
#include <climits>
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

Side Living(const std::vector<OfflineFighter>& fighters) {
    Side s;
    for (const OfflineFighter& f : fighters) {
        if (f.h <= 0) continue;
        s.health += f.h;
        s.dps += f.dps;
        ++s.count;
    }
    return s;
}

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
int Spread(std::vector<OfflineFighter>& fighters, const Side& side, double damage, Fallen fallen) {
    const double each = damage / side.count;
    int standing = 0;
    for (OfflineFighter& f : fighters) {
        if (f.h <= 0) continue;
        f.h -= each;
        if (f.h > 0) {
            ++standing;
        } else {
            f.h = 0;
            fallen(f);
        }
    }
    return standing;
}

}  // namespace

OfflineResult IdleOffline::Calculate(OfflineRun run, const OfflineWaveLookup& waves) {
    OfflineResult r;
    r.stage = run.stage;
    r.wave = run.wave;
    r.players = std::move(run.players);
    r.enemies = std::move(run.enemies);
    if (run.secondsAway < kMinimumSeconds) return r;

    int64_t gold = 0;
    auto pay = [&gold](const OfflineFighter& f) { gold = std::min<int64_t>(gold + f.KillReward(), INT_MAX); };
    double left = static_cast<double>(run.secondsAway);
    while (left > 0) {
        const Side players = Living(r.players);
        if (players.health <= 0) break;
        const Side enemies = Living(r.enemies);
        const double toBeatSquad = TimeToBeat(players.health, enemies.dps);
        const double toSweep = TimeToBeat(enemies.health, players.dps);
        const double t = std::min({toBeatSquad, toSweep, left});
        ++r.bouts;

        // A bout as long as one side's time to beat the other beats that side, whatever the rounding of
        // time x damage. A squad beaten in a bout keeps its healths and comes back unchanged in the next one.
        const double d = enemies.dps * t;
        const bool beaten = t >= toBeatSquad || d >= players.health;
        const int playersStanding = beaten ? 0 : Spread(r.players, players, d, [](auto&) {});

        // A swept wave falls as a whole: each of its living enemies pays once and stays down, also when the
        // squad falls in the same bout, so that the next bout wins the wave.
        const double dd = players.dps * t;
        const bool swept = enemies.health <= 0 || t >= toSweep || dd >= enemies.health;
        int enemiesStanding = 0;
        if (swept) {
            for (OfflineFighter& f : r.enemies) {
                if (f.h <= 0) continue;
                pay(f);
                f.h = 0;
            }
        } else {
            enemiesStanding = Spread(r.enemies, enemies, dd, pay);
        }
        left -= t;

        if (playersStanding == 0 || enemiesStanding > 0) continue;
        if (r.wave >= kBossWave) {
            ++r.stage;
            r.wave = 1;
        } else {
            ++r.wave;
        }
        r.enemies = waves(r.stage, r.wave);
    }
    r.ran = r.bouts > 0;
    r.gold = static_cast<int>(gold);
    // Bosses cannot be skipped by going away: a boss wave not won is waiting at wave 1.
    if (r.ran && r.wave >= kBossWave) {
        r.bossPending = true;
        r.wave = 1;
        r.enemies.clear();
    }
    return r;
}

std::vector<OfflineFighter> OfflineWaveTable::Wave(int stage, int wave) {
    const Stage& s = At(stage);
    std::vector<OfflineFighter> out;
    if (wave >= IdleOffline::kBossWave && s.boss) out.push_back(*s.boss);
    const int n = IdleBattleManager::GetWaveEnemyCount(static_cast<int>(s.units.size()), stage, wave);
    for (int i = 0; i < n; ++i)
        if (const auto& f = s.units[static_cast<size_t>(i)]) out.push_back(*f);
    return out;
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
