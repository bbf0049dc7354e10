#pragma once
// The player's state: identity, currencies, level and experience, summon and arena points, tickets with
// their refill, badges and play switches, the squads, the prices paid and gained through them, and the
// save file. Every change of a saved value is saved at once; SP, AP and the ticket refill time live in
// memory only.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/codec/json_record.h"
#include "engine/core/bytes.h"
#include "engine/core/math.h"
#include "engine/core/result.h"
#include "foundation/game_types.h"
#include "foundation/player_dec.h"
#include "foundation/save_mirror.h"
#include "foundation/singletons.h"

class BulletControll;
class HeroControll;
class HerosData;
class LevelData;
struct HeroStat;

namespace engine {
class GameObject;
}

// Badge counters by index; indexes 12 to 23 exist unnamed.
enum class CHECKBADGE {
    idleHomeMenu = 0,
    idleHeroMenu = 1,
    idleQuestMenu = 2,
    idleShopMenu = 3,
    homeBattleMenu = 4,
    homeBookMenu = 5,
    homeHeroMenu = 6,
    homeShopMenu = 7,
    Undo = 8,
    Remove = 9,
    Link = 10,
    Clone = 11
};

enum class PLAYSWITCH { HeroMenu = 0, QuestMenu = 1, ShopMenu = 2, HomeMenu = 3, Length = 4 };

class PlayerData : public SingletonScriptableObject<PlayerData> {
  public:
    static constexpr int kBadgeCount = 24;
    static constexpr int kPlaySwitchCount = static_cast<int>(PLAYSWITCH::Length);
    static constexpr const char* kSaveFileName = "GH5150.qvd";

    // Settings of the data object (data/player.json).
    struct Settings {
        int bundleVersionCode = 0;
        std::string photonMaskID = "S";
        int maxLevel = 1;
        int maxSoulStone = 0;
        int maxTicket = 5;
        int maxTimeToTicket = 3600;
        int amountTimeToTicket = 1;
        std::vector<int> decSlots;  // the number of squads, and the slots of each
        int selectedHeroDecIndex = 0;
        static constexpr auto Fields() {
            using R = Settings;
            return std::tuple{engine::Field("bundleVersionCode", &R::bundleVersionCode),
                              engine::Field("photonMaskID", &R::photonMaskID),
                              engine::Field("maxLevel", &R::maxLevel),
                              engine::Field("maxSoulStone", &R::maxSoulStone),
                              engine::Field("maxTicket", &R::maxTicket),
                              engine::Field("maxTimeToTicket", &R::maxTimeToTicket),
                              engine::Field("amountTimeToTicket", &R::amountTimeToTicket),
                              engine::Field("decSlots", &R::decSlots),
                              engine::Field("selectedHeroDecIndex", &R::selectedHeroDecIndex)};
        }
    };
    PlayerData() = default;
    explicit PlayerData(const Settings& settings);

    // ---- profile fields
    HerosData* herosData = nullptr;
    int bundleVersionCode = 0;  // the build number the version label shows
    std::string UUID;           // the device's unique id, set at start-up
    std::string _userID;
    std::string photonMaskID = "S";  // prefix of the realtime and chat user id
    std::string _photonUserID;
    std::string _nickName;
    int highStage = 0;  // the highest idle stage reached; the idle run raises it and saves the profile
    // The timed items "Timer", "Healer" and "Power" are in effect; not saved.
    bool isMagicTimer = false;
    bool isMagicHealer = false;
    bool isMagicPower = false;
    engine::Bytes checkBadges = engine::Bytes(kBadgeCount, 0);
    int gold = 0;
    int cristal = 0;
    int soulStone = 0;
    int star = 0;
    int ticket = 0;
    int book = 0;  // the highest chapter reached: bounds the heroes a random tile may show
    LevelData* levelData = nullptr;
    int maxLevel = 1;
    int nextExp = 0;  // total experience needed to pass the current level, cached
    int level = 0;
    int exp = 0;             // a running total, never lowered by a level-up
    bool isLevelUp = false;  // the player info panel clears it and shows the level-up popup
    float sp = 0;
    float maxSP = 1;
    int ap = 0;
    int maxAP = 10;
    int maxSoulStone = 0;  // full mark of the soul-stone gauge
    int maxTicket = 5;
    int nextTimeToTicket = 0;  // clock time of the next refill; 0: none pending
    int maxTimeToTicket = 3600;
    int amountTimeToTicket = 1;
    engine::Bytes playSwtichs = engine::Bytes(kPlaySwitchCount, 0);
    engine::Ref<engine::GameObject> selectedButton;  // the shop's selected offer button

    // ---- squads
    std::vector<PlayerDec> decs;  // by index: 0 idle, 1 stage, 2 arena, 3 research board
    int selectedHeroDecIndex = 0;
    bool isNewDec = false;  // a squad or an owned hero's level changed; the squad views refresh and clear it

    // ---- identity
    void SetUUID();
    // The stored id, replaced (and stored) by the platform-services user id once there is one.
    std::string UserID();
    void SetUserID(std::string_view value);
    std::string PhotonUserID();
    void SetPhotonUserID(std::string_view value) { _photonUserID = std::string(value); }
    // The games-service name while signed in, else "Vaelkin" followed by the user id; derived anew on every
    // read.
    std::string NickName();
    void SetNickName(std::string_view value) { _nickName = std::string(value); }

    // ---- currencies: a write turns a negative value into 0 and saves the profile
    int Gold() const { return gold; }
    void SetGold(int value);
    int Cristal() const { return cristal; }
    void SetCristal(int value);
    int SoulStone() const { return soulStone; }
    void SetSoulStone(int value);
    int Star() const { return star; }
    void SetStar(int value);
    int Ticket() const { return ticket; }
    void SetTicket(int value);
    int Book() const { return book; }
    void SetBook(int value);
    void AddGold(int n);

    // ---- level and experience
    // A level of 0 or less becomes 1 first.
    int Level();
    // Kept within 1 .. maxLevel; saves the profile.
    void SetLevel(int value);
    // The level table's total experience to pass the level; 0 for a level of 0 or less.
    int GetNextExp(int forLevel) const;
    int Exp();
    // A write raises the level by at most one step and saves the profile.
    void SetExp(int value);

    // ---- summon points and arena points (memory only)
    float SP() const { return sp; }
    void SetSP(float value);
    // True when sp has reached maxSP.
    bool AddSP(float v);
    int AP() const { return ap; }
    void SetAP(int value);
    // No upper clamp; true when ap has reached maxAP.
    bool AddAP(int v);

    // One step of the ticket refill; the top currency bar calls it every frame.
    void UpdateTickets();

    // ---- badges and play switches
    int GetBadge(CHECKBADGE badge) const;
    // Counts up to 99; not saved here.
    void SetBadge(CHECKBADGE badge);
    // Clears the counter and writes all counters straight to the store.
    void CheckBadgeOK(CHECKBADGE badge);
    int GetPlaySwitch(PLAYSWITCH sw) const;
    void SetPlaySwitch(PLAYSWITCH sw, int value);

    // Raises an owned hero's rank by one, paid with its spare copies; false when the hero is not owned.
    bool LevelUp(std::string_view key);

    // ---- battle skills (defined with the battle units)
    // Fires the skill row `key` at `level` from `skillHero`, the castle of side `whos`; returns the castle.
    HeroControll* SpawnSkill(Whos whos, std::string_view key, int level, HeroControll* skillHero);
    // Launches `bulletName` from `shootPos` at `target` for side `whos`; null when the pool has none.
    BulletControll* Shoot(Whos whos, std::string_view bulletName, const HeroStat& skStat,
                          engine::Vector3 shootPos, engine::GameObject* target, engine::Vector3 tarPos,
                          bool isFloor);

    // ---- saving and loading the profile
    void SaveRes();
    void LoadRes();
    void LoadPlaySwtich();
    // Squads emptied, then play switches, profile, inventory and squads read from the store.
    void Load();
    void SceneTime(float time);

    // ---- prices: checks
    int GetRes(ResType resType) const;
    bool CheckGold(int n) const { return gold >= n; }
    bool CheckCristal(int n) const { return cristal >= n; }
    bool CheckSoulStone(int n) const { return soulStone >= n; }
    bool CheckStar(int n) const { return star >= n; }
    bool CheckTicket(int n) const { return ticket >= n; }
    bool CheckSP(float v) const { return v <= sp; }
    bool CheckAP(int n) const { return ap >= n; }
    // An owned item named by `strValue` (empty: none) pays any price.
    bool CheckRes(ResType resType, int value, std::string_view strValue = {}) const;

    // ---- prices: spends (true when paid; false changes nothing)
    bool UseGold(int n);
    bool UseCristal(int n, std::string_view reason);
    bool UseSoulStone(int n, std::string_view reason);
    bool UseTicket(int n, std::string_view reason);
    bool UseStar(int n);
    bool UseSP(float v);
    bool UseAP(int n);
    bool UseInven(std::string_view strValue, int value);
    // The board skills' payment: one owned item named `strValue` pays instead of the price.
    bool UseRes(ResType resType, int value, std::string_view strValue, std::string_view info);
    bool UseCurrency(ResType resType, int value, std::string_view info);

    // ---- prices: gains (a negative n lowers the amount, never below 0, and is logged as a spend)
    void AddCristal(int n, std::string_view reason);
    void AddSoulStone(int n, std::string_view reason);
    void AddTicket(int n, std::string_view reason);
    // Crystals and tickets added here are not logged; soul stones are.
    bool AddRes(ResType resType, int value, std::string_view info);
    // Posts the platform-services currency log when the currency and the reason are given (an empty text
    // is not given), and the analytics earn or spend event when value is not 0.
    void SetCurrencyLog(std::string_view key, int value, int total, std::string_view info);

    // ---- squads (an index outside the squads gives null, 0 or empty, and changes nothing)
    PlayerDec* GetDec(int decIndex);
    PlayerSlot* GetDecSlot(int decIndex, int slotIndex);
    // Empty when the slot is empty.
    std::string GetDecSlotKey(int decIndex, int tier);
    int GetDecSlotLevel(int decIndex, int tier);
    void SetDecSlotLevel(int decIndex, int slotIndex, int slotLevel);
    bool IsDec(int decIndex, std::string_view key) const;
    PlayerSlot* FindSlot(std::string_view key);
    void SetDecSlot(int decIndex, int index, std::string_view key, int slotLevel);
    // The hero goes to the slot of its table tier with level 1.
    void AddDec(int decIndex, std::string_view key, bool isSave);
    void AddDec(std::string_view key, bool isSave);
    // Only for an owned hero, at the tier of its inventory entry.
    void AddDecInInven(int decIndex, std::string_view key, bool isSave);
    void ResetDecSlot(int index, int k);
    void ResetDec(int index);
    void ResetDecAll();
    void InitDec() { ResetDecAll(); }
    void ResetDecSlotLevelAll(int decIndex);
    // Level 1 everywhere, the holy stones into slots 10 to 15, then saved.
    void ResetDecLevel(int index);
    // False when an empty slot is directly followed by a filled one.
    bool IsActiveSlot(int decIndex) const;
    // Slots 0 to 9 all filled (false for a squad of fewer than 10 slots).
    bool IsActiveSlotAll(int decIndex) const;
    static int GetUpgradeSlotCost(int tier, int slotLevel);
    int CheckUpgradeSlot(int decIndex, int highValue) const;
    void SaveDecs();
    void LoadDecs();

    // ---- save file "GH5150.qvd": the save mirror, encrypted
    // Saves profile, inventory, squads and stage progress, then writes the file.
    engine::Status SaveToFile();
    engine::Result<engine::Bytes> GetSaveData();
    // Replaces the file's bytes; imports nothing by itself.
    engine::Status LoadFromBytes(engine::ByteView data);
    // Whether `data` is a save file that LoadFromFile could import (decrypts, and holds the four sections
    // with values of their kinds); touches nothing.
    static engine::Status CheckSaveData(engine::ByteView data);
    // Writes the file's values to the store in one batch: true when imported, false when there is no file;
    // an error for a file that cannot be read or values the store refuses (nothing is written then).
    engine::Result<bool> LoadFromFile();
    void Save();
    void RemoveSave() {}

    // ---- the save functions: each writes the value to the encrypted store at once and keeps a copy by key
    // in its map of the save mirror, from which the save file is made. They report no failure; a store that
    // refuses a value is logged.
    static void SaveString(std::string_view key, std::string_view value);
    static void SaveInt(std::string_view key, int32_t value);
    static void SaveFloat(std::string_view key, float value);
    static void SaveBool(std::string_view key, bool value);
    // A second entry point for bools under the float name; it fills the bool map.
    static void SaveFloat(std::string_view key, bool value);
    // An integer would silently pick one of the two above.
    static void SaveFloat(std::string_view key, int value) = delete;
    // Clock times kept as doubles (the timed items' ends), which a float cannot hold to the second.
    static void SaveDouble(std::string_view key, double value);

    // The save mirror: what was written through the save functions since this engine started and the
    // store still holds (an export drops what was deleted since).
    static SaveMirror<std::string>& saveString();
    static SaveMirror<int32_t>& saveInt();
    static SaveMirror<float>& saveFloat();
    static SaveMirror<bool>& saveBool();
    static SaveMirror<double>& saveDouble();

    // A value a new device needs whose owner writes it only when it changes: every export takes what the
    // store holds of it into the save mirror, so the save file carries it whether this run wrote it or not.
    // Owners name theirs when their data loads; the inventory's timed items are named from the start.
    enum class SaveKind { String, Int, Double };
    static void CarryInSaveFile(std::string_view key, SaveKind kind);
};

// Loads data/player.json into the registry.
void LoadPlayerData(engine::Engine& e);
// The save file's path in the persistent data folder.
std::filesystem::path SaveFilePath();
// Logs a store write that did not take, as every save of the player state does.
void LogIfNotStored(bool stored, std::string_view key);
