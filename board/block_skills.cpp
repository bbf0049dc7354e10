// The board skills: a button's press, the armed tap skills and their prices, the instant skills, the tier
// raises, the random tile raise and the cell shield.
#include <algorithm>

#include "board/block_manager.h"
#include "board/skill_button.h"
#include "board/tile_value.h"
#include "combat/effects.h"
#include "foundation/inven_data.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "kits/services.h"

namespace {

constexpr std::string_view kSkillReason = "스킬 사용";
// The random raise lifts no tile past this, whatever the board's highest tile.
constexpr int kRaiseCapLimit = 11;
// Seconds between one cell's light and the next in ShowCreate; the sweep therefore keeps the board
// paused for kBoardCells times this.
constexpr float kRaiseLightStep = 0.1f;
// Index neighbours a shield reaches: rows are not respected (cell 4's left neighbour is cell 3).
constexpr int kShieldReach[] = {-1, 1, -kBoardSide, kBoardSide};

// A highValue of 7 gives 7, 10 gives 10, and 11 or 14 gives 11. IsCreate and ShowCreate both take
// their cap from here, so the check before payment and the raise itself agree.
int RaiseCap(int highValue) {
    return highValue <= 10 ? highValue : kRaiseCapLimit;
}

// A missing object counts as hidden, the same as an inactive one.
bool Shown(const engine::Ref<engine::GameObject>& obj) {
    const engine::GameObject* o = obj.get();
    return o && o->activeSelf();
}

}  // namespace

// ---------------------------------------------------------------- the press

void BlockManager::DoSkill(std::string_view skillName, ResType resType, int useValue) {
    using Op = void (BlockManager::*)(ResType, int);
    // The member pointer type of op selects the (ResType, int) overload where a skill also has a
    // free form, such as DoRemove.
    struct Entry {
        Skill skill;
        Op op;
    };
    // Compared in this order; each name matches at most one.
    static constexpr Entry kSkills[] = {
        {Skill::Remove, &BlockManager::DoRemove},      {Skill::Capture, &BlockManager::DoCapture},
        {Skill::Link, &BlockManager::DoLink},          {Skill::Clone, &BlockManager::DoCreateClone},
        {Skill::LevelUp, &BlockManager::DoLevelUpAll}, {Skill::TierUp, &BlockManager::DoLevelUp},
        {Skill::AddMax, &BlockManager::DoAddMax},      {Skill::Undo, &BlockManager::DoUndo},
        {Skill::Spawn, &BlockManager::DoSpawn},        {Skill::TowerUp, &BlockManager::DoTowerUp},
        {Skill::Lock, &BlockManager::DoLockEnemy},     {Skill::Fire, &BlockManager::DoFireBlock},
        {Skill::Attack, &BlockManager::DoAttackEnemy}, {Skill::Spell, &BlockManager::DoSpell},
        {Skill::Shield, &BlockManager::DoShield},      {Skill::Reverse, &BlockManager::DoReverse},
        {Skill::BlackFog, &BlockManager::DoBlackFog},
    };
    // A name that matches no entry runs nothing and reports nothing.
    for (const Entry& e : kSkills)
        if (skillName == EnumName(e.skill)) {
            (this->*e.op)(resType, useValue);
            break;
        }
    // Runs even after a refused or unknown press, since an operation may have armed or disarmed a
    // skill without updating the marks itself.
    RefreshSkillButtons();
}

// ---------------------------------------------------------------- arming

void BlockManager::DisarmAll() {
    // Arm and Toggle pass through here before raising a flag, which keeps these ten exclusive.
    // isSpellTarget is not among them and survives a disarm.
    isRemove = isAttack = isSpellAttack = isShield = isCapture = isSpawn = isLink = isCreate = isClone =
        isLevelUp = false;
    cloneValue = 0;
    ResetArmedPrice();
}

// The zero in skillResValue is what matters: PayArmed takes it as nothing to pay and reports
// success, which is how the free forms work.
void BlockManager::ResetArmedPrice() {
    skillResType = ResType::SoulStone;
    skillResValue = 0;
    skillResName.clear();
}

void BlockManager::InitItems() {
    DisarmAll();
}

// Arms one tap skill and remembers its price without spending it; the tap handlers spend it later
// through PayArmed. Pressing an armed skill again disarms it and returns false, so a caller resets
// its target fields only when the skill was really armed.
bool BlockManager::Arm(bool BlockManager::*flag, ResType resType, int useValue, std::string_view name,
                       bool check) {
    if (this->*flag) {
        DisarmAll();
        return false;
    }
    // Checked before DisarmAll: a press the player cannot afford leaves an earlier armed skill and
    // its price in place.
    if (check && !(playerData && playerData->CheckRes(resType, useValue, name))) return false;
    // Must come before the price is stored, because it resets the price as well as the flags.
    DisarmAll();
    this->*flag = true;
    skillResType = resType;
    skillResValue = useValue;
    skillResName = std::string(name);
    return true;
}

// The free counterpart of Arm: no check is made and the price stays at zero. The old flag is read
// first, since DisarmAll clears it and the toggle would otherwise always arm.
bool BlockManager::Toggle(bool BlockManager::*flag) {
    const bool arm = !(this->*flag);
    DisarmAll();
    this->*flag = arm;
    return arm;
}

void BlockManager::DoRemove(ResType resType, int useValue) {
    // -1 means no cell chosen yet; RemoveTap fills in the index of the tapped tile.
    if (Arm(&BlockManager::isRemove, resType, useValue, "Remove", true)) removePos = -1;
}

void BlockManager::DoCapture(ResType resType, int useValue) {
    if (Arm(&BlockManager::isCapture, resType, useValue, "Capture", true)) {
        removePos = -1;
        captureHero = nullptr;
    }
}

void BlockManager::DoLink(ResType resType, int useValue) {
    if (!Arm(&BlockManager::isLink, resType, useValue, "Link", true)) return;
    // Recounts the board by tile value, with empty cells counted at index 0. Values from kBoxFirst
    // up and negative ones are left out.
    valuesCount.fill(0);
    for (int i = 0; i < kBoardCells; ++i)
        if (const BlockControll* cell = Cell(i); cell && cell->value >= 0 && cell->value < tile::kBoxFirst)
            ++valuesCount[static_cast<size_t>(cell->value)];
    // With no first unit chosen, the next tap in LinkTap picks one instead of completing a link.
    selectedHero = nullptr;
}

void BlockManager::DoLevelUp(ResType resType, int useValue) {
    Arm(&BlockManager::isLevelUp, resType, useValue, "TierUp", true);
}

void BlockManager::DoAttackEnemy(ResType resType, int useValue) {
    if (Arm(&BlockManager::isAttack, resType, useValue, "Attack", true)) attackPos = engine::Vector2::zero();
}

void BlockManager::DoShield(ResType resType, int useValue) {
    if (Arm(&BlockManager::isShield, resType, useValue, "Shield", true)) shieldPos = engine::Vector2::zero();
}

void BlockManager::DoSpell(ResType resType, int useValue) {
    // The price is not checked at the press, unlike the other armed skills; SpellAttackTap charges
    // it after the spell was cast.
    if (Arm(&BlockManager::isSpellAttack, resType, useValue, "Spell", false))
        attackPos = engine::Vector2::zero();
}

// ---------------------------------------------------------------- free forms

void BlockManager::DoRemove() {
    if (Toggle(&BlockManager::isRemove))
        removePos = -1;
    else
        RefreshSkillButtons();
}

void BlockManager::DoCapture() {
    Toggle(&BlockManager::isCapture);
}

void BlockManager::DoLink() {
    Toggle(&BlockManager::isLink);
}

// Not a toggle: pressing again leaves isSpawn set.
void BlockManager::DoSpawn(engine::GameObject*) {
    DisarmAll();
    isSpawn = true;
}

void BlockManager::DoCreate() {
    // The block is added by the arming press itself, without waiting for a tap; the press that
    // disarms adds none.
    if (Toggle(&BlockManager::isCreate)) AddNewBlock();
}

void BlockManager::DoCreate(ResType resType, int useValue) {
    if (Arm(&BlockManager::isCreate, resType, useValue, "Create", true)) AddNewBlock();
}

void BlockManager::DoClone() {
    Toggle(&BlockManager::isClone);
}

void BlockManager::DoClone(ResType resType, int useValue) {
    Arm(&BlockManager::isClone, resType, useValue, "Clone", true);
}

void BlockManager::DoLevelUp() {
    Toggle(&BlockManager::isLevelUp);
}

void BlockManager::DoLevelUpAll() {
    TierUpAll();
}

// Narrower than IsSpellOn, which also counts isSpawn and isClone. Neither of them reports an armed
// create or tier raise.
bool BlockManager::IsSkill() const {
    return isRemove || isCapture || isLink || isAttack || isSpellAttack || isShield;
}

bool BlockManager::IsSpellOn() const {
    return isRemove || isAttack || isSpellAttack || isShield || isCapture || isSpawn || isLink || isClone;
}

// ---------------------------------------------------------------- instant skills

void BlockManager::DoCreateClone(ResType, int useValue) {
    if (isCreate) {
        // The press takes back an armed create; nothing is paid.
        DisarmAll();
        return;
    }
    // Both tests come before the payment. ShowCreate holds isPause while it runs, so a second
    // press cannot start another raise, and a board with no cell below the cap costs nothing.
    if (isPause || !IsCreate()) return;
    if (!playerData || !playerData->UseInven(EnumName(Skill::Clone), useValue)) return;
    StartCoroutine(ShowCreate());
}

void BlockManager::DoLevelUpAll(ResType resType, int useValue) {
    // Paid at the press, as there is no tap to wait for. A refused payment returns before
    // DisarmAll, so whatever was armed stays armed.
    if (!playerData || !playerData->UseRes(resType, useValue, {}, kSkillReason)) return;
    DisarmAll();
    TierUpAll();
}

void BlockManager::DoAddMax(ResType, int useValue) {
    // The level limit is tested before the item is used, so a player already at the maximum keeps
    // it.
    if (!stageData || stageData->playerLevel >= stageData->playerMaxLevel) return;
    if (!playerData || !playerData->UseInven(EnumName(Skill::AddMax), useValue)) return;
    DisarmAll();
    // maxSP grows only together with a level that was really gained.
    if (stageData->playerLevelUp()) playerData->maxSP += 1;
}

void BlockManager::DoUndo(ResType, int useValue) {
    // UnDoBlock does nothing on an empty history, so this has to be known before the item is
    // spent.
    if (GetBackUpCount() <= 0) return;
    if (!playerData || !playerData->UseInven(EnumName(Skill::Undo), useValue)) return;
    DisarmAll();
    UnDoBlock();
    LogSkill("Undo");
}

void BlockManager::DoSpawn(ResType, int useValue) {
    if (!playerData || !playerData->UseInven(EnumName(Skill::Spawn), useValue)) return;
    DisarmAll();
    AddNewBlock();
}

void BlockManager::DoTowerUp(ResType resType, int useValue) {
    if (!playerData || !playerData->UseRes(resType, useValue, {}, kSkillReason)) return;
    DisarmAll();
    if (stageData) stageData->towerLevel += 1;
}

void BlockManager::DoLockEnemy(ResType resType, int useValue) {
    if (!playerData || !playerData->UseRes(resType, useValue, {}, kSkillReason)) return;
    DisarmAll();
    Send("LockHero", kits::RpcTarget::Others);
}

void BlockManager::DoFireBlock(ResType, int) {
    DisarmAll();
    Send("FireBlock", kits::RpcTarget::Others);
}

void BlockManager::DoReverse(ResType resType, int useValue) {
    if (!playerData || !playerData->UseRes(resType, useValue, {}, kSkillReason)) return;
    DisarmAll();
    Send("ReverseTouch", kits::RpcTarget::All);
}

void BlockManager::DoBlackFog(ResType resType, int useValue) {
    if (!playerData || !playerData->UseRes(resType, useValue, {}, kSkillReason)) return;
    DisarmAll();
    Send("BlackFog", kits::RpcTarget::All, 0, 0);
}

// ---------------------------------------------------------------- tier raises

HeroControll* BlockManager::TierUp(HeroControll* hero) {
    // With a hero given, only that hero's cell is considered; with null, the first figure in
    // kSearchOrder that can still rise is taken. The result is the figure standing in the cell
    // after the raise, or null when nothing rose.
    for (int index : kSearchOrder) {
        BlockControll* cell = Cell(index);
        if (!cell || !cell->hero || (hero && cell->hero.get() != hero)) continue;
        const int n = cell->value + 1;
        // One above the merge limit: a tile at maxValue can still rise once.
        if (n <= maxValue + 1) {
            // Writes the new value but hands the old level back, so a raise changes the tier
            // alone.
            cell->SetNum(n, cell->GetLevel());
            cell->LevelUpHero();
            highValue = std::max(highValue, n);
            isMoveBlock = true;
            mergeValue = std::max(mergeValue, n);
            // Read from the cell again after SetNum, not taken from the argument; LinkTap moves
            // the second unit towards this figure.
            return cell->hero.get();
        }
        // The given hero was found but is at the limit, so searching further is pointless. A null
        // request goes on to the next figure.
        if (hero) return nullptr;
    }
    return nullptr;
}

// Passing each cell's own figure confines TierUp to that cell; with null it would start from the
// first figure every time. Figures past the limit are skipped.
void BlockManager::TierUpAll() {
    for (int index : kSearchOrder)
        if (BlockControll* cell = Cell(index); cell && cell->hero) TierUp(cell->hero.get());
}

bool BlockManager::IsCreate() const {
    // With highValue 6 the cap is 6: an empty cell or a tile of 1 to 5 can be raised, while a
    // board holding nothing below 6 cannot.
    const int cap = RaiseCap(highValue);
    for (int i = 0; i < kBoardCells; ++i)
        if (const BlockControll* cell = Cell(i); cell && cell->value < cap) return true;
    return false;
}

engine::Routine BlockManager::ShowCreate() {
    // Each way out of the search loop must reach the end of the routine, where the pause and the
    // button's lock are lifted.
    isPause = true;
    // Slot 2 is the button RefreshSkillButtons marks for isClone.
    if (SkillButton* button = SkillButtonAt(2)) button->SetLock(true);
    const int cap = RaiseCap(highValue);
    // The raise a cell would take now, or -1.
    auto raiseOf = [this, cap](int index) {
        const BlockControll* cell = Cell(index);
        if (!cell) return -1;
        const HeroControll* figure = cell->hero.get();
        // An empty cell can take a new tile from 1 up; a figure must gain at least one tier, so
        // one already at the cap gives -1.
        if (!figure) return cap >= 1 ? 1 : -1;
        return figure->blockValue < cap ? figure->blockValue + 1 : -1;
    };
    int target = -1, value = 0;
    // Draws one random cell per frame until one can take a raise, giving eligible cells an equal
    // chance however few they are.
    while (true) {
        // A placement that landed meanwhile can take the last cell below the cap; the board must not stay
        // paused waiting for one.
        bool any = false;
        for (int i = 0; i < kBoardCells && !any; ++i)
            any = raiseOf(i) >= 0;
        if (!any) break;
        const int r = engine::Random::Range(0, kBoardCells);
        if (const int low = raiseOf(r); low >= 0) {
            target = r;
            // The upper bound is exclusive, hence cap + 1. With a cap of 6 and a figure of 3, low
            // is 4 and the result is 4, 5 or 6.
            value = engine::Random::Range(low, cap + 1);
            break;
        }
        co_await engine::NextFrame();
    }
    // target is still -1 when no cell could be raised; then there is no light, save or log entry,
    // only the unlocking below.
    if (target >= 0) {
        for (int i = 0; i < kBoardCells; ++i) {
            if (BlockControll* cell = Cell(i))
                if (engine::Animator* a = cell->anim.get()) a->SetTrigger("Light");
            co_await engine::WaitForSeconds(kRaiseLightStep);
        }
        // The sweep lasts many frames, so the cell is looked up afresh here. Its level is read
        // before Clear and given to the new tile.
        if (BlockControll* cell = Cell(target)) {
            const int level = cell->GetLevel();
            cell->Clear();
            cell->SetNum(value, level);
            cell->LevelUpHero();
            if (engine::Animator* a = cell->anim.get()) a->SetTrigger("Create");
        }
        highValue = std::max(highValue, value);
        // Uses the name of the last save or load; SaveBlocks returns without writing if that is
        // empty.
        SaveBlocks(saveFileName);
    }
    if (SkillButton* button = SkillButtonAt(2)) button->SetLock(false);
    isPause = false;
    if (target >= 0) LogSkill("Dice");
}

// ---------------------------------------------------------------- the cell shield

bool BlockManager::ShieldBlock(HeroControll* hero, BlockControll* block) {
    // An explicit block takes precedence over the hero's cell. A cell that is missing or already
    // shielded ends the call before any price is taken.
    BlockControll* cell = block ? block : GetBlock(hero);
    if (!cell || cell->IsShielded()) return false;
    // The spells' shields (a figure's own, a merge) must not take the price of whatever else is armed.
    if (isShield && !PayArmed(true, skillResName)) return false;
    const int index = GetBlockIndex(cell);
    cell->DoShield();
    // On a board with side 4, cell 5 also shields 4, 6, 1 and 9. Near the ends the sum leaves the
    // board (0 - 1 is -1), so Cell must answer null for such indices.
    if (index >= 0)
        for (int step : kShieldReach)
            if (BlockControll* other = Cell(index + step)) other->DoShield();
    isShield = false;
    RefreshSkillButtons();
    return true;
}

// ---------------------------------------------------------------- the buttons

SkillButton* BlockManager::SkillButtonAt(size_t index) const {
    return index < skillButtons.size() ? skillButtons[index].get() : nullptr;
}

// Charges a skill whose cost is time: one stocked item is used if there is any, otherwise the
// button goes into its delay. A stock of 2 becomes 1 with no delay; a stock of 0 starts the delay.
// Only the first four buttons are searched.
void BlockManager::UseSkillButton(std::string_view skillName) {
    SkillButton* button = nullptr;
    for (size_t i = 0; i < 4 && !button; ++i)
        if (SkillButton* b = SkillButtonAt(i); b && b->skillName == skillName) button = b;
    if (!button || button->costType != ResType::Time) return;
    if (InvenData::GetAmount(skillName) >= 1)
        InvenData::Add(skillName, -1, "default");
    else
        button->SetDelayTime(static_cast<float>(button->cost));
}

void BlockManager::RefreshSkillButtons() {
    // One mark per button slot, shared by the skills that can sit there. An armed create has no
    // mark.
    const bool marks[] = {isRemove || isSpawn || isAttack, isLink || isShield || isSpellAttack, isClone,
                          isCapture || isLevelUp};
    for (size_t i = 0; i < std::size(marks); ++i)
        if (SkillButton* button = SkillButtonAt(i)) button->DoSelected(marks[i]);
    // Unlike the marks, this reaches every button in the list, including those past the fourth.
    for (const auto& ref : skillButtons)
        if (SkillButton* button = ref.get()) button->isRefresh = true;
}

void BlockManager::LogSkill(std::string_view parameter) const {
    const std::string mode = stageData ? EnumName(stageData->mode) : std::string();
    kits::Services::Get().pushAnalytics().LogEvent("Skill", parameter, mode);
}

// ---------------------------------------------------------------- the tap

bool BlockManager::PayArmed(bool timeByButton, std::string_view button) {
    // True when nothing was owed or the price was taken. A time price charged to the button cannot
    // fail; a currency can. The stored price is gone afterwards either way, so a second call takes
    // nothing and returns true.
    bool paid = true;
    // A price already paid (or never armed) leaves a cool-down alone as much as a currency.
    if (skillResValue > 0) {
        // With timeByButton false, a time price goes through UseRes like any currency.
        if (timeByButton && skillResType == ResType::Time)
            UseSkillButton(std::string(button));
        else
            paid = playerData && playerData->UseRes(skillResType, skillResValue, skillResName, kSkillReason);
    }
    // Comes after the spending, which needs the name. Callers may pass skillResName itself as
    // button, so that view must not be read past this point.
    ResetArmedPrice();
    return paid;
}

void BlockManager::RefillAfterSkill() {
    // A skill can take the last figure away and leave nothing to slide; the refill is held back
    // while the board is paused or not in play.
    if (isPlay && !isPause && !AnyFigure()) RefillEmptyBoard();
}

bool BlockManager::TapBlockHero(HeroControll* hero) {
    const uint64_t frame = engine::Time::frameCount();
    // A repeated call for the same hero in the same frame gets the first answer, so the tap
    // neither pays nor acts twice. Another hero or a later frame is handled anew.
    if (tapFrame_ == frame && tapHero_.get() == hero) return tapResult_;
    tapFrame_ = frame;
    tapHero_ = hero;
    tapResult_ = TouchBlockHero(hero);
    return tapResult_;
}

bool BlockManager::TouchBlockHero(HeroControll* hero) {
    if (!hero) {
        // A tap without a hero cancels the tap skills and drops their price unpaid. isCreate is
        // left as it was.
        isAttack = isRemove = isSpellAttack = isShield = isCapture = isSpawn = isLink = isLevelUp = isClone =
            false;
        skillResValue = 0;
        skillResName.clear();
        RefreshSkillButtons();
        return false;
    }
    // Tiles from kBoxFirst up use up the tap without being acted on, and the armed skill stays
    // armed for the next one.
    if (hero->blockValue >= tile::kBoxFirst) {
        RefreshSkillButtons();
        return true;
    }
    // The first match wins. isSpellTarget can be set alongside an armed flag, so its place
    // matters: it yields to the five above it and precedes the tier raise and the clone. True
    // means the tap was used.
    if (isCapture) return CaptureTap(*hero);
    if (isRemove) return RemoveTap(*hero);
    if (isAttack) return AttackTap(*hero);
    if (isSpellAttack) return SpellAttackTap(*hero);
    if (isLink) return LinkTap(*hero);
    if (isSpellTarget) return SpellDone(hero, false);
    if (isLevelUp) return TierUpTap(*hero);
    if (isClone) {
        // AddNewBlock runs with isClone still set and the tapped tile's value stored; DisarmAll is
        // what puts cloneValue back to 0.
        cloneValue = hero->blockValue;
        AddNewBlock();
        RefreshSkillButtons();
        return true;
    }
    return false;
}

bool BlockManager::CaptureTap(HeroControll& hero) {
    isCapture = false;
    RefreshSkillButtons();
    // Capture takes only what its marks showed (hero tiles above 1); refused, it leaves nothing to pay.
    if (!Shown(hero.selectedBlockUI)) {
        ResetArmedPrice();
        return false;
    }
    if (!PayArmed(false, {})) return false;
    // The index has to be taken while the hero is still in its cell, before Clear.
    removePos = GetBlockIndex(&hero);
    // A figure with this key leaves the board at once; others stay and are remembered in
    // captureHero.
    if (hero.key == "Soul")
        Clear(&hero);
    else
        captureHero = &hero;
    return true;
}

bool BlockManager::RemoveTap(HeroControll& hero) {
    isRemove = false;
    RefreshSkillButtons();
    if (!PayArmed(true, EnumName(Skill::Remove))) return false;
    removePos = GetBlockIndex(&hero);
    // After the payment, so a refused tap adds no history, and before Clear, so an undo can bring
    // the tile back.
    AddBackUpCurrentBlocks();
    board_fx::Play("SoulExplosion", hero.transform()->position());
    Clear(&hero);
    RefillAfterSkill();
    LogSkill("Remove");
    return true;
}

bool BlockManager::AttackTap(HeroControll& hero) {
    isAttack = false;
    RefreshSkillButtons();
    if (!PayArmed(true, skillResName)) return false;
    attackPos = hero.transform()->position().xy();
    // Records the board before the attack changes it, and only once the price is paid.
    AddBackUpCurrentBlocks();
    board_fx::Play("SoulExplosion", hero.transform()->position());
    Attack(&hero, true);
    RefillAfterSkill();
    return true;
}

bool BlockManager::SpellAttackTap(HeroControll& hero) {
    isSpellAttack = false;
    RefreshSkillButtons();
    attackPos = hero.transform()->position().xy();
    // Held aside until the outcome is known: a spell that was not cast must not add an undo step.
    BackUpBlock before = Snapshot();
    // Paid only for a spell that was cast.
    if (Spell(&hero)) {
        AddBackUp(std::move(before));
        PayArmed(true, skillResName);
    }
    // Drops the price of a spell that was not cast; after a payment it is already zero. The tap
    // counts as used in both cases.
    ResetArmedPrice();
    return true;
}

// The first tap chooses a unit and a second on the same unit cancels. A tap on another of the same
// tier raises the first and sends the tapped one into it, while a different tier leaves the choice
// standing.
bool BlockManager::LinkTap(HeroControll& hero) {
    HeroControll* first = selectedHero.get();
    if (!first) {
        selectedHero = &hero;
    } else if (first == &hero) {
        selectedHero = nullptr;
        isLink = false;
        ResetArmedPrice();
    } else if (hero.tier == first->tier) {
        // Paid only when the first unit is still on the board and can rise.
        const BlockControll* firstCell = GetBlock(first);
        // Mirrors TierUp's limit before money is taken: with maxValue 8 a first unit at 8 may rise
        // to 9, and one at 9 ends the link unpaid.
        if (!firstCell || firstCell->value > maxValue) {
            selectedHero = nullptr;
            isLink = false;
            ResetArmedPrice();
            RefreshSkillButtons();
            return true;
        }
        if (!PayArmed(false, {})) {
            selectedHero = nullptr;
            isLink = false;
            RefreshSkillButtons();
            return false;
        }
        if (HeroControll* risen = TierUp(first)) {
            isLink = false;
            ClearMoveAndRemove(&hero, risen);
            selectedHero = nullptr;
        }
        LogSkill("Link");
    }
    RefreshSkillButtons();
    return true;
}

bool BlockManager::TierUpTap(HeroControll& hero) {
    // With highValue 7 a tile of 5 can rise, but one of 7 is refused and the skill stays armed for
    // another tap.
    if (hero.blockValue >= highValue) return false;
    isLevelUp = false;
    if (TierUp(&hero)) PayArmed(false, {});  // the raise has happened; the spend's result changes nothing
    // Drops the price when TierUp raised nothing, as the skill is disarmed by then.
    ResetArmedPrice();
    RefreshSkillButtons();
    return true;
}
