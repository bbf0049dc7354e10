/*
 * Turns the hero table into row lookups, unit stats, upgrade prices, the battle squad and the
 * spawn cool-downs. LoadHerosData checks the parsed table before it registers a HerosData built
 * from it; the lookups then scan the rows in table order and hand out pointers into heroDB, which
 * hold only while that vector is left alone. Stats and prices are computed afresh from their
 * arguments. The squad slots and cool-down arrays are the changing state: a whole-squad setter
 * clears the slots before filling them, and ResetSlotDelayTimes must run before SetSlotDelayTime
 * can start a cool-down.
 */
#include "foundation/heros_data.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/content.h"
#include "foundation/int_math.h"
#include "foundation/level_data.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"

namespace {

constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();

// One step of level growth, kept in single precision as the stats are.
float Grow(float x) {
    // The step is rounded to a float before it is added; a single multiplication by 1.1f can round
    // differently and shift the stats of high levels.
    const float step = x * 0.1f;
    return x + step;
}

}  // namespace

void HeroStat::SetDamageLevel(float value) {
    _damageLevel = std::clamp(value, -10.0f, 10.0f);
}

HerosData::HerosData(Table table) : heroDB(std::move(table.dataArray)) {
    for (auto& picture : table.spellSprites)
        spellSprites.push_back({picture.key, engine::Sprite(picture.sprite)});
    for (auto& name : table.cardSprites)
        cardSprites.emplace_back(name);
    // Sets the squad length: the setters below fill existing slots and drop entries past the end.
    // A negative count gives no slots instead of a huge size.
    heroSlots.resize(static_cast<size_t>(std::max(0, table.heroSlotCount)));
}

// ---------------------------------------------------------------- lookups

const SHeroDB* HerosData::FindByKey(std::string_view key) const {
    for (const SHeroDB& row : heroDB)
        if (row.Key == key) return &row;
    return nullptr;
}

const SHeroDB* HerosData::FindByIndex(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= heroDB.size()) return nullptr;
    return &heroDB[static_cast<size_t>(index)];
}

// Counts only the rows that fit, so index 1 is the second fitting row and not heroDB[1].
const SHeroDB* HerosData::FindByTier(int tier, int index, int book) const {
    if (index < 0) return nullptr;
    int seen = 0;
    for (const SHeroDB& row : heroDB) {
        if (row.Tier != tier || row.Book < book) continue;
        if (seen++ == index) return &row;
    }
    return nullptr;
}

int HerosData::GetCountByTier(int tier) const {
    return static_cast<int>(std::count_if(heroDB.begin(), heroDB.end(),
                                          [&](const SHeroDB& r) { return r.Tier == tier && r.Book > 0; }));
}

const SHeroDB* HerosData::FindRandByTier(int tier) const {
    const int n = GetCountByTier(tier);
    if (n == 0) return nullptr;
    // The minimum book of 1 selects the same rows GetCountByTier counted, so the drawn index has a
    // row; with 0, rows without a chapter would join in and shift the picks.
    return FindByTier(tier, engine::Random::Range(0, n), 1);
}

const SHeroDB* HerosData::FindRandByTier(int tier, int maxBook) const {
    // With maxBook 4 this draws book 1, 2 or 3. If several rows share that book and tier, only the
    // first in the table can come up here; if none does, the tier's whole pool is used.
    const int book = engine::Random::Range(1, maxBook);
    for (const SHeroDB& row : heroDB)
        if (row.Book == book && row.Tier == tier) return &row;
    return FindRandByTier(tier);
}

int HerosData::GetCountByBook(int book) const {
    return static_cast<int>(
        std::count_if(heroDB.begin(), heroDB.end(), [&](const SHeroDB& r) { return r.Book == book; }));
}

const SHeroDB* HerosData::FindByBook(int book, int index) const {
    if (index < 0) return nullptr;
    int seen = 0;
    for (const SHeroDB& row : heroDB) {
        if (row.Book != book) continue;
        if (seen++ == index) return &row;
    }
    return nullptr;
}

// ---------------------------------------------------------------- names and pictures

std::string HerosData::GetName(const SHeroDB& db) const {
    const SettingData* setting = SettingData::Instance();
    // Without a settings object the name is the English one.
    return setting && setting->GetLanguage() == engine::SystemLanguage::Korean ? db.Ko : db.En;
}

std::string HerosData::GetName(std::string_view key) const {
    static constexpr std::pair<std::string_view, int> kItemRows[] = {
        {"Undo", 26},      {"Remove", 27}, {"Link", 28},    {"Clone", 29},
        {"SoulStone", 69}, {"Gold", 70},   {"Cristal", 71}, {"Ticket", 202}};
    // Item keys are tried before the table, so a hero row with one of these keys would never show
    // its own name here.
    for (const auto& [item, row] : kItemRows) {
        if (item != key) continue;
        const Localization* texts = Localization::Instance();
        return texts ? texts->GetString(row) : std::string(" ");
    }
    if (const SHeroDB* row = FindByKey(key)) return GetName(*row);
    return "____";
}

const engine::Sprite* HerosData::GetSpellSprite(std::string_view key) const {
    for (const SpellSprite& s : spellSprites)
        if (s.key == key) return &s.sprite;
    return nullptr;
}

const engine::Sprite* HerosData::FindCardSprite(std::string_view key) const {
    for (const engine::Sprite& s : cardSprites)
        if (s.name == key) return &s;
    return nullptr;
}

// ---------------------------------------------------------------- stats

HeroStat HerosData::GetStat(const SHeroDB& data, int lv) {
    HeroStat stat;
    stat.key = data.Key;
    stat.level = lv;
    stat.tier = data.Tier;
    stat.category = ExtensionMethods::ToEnum<Category>(data.Category);
    stat.maxHealth = data.Health;
    stat.damage = data.Attack;
    stat.speed = data.Speed;
    stat.attackAnimation = data.Attackanim;
    stat.damgeDistance = data.Range;
    stat.attackSpeed = static_cast<float>(data.ASPD);
    stat.dps = data.DPS;
    stat.maxShield = data.Shield;
    stat.bulletName = data.Bulletname;
    stat.bulletSpeed = data.Bulletspeed;
    stat.element = ExtensionMethods::ToEnum<Element>(data.Attribute);
    stat.skillName = data.Skillname;
    stat.skillValue = data.Skillvalue;
    stat.spellName = data.SpellName;
    // Starts at 1, so level 1 and anything below it keep the table values; health 100 at level 3
    // grows twice, to about 121. The early exit matters because the rank overload can pass a level
    // near the 32-bit maximum, while the floats stop changing after some hundreds of steps.
    for (int i = 1; i < lv; ++i) {
        const float health = stat.maxHealth, damage = stat.damage, shield = stat.maxShield;
        if (stat.maxHealth > 1) stat.maxHealth = Grow(stat.maxHealth);
        if (stat.damage > 0) stat.damage = Grow(stat.damage);
        if (stat.maxShield > 0) stat.maxShield = Grow(stat.maxShield);
        // Values that no longer change (at their bounds, or grown past the float range) stay so.
        if (stat.maxHealth == health && stat.damage == damage && stat.maxShield == shield) break;
    }
    // Uses the grown damage, so the value rises with the level: attack 10 and ASPDV 2 give about
    // 22 at level 2.
    stat.dps = stat.damage * data.ASPDV;
    return stat;
}

std::optional<HeroStat> HerosData::GetStat(std::string_view key, int level) const {
    const SHeroDB* row = FindByKey(key);
    if (!row) return std::nullopt;
    return GetStat(*row, level);
}

HeroStat HerosData::GetStat(const SHeroDB& data, int level, int rank) {
    // Level 5 at rank 3 counts as 5 + 6 - 2 = 9; rank 1 adds nothing, and a rank below 1 leaves
    // the level as it is. The sum is made in 64 bits so that it cannot overflow before it is
    // narrowed.
    const int effective = rank >= 1 ? ClampToInt(static_cast<int64_t>(level) + 2LL * rank - 2) : level;
    return GetStat(data, effective);
}

std::optional<HeroStat> HerosData::GetStat(std::string_view key, int level, int rank) const {
    const SHeroDB* row = FindByKey(key);
    if (!row) return std::nullopt;
    return GetStat(*row, level, rank);
}

// ---------------------------------------------------------------- prices and copies

int HerosData::GetNextExp(int level) {
    // The two branches meet without a jump: level 2 needs 2 copies, level 3 needs 12 - 8 = 4,
    // level 4 needs 8.
    if (level < 3) return level;
    return ClampToInt(4LL * level - 8);
}

int HerosData::GetLevelUpCost(int tier, int level) {
    // Tier 3 at level 2 goes 100, 200, 400, then 440 and 484. Each raise is cut to a whole number
    // before the next builds on it, so one power of 1.1 would give other prices. Both loops stop
    // at the cap, which keeps the 64-bit cost from overflowing and ends early for huge levels.
    int64_t cost = 100;
    for (int i = 1; i < tier && cost < kIntMax; ++i)
        cost *= 2;
    for (int i = 0; i < level && cost < kIntMax; ++i)
        cost += static_cast<int64_t>(std::trunc(static_cast<double>(cost) * 0.1));
    return static_cast<int>(std::min(cost, kIntMax));
}

int HerosData::GetTierUpCost(int tier, int level) {
    // Tier 2 at level 3 goes 300, 450, 675 and is cut to 600. A tier below 0 starts at zero or
    // less and skips the growth. The cap applies before the cut, so the highest price is
    // 2147483600.
    int64_t cost = (static_cast<int64_t>(tier) + 1) * 100;
    for (int i = 1; i < level && cost > 0 && cost < kIntMax; ++i)
        cost = static_cast<int64_t>(std::trunc(static_cast<double>(cost) * 1.5));
    return ClampToInt(std::min(cost, kIntMax) / 100 * 100);
}

// ---------------------------------------------------------------- battle squad

void HerosData::ResetHeroSlot() {
    selectedSlotTier = 0;
    for (HeroSlot& slot : heroSlots)
        slot = {};
}

void HerosData::SetHeroSlotFromPlayerDec(int playerDecIndex) {
    // Clears first, so a missing player or squad leaves all slots empty instead of keeping the
    // previous battle's heroes.
    ResetHeroSlot();
    PlayerData* player = PlayerData::Instance();
    const PlayerDec* dec = player ? player->GetDec(playerDecIndex) : nullptr;
    if (!dec) return;
    // The bound is <= because slot 0 is taken by "Soul" and squad entry i - 1 goes to slot i;
    // three entries fill slots 1 to 3.
    for (size_t i = 0; i <= dec->slots.size() && i < heroSlots.size(); ++i) {
        std::string key = "Soul";
        if (i >= 1) {
            const PlayerSlot& slot = dec->slots[i - 1];
            // Skipping keeps the gap, so later heroes stay at their own board values.
            if (slot.IsEmpty()) continue;
            key = slot.key;
        }
        heroSlots[i].key = key;
        if (const SHeroDB* row = FindByKey(key)) heroSlots[i].tier = row->Tier;
    }
}

void HerosData::SetHeroSlot(const std::vector<PlayerSlot>& slots) {
    ResetHeroSlot();
    for (size_t i = 0; i < slots.size() && i < heroSlots.size(); ++i) {
        if (slots[i].IsEmpty()) continue;
        heroSlots[i].key = slots[i].key;
        // A key without a row still takes the slot, with the tier 0 left by the reset.
        if (const SHeroDB* row = FindByKey(slots[i].key)) heroSlots[i].tier = row->Tier;
    }
}

void HerosData::SetHeroSlot(const std::vector<std::string>& names) {
    ResetHeroSlot();
    for (size_t i = 0; i < names.size() && i < heroSlots.size(); ++i) {
        if (names[i].empty()) continue;
        heroSlots[i].key = names[i];
        if (const SHeroDB* row = FindByKey(names[i])) heroSlots[i].tier = row->Tier;
    }
}

bool HerosData::SetHeroSlot(int index, std::string_view key) {
    if (index < 0 || static_cast<size_t>(index) >= heroSlots.size()) return false;
    HeroSlot& slot = heroSlots[static_cast<size_t>(index)];
    slot.key = std::string(key);
    if (const SHeroDB* row = FindByKey(key)) slot.tier = row->Tier;
    return true;
}

// Takes the first empty slot; a full squad is left unchanged, and the caller is not told.
void HerosData::AddHeroSlot(std::string_view key) {
    for (HeroSlot& slot : heroSlots) {
        if (!slot.key.empty()) continue;
        slot.key = std::string(key);
        if (const SHeroDB* row = FindByKey(key)) slot.tier = row->Tier;
        return;
    }
}

std::string HerosData::GetHeroSlotKey(int index) const {
    const size_t i = static_cast<size_t>(std::max(0, index));
    return i < heroSlots.size() ? heroSlots[i].key : std::string();
}

// The first match wins. Cleared slots have tier 0, so a search for tier 0 can stop at one and
// return an empty key.
std::string HerosData::GetHeroSlotKeyByTier(int tier) const {
    for (const HeroSlot& slot : heroSlots)
        if (slot.tier == tier) return slot.key;
    return {};
}

int HerosData::GetHeroSlotMaxTier() const {
    int highest = 0;
    // Higher tiers are skipped, not lowered to 11: tiers 3, 12 and 7 give 7.
    for (const HeroSlot& slot : heroSlots)
        if (slot.tier <= 11) highest = std::max(highest, slot.tier);
    return highest;
}

// ---------------------------------------------------------------- spawn cool-downs

void HerosData::ResetSlotDelayTimes() {
    // Clears running cool-downs and sets the full lengths, from 0 s for tier 0 to 26 s for tier
    // 13. Both arrays begin at zero, so without this call a started cool-down has no length.
    for (int tier = 0; tier < kSlotDelayTiers; ++tier) {
        slotDelayTimes[static_cast<size_t>(tier)] = 0;
        slotDelayMaxTimes[static_cast<size_t>(tier)] = 2.0f * static_cast<float>(tier);
    }
}

void HerosData::SetSlotDelayTime(int tier) {
    if (tier < 0 || tier >= kSlotDelayTiers) return;
    slotDelayTimes[static_cast<size_t>(tier)] = slotDelayMaxTimes[static_cast<size_t>(tier)];
}

float HerosData::GetSlotDelayTime(int tier) const {
    if (tier < 0 || tier >= kSlotDelayTiers) return 0;
    return slotDelayTimes[static_cast<size_t>(tier)];
}

float HerosData::GetSlotDelayTimeAmount(int tier) const {
    if (tier < 0 || tier >= kSlotDelayTiers) return 0;
    const float full = slotDelayMaxTimes[static_cast<size_t>(tier)];
    // Tier 0 has no cool-down: nothing is left to wait for, rather than 0 / 0.
    if (full <= 0) return 0;
    // Tier 5 lasts 10 s, so 4 s left gives 0.4.
    return slotDelayTimes[static_cast<size_t>(tier)] / full;
}

void HerosData::PlaySlotDelayTimes(float timeValue) {
    // The last step can pass zero: 0.1 left minus 0.25 leaves -0.15, which then stays. A finished
    // cool-down is therefore one at 0 or below, not exactly 0.
    for (float& remaining : slotDelayTimes)
        if (remaining > 0) remaining -= timeValue;
}

// ---------------------------------------------------------------- loading

void LoadHerosData(engine::Engine& e) {
    constexpr std::string_view kFile = "heroes.json";
    const engine::OrderedJson json = ReadContentJson(kFile);
    HerosData::Table table;
    if (engine::Status read = engine::FromJsonValue(json, table); !read)
        ThrowContentError(kFile, read.message());
    if (table.dataArray.empty()) ThrowContentError("heroes.json", "has no rows in \"dataArray\"");
    CheckColumns<SHeroDB>(kFile, json, "dataArray", "Key");
    for (size_t i = 0; i < table.dataArray.size(); ++i) {
        const std::string& key = table.dataArray[i].Key;
        if (key.empty()) ThrowContentError("heroes.json", "row " + std::to_string(i) + " has no \"Key\"");
        // FindByKey returns the first match, so a second row with the same key could not be
        // reached by it. Each row is compared with the earlier ones only, which covers every pair
        // once.
        for (size_t j = 0; j < i; ++j)
            if (table.dataArray[j].Key == key)
                ThrowContentError("heroes.json", "has the key '" + key + "' twice");
    }
    // At least one slot is needed to hold the "Soul" that SetHeroSlotFromPlayerDec puts in slot 0.
    if (table.heroSlotCount < 1) ThrowContentError("heroes.json", "needs a \"heroSlotCount\" of at least 1");
    // Registered last, after the checks, because the table is moved from here and must not be read
    // afterwards.
    e.data().Emplace<HerosData>(std::move(table));
}
