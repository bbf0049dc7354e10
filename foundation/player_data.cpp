/*
 * Holds the player's identity, currencies, level, tickets, badges and switches, and moves them
 * between memory and the encrypted preference store. LoadPlayerData builds the object from checked
 * settings, and Load then fills it from the store. Currency and level setters limit the value and
 * end in SaveRes, which writes the whole set of resources. The static save functions write one key
 * and keep the value in an in-memory mirror as well. Because a setter saves everything, Load has
 * to come before the first of them, or starting values would replace the stored ones.
 */
#include "foundation/player_data.h"

#include <algorithm>
#include <limits>

#include "engine/storage/app_folders.h"
#include "engine/storage/preferences.h"
#include "foundation/content.h"
#include "foundation/device.h"
#include "foundation/game_hooks.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/int_math.h"
#include "foundation/inven_data.h"
#include "foundation/level_data.h"
#include "kits/services.h"

namespace {

// The values last passed to the save functions, by type. Loading reads the store and does not fill
// these, and byte arrays go to the store without a mirror.
struct Mirror {
    SaveMirror<std::string> strings;
    SaveMirror<int32_t> ints;
    SaveMirror<float> floats;
    SaveMirror<bool> bools;
    SaveMirror<double> doubles;
};
Mirror& TheMirror() {
    return PerEngine<Mirror>();
}

engine::PreferenceStore& Store() {
    return engine::Prefs::Encrypted();
}

// Stored bytes copied into an array of the size the game uses, so a short or long stored value can
// never be read past its end.
engine::Bytes Sized(const engine::Bytes& stored, size_t size) {
    // Missing bytes become 0 and surplus ones are dropped: for a size of 4, two stored bytes are
    // followed by two zeros, and six lose their last two.
    engine::Bytes out(size, 0);
    std::copy_n(stored.begin(), std::min(size, stored.size()), out.begin());
    return out;
}

}  // namespace

PlayerData::PlayerData(const Settings& settings)
    : bundleVersionCode(settings.bundleVersionCode),
      photonMaskID(settings.photonMaskID),
      maxLevel(settings.maxLevel),
      maxSoulStone(settings.maxSoulStone),
      maxTicket(settings.maxTicket),
      maxTimeToTicket(settings.maxTimeToTicket),
      amountTimeToTicket(settings.amountTimeToTicket),
      selectedHeroDecIndex(settings.selectedHeroDecIndex) {
    // Squads keep the order of `decSlots`, which selectedHeroDecIndex and the checks in
    // LoadPlayerData count by; a negative slot count makes an empty squad.
    for (int slots : settings.decSlots)
        decs.push_back(PlayerDec{std::vector<PlayerSlot>(static_cast<size_t>(std::max(0, slots)))});
}

// ---------------------------------------------------------------- identity

void PlayerData::SetUUID() {
    UUID = Device::UniqueIdentifier();
}

// Reading can write: an id issued by the platform replaces the stored one and is saved on the
// spot. Without either the result is empty.
std::string PlayerData::UserID() {
    std::string id = Store().GetString("PlayerUserID", "");
    const std::string issued = GameHooks::Get().platformUniqId();
    if (!issued.empty()) {
        id = issued;
        LogIfNotStored(Store().SetString("PlayerUserID", id), "PlayerUserID");
    }
    return id;
}

// An id set here lasts until the platform issues one, which then wins in UserID.
void PlayerData::SetUserID(std::string_view value) {
    _userID = std::string(value);
    LogIfNotStored(Store().SetString("PlayerUserID", _userID), "PlayerUserID");
}

std::string PlayerData::PhotonUserID() {
    const std::string issued = GameHooks::Get().platformUniqId();
    return photonMaskID + (issued.empty() ? UserID() : issued);
}

// Worked out anew at each call, so a name that LoadRes took from the store is replaced by the next
// call, including the one in SaveRes.
std::string PlayerData::NickName() {
    GameHooks& hooks = GameHooks::Get();
    _nickName = hooks.gamesSignedIn() ? hooks.gamesUserName() : "Vaelkin" + UserID();
    return _nickName;
}

// ---------------------------------------------------------------- currencies

void PlayerData::SetGold(int value) {
    gold = std::max(0, value);
    SaveRes();
}
void PlayerData::SetCristal(int value) {
    cristal = std::max(0, value);
    SaveRes();
}
void PlayerData::SetSoulStone(int value) {
    soulStone = std::max(0, value);
    SaveRes();
}
void PlayerData::SetStar(int value) {
    star = std::max(0, value);
    SaveRes();
}
void PlayerData::SetTicket(int value) {
    ticket = std::max(0, value);
    SaveRes();
}
void PlayerData::SetBook(int value) {
    book = std::max(0, value);
    SaveRes();
}

// A negative amount spends, and spending more than there is ends quietly at 0, so callers check
// the balance first.
void PlayerData::AddGold(int n) {
    SetGold(SaturatingAdd(gold, n));
}

// ---------------------------------------------------------------- level and experience

int PlayerData::Level() {
    // Repairs the value in memory; the store gets it with the next SaveRes.
    if (level <= 0) level = 1;
    return level;
}

void PlayerData::SetLevel(int value) {
    // The inner max keeps the upper bound from falling below 1, since std::clamp is undefined when
    // its bounds are reversed.
    level = std::clamp(value, 1, std::max(1, maxLevel));
    SaveRes();
}

int PlayerData::GetNextExp(int forLevel) const {
    if (forLevel <= 0) return 0;
    const LevelData* table = levelData ? levelData : LevelData::Instance();
    const LevelDBData* row = table ? table->Find(forLevel) : nullptr;
    // The loader makes sure the table covers every level up to maxLevel; past it nothing can be passed.
    return row ? row->exp : std::numeric_limits<int>::max();
}

// Refreshes nextExp as well, so call this before reading nextExp.
int PlayerData::Exp() {
    nextExp = GetNextExp(Level());
    return exp;
}

// Climbs one level per call at most, and experience is a running total that is not reduced. With
// thresholds of 100 and 250, setting 300 at level 1 gives level 2; the following call gives level
// 3.
void PlayerData::SetExp(int value) {
    exp = std::max(0, value);
    nextExp = GetNextExp(level);
    if (exp >= nextExp && level < maxLevel) {
        isLevelUp = true;
        // `exp` is already in place, so the save inside SetLevel writes the new level and
        // experience together.
        SetLevel(level + 1);
        nextExp = GetNextExp(level);
    }
    SaveRes();
}

// ---------------------------------------------------------------- SP and AP

void PlayerData::SetSP(float value) {
    // The inner max keeps the bounds in order should maxSP be negative. Neither SP nor AP is part
    // of SaveRes.
    sp = std::clamp(value, 0.0f, std::max(0.0f, maxSP));
}

bool PlayerData::AddSP(float v) {
    SetSP(sp + v);
    return sp >= maxSP;
}

void PlayerData::SetAP(int value) {
    ap = std::clamp(value, 0, std::max(0, maxAP));
}

bool PlayerData::AddAP(int v) {
    ap = SaturatingAdd(ap, v);
    return ap >= maxAP;
}

// ---------------------------------------------------------------- tickets

void PlayerData::UpdateTickets() {
    if (ticket >= maxTicket) {
        nextTimeToTicket = 0;
        return;
    }
    const int now = GameManager::GetCurrentTime();
    if (nextTimeToTicket > 0) {
        // Widened to 64 bits so that the subtraction cannot overflow. At the exact due second
        // nothing is paid yet.
        if (static_cast<int64_t>(nextTimeToTicket) - now >= 0) return;
        // The next due time follows the old one, so a long pause pays one ticket a call up to the cap.
        nextTimeToTicket = SaturatingAdd(nextTimeToTicket, maxTimeToTicket);
        SetTicket(SaturatingAdd(ticket, amountTimeToTicket));
        return;
    }
    nextTimeToTicket = SaturatingAdd(now, maxTimeToTicket);
}

// ---------------------------------------------------------------- badges and play switches

int PlayerData::GetBadge(CHECKBADGE badge) const {
    const size_t i = static_cast<size_t>(badge);
    return i < checkBadges.size() ? checkBadges[i] : 0;
}

void PlayerData::SetBadge(CHECKBADGE badge) {
    const size_t i = static_cast<size_t>(badge);
    // Counts up to 99 and stays there. The change is in memory until SaveRes or CheckBadgeOK
    // writes the array.
    if (i < checkBadges.size() && checkBadges[i] <= 98) ++checkBadges[i];
}

void PlayerData::CheckBadgeOK(CHECKBADGE badge) {
    const size_t i = static_cast<size_t>(badge);
    if (i < checkBadges.size()) checkBadges[i] = 0;
    LogIfNotStored(Store().SetBytes("SetBadge", checkBadges), "SetBadge");
}

int PlayerData::GetPlaySwitch(PLAYSWITCH sw) const {
    const size_t i = static_cast<size_t>(sw);
    return i < playSwtichs.size() ? playSwtichs[i] : 0;
}

void PlayerData::SetPlaySwitch(PLAYSWITCH sw, int value) {
    const size_t i = static_cast<size_t>(sw);
    if (i >= playSwtichs.size()) return;
    // Keeps the low eight bits, so values belong in 0 to 255; 256 would be stored as 0.
    playSwtichs[i] = static_cast<uint8_t>(value);
    LogIfNotStored(Store().SetBytes("PlaySwitch", playSwtichs), "PlaySwitch");
}

// ---------------------------------------------------------------- hero level-up

bool PlayerData::LevelUp(std::string_view key) {
    Inventory* hero = InvenData::Find(key);
    if (!hero) return false;
    // Must precede the level change, as the cost is that of the old level. Unlike the player's
    // total, a hero's experience is used up.
    hero->exp = std::max(0, hero->exp - HerosData::GetNextExp(hero->level));
    hero->level = SaturatingAdd(hero->level, 1);
    isNewDec = true;
    InvenData::Save();
    namespace a = kits::analytics;
    kits::Services::Get().pushAnalytics().LogEvent(
        a::kLevelUp,
        {{std::string(a::kCharacter), std::string(key)}, {std::string(a::kLevel), int64_t{level}}});
    return true;
}

// ---------------------------------------------------------------- saving and loading

void PlayerData::SaveRes() {
    SaveInt("GameSaveVerTime", GameManager::GetVersionTime());
    SaveString("PlayerUserID", UserID());
    SaveString("PlayerNickName", NickName());
    SaveInt("PlayerLevel", level);
    SaveInt("PlayerExp", exp);
    SaveInt("PlayerGold", gold);
    SaveInt("PlayerCristal", cristal);
    SaveInt("PlayerCube", soulStone);
    SaveInt("PlayerStar", star);
    SaveInt("PlayerHighStage", highStage);
    SaveInt("PlayerBook", book);
    SaveInt("PlayerTicket", ticket);
    LogIfNotStored(Store().SetBytes("SetBadge", checkBadges), "SetBadge");
}

void PlayerData::LoadRes() {
    engine::PreferenceStore& store = Store();
    // The default argument is evaluated before the read, so UserID has already stored a platform
    // id, if there is one, when GetString looks.
    SetUserID(store.GetString("PlayerUserID", UserID()));
    _nickName = store.GetString("PlayerNickName", NickName());
    // Fields are assigned directly because a setter would run SaveRes halfway and overwrite stored
    // values not read yet. The defaults are a new player's start: level 1, 10 cristal, 1 book, 5
    // tickets.
    level = store.GetInt("PlayerLevel", 1);
    exp = store.GetInt("PlayerExp", 0);
    gold = store.GetInt("PlayerGold", 0);
    cristal = store.GetInt("PlayerCristal", 10);
    soulStone = store.GetInt("PlayerCube", 0);
    star = store.GetInt("PlayerStar", 0);
    highStage = store.GetInt("PlayerHighStage", 1);
    book = store.GetInt("PlayerBook", 1);
    checkBadges = Sized(store.GetBytes("SetBadge", engine::Bytes(kBadgeCount, 0)), kBadgeCount);
    ticket = store.GetInt("PlayerTicket", 5);
}

void PlayerData::LoadPlaySwtich() {
    playSwtichs = Sized(Store().GetBytes("PlaySwitch", engine::Bytes(kPlaySwitchCount, 0)), kPlaySwitchCount);
}

void PlayerData::Load() {
    ResetDecAll();
    LoadPlaySwtich();
    LoadRes();
    InvenData::Load();
    LoadDecs();
}

void PlayerData::SceneTime(float time) {
    engine::Engine::Get().time().timeScale = time;
}

// ---------------------------------------------------------------- the save functions

void PlayerData::SaveString(std::string_view key, std::string_view value) {
    // A failed write is logged and the mirror still takes the value, so the two can differ until a
    // later save succeeds. The other save functions work alike.
    LogIfNotStored(Store().SetString(key, value), key);
    TheMirror().strings.Set(key, std::string(value));
}

void PlayerData::SaveInt(std::string_view key, int32_t value) {
    LogIfNotStored(Store().SetInt(key, value), key);
    TheMirror().ints.Set(key, value);
}

void PlayerData::SaveFloat(std::string_view key, float value) {
    LogIfNotStored(Store().SetFloat(key, value), key);
    TheMirror().floats.Set(key, value);
}

void PlayerData::SaveBool(std::string_view key, bool value) {
    LogIfNotStored(Store().SetBool(key, value), key);
    TheMirror().bools.Set(key, value);
}

// A bool passed to SaveFloat lands here by exact match and is stored as a bool, so it must be read
// back as one.
void PlayerData::SaveFloat(std::string_view key, bool value) {
    SaveBool(key, value);
}

void PlayerData::SaveDouble(std::string_view key, double value) {
    LogIfNotStored(Store().SetDouble(key, value), key);
    TheMirror().doubles.Set(key, value);
}

// Hands out the live mirror; a change made through the reference does not reach the store.
SaveMirror<std::string>& PlayerData::saveString() {
    return TheMirror().strings;
}
SaveMirror<int32_t>& PlayerData::saveInt() {
    return TheMirror().ints;
}
SaveMirror<float>& PlayerData::saveFloat() {
    return TheMirror().floats;
}
SaveMirror<bool>& PlayerData::saveBool() {
    return TheMirror().bools;
}
SaveMirror<double>& PlayerData::saveDouble() {
    return TheMirror().doubles;
}

// ---------------------------------------------------------------- loading the data object

void LoadPlayerData(engine::Engine& e) {
    auto settings = ReadContentRecord<PlayerData::Settings>("player.json");
    if (settings.maxLevel < 1) ThrowContentError("player.json", "needs a \"maxLevel\" of at least 1");
    // Has to come before the checks that read decSlots[0] and decSlots[2], which would otherwise
    // reach past a short list.
    if (settings.decSlots.size() < 4)
        ThrowContentError("player.json", "needs four squads in \"decSlots\" (idle, stage, arena, research)");
    if (settings.decSlots[0] < 16)
        ThrowContentError("player.json", "needs 16 slots in the idle squad (the holy stones take 11 to 16)");
    if (settings.decSlots[2] < 10) ThrowContentError("player.json", "needs 10 slots in the arena squad");
    if (settings.selectedHeroDecIndex < 0 ||
        static_cast<size_t>(settings.selectedHeroDecIndex) >= settings.decSlots.size())
        ThrowContentError("player.json", "names a \"selectedHeroDecIndex\" that is no squad");
    auto* player = e.data().Emplace<PlayerData>(settings);
    // The hero and level data should be in the registry before this runs. GetNextExp falls back to
    // LevelData::Instance() when levelData is null.
    player->herosData = e.data().FindFirst<HerosData>();
    player->levelData = e.data().FindFirst<LevelData>();
}

// Reports and carries on; the caller is not told, so play continues with the value in memory.
void LogIfNotStored(bool stored, std::string_view key) {
    if (!stored) engine::Log::Error("could not save \"" + std::string(key) + "\" in the preference store");
}

std::filesystem::path SaveFilePath() {
    return engine::AppFolders::ForConfig(engine::Engine::Get().config()).persistentDataPath() /
           PlayerData::kSaveFileName;
}
