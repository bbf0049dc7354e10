// Making a unit a board figure or a battle unit: stats from the hero table, skins, towers and gates.
#include <algorithm>

#include "combat/hero_controll.h"
#include "combat/move_controll.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"

namespace {

// A reference that yields null is skipped, so a figure lacking some of these UI parts needs no
// check at the call.
void Show(const engine::Ref<engine::GameObject>& obj, bool show) {
    if (engine::GameObject* o = obj.get()) o->SetActive(show);
}

// Enemy foot units of these templates wear their second skin.
bool WearsEnemySkin(const SHeroDB& row) {
    static constexpr std::string_view kPrefabs[] = {"Hero", "Knight", "Rhino", "Golem"};
    return std::find(std::begin(kPrefabs), std::end(kPrefabs), row.Prefab) != std::end(kPrefabs);
}

}  // namespace

// Each rank past the first counts as two levels: level 5 at rank 3 gives 5 + 6 - 2 = 9, and at
// rank 1 it stays 5. Rank 0 or less leaves the level alone. The sum is made in 64 bits and
// clamped, so extreme inputs saturate at the int limits instead of overflowing.
int HeroControll::EffectiveLevel(int level, int rank) {
    if (rank <= 0) return level;
    const long long effective = static_cast<long long>(level) + 2LL * rank - 2;
    return static_cast<int>(std::clamp<long long>(effective, INT32_MIN, INT32_MAX));
}

// Looks the stats up afresh and refills health and shield to their maximum, so a call in mid-fight
// also heals. It needs data set beforehand; without it nothing changes.
void HeroControll::SetLevel(int lv, int rank) {
    if (!data) return;
    stat = HerosData::GetStat(*data, EffectiveLevel(lv, rank));
    tier = stat.tier;
    health = stat.maxHealth;
    shield = stat.maxShield;
}

// Depends on isBattle and tier as well as on the skin key, so callers settle both before calling
// it.
void HeroControll::SetSkeleton(std::string_view skinKey) {
    // A board figure in a network battle gets its selected marker when whole SP covers its tier:
    // 3.7 SP is cast to 3, so tiers 1 to 3 pass. When the test fails, the markers keep the state
    // they had.
    if (!isBattle && stageData && stageData->isNetworkBattle && playerData && tier > 0 &&
        tier <= static_cast<int>(playerData->SP())) {
        Show(selectedBlockUI, true);
        if (engine::SpriteRenderer* s = selectedShadow.get()) {
            s->color = engine::Color::white();
            s->gameObject()->SetActive(false);
        }
        Show(selectedBlockRedUI, false);
        Show(lockBlockUI, false);
    }
    if (engine::SkeletonAnimation* skel = runtimeSkeletonAnimation.get()) {
        skel->SetSkin(skinKey);
        // Returning to the setup pose after the skin change puts the new skin's attachments on the
        // slots; clearing the tracks drops the former clips before "Create" starts to loop.
        skel->SetToSetupPose();
        skel->ClearTracks();
        skel->SetAnimation(0, "Create", true);
    }
}

// ---------------------------------------------------------------- board figures

void HeroControll::Set(Whos newWhos, const SHeroDB& dt, int numValue) {
    isBattle = false;
    data = &dt;
    Show(battleUI, false);
    whos = newWhos;
    blockValue = numValue < 2 ? 1 : numValue;
    key = dt.Key;
    level = 1;
    // The suffix keeps board figures out of FindTarget, which scans for the bare side tag that
    // EnterBattle gives.
    gameObject()->SetTag(EnumName(whos) + "Block");
    stat = HerosData::GetStat(dt, 1);
    tier = stat.tier;
    health = stat.maxHealth;
    shield = stat.maxShield;
    if (engine::Text* text = tierText.get()) text->gameObject()->SetActive(tier >= 1 && tier <= 99);
    if (engine::Image* icon = spellIcon.get()) {
        const engine::Sprite* picture = nullptr;
        // Outside the arena mode, or when the spell has no sprite, picture stays null and the icon
        // is hidden below.
        if (!stat.spellName.empty() && stageData && stageData->mode == StageMode::ArenaBattle && herosData)
            picture = herosData->GetSpellSprite(stat.spellName);
        if (picture) icon->sprite = *picture;
        icon->gameObject()->SetActive(picture != nullptr);
    }
    ShowSight(false);
    SetSkeleton(key);
    if (dt.Type == "Air")
        if (engine::Animator* a = anim.get()) a->SetBool("Land", true);
}

// An empty key, a missing hero table or an unknown key returns before anything is written, so the
// figure keeps its former identity. Here lv goes to the stat lookup as it is, with no rank added.
void HeroControll::Set(int numValue, Whos newWhos, std::string_view newKey, int lv) {
    if (newKey.empty() || !herosData) return;
    const SHeroDB* row = herosData->FindByKey(newKey);
    if (!row) return;
    isBattle = false;
    data = row;
    Show(battleUI, false);
    whos = newWhos;
    blockValue = numValue < 2 ? 1 : numValue;
    key = row->Key;
    level = lv;
    gameObject()->SetTag(EnumName(whos) + "Block");
    stat = HerosData::GetStat(*row, lv);
    tier = stat.tier;
    health = stat.maxHealth;
    shield = stat.maxShield;
    if (engine::Text* text = tierText.get()) text->gameObject()->SetActive(tier >= 1 && tier <= 99);
    // By key the icon always shows the stat's spell.
    if (engine::Image* icon = spellIcon.get())
        if (const engine::Sprite* picture = herosData->GetSpellSprite(stat.spellName))
            icon->sprite = *picture;
    ShowSight(false);
    SetSkeleton(key);
    if (row->Type == "Air")
        if (engine::Animator* a = anim.get()) a->SetBool("Land", true);
}

void HeroControll::Set(int numValue, int lv) {
    if (!herosData) return;
    std::string heroKey;
    // Below 100 the number is a hero slot counted from 1, so 7 asks for slot index 6; from 100 up
    // it is looked up as a tier. If no row has that tier, heroKey stays empty and the keyed Set
    // returns without a change.
    if (numValue < 100) {
        heroKey = herosData->GetHeroSlotKey(numValue - 1);
    } else if (const SHeroDB* row = herosData->FindByTier(numValue, 0, 0)) {
        heroKey = row->Key;
    }
    Set(numValue, Whos::Player, heroKey, lv);
}

// ---------------------------------------------------------------- battle units

void HeroControll::SetBattle(Whos _whos, const SHeroDB& dt, int uplevel, int rank, engine::Vector3 pos,
                             engine::Vector3 toPos) {
    EnterBattle(_whos, dt, uplevel, rank, pos, toPos, true);
}

void HeroControll::SetBattle(Whos _whos, std::string_view keyName, int uplevel, int rank, engine::Vector3 pos,
                             engine::Vector3 toPos) {
    if (!herosData) return;
    if (const SHeroDB* row = herosData->FindByKey(keyName))
        EnterBattle(_whos, *row, uplevel, rank, pos, toPos, true);
}

// The order matters: data is set before SetLevel, which reads it, and the stat must be fresh
// before its category is tested below. The later skin choices for towers and enemies must follow
// SetSkeleton, which would otherwise overwrite them with the plain key.
void HeroControll::EnterBattle(Whos side, const SHeroDB& dt, int uplevel, int rank, engine::Vector3 pos,
                               engine::Vector3 toPos, bool registerBuildings) {
    isBoss = false;
    isBattle = true;
    transform()->SetLocalScale(engine::Vector3::one());
    ShowSight(true);
    data = &dt;
    whos = side;
    gameObject()->SetTag(EnumName(whos));
    key = dt.Key;
    level = uplevel;
    rankLevel = rank;
    SetLevel(uplevel, rank);
    if (engine::Text* text = tierText.get()) text->gameObject()->SetActive(false);
    SetSkeleton(key);
    SetState(CharacterState::Idle);
    if (engine::Animator* a = anim.get()) a->SetBool("Land", false);
    // The unit appears at pos, while toPos becomes its home point, the place the Attack routine
    // walks it back to in the idle mode.
    startPos = toPos;
    transform()->SetPosition(pos);
    // Turns the unit toward its home point: from x = 2 to x = 5 the difference is -3, which
    // mirrors the skeleton to look toward +x. Equal x keeps the present facing.
    if (MoveControll* mover = moveControll.get()) mover->SetFlip(pos.x - toPos.x);
    isLeave = false;
    squadIndex = -1;
    engine::SkeletonAnimation* skel = runtimeSkeletonAnimation.get();
    if (stat.category == Category::Tower) {
        SetState(CharacterState::Create);
        if (whos == Whos::Enemy && skel) skel->SetSkin(key + "R");
        if (registerBuildings && stageData) stageData->AddTower(whos, this);
    } else if (stat.category == Category::Gate) {
        // Replaces the looping "Create" clip that SetSkeleton has just started.
        if (skel) skel->SetAnimation(0, "Idle", true);
        SetState(CharacterState::Idle);
        if (registerBuildings && stageData) stageData->AddCastle(whos, this);
    } else if (stat.category == Category::Castle) {
        if (registerBuildings && stageData) stageData->AddCastle(whos, this);
    }
    if (whos == Whos::Enemy && (stat.category == Category::Farmer || stat.category == Category::Unit) &&
        WearsEnemySkin(dt) && skel)
        skel->SetSkin(key + "2");
    if (engine::GameObject* panel = battleUI.get()) {
        panel->SetActive(true);
        // The side's enum value is also its index in healthUI, so one bar at most stays visible.
        const size_t own = static_cast<size_t>(whos);
        for (size_t i = 0; i < healthUI.size(); ++i)
            if (engine::Image* bar = healthUI[i].get()) bar->gameObject()->SetActive(i == own);
    }
    RestartSearch();
}
