#pragma once
// The hero table (data/heroes.json) and what is derived from it: unit stats at a level and rank, upgrade
// prices, display names, the battle squad that board tiles show, and the spawn cool-downs per tier.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/sprite.h"
#include "engine/codec/json_record.h"
#include "foundation/extension_methods.h"
#include "foundation/player_dec.h"
#include "foundation/singletons.h"

enum class Category { Soul = 0, Tower = 1, Castle = 2, Farmer = 3, Unit = 4, Skill = 5, Item = 6, Gate = 7 };
enum class Element { None = 0, Wind = 1, Fire = 2, Water = 3, Land = 4, Dark = 5, Light = 6 };

template <>
struct EnumTraits<Category> {
    static std::span<const EnumMember<Category>> Members() {
        static constexpr EnumMember<Category> kMembers[] = {
            {Category::Soul, "Soul"},     {Category::Tower, "Tower"}, {Category::Castle, "Castle"},
            {Category::Farmer, "Farmer"}, {Category::Unit, "Unit"},   {Category::Skill, "Skill"},
            {Category::Item, "Item"},     {Category::Gate, "Gate"}};
        return kMembers;
    }
};

template <>
struct EnumTraits<Element> {
    static std::span<const EnumMember<Element>> Members() {
        static constexpr EnumMember<Element> kMembers[] = {
            {Element::None, "None"},   {Element::Wind, "Wind"}, {Element::Fire, "Fire"},
            {Element::Water, "Water"}, {Element::Land, "Land"}, {Element::Dark, "Dark"},
            {Element::Light, "Light"}};
        return kMembers;
    }
};

// One row of the hero table: a hero, enemy, tower, castle, box or other unit kind.
struct SHeroDB {
    std::string Key;     // also the inventory key and the card picture's name
    std::string Prefab;  // the unit template: the board figure's pool tag; "Battle" + it on the battlefield
    int Book = 0;        // chapter; 0 keeps the row out of every random pick
    int Tier = 0;
    std::string Category;  // a Category member's name
    std::string Group;
    std::string Atttype;
    std::string Attribute;  // an Element member's name
    int Rank = 0;
    std::string Type;
    float Health = 0;
    float Attack = 0;
    float BP = 0;
    float TP = 0;
    float Speed = 0;
    int ASPD = 0;
    float ASPDV = 0;  // damage to damage per second
    float DPS = 0;
    float Range = 0;
    float Shield = 0;
    std::string Attackanim;
    std::string Bulletname;
    float Bulletspeed = 0;
    int Bulletcount = 0;
    std::string Skillname;
    float Skillvalue = 0;
    std::string SpellName;   // the arena spell the hero carries
    std::string Targettype;  // "All", or the scene layer of the units it takes as targets
    std::string Info;
    std::string En;
    std::string Ko;

    static constexpr auto Fields() {
        using R = SHeroDB;
        return std::tuple{engine::Field("Key", &R::Key),
                          engine::Field("Prefab", &R::Prefab),
                          engine::Field("Book", &R::Book),
                          engine::Field("Tier", &R::Tier),
                          engine::Field("Category", &R::Category),
                          engine::Field("Group", &R::Group),
                          engine::Field("Atttype", &R::Atttype),
                          engine::Field("Attribute", &R::Attribute),
                          engine::Field("Rank", &R::Rank),
                          engine::Field("Type", &R::Type),
                          engine::Field("Health", &R::Health),
                          engine::Field("Attack", &R::Attack),
                          engine::Field("BP", &R::BP),
                          engine::Field("TP", &R::TP),
                          engine::Field("Speed", &R::Speed),
                          engine::Field("ASPD", &R::ASPD),
                          engine::Field("ASPDV", &R::ASPDV),
                          engine::Field("DPS", &R::DPS),
                          engine::Field("Range", &R::Range),
                          engine::Field("Shield", &R::Shield),
                          engine::Field("Attackanim", &R::Attackanim),
                          engine::Field("Bulletname", &R::Bulletname),
                          engine::Field("Bulletspeed", &R::Bulletspeed),
                          engine::Field("Bulletcount", &R::Bulletcount),
                          engine::Field("Skillname", &R::Skillname),
                          engine::Field("Skillvalue", &R::Skillvalue),
                          engine::Field("SpellName", &R::SpellName),
                          engine::Field("Targettype", &R::Targettype),
                          engine::Field("Info", &R::Info),
                          engine::Field("En", &R::En),
                          engine::Field("Ko", &R::Ko)};
    }
};

// The computed stats of one unit, made fresh by every stat computation.
struct HeroStat {
    std::string key;
    int level = 0;
    int rankLevel = 0;
    int tier = 0;
    ::Category category = ::Category::Soul;
    ::Element element = ::Element::None;
    float maxHealth = 0;
    float damage = 0;
    float _damageLevel = 0;
    float damgeDistance = 0;
    float attackSpeed = 0;
    float dps = 0;
    std::string attackAnimation;
    std::string bulletName;
    float bulletSpeed = 0;
    float speed = 0;
    float maxShield = 0;
    std::string skillName;
    float skillValue = 0;
    std::string spellName;

    float damageLevel() const { return _damageLevel; }
    void SetDamageLevel(float value);  // kept within -10 .. 10
};

class HerosData : public SingletonScriptableObject<HerosData> {
  public:
    struct HeroSlot {
        std::string key;  // empty: no hero
        int tier = 0;
    };
    struct SpellSprite {
        std::string key;
        engine::Sprite sprite;
    };
    static constexpr int kSlotDelayTiers = 14;

    // The table file: its rows, the battle squad's length and the pictures of spells and cards.
    struct Table {
        std::string SheetName;
        std::string WorksheetName;
        int heroSlotCount = 0;
        struct SpellPicture {
            std::string key;
            std::string sprite;
            static constexpr auto Fields() {
                return std::tuple{engine::Field("key", &SpellPicture::key),
                                  engine::Field("sprite", &SpellPicture::sprite)};
            }
        };
        std::vector<SpellPicture> spellSprites;
        std::vector<std::string> cardSprites;  // picture names, each a hero key
        std::vector<SHeroDB> dataArray;
        static constexpr auto Fields() {
            using R = Table;
            return std::tuple{engine::Field("SheetName", &R::SheetName),
                              engine::Field("WorksheetName", &R::WorksheetName),
                              engine::Field("heroSlotCount", &R::heroSlotCount),
                              engine::Field("spellSprites", &R::spellSprites),
                              engine::Field("cardSprites", &R::cardSprites),
                              engine::Field("dataArray", &R::dataArray)};
        }
    };

    HerosData() = default;
    explicit HerosData(Table table);

    std::vector<SHeroDB> heroDB;  // in table order; never changed at run time
    std::vector<SpellSprite> spellSprites;
    std::vector<HeroSlot> heroSlots;  // slot i is the hero of board value i + 1
    int newAddHeroSlotIndex = 0;
    int selectedSlotTier = 0;
    std::vector<engine::Sprite> cardSprites;
    std::array<float, kSlotDelayTiers> slotDelayTimes{};
    std::array<float, kSlotDelayTiers> slotDelayMaxTimes{};

    // An empty hook the app manager calls when it is created.
    void SetDB() {}

    // ---- lookups (null when no row fits)
    const SHeroDB* FindByKey(std::string_view key) const;
    const SHeroDB* FindByIndex(int index) const;
    // The index-th row (from 0, table order) of that tier whose book is at least `book`.
    const SHeroDB* FindByTier(int tier, int index, int book) const;
    // Rows of that tier with a book above 0.
    int GetCountByTier(int tier) const;
    // One of the tier's rows with a book, each with the same chance.
    const SHeroDB* FindRandByTier(int tier) const;
    // First the tier's row in a book drawn from 1 .. maxBook - 1 (1 when maxBook is 1 or less), else any.
    const SHeroDB* FindRandByTier(int tier, int maxBook) const;
    int GetCountByBook(int book) const;
    const SHeroDB* FindByBook(int book, int index) const;

    // ---- names and pictures
    // Korean when the saved language is Korean, otherwise English.
    std::string GetName(const SHeroDB& db) const;
    // The special item keys name rows of the string table; other keys their row's name; "____" for none.
    std::string GetName(std::string_view key) const;
    const engine::Sprite* GetSpellSprite(std::string_view key) const;
    const engine::Sprite* FindCardSprite(std::string_view key) const;

    // ---- stats: table values grown by 10 % a level in single precision
    static HeroStat GetStat(const SHeroDB& data, int lv);
    std::optional<HeroStat> GetStat(std::string_view key, int level) const;
    // Each rank from the second on counts two levels.
    static HeroStat GetStat(const SHeroDB& data, int level, int rank);
    std::optional<HeroStat> GetStat(std::string_view key, int level, int rank) const;
    static float GetSPS(float damage) { return damage * 0.1f; }

    // ---- prices and copies (capped at the largest 32-bit value)
    // The copies a hero needs to go from `level` to the next: 1, 2, 4, 8, 12, ...
    static int GetNextExp(int level);
    // The gold price of a level-up: 100 x 2^(tier - 1), then `level` times + 10 % (whole part).
    static int GetLevelUpCost(int tier, int level);
    // The soul-stone price of a rank upgrade: (tier + 1) x 100, then level - 1 times x 1.5 (whole part),
    // cut down to a whole hundred.
    static int GetTierUpCost(int tier, int level);

    // ---- battle squad
    void ResetHeroSlot();
    // "Soul" in slot 0, then the squad's slots from slot 1 on.
    void SetHeroSlotFromPlayerDec(int playerDecIndex);
    // The squad's slots from slot 0 on.
    void SetHeroSlot(const std::vector<PlayerSlot>& slots);
    void SetHeroSlot(const std::vector<std::string>& names);
    // False for a slot past the squad; a key without a row keeps the slot's tier.
    bool SetHeroSlot(int index, std::string_view key);
    void AddHeroSlot(std::string_view key);
    // A negative index counts as 0; empty past the end.
    std::string GetHeroSlotKey(int index) const;
    std::string GetHeroSlotKeyByTier(int tier) const;
    // The highest slot tier not above 11; 0 when no slot has one.
    int GetHeroSlotMaxTier() const;

    // ---- spawn cool-downs of tiers 0 .. 13 (2 s per tier)
    void ResetSlotDelayTimes();
    void SetSlotDelayTime(int tier);
    float GetSlotDelayTime(int tier) const;
    // The fraction of the cool-down left; 0 outside 0 .. 13 and for a tier without a cool-down.
    float GetSlotDelayTimeAmount(int tier) const;
    void PlaySlotDelayTimes(float timeValue);
};

// Loads data/heroes.json into the registry.
void LoadHerosData(engine::Engine& e);
