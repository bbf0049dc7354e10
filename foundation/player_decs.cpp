// The squads: one hero per tier in each, saved together under "PlayerDecs".
#include "engine/storage/preferences.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/int_math.h"
#include "foundation/inven_data.h"
#include "foundation/json_helper.h"
#include "foundation/player_data.h"
#include "foundation/unreadable_value.h"

namespace {

constexpr int kFirstHolySlot = 10;  // "HolyStone1" .. "HolyStone6" stand in slots 10 to 15 of squad 0

// Slot 10 gives 10 - 10 + 1 = 1, so "HolyStone1"; slot 15 gives "HolyStone6".
std::string HolyStone(int slot) {
    return "HolyStone" + std::to_string(slot - kFirstHolySlot + 1);
}

// The slot, without making its squad the selected one; null outside the squads.
PlayerSlot* SlotAt(std::vector<PlayerDec>& decs, int decIndex, int slotIndex) {
    if (decIndex < 0 || static_cast<size_t>(decIndex) >= decs.size()) return nullptr;
    auto& slots = decs[static_cast<size_t>(decIndex)].slots;
    if (slotIndex < 0 || static_cast<size_t>(slotIndex) >= slots.size()) return nullptr;
    return &slots[static_cast<size_t>(slotIndex)];
}

}  // namespace

// A successful lookup also makes this squad the selected one, which the AddDec overload without an
// index then fills. Reads that come through here, such as GetDecSlotKey, therefore move the
// selection too; an index outside the squads leaves it as it was.
PlayerDec* PlayerData::GetDec(int decIndex) {
    if (decIndex < 0 || static_cast<size_t>(decIndex) >= decs.size()) return nullptr;
    selectedHeroDecIndex = decIndex;
    return &decs[static_cast<size_t>(decIndex)];
}

PlayerSlot* PlayerData::GetDecSlot(int decIndex, int slotIndex) {
    PlayerDec* dec = GetDec(decIndex);
    if (!dec || slotIndex < 0 || static_cast<size_t>(slotIndex) >= dec->slots.size()) return nullptr;
    return &dec->slots[static_cast<size_t>(slotIndex)];
}

std::string PlayerData::GetDecSlotKey(int decIndex, int tier) {
    const PlayerSlot* slot = GetDecSlot(decIndex, tier - 1);
    return slot ? slot->key : std::string();
}

// The SlotAt check comes first so that a tier outside the squad returns 0 without moving the
// selection; a valid slot is then read through GetDecSlot, which does select the squad.
int PlayerData::GetDecSlotLevel(int decIndex, int tier) {
    if (!SlotAt(decs, decIndex, tier - 1)) return 0;
    return GetDecSlot(decIndex, tier - 1)->level;
}

// Changes memory only and selects the squad on the way: a caller that wants the level kept calls
// SaveDecs, and isNewDec is not raised.
void PlayerData::SetDecSlotLevel(int decIndex, int slotIndex, int slotLevel) {
    if (PlayerSlot* slot = GetDecSlot(decIndex, slotIndex)) slot->level = slotLevel;
}

// An empty key matches an empty slot, so callers asking about a hero pass a real key.
bool PlayerData::IsDec(int decIndex, std::string_view key) const {
    if (decIndex < 0 || static_cast<size_t>(decIndex) >= decs.size()) return false;
    for (const PlayerSlot& slot : decs[static_cast<size_t>(decIndex)].slots)
        if (slot.key == key) return true;
    return false;
}

// Searches squads in index order, so a hero placed in several yields its slot in the lowest one.
// The pointer goes into the slot vector and is valid only while that vector is not resized.
PlayerSlot* PlayerData::FindSlot(std::string_view key) {
    for (PlayerDec& dec : decs)
        for (PlayerSlot& slot : dec.slots)
            if (slot.key == key) return &slot;
    return nullptr;
}

// Goes through SlotAt rather than GetDecSlot, so LoadDecs can fill every squad without changing
// the selected one. The hero's tier is not checked here; the caller picks the matching slot.
void PlayerData::SetDecSlot(int decIndex, int index, std::string_view key, int slotLevel) {
    if (PlayerSlot* slot = SlotAt(decs, decIndex, index)) {
        slot->key = std::string(key);
        slot->level = slotLevel;
    }
}

namespace {

// Puts `key` at the slot of `tier` with level 1; nothing when the slot is outside the squad or already holds
// it.
bool PlaceAtTier(PlayerDec& dec, std::string_view key, int tier) {
    const int slot = tier - 1;
    if (slot < 0 || static_cast<size_t>(slot) >= dec.slots.size()) return false;
    PlayerSlot& target = dec.slots[static_cast<size_t>(slot)];
    // Placing the same hero again keeps its current squad level, and the false result lets the
    // callers skip the refresh flag and the save.
    if (target.key == key) return false;
    target.key = std::string(key);
    target.level = 1;
    return true;
}

}  // namespace

void PlayerData::AddDec(int decIndex, std::string_view key, bool isSave) {
    if (decIndex < 0 || static_cast<size_t>(decIndex) >= decs.size()) return;
    const HerosData* heroes = herosData ? herosData : HerosData::Instance();
    const SHeroDB* row = heroes ? heroes->FindByKey(key) : nullptr;
    if (!row || !PlaceAtTier(decs[static_cast<size_t>(decIndex)], key, row->Tier)) return;
    isNewDec = true;
    if (isSave) SaveDecs();
}

void PlayerData::AddDec(std::string_view key, bool isSave) {
    // A negative selection falls back to squad 0; one past the end is dropped by the range check
    // of the other overload.
    AddDec(std::max(0, selectedHeroDecIndex), key, isSave);
}

void PlayerData::AddDecInInven(int decIndex, std::string_view key, bool isSave) {
    if (decIndex < 0 || static_cast<size_t>(decIndex) >= decs.size()) return;
    // An inventory entry with no copies counts as not owned.
    const Inventory* owned = InvenData::Find(key);
    if (!owned || owned->amount <= 0 || !PlaceAtTier(decs[static_cast<size_t>(decIndex)], key, owned->tier))
        return;
    isNewDec = true;
    if (isSave) SaveDecs();
}

void PlayerData::ResetDecSlot(int index, int k) {
    if (PlayerSlot* slot = SlotAt(decs, index, k)) *slot = PlayerSlot{"", 0};
}

void PlayerData::ResetDec(int index) {
    if (index < 0 || static_cast<size_t>(index) >= decs.size()) return;
    for (PlayerSlot& slot : decs[static_cast<size_t>(index)].slots)
        slot = PlayerSlot{"", 0};
}

void PlayerData::ResetDecAll() {
    for (size_t i = 0; i < decs.size(); ++i)
        ResetDec(static_cast<int>(i));
}

void PlayerData::ResetDecSlotLevelAll(int decIndex) {
    if (decIndex < 0 || static_cast<size_t>(decIndex) >= decs.size()) return;
    // Emptied slots are passed over so that they keep level 0.
    for (PlayerSlot& slot : decs[static_cast<size_t>(decIndex)].slots)
        if (!slot.IsEmpty()) slot.level = 1;
}

void PlayerData::ResetDecLevel(int index) {
    if (index < 0 || static_cast<size_t>(index) >= decs.size()) return;
    auto& slots = decs[static_cast<size_t>(index)].slots;
    for (PlayerSlot& slot : slots)
        slot.level = 1;
    // The second bound lets a squad with fewer than 16 slots take only the stones that fit.
    for (int s = kFirstHolySlot;
         s < kFirstHolySlot + InvenData::kHolyStones && static_cast<size_t>(s) < slots.size(); ++s)
        slots[static_cast<size_t>(s)].key = HolyStone(s);
    SaveDecs();
}

bool PlayerData::IsActiveSlot(int decIndex) const {
    if (decIndex < 0 || static_cast<size_t>(decIndex) >= decs.size()) return false;
    const auto& slots = decs[static_cast<size_t>(decIndex)].slots;
    // Compares neighbours only: filled, empty, filled gives false, while empty slots at the end,
    // or a wholly empty squad, still give true.
    for (size_t i = 1; i < slots.size(); ++i)
        if (slots[i - 1].IsEmpty() && !slots[i].IsEmpty()) return false;
    return true;
}

bool PlayerData::IsActiveSlotAll(int decIndex) const {
    if (decIndex < 0 || static_cast<size_t>(decIndex) >= decs.size()) return false;
    const auto& slots = decs[static_cast<size_t>(decIndex)].slots;
    if (slots.size() < 10) return false;
    for (size_t i = 0; i < 10; ++i)
        if (slots[i].IsEmpty()) return false;
    return true;
}

int PlayerData::GetUpgradeSlotCost(int tier, int slotLevel) {
    // Tier 3 at level 4 costs 3 * 4 * 100 = 1200. The product is formed in 64 bits so that large
    // levels reach the clamp instead of overflowing int.
    return ClampToInt(static_cast<int64_t>(tier) * slotLevel * 100);
}

int PlayerData::CheckUpgradeSlot(int decIndex, int highValue) const {
    if (decIndex < 0 || static_cast<size_t>(decIndex) >= decs.size()) return 0;
    const auto& slots = decs[static_cast<size_t>(decIndex)].slots;
    const int n = static_cast<int>(slots.size());
    // h is the exclusive end of the walk and is capped at the slot count: with 16 slots, a
    // highValue of 5 gives h = 4 and visits indexes 1 to 3, while 20 gives 16 and visits 1 to 15.
    const int h = static_cast<int64_t>(highValue) - 1 >= n ? n : std::max(1, highValue - 1);
    if (h < 2) return 0;
    int count = 0;
    for (int slot = 1; slot < h; ++slot) {
        const PlayerSlot& s = slots[static_cast<size_t>(slot)];
        // Each slot is measured against the full gold amount, so a count of 3 does not mean that
        // all three upgrades can be paid together.
        if (!s.IsEmpty() && gold >= GetUpgradeSlotCost(slot, s.level)) ++count;
    }
    return count;
}

void PlayerData::SaveDecs() {
    // Without squads nothing is written, which keeps an empty list from replacing the stored one.
    if (decs.empty()) return;
    SaveInt("GameSaveVerTime", GameManager::GetVersionTime());
    std::vector<std::string> squads;
    // Each squad becomes its own JSON text and the outer array holds those texts as strings.
    // LoadDecs decodes in the same two steps, so the nesting must change in both places.
    for (const PlayerDec& dec : decs)
        squads.push_back(JsonHelper::ToJson(dec.slots));
    SaveString("PlayerDecs", JsonHelper::ToJson(squads));
}

void PlayerData::LoadDecs() {
    // Empties everything first, because the loop below writes only the filled slots it finds;
    // without this, heroes from before the load would stay in slots stored as empty.
    ResetDecAll();
    const std::string stored = engine::Prefs::Encrypted().GetString("PlayerDecs", "");
    if (!stored.empty()) {
        const auto squads = JsonHelper::FromJson<std::string>(stored);
        bool unreadable = !squads;
        // Squads and slots beyond the ones the game has are left out.
        for (size_t d = 0; squads && d < squads->size() && d < decs.size(); ++d) {
            const auto slots = JsonHelper::FromJson<PlayerSlot>((*squads)[d]);
            // One squad that fails to parse stays empty while the others still load.
            if (!slots) {
                unreadable = true;
                continue;
            }
            for (size_t i = 0; i < slots->size() && i < decs[d].slots.size(); ++i)
                if (!(*slots)[i].IsEmpty())
                    SetDecSlot(static_cast<int>(d), static_cast<int>(i), (*slots)[i].key, (*slots)[i].level);
        }
        // Hands over the whole stored text, including the squads that did parse, once the loop is
        // done.
        if (unreadable) KeepUnreadable("PlayerDecs", stored);
    }
    if (decs.empty()) return;
    auto& idle = decs[0].slots;
    // Runs even when nothing was stored, so squad 0 ends up with its stones after every load. A
    // slot already holding the right stone keeps its loaded level; any other content is replaced
    // at level 1, in memory only until the next SaveDecs.
    for (int s = kFirstHolySlot;
         s < kFirstHolySlot + InvenData::kHolyStones && static_cast<size_t>(s) < idle.size(); ++s) {
        PlayerSlot& slot = idle[static_cast<size_t>(s)];
        if (slot.key != HolyStone(s)) slot = PlayerSlot{HolyStone(s), 1};
    }
}
