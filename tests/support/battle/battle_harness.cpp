/*
 * Runs a battle without a display and writes down what happens as lines of text. The constructor
 * starts the engine, steps it until the pools are full, then reseeds the random streams and sets
 * the clock's zero. Spawning a battle unit also puts it under watch, which hooks its clip, state
 * and hit callbacks. Those callbacks write lines while a frame runs; after each frame a sweep
 * compares shots, drops, stars, gold and health with the values remembered from before and writes
 * only the differences. Frames must therefore go through the harness's own stepping, or the sweep
 * is skipped.
 */
#include "tests/support/battle/battle_harness.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "app/register_game.h"
#include "combat/bullet_controll.h"
#include "combat/camera_manager.h"
#include "combat/drop_item_controll.h"
#include "foundation/device.h"
#include "foundation/heros_data.h"
#include "foundation/object_pooler.h"
#include "foundation/stage_data.h"
#include "kits/services.h"

namespace testsupport {

namespace {

// Three decimals throughout, so traces compare as text: 1/60 s prints as 0.017.
std::string Fixed(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

const char* OutcomeName(HitReport::Outcome o) {
    switch (o) {
        case HitReport::Outcome::Ignored:
            return "ignored";
        case HitReport::Outcome::Blocked:
            return "blocked";
        case HitReport::Outcome::Hit:
            return "Hit";
        case HitReport::Outcome::Stun:
            return "Stun";
        case HitReport::Outcome::NoReaction:
            return "no reaction";
    }
    return "?";
}

}  // namespace

// The engine keeps its data in the harness's temporary folder. That folder is declared before the
// engine, so it is destroyed after it.
BattleHarness::BattleHarness(BattleOptions options) : options_(std::move(options)) {
    engine::EngineConfig config;
    config.contentDir = GAME_CONTENT_DIR;
    config.dataDir = dir_.path();
    config.fixedDeltaTime = options_.frameSeconds;
    config.randomSeed = options_.seed;
    engine_ = std::make_unique<engine::Engine>(config);
    // Peers meet this engine on the in-process hub, whatever relay the settings name.
    kits::Services::Of(*engine_).UseHub(nullptr, true);
    // Everything above or beside Info is kept, so warnings land in the same list as errors.
    engine_->SetLogSink([this](engine::LogLevel level, std::string_view m) {
        if (level != engine::LogLevel::Info) errors_.emplace_back(m);
    });
    RegisterGame(*engine_);
    Device::SetLanguage(engine::SystemLanguage::English);
    Device::SetUniqueIdentifier("battle-harness");
    engine_->RegisterScene("BattleField",
                           [this](engine::Scene) { camera_ = BuildBattleField(options_.layout); });
    engine_->Start("BattleField");
    // At most 1000 frames go into filling the pools; after that the constructor throws instead of
    // letting spawns fail one by one.
    for (int i = 0; i < 1000 && !PoolsLoaded(); ++i)
        engine_->Step();
    if (!PoolsLoaded()) throw std::runtime_error("battle harness: the pools never filled");
    StageData* stage = StageData::Instance();
    stage->mode = options_.mode;
    stage->state = options_.state;
    // Seeded again after filling, so random draws made during those frames don't shift the
    // battle's own. Seed 1 gives the gameplay stream 1 and the cosmetic stream 2.
    engine::Random::Gameplay().Seed(options_.seed);
    engine::Random::Cosmetic().Seed(options_.seed + 1);
    // Starting values for the sweep: the trace reports stars and gold only once they differ from
    // these.
    stars_ = stage->stars;
    rewardGold_ = stage->rewardGold;
    // The clock starts with the battle, so that a pool added to the content (one more frame of filling)
    // moves no time in a trace.
    startTime_ = engine_->time().time;
}

BattleHarness::~BattleHarness() = default;

double BattleHarness::time() const {
    return engine_->time().time - startTime_;
}

// Works on a copy of the computed stat, so replacing the skill leaves the hero's table row alone.
// With an empty skill the skill value is ignored too. An unknown key throws.
HeroStat BattleHarness::Stat(std::string_view key, int level, std::string_view skill,
                             float skillValue) const {
    const HerosData* heroes = HerosData::Instance();
    const SHeroDB* row = heroes->FindByKey(key);
    if (!row) throw std::runtime_error("battle harness: no hero " + std::string(key));
    HeroStat stat = HerosData::GetStat(*row, level);
    if (!skill.empty()) {
        stat.skillName = std::string(skill);
        stat.skillValue = skillValue;
    }
    return stat;
}

// An unknown key is a mistake in the test and throws, while an exhausted pool is a possible result
// and returns null. The unit is set up before it is watched, because its key and starting health
// go into the label and the first line.
HeroControll* BattleHarness::Spawn(Whos side, std::string_view key, int level, engine::Vector3 pos,
                                   engine::Vector3 toPos, int rank) {
    const SHeroDB* row = HerosData::Instance()->FindByKey(key);
    if (!row) throw std::runtime_error("battle harness: no hero " + std::string(key));
    engine::GameObject* obj =
        ObjectPooler::Instance()->SpawnFromPool("Battle" + row->Prefab, pos, engine::Quaternion::identity());
    if (!obj) return nullptr;
    auto* unit = obj->GetComponent<HeroControll>();
    unit->SetBattle(side, *row, level, rank, pos, toPos);
    Watch(unit, side);
    return unit;
}

HeroControll* BattleHarness::SpawnCastle(Whos side, std::string_view key, int level, engine::Vector3 pos) {
    // The heading is one unit along x: a player castle at x = -4 looks towards -3, an enemy castle
    // at 4 towards 3.
    const float facing = side == Whos::Player ? 1.0f : -1.0f;
    HeroControll* castle = Spawn(side, key, level, pos, pos + engine::Vector3(facing, 0, 0));
    if (castle) StageData::Instance()->AddCastle(side, castle);
    return castle;
}

// Takes the plain Prefab instead of the "Battle" one and isn't watched, so a figure writes no
// lines of its own and its label is "?".
HeroControll* BattleHarness::SpawnFigure(Whos side, std::string_view key, int tileValue,
                                         engine::Vector3 pos) {
    const SHeroDB* row = HerosData::Instance()->FindByKey(key);
    if (!row) throw std::runtime_error("battle harness: no hero " + std::string(key));
    engine::GameObject* obj =
        ObjectPooler::Instance()->SpawnFromPool(row->Prefab, pos, engine::Quaternion::identity());
    if (!obj) return nullptr;
    auto* unit = obj->GetComponent<HeroControll>();
    unit->Set(side, *row, tileValue);
    return unit;
}

void BattleHarness::Watch(HeroControll* unit, Whos side) {
    // Each side counts from 0 and never reuses a number, so the first two player units are P0 and
    // P1 even if the second is the first one's pooled copy.
    const int n = spawned_[side == Whos::Enemy ? 1 : 0]++;
    std::string label = (side == Whos::Enemy ? "E" : "P") + std::to_string(n) + " " + unit->key;
    for (Watched& w : watched_)
        if (w.unit.get() == unit) {  // a reused copy is a new unit
            // The old clip listener has to go, or the copy would report each clip twice after the
            // new one is added. A zero id means none was added. Clearing the reference retires the
            // old entry and leaves its label out of later lookups.
            if (w.clipListener) unit->runtimeSkeletonAnimation->RemoveListener(w.clipListener);
            w.unit = nullptr;
        }
    watched_.push_back({unit, label, unit->health, true, 0});
    if (!options_.trace) return;
    // The entry pushed just above is still the last one, so the listener's id lands in the right
    // place for a later reuse to remove.
    if (engine::SkeletonAnimation* skel = unit->runtimeSkeletonAnimation.get())
        watched_.back().clipListener = skel->AddStartListener(
            [this, unit](engine::TrackEntry& e) { Record(Label(unit), "clip " + e.animationName()); });
    Record(label, "spawn hp=" + Fixed(unit->health) + " x=" + Fixed(unit->transform()->position().x));
    // The label is looked up when the event fires, not captured here, so a line carries the label
    // the copy has at that moment.
    unit->onStateStart = [this, unit](CharacterState s) { Record(Label(unit), "state " + EnumName(s)); };
    unit->onHit = [this, unit](const HitReport& r) {
        std::string line = std::string("hit ") + OutcomeName(r.outcome);
        // An ignored hit gets no damage, health or position figures, only its outcome and a sound
        // if there is one.
        if (r.outcome != HitReport::Outcome::Ignored)
            line += " d=" + Fixed(r.damage) + " hp=" + Fixed(unit->health) + " guard=" + Fixed(unit->shield) +
                    " x=" + Fixed(unit->transform()->position().x);
        if (r.sound >= 0) line += " sfx=" + std::to_string(r.sound);
        Record(Label(unit), line);
        // Remembering the health after the hit keeps the end-of-frame sweep from reporting the
        // same loss a second time.
        for (Watched& w : watched_)
            if (w.unit.get() == unit) w.health = unit->health;
    };
}

const std::string& BattleHarness::Label(const HeroControll* unit) const {
    static const std::string unknown = "?";
    // Searches from the newest entry back, so the latest registration of a unit decides its label.
    for (auto it = watched_.rbegin(); it != watched_.rend(); ++it)
        if (it->unit.get() == unit) return it->label;
    return unknown;
}

void BattleHarness::Record(const std::string& label, const std::string& what) {
    if (!options_.trace) return;
    // A line reads time, label, event: "0.017 P0 <key> state ..." for a unit one frame into the
    // battle at 60 frames a second.
    trace_.push_back(Fixed(time()) + " " + label + " " + what);
}

void BattleHarness::Note(const std::string& line) {
    if (options_.trace) trace_.push_back(Fixed(time()) + " -- " + line);
}

void BattleHarness::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        engine_->Step();
        AfterFrame();
    }
}

void BattleHarness::StepSeconds(double seconds) {
    const double dt = engine_->config().fixedDeltaTime;
    // Rounds up to whole frames: 0.51 s at 1/60 is 30.6, so 31 frames. The small subtraction
    // absorbs division error, so that a quotient a hair above 60 doesn't become 61.
    Step(static_cast<int>(std::ceil(seconds / dt - 1e-6)));
}

namespace {

// Compares identity, not content: two shots of the same kind are different entries.
bool Holds(const std::vector<engine::Ref<engine::Component>>& list, const engine::Component* c) {
    for (const auto& r : list)
        if (r.get() == c) return true;
    return false;
}

const char* DropName(ResType type) {
    // Anything other than gold or a box is written as a soul token.
    return type == ResType::Gold ? "gold" : type == ResType::Box ? "box" : "soul token";
}

}  // namespace

// Projectiles that took off, drops that came out or were collected, stars and the battle's gold.
void BattleHarness::WatchShotsAndDrops() {
    // Forgetting shots that were destroyed or went inactive lets a pooled copy count as a new shot
    // when it flies again. A copy that is returned and fired again between two sweeps is still in
    // the list and writes no second line.
    std::erase_if(shotsInFlight_, [](const auto& r) { return !r || !r->gameObject()->activeInHierarchy(); });
    for (BulletControll* shot : engine::FindObjectsOfType<BulletControll>()) {
        // An untagged shot is passed over without being remembered, so it is looked at again next
        // frame and reported once it has a tag.
        if (Holds(shotsInFlight_, shot) || shot->CompareTag("Untagged")) continue;
        shotsInFlight_.emplace_back(shot);
        Record("--", "shot " + shot->gameObject()->name() + " " + shot->tag() +
                         " x=" + Fixed(shot->transform()->position().x));
    }
    std::erase_if(dropsOut_, [](const auto& r) { return !r || !r->gameObject()->activeInHierarchy(); });
    // Drops have two lists because each can write two lines, one on appearing and one on being
    // touched. Both lists are pruned alike, so a reused drop can write both again.
    std::erase_if(dropsCollected_, [](const auto& r) { return !r || !r->gameObject()->activeInHierarchy(); });
    for (DropItemControll* drop : engine::FindObjectsOfType<DropItemControll>()) {
        if (!Holds(dropsOut_, drop)) {
            dropsOut_.emplace_back(drop);
            Record("--", std::string("drop ") + DropName(drop->itemType) + " " +
                             std::to_string(drop->itemValue) +
                             " x=" + Fixed(drop->transform()->position().x));
        }
        // The touch flag may stay set over several frames; the list makes it one line. A drop
        // first seen already touched writes both lines in the same sweep.
        if (drop->isTouch && !Holds(dropsCollected_, drop)) {
            dropsCollected_.emplace_back(drop);
            Record("--", std::string("collected ") + DropName(drop->itemType) + " " +
                             std::to_string(drop->itemValue));
        }
    }
    const StageData* stage = StageData::Instance();
    // Compares the whole list but writes one line with all its numbers, however many of them
    // changed.
    if (stage->stars != stars_) {
        stars_ = stage->stars;
        std::string line = "stars";
        for (int n : stars_)
            line += " " + std::to_string(n);
        Record("--", line);
    }
    if (stage->rewardGold != rewardGold_) {
        rewardGold_ = stage->rewardGold;
        Record("--", "reward gold " + std::to_string(rewardGold_));
    }
}

// Health that changed outside a hit (poison, freeze and burn ticks), and units gone back to the pool.
void BattleHarness::AfterFrame() {
    // With tracing off nothing is swept, so the remembered health, shots and drops stay as they
    // were.
    if (!options_.trace) return;
    WatchShotsAndDrops();
    for (Watched& w : watched_) {
        HeroControll* unit = w.unit.get();
        // An entry that has gone back to the pool stays closed even if its object becomes active
        // again; only a new watch follows the next use.
        if (!unit || !w.active) continue;
        if (!unit->gameObject()->activeInHierarchy()) {
            w.active = false;
            Record(w.label, "back in the pool");
            continue;
        }
        // Several changes within one frame show as a single line with the final health. The exact
        // comparison is intended for a stored value, where any difference is a change.
        if (unit->health != w.health) {
            w.health = unit->health;
            Record(w.label, "hp=" + Fixed(unit->health));
        }
    }
}

void BattleHarness::Hit(HeroControll* unit, const HeroStat& attacker) {
    // Goes through the message name instead of a direct call, so the hit takes the route of
    // whatever handles that name on the unit's object.
    unit->gameObject()->SendMessage("DamageHit", attacker);
}

void BattleHarness::Attack(HeroControll* unit, HeroControll* target) {
    // The object and its unit are set as a pair so that they can't disagree; a null target clears
    // both before the attack starts.
    unit->target = target ? target->gameObject() : nullptr;
    unit->targetHero = target;
    UnitOrders::DoAttack(*unit);
}

std::string BattleHarness::TraceText() const {
    std::string out;
    // Each line ends in a newline, the last one included; an empty trace gives empty text.
    for (const std::string& line : trace_)
        out += line + "\n";
    return out;
}

}  // namespace testsupport
