/*
 * Runs a shop card from drawing to grant, along with the box popup and the shop's header buttons.
 * Refresh redraws a card and restarts its timer; DoBuy takes the first tap and either goes the
 * card's own way (hero details, advert, claim, popup) or asks for a confirmation, which DoBuyOK
 * turns into a payment. Paid, watched and claimed purchases end in BuySuccess, which opens the
 * goods and redraws the shop. The player's selectedButton marks the one card awaiting
 * confirmation. Cool-downs and claim times are kept in preferences by item name, so cards of one
 * name share them.
 */
#include "screens/shop_item_card.h"

#include <algorithm>
#include <charconv>

#include "board/skill.h"
#include "engine/codec/format.h"
#include "engine/storage/preferences.h"
#include "foundation/game_hooks.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"
#include "foundation/ref_widgets.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "kits/services.h"
#include "screens/box_data.h"
#include "screens/card_controll.h"
#include "screens/hero_info.h"
#include "screens/open_box.h"
#include "screens/shop_manager.h"
#include "screens/skill_info.h"

namespace {

using ref_widgets::SetText;
using ref_widgets::Show;

const engine::Color kWhite = engine::Color::white();
const engine::Color kRed = engine::Color(0.95f, 0.25f, 0.2f, 1.0f);

std::string Localized(int index) {
    const Localization* texts = Localization::Instance();
    return texts ? texts->GetString(index) : std::string();
}

// Takes the method to play, so callers need no check of their own for a missing sound service.
void PlaySound(void (SoundManager::*play)()) {
    if (SoundManager* sound = SoundManager::instance()) (sound->*play)();
}

// A whole number shown as text ("1,200"); 0 for a text that holds none.
int NumberOf(const engine::Ref<engine::Text>& text) {
    const engine::Text* t = text.get();
    if (!t) return 0;
    std::string digits = t->text;
    // The parser stops at the first character that is not a digit, so "1,200" would read as 1 with
    // its comma left in.
    std::erase(digits, ',');
    int value = 0;
    // A failed or overflowing read leaves value at 0.
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

bool IsInGameCurrency(ResType type) {
    return type == ResType::Gold || type == ResType::Cristal || type == ResType::SoulStone;
}

}  // namespace

// ---------------------------------------------------------------- the card

ShopItemCard::ShopItemCard() {
    RegisterMessage("DoBuy", &ShopItemCard::DoBuy);
    RegisterMessage("DoBuyOK", &ShopItemCard::DoBuyOK);
    // The message "BuySuccess" runs OnVideoWatched, not the method of that name, so it grants
    // nothing unless this card asked for an advert.
    RegisterMessage("BuySuccess", &ShopItemCard::OnVideoWatched);
    RegisterMessage("Refresh", &ShopItemCard::Refresh);
    RegisterMessage("DoReleaseAll", &ShopItemCard::DoReleaseAll);
    RegisterRoutine("WaitRoutine", &ShopItemCard::WaitRoutine);
}

bool ShopItemCard::IsSelected() const {
    const PlayerData* player = playerData ? playerData : PlayerData::Instance();
    return player && player->selectedButton.get() == gameObject();
}

void ShopItemCard::BroadcastToShop() {
    // The shop's broadcast reaches all its cards, so one that has lost the selection drops its
    // confirm button too. A card without a shop redraws only itself.
    if (ShopManager* s = shop.get())
        s->gameObject()->BroadcastMessage("Refresh");
    else
        Refresh();
}

double ShopItemCard::ClaimTime() const {
    // Stored under the bare item name, while the cool-down below has a prefix, so the two do not
    // overwrite each other. 0 means no claim is recorded.
    return engine::Prefs::Encrypted().GetDouble(itemName, 0.0);
}

int ShopItemCard::GetWaitTime() const {
    // The stored number is the end time: an end of 1000 at time 940 leaves 60. The result is
    // negative once the time has passed, or when nothing was saved and 0 is read.
    return engine::Prefs::Encrypted().GetInt(kWaitTimeKey + itemName, 0) - GameManager::GetCurrentTime();
}

void ShopItemCard::OnEnable() {
    // While isInit is set, the first enabling only clears it; later ones redraw the card.
    if (isInit) {
        isInit = false;
        return;
    }
    Refresh();
}

void ShopItemCard::Refresh() {
    PlayerData* player = playerData ? playerData : PlayerData::Instance();
    Show(lockUI, false);
    if (engine::Text* name = itemNameText.get()) {
        if (localization > 0) name->text = Localized(localization);
        name->fontSize = localization > 0 ? 20 : 24;
    }
    SetText(watchText, Localized(80));
    // Filled before anything below uses it: the timers and the daily-card lock look things up by
    // this name.
    if (itemName.empty()) itemName = gameObject()->name();
    if (itemValue <= 0 && itemValueText && !itemValueText->text.empty()) itemValue = NumberOf(itemValueText);
    // The confirm button follows the player's selection, so it disappears when another card is
    // chosen.
    Show(buyOKButton, IsSelected());

    const bool affordable = player && player->CheckRes(costType, costValue);
    if (engine::Text* cost = costText.get()) cost->color = affordable ? kWhite : kRed;

    // Each Refresh stops the former timer first; otherwise every redraw would leave another loop
    // writing to the same widgets.
    StopCoroutine(timer_);
    timer_ = {};
    if (costType == ResType::AD) {
        timer_ = StartCoroutine(WaitRoutine());
    } else if (costType == ResType::Subscription) {
        const double claim = ClaimTime();
        if (claim > 0) {
            // A claim time already reached shows the text of row 99 in place of the price; one
            // still ahead shows the time left.
            const double left = claim - GameManager::GetCurrentTimeSec();
            SetText(costText, left <= 0 ? Localized(99) : GameManager::GetTimeString(static_cast<int>(left)));
        }
        timer_ = StartCoroutine(ClaimRoutine());
    } else {
        // The price may come from the label. Writing it back as "1,200" does no harm, since
        // NumberOf drops the comma and reads 1200 again.
        if (costValue <= 0) costValue = NumberOf(costText);
        if ((costType == ResType::Cristal || costType == ResType::SoulStone) && costValue > 0)
            SetText(costText, engine::FormatNumber(costValue, "#,##0"));
    }
    if (itemType == ShopItemType::Hero)
        if (ShopManager* s = shop.get(); s && s->IsPurchasedDailyCard(itemName)) Show(lockUI, true);
    Show(buyCristalUI, costType == ResType::Cristal || costType == ResType::SoulStone);
}

// Works in two stages: it counts the cool-down to its end, then keeps the card locked until an
// advert is loaded, and finishes there.
engine::Routine ShopItemCard::WaitRoutine() {
    int left = GetWaitTime();
    while (left > 0) {
        Show(waitUI, true);
        Show(lockUI, true);
        SetText(waitTimeText, GameManager::GetTimeString(left));
        // Real seconds: the shop also opens over a paused battle.
        co_await engine::WaitForSecondsRealtime(1.0);
        // Read again from the saved end time, not counted down, so late or missed ticks do not add
        // to the wait.
        left = std::max(0, GetWaitTime());
    }
    Show(waitUI, false);
    while (true) {
        if (GameHooks::Get().rewardVideoLoaded()) {
            Show(lockUI, false);
            co_return;
        }
        Show(lockUI, true);
        co_await engine::WaitForSecondsRealtime(1.0);
    }
}

engine::Routine ShopItemCard::ClaimRoutine() {
    Show(lockUI, false);
    Show(waitUI, false);
    // Has no end of its own; it runs until Refresh stops it. With no claim recorded the time left
    // is negative, so the card stays unlocked.
    while (true) {
        co_await engine::WaitForSecondsRealtime(1.0);
        const double left = ClaimTime() - GameManager::GetCurrentTimeSec();
        Show(waitUI, left > 0);
        Show(lockUI, left > 0);
        if (left > 0) SetText(waitTimeText, GameManager::GetTimeString(static_cast<int>(left)));
    }
}

void ShopItemCard::DoBuy() {
    PlayerData* player = playerData ? playerData : PlayerData::Instance();
    // The former selection goes first, so the broadcast below takes the confirm button off
    // whichever card had it.
    if (player) player->selectedButton = nullptr;
    if (itemType == ShopItemType::Hero) {
        ShopManager* s = shop.get();
        if (s && s->IsPurchasedDailyCard(itemName)) return;
        // Heroes are bought from their detail window, which gets this card's object; nothing is
        // paid here.
        if (HeroInfoUI* detail = engine::FindObjectOfType<HeroInfoUI>(true))
            detail->Open(itemName, gameObject(), true);
        return;
    }
    BroadcastToShop();
    PlaySound(&SoundManager::PlayButton);
    if (costType == ResType::AD) {
        // The advert is asked for first and the old flag joined after, so a second tap that shows
        // nothing does not cancel an advert already asked for.
        if (GetWaitTime() <= 0) videoAsked_ = GameHooks::Get().showRewardVideo(gameObject()) || videoAsked_;
        return;
    }
    if (costType == ResType::Subscription) {
        const double claim = ClaimTime();
        // Needs a recorded claim time that has been reached; at 0 or with time left, the tap does
        // nothing more.
        if (claim > 0 && claim <= GameManager::GetCurrentTimeSec()) BuySuccess();
        return;
    }
    if (!player || !player->CheckRes(costType, costValue)) {
        // Too poor: the shop is opened at the name of the missing currency, for example "Cristal".
        if (ShopManager* s = shop.get()) s->Open(EnumName(costType));
        return;
    }
    // Such boxes show their contents first; the popup keeps this card and calls DoBuyOK on it.
    if (itemType == ShopItemType::Box && itemName.find("ShopBox") != std::string::npos) {
        if (ShopBoxInfo* popup = ShopBoxInfo::instance()) popup->Open(itemName, this);
        return;
    }
    if (itemType == ShopItemType::Spell || itemType == ShopItemType::MagicItem) {
        if (SkillInfo* info = SkillInfo::Find()) info->Buy(ExtensionMethods::ToEnum<Skill>(itemName), this);
        return;
    }
    Show(buyOKButton, true);
    // Set before Refresh, which shows the confirm button only for the selected card and would hide
    // it again.
    player->selectedButton = gameObject();
    Refresh();
}

void ShopItemCard::DoBuyOK() {
    PlayerData* player = playerData ? playerData : PlayerData::Instance();
    PlaySound(&SoundManager::PlayButton);
    Show(buyOKButton, false);
    // Cleared before Refresh for the same reason: a card still selected would get its confirm
    // button back.
    if (player) player->selectedButton = nullptr;
    Refresh();
    PlaySound(&SoundManager::PlayBuy);
    // Only an in-game price above 0 is ever paid; anything else grants nothing.
    if (!player || costValue <= 0 || !IsInGameCurrency(costType)) return;
    const std::string reason = "상점 구매 : " + itemName + "(" + std::to_string(itemValue) + ")";
    // The grant depends on what the payment itself returns, not on the balance check made earlier
    // in DoBuy.
    bool paid = false;
    switch (costType) {
        case ResType::SoulStone:
            paid = player->UseSoulStone(costValue, reason);
            break;
        case ResType::Cristal:
            paid = player->UseCristal(costValue, reason);
            break;
        case ResType::Gold:
            paid = player->UseGold(costValue);
            break;
        default:
            break;
    }
    if (paid) BuySuccess();
}

void ShopItemCard::OnVideoWatched() {
    if (costType != ResType::AD || !videoAsked_) return;
    // Cleared before the grant, so a repeated message for the same advert grants nothing.
    videoAsked_ = false;
    BuySuccess();
}

void ShopItemCard::BuySuccess() {
    OpenBoxUI::Instance()->OpenItem(itemName, itemValue, "상점 구매");
    // Saves the end of the cool-down, not its length: 300 seconds bought at time 1000 is stored as
    // 1300, and GetWaitTime subtracts the clock from it.
    if (costType == ResType::AD && delayTimeSec > 0)
        PlayerData::SaveInt(kWaitTimeKey + itemName, GameManager::GetCurrentTime() + delayTimeSec);
    ShopManager* s = shop.get();
    if (itemType == ShopItemType::Hero) {
        // Recorded before the broadcast at the end, so the redraw finds the hero bought and locks
        // the card.
        if (s) s->PurchasedDailyCard(itemName);
        if (CardControll* hero = heroCard.get()) hero->SetShopPurchased(true);
    }
    if (s && (itemName == "StartBox" || itemName == "WKBox1" || itemName == "WKBox2" || itemName == "WKBox3"))
        s->Purchased(itemName);
    kits::Services::Get().pushAnalytics().LogEvent("BuyItems", itemName, static_cast<int64_t>(itemValue));
    // Comes last so that every card redraws with the new cool-down, lock and balance.
    BroadcastToShop();
}

void ShopItemCard::DoReleaseAll() {
    if (ShopManager* s = shop.get())
        s->SelectNone();
    else if (PlayerData* player = PlayerData::Instance())
        player->selectedButton = nullptr;
}

// ---------------------------------------------------------------- the box popup

ShopBoxInfo::ShopBoxInfo() {
    RegisterMessage("Buy", &ShopBoxInfo::Buy);
    RegisterMessage("Close", &ShopBoxInfo::Close);
}

ShopBoxInfo* ShopBoxInfo::instance() {
    // The argument true makes the search include inactive objects, since the popup may be hidden
    // when it is wanted.
    return engine::FindObjectOfType<ShopBoxInfo>(true);
}

void ShopBoxInfo::OnEnable() {
    Show(frameRect, false);
}

void ShopBoxInfo::Update() {
    if (frameRect && frameRect->activeInHierarchy()) GameManager::UpdateBackKey(frameRect.get(), nullptr);
}

void ShopBoxInfo::Open(std::string_view key, ShopItemCard* itemCard) {
    BoxData* boxes = BoxData::Instance();
    // An unknown box leaves the popup as it was, with its former card and rows.
    if (!boxes || !boxes->FindByKey(key)) return;
    // All rows are hidden first because a box need not fill each of them.
    for (const ShopBoxRewardInfo& info : itemInfos)
        Show(info.row, false);
    // Set chooses the box and returns its number of items; the Find calls in the loop then read
    // from that box, so it has to come first.
    const int count = boxes->Set(key);
    for (int i = 0; i < count; ++i) {
        const BoxItem item = boxes->Find(i);
        if (item.key == "Hero") {
            // Heroes have a row with separate fields for the lowest and highest value and the
            // count, so itemInfos needs at least four entries.
            const ShopBoxRewardInfo& info = itemInfos[3];
            Show(info.row, true);
            SetText(info.minValueText, std::to_string(item.minValue));
            SetText(info.maxValueText, std::to_string(item.maxValue));
            SetText(info.valueText, "x" + std::to_string(item.count));
            continue;
        }
        // Spells go to row 2, crystals to row 1 and any other key to row 0. Two items that map to
        // one row leave only the later one showing.
        const size_t row = item.key == "Spell" ? 2 : item.key == "Cristal" ? 1 : 0;
        const ShopBoxRewardInfo& info = itemInfos[row];
        Show(info.row, true);
        SetText(info.valueText, "+" + std::to_string(item.maxValue) + "~" + std::to_string(item.minValue));
    }
    Show(frameRect, true);
    // Opened without a card, the popup only informs and offers OK; with a card it offers the
    // purchase at that card's price.
    Show(okButton, itemCard == nullptr);
    Show(buyButton, itemCard != nullptr);
    Show(buyOkButton, false);
    if (engine::Image* icon = spriteIcon.get())
        if (const HerosData* heroes = HerosData::Instance())
            if (const engine::Sprite* picture = heroes->FindCardSprite(key)) icon->sprite = *picture;
    if (itemCard) SetText(costText, engine::FormatNumber(itemCard->costValue, "#,##0"));
    // Also set when null, so a view without a card forgets the card of an earlier opening.
    shopCard = itemCard;
}

void ShopBoxInfo::Buy() {
    // Empty when the popup was opened for viewing only; the button then just closes it.
    if (ShopItemCard* card = shopCard.get()) {
        shopCard = nullptr;  // one purchase per opening
        card->DoBuyOK();
    }
    Show(frameRect, false);
}

void ShopBoxInfo::Close() {
    // The card is forgotten, so a Buy message after closing cannot charge for it.
    shopCard = nullptr;
    Show(frameRect, false);
}

// ---------------------------------------------------------------- the header

void ShopManagerUI::OnEnable() {
    const StageData* stage = stageData ? stageData : StageData::Instance();
    // With no stage data the player does not count as defeated, and both buttons show.
    const bool defeat = stage && stage->state == BattleState::Defeat;
    Show(menuButton, !defeat);
    Show(homeButton, !defeat);
}
