/*
 * Fills the rows of the idle hero panel and carries out their button presses. The panel is the
 * list's delegate: it supplies a row per index, and the row's Set then draws that squad slot from
 * the player, hero, inventory and board data. Presses reach a row as messages. A raise is written
 * to the player's squad and saved first, and only then does the row ask the panel to refresh,
 * which runs Set again on the active rows and works out the next cost.
 */
#include "modes/idle_heros_ui.h"

#include <cmath>

#include "board/block_manager.h"
#include "engine/codec/format.h"
#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "modes/idle_battle_manager.h"
#include "modes/mode_widgets.h"
#include "screens/hero_info.h"
#include "screens/open_box.h"

namespace {

using mode_widgets::Row;
using mode_widgets::Show;

// The highest tile value of the idle board; 0 outside the idle scene.
int BoardHigh() {
    const IdleBattleManager* idle = IdleBattleManager::instance();
    const BlockManager* board = idle ? idle->blockManager.get() : nullptr;
    return board ? board->highValue : 0;
}

void SetText(const engine::Ref<engine::Text>& t, const std::string& text) {
    if (engine::Text* label = t.get()) label->text = text;
}

// Leaves the image and its label untouched when the hero data, the card or the image is missing,
// so a row may keep an earlier face.
void SetFace(const engine::Ref<engine::Image>& image, std::string_view key) {
    const HerosData* heroes = HerosData::Instance();
    const engine::Sprite* card = heroes ? heroes->FindCardSprite(key) : nullptr;
    engine::Image* i = image.get();
    if (!i || !card) return;
    i->sprite = *card;
    i->label = heroes->GetName(key);  // what a picture without a drawing shows
}

}  // namespace

// ---------------------------------------------------------------- a row

HeroIdleCellView::HeroIdleCellView() {
    // The scene's buttons, and the broadcast for "DeLevelUp", address these methods by string, so
    // a renamed message must be changed at its senders too.
    RegisterMessage("DoLevelUp", &HeroIdleCellView::DoLevelUp);
    RegisterMessage("DoLevelUpOK", &HeroIdleCellView::DoLevelUpOK);
    RegisterMessage("DoLevelUpLowGold", &HeroIdleCellView::DoLevelUpLowGold);
    RegisterMessage("DeLevelUp", &HeroIdleCellView::DeLevelUp);
    RegisterMessage("DoHeroInfo", &HeroIdleCellView::DoHeroInfo);
    RegisterMessage("DoReward", &HeroIdleCellView::DoReward);
    RegisterMessage("Refresh", &HeroIdleCellView::Refresh);
}

// Draws the row from scratch and leaves at the first case that applies: empty slot, unknown hero,
// holy stone, no inventory entry, tier not reached, normal row. The overlays hidden at the top are
// the ones that a row which showed another slot before could otherwise leave visible.
void HeroIdleCellView::Set(int heroSlotIndex) {
    Show(rewardUI, false);
    Show(rewardLockUI, false);
    Show(stateUI, false);
    slotIndex = heroSlotIndex;
    PlayerData* player = PlayerData::Instance();
    const PlayerSlot* squadSlot = player ? player->GetDecSlot(0, slotIndex) : nullptr;
    // A copy, not a view of the squad: it is only as recent as the last Set, which is why the
    // methods that change the level read the squad again.
    slot = squadSlot ? *squadSlot : PlayerSlot{std::string(), 0};
    if (slot.key.empty()) {
        Show(lockUI, true);
        return;
    }
    const HerosData* heroes = HerosData::Instance();
    const SHeroDB* r = heroes ? heroes->FindByKey(slot.key) : nullptr;
    if (!r) {
        Show(lockUI, true);
        return;
    }
    const int h = BoardHigh();
    if (r->Category == "Holy") {
        Show(stateUI, false);
        Show(tierLockUI, false);
        Show(lockUI, false);
        Show(rewardUI, true);
        const std::string name = heroes->GetName(*r);
        // For a holy stone the Health column holds the crystals it pays and Attack the multiplier
        // shown for both stats: Health 50 with Attack 1.5 gives a reward of 50 and "x1.5".
        rewardValue = static_cast<int>(r->Health);
        const std::string value = engine::FormatNumber(rewardValue, "#,##0");
        const std::string times = "x" + engine::FormatShortest(r->Attack);
        SetText(rewardNameText, name);
        SetText(rewardValueText, value);
        SetFace(rewardFace, slot.key);
        SetText(rewardHealthText, times);
        SetText(rewardDamageText, times);
        Show(rewardLockUI, false);
        // Locked until the highest tile exceeds the tier: tier 5 is still locked at tile 5 and
        // opens at 6. The lock is laid over the filled reward row.
        if (r->Tier >= h) {
            Show(rewardLockUI, true);
            SetText(rewardLockNameText, name);
            SetText(rewardLockValueText, value);
            SetFace(rewardLockFace, slot.key);
            SetText(rewardLockHealthText, times);
            SetText(rewardLockDamageText, times);
        }
        // The slot's level doubles as the record of payment: the button is offered below level 2,
        // and DoReward raises the level.
        Show(rewardValueUI, slot.level < 2);
        return;
    }
    Show(lockUI, false);
    Show(stateUI, true);
    const Inventory* own = InvenData::Find(slot.key);
    // Merely drawing a hero that has no inventory entry creates one, so Set can change the
    // player's inventory. The second lookup fetches the new entry.
    if (!own) {
        InvenData::Add(slot.key, 1, "default");
        own = InvenData::Find(slot.key);
    }
    if (!own) {
        Show(lockUI, true);
        return;
    }
    if (r->Tier >= h) {
        Show(tierLockUI, true);
        // The tile value is at most the tier here, so a real tier fills no more than the whole
        // bar: tile 3 of tier 8 gives 0.375. The max keeps a tier of 0 from dividing by zero.
        if (engine::GameObject* bar = tierLockBar.get())
            bar->transform()->SetLocalScale(
                {static_cast<float>(h) / static_cast<float>(std::max(r->Tier, 1)), 1, 1});
        SetFace(tierLockFaceImage, slot.key);
        SetText(tierLockText, Row(8) + " " + std::to_string(r->Tier));
        return;
    }
    Show(tierLockUI, false);
    SetFace(faceImage, slot.key);
    SetText(levelText, ToUpperInvariant(Row(81)) + " " + std::to_string(slot.level));

    const int rank = own->level;
    // Each rank above the first counts as two extra levels: slot level 10 at rank 3 is rated as
    // level 14, and at rank 1 as level 10. Below rank 1 the slot level is used alone.
    const HeroStat stat = HerosData::GetStat(*r, rank >= 1 ? slot.level + 2 * rank - 2 : slot.level);
    SetText(healthText, std::to_string(static_cast<int>(stat.maxHealth)));
    SetText(damageText, std::to_string(static_cast<int>(stat.damage)));
    // The bonus is the damage value read as a fraction, so 0.25 appears as 25 percent.
    SetText(goldBonusText, "+" + engine::FormatNumber(stat.damage * 100, "N1") + "%");
    const bool farmer = r->Category == "Farmer";
    const bool skill = r->Category == "Skill";
    Show(healthStat, !skill);
    Show(damageStat, true);
    Show(goldBonusStat, farmer);

    // Kept in the field because the press handlers charge this amount; it belongs to the level
    // just drawn.
    goldCost = HerosData::GetLevelUpCost(r->Tier, slot.level);
    const std::string cost = engine::FormatNumber(goldCost, "#,##0");
    SetText(goldText, cost);
    SetText(redGoldText, cost);
    Show(lowButton, !(player && player->CheckGold(goldCost)));
    Show(okButton, false);
}

// Asks for the gold again at the press, since the player may have spent some after the row was
// drawn.
void HeroIdleCellView::DoLevelUp() {
    const PlayerData* player = PlayerData::Instance();
    if (player && player->CheckGold(goldCost)) DoLevelUpOK();
}

int HeroIdleCellView::RaiseSlot() {
    PlayerData* player = PlayerData::Instance();
    if (!player) return slot.level;
    const PlayerSlot* squadSlot = player->GetDecSlot(0, slotIndex);
    // Counts up from the squad's own level, falling back to the row's copy, so a row drawn before
    // another change does not write an old level back.
    const int level = (squadSlot ? squadSlot->level : slot.level) + 1;
    player->SetDecSlotLevel(0, slotIndex, level);
    player->SaveDecs();
    slot.level = level;
    return level;
}

void HeroIdleCellView::DoLevelUpOK() {
    PlayerData* player = PlayerData::Instance();
    if (!player || slot.key.empty()) return;
    player->UseGold(goldCost);
    const int level = RaiseSlot();
    const std::string key = slot.key;
    if (IdleBattleManager* idle = IdleBattleManager::instance()) {
        const Inventory* own = InvenData::Find(key);
        // The unit's level combines the slot, holy and inventory levels: a slot raised to 6 with
        // holy level 3 and inventory level 2 sends 6 + 3 - 1 + 2 = 10.
        idle->UpgradeLevel(key, level + idle->holyLevel - 1 + (own ? own->level : 0));
    }
    // Has to follow the raise: the redraw takes the new level from the squad and replaces goldCost
    // with the price of the next one.
    if (refresh) refresh();
    if (auto* a = GetComponent<engine::Animator>()) a->SetTrigger("LevelUp");
    if (SoundManager* sound = SoundManager::instance()) sound->PlaySfx(13);
}

// Rows that hold another hero ignore the message. The matching one goes straight to DoLevelUpOK,
// without the gold check.
void HeroIdleCellView::DeLevelUp(const std::string& key) {
    if (!slot.key.empty() && key == slot.key) DoLevelUpOK();
}

void HeroIdleCellView::DoHeroInfo() {
    if (slot.key.empty()) return;
    HeroInfoUI::Instance()->Open(slot.key, gameObject(), false);
}

void HeroIdleCellView::DoReward() {
    // A second press before the row has been shown again must not pay twice.
    PlayerData* player = PlayerData::Instance();
    const PlayerSlot* squadSlot = player ? player->GetDecSlot(0, slotIndex) : nullptr;
    if (!squadSlot || squadSlot->key.empty() || squadSlot->level >= 2) return;
    // Taken before the refresh, because redrawing runs Set, which writes rewardValue anew.
    const int value = rewardValue;
    // Raised and saved before the box opens, so a stone at level 1 is already at 2, and refused
    // above, by the time its crystals are paid.
    RaiseSlot();
    if (refresh) refresh();
    OpenBoxUI::Instance()->OpenItem("Cristal", value, kRewardReason);
}

// ---------------------------------------------------------------- the panel

IdleHerosUI::IdleHerosUI() {
    RegisterMessage("Refresh", &IdleHerosUI::Refresh);
}

void IdleHerosUI::Awake() {
    if (engine::ListView* list = scroller.get()) list->SetDelegate(this);
}

void IdleHerosUI::OnEnable() {
    if (PlayerData* player = PlayerData::Instance()) player->CheckBadgeOK(CHECKBADGE::idleHeroMenu);
    // Reloads on every opening, since gold, levels and the board can change while the panel is
    // closed.
    if (engine::ListView* list = scroller.get()) list->ReloadData(0.0f);
}

void IdleHerosUI::Refresh() {
    if (engine::ListView* list = scroller.get()) list->RefreshActiveCellViews();
}

engine::ListViewCell* IdleHerosUI::GetCellView(engine::ListView& list, int dataIndex, int) {
    if (!buildCell) return nullptr;
    // The string is the name BuildHeroRow gives its object. A builder whose object carries no
    // HeroIdleCellView ends in the null return below.
    auto* row = dynamic_cast<HeroIdleCellView*>(list.GetCellView("HeroIdleCell", buildCell));
    if (!row) return nullptr;
    row->gameObject()->SetName("Hero" + std::to_string(dataIndex));
    row->shop = shop;
    engine::Ref<IdleHerosUI> self = this;
    // Captures a Ref instead of the plain pointer, so a row that outlives its panel refreshes
    // nothing rather than calling into a destroyed object.
    row->refresh = [self] {
        if (IdleHerosUI* panel = self.get()) panel->Refresh();
    };
    row->Set(dataIndex);
    return row;
}
