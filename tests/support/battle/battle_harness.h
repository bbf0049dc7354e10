#pragma once
// A headless battle: a fresh engine with the whole game, a field with both pools filled, units of both
// sides taken from the unit pool, frames stepped at a fixed rate, scripted hits delivered by name, attacks
// started through the units' orders, whole fights of units finding their own targets, and a trace of what
// happened (time, unit, state entered, clip, hit with its reaction and damage, health, return to the pool;
// projectiles fired, drops scattered and collected, stars and reward gold). The same seed gives the same
// trace.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "combat/hero_controll.h"
#include "engine/core/engine.h"
#include "foundation/game_types.h"
#include "tests/support/battle/battle_field.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

struct BattleOptions {
    uint64_t seed = 1;
    StageMode mode = StageMode::StageBattle;
    BattleState state = BattleState::Play;
    BattleFieldLayout layout;
    double frameSeconds = 1.0 / 60.0;
    bool trace = true;
};

class BattleHarness {
  public:
    explicit BattleHarness(BattleOptions options = {});
    ~BattleHarness();
    BattleHarness(const BattleHarness&) = delete;
    BattleHarness& operator=(const BattleHarness&) = delete;

    engine::Engine& engine() { return *engine_; }
    CameraManager* cameraManager() const { return camera_; }
    // Errors and warnings logged since the start.
    const std::vector<std::string>& errors() const { return errors_; }

    // A battle unit of the hero `key` from the unit pool ("Battle" + its Prefab), set up at `pos` and
    // headed for `toPos`; null when the pool has no free copy. Its trace label is "P" or "E" and a number.
    HeroControll* Spawn(Whos side, std::string_view key, int level, engine::Vector3 pos,
                        engine::Vector3 toPos, int rank = 0);
    HeroControll* Spawn(Whos side, std::string_view key, int level, engine::Vector3 pos) {
        return Spawn(side, key, level, pos, pos);
    }
    // A side's castle (or gate) at `pos`, facing the other side, registered with the battle state as the
    // mode controllers do.
    HeroControll* SpawnCastle(Whos side, std::string_view key, int level, engine::Vector3 pos);
    // A board figure of `key` (the Prefab's own template) standing on a tile of `tileValue` at `pos`.
    HeroControll* SpawnFigure(Whos side, std::string_view key, int tileValue, engine::Vector3 pos);

    void Step(int frames = 1);
    void StepSeconds(double seconds);
    // Seconds since the battle began (the pools filled).
    double time() const;

    // The hero's stat at a level, with the skill replaced when `skill` is given (value `skillValue`).
    HeroStat Stat(std::string_view key, int level = 1, std::string_view skill = {},
                  float skillValue = 0) const;
    // A scripted hit: "DamageHit" sent by name to the unit's object with the attacker's stat.
    void Hit(HeroControll* unit, const HeroStat& attacker);
    // Gives the unit its target (and the target's unit) and starts its attack through its orders.
    void Attack(HeroControll* unit, HeroControll* target);

    const std::string& Label(const HeroControll* unit) const;
    // A line of its own in the trace.
    void Note(const std::string& line);
    const std::vector<std::string>& trace() const { return trace_; }
    std::string TraceText() const;

  private:
    struct Watched {
        engine::Ref<HeroControll> unit;
        std::string label;
        float health = 0;
        bool active = true;
        int clipListener = 0;
    };
    void Watch(HeroControll* unit, Whos side);
    void Record(const std::string& label, const std::string& what);
    void AfterFrame();
    void WatchShotsAndDrops();

    BattleOptions options_;
    TempDir dir_;
    std::unique_ptr<engine::Engine> engine_;
    CameraManager* camera_ = nullptr;
    std::vector<std::string> errors_;
    std::vector<Watched> watched_;
    int spawned_[2] = {0, 0};
    std::vector<std::string> trace_;
    std::vector<engine::Ref<engine::Component>> shotsInFlight_, dropsOut_, dropsCollected_;
    std::vector<int> stars_;
    int rewardGold_ = 0;
    double startTime_ = 0;
};

}  // namespace testsupport
