/*
 * Builds the shop's object tree in code: the header, the scrolling sections with their offer
 * cards, and the box and spell popups. BuildShopWindow creates the window hidden, adds ShopManager
 * and then fills the references the manager needs at its first showing, so that showing must wait
 * until the build is done. Section rows come from ShopData, looked up by the name of the shop
 * type. Buttons reach their handlers by message name on a target object, so a handler cannot be
 * renamed without changing the text here.
 */
#include "screens/shop_window.h"

#include "engine/animation/animator.h"
#include "engine/codec/format.h"
#include "foundation/heros_data.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "foundation/ui_parts.h"
#include "screens/box_data.h"
#include "screens/card_controll.h"
#include "screens/screens.h"
#include "screens/shop_data.h"
#include "screens/shop_item_card.h"
#include "screens/shop_manager.h"
#include "screens/skill_info.h"

namespace {

using namespace ui_parts;
using engine::GameObject;
using engine::Vector2;

constexpr float kHeaderHeight = 110;
constexpr float kSectionTitle = 70;
constexpr float kCardWidth = 220;
constexpr float kCardHeight = 280;
// Three cards of 220 with 10 between them take 680 of a section's 700. kCardGap is the space below
// a line of cards, not the space between columns.
constexpr float kCardGap = 16;
constexpr int kColumns = 3;

// A section's heading as the player reads it.
const char* SectionCaption(ShopType type) {
    // These headings are only for display and are translated through Word. The section's data is
    // found by EnumName instead, so changing a caption here does not break the lookup.
    switch (type) {
        case ShopType::Title:
            return "Shop";
        case ShopType::StarterBox:
            return "Starter Offer";
        case ShopType::WeekendEvent:
            return "Weekend";
        case ShopType::TimeCards:
            return "Daily Heroes";
        case ShopType::Box:
            return "Boxes";
        case ShopType::Spell:
            return "Spells";
        case ShopType::SoulStone:
            return "Soul Stones";
        case ShopType::Cristal:
            return "Crystals";
        case ShopType::Gold:
            return "Gold";
        case ShopType::Ticket:
            return "Tickets";
        case ShopType::All:
            break;
    }
    return "";
}

// Looks a text up by its English wording and falls back to that wording when no table is loaded.
// Row, which has just a number to go by, falls back to an empty text.
std::string Word(std::string_view english) {
    const Localization* texts = Localization::Instance();
    return texts ? texts->GetString(english) : std::string(english);
}

std::string Row(int index) {
    const Localization* texts = Localization::Instance();
    return texts ? texts->GetString(index) : std::string();
}

// A box hanging from the top of its parent, `top` below it.
GameObject* TopBox(std::string name, GameObject* parent, float top, Vector2 size) {
    GameObject* go = engine::CreateUIObject(std::move(name), parent);
    engine::RectTransform* rt = engine::GetRectTransform(go);
    // Anchors and pivot all sit at the top middle, so the box grows downwards and a negative y
    // moves it down. ShopManager::Layout relies on this when it sets a section to -top.
    rt->SetAnchors({0.5f, 1}, {0.5f, 1});
    rt->SetPivot({0.5f, 1});
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition({0, -top});
    return go;
}

// The player's currencies over the shop, so that a purchase shows at once.
class ShopCounts : public engine::Component {
  public:
    engine::Ref<engine::Text> goldText, cristalText, soulStoneText, ticketText;
    void Update() override {
        const PlayerData* player = PlayerData::Instance();
        if (!player) return;
        // Pairs each text with its value for the loop below. The pairs hold pointers to the member
        // references, so a count whose text is missing is simply skipped.
        const std::pair<engine::Ref<engine::Text>*, int> counts[] = {{&goldText, player->Gold()},
                                                                     {&cristalText, player->Cristal()},
                                                                     {&soulStoneText, player->SoulStone()},
                                                                     {&ticketText, player->Ticket()}};
        for (const auto& [text, value] : counts)
            if (engine::Text* t = text->get()) t->text = engine::FormatNumber(value, "#,##0");
    }
};

std::string IconOf(const ShopCardData& card) {
    // The type is tested before the item, so a Box whose item is "Gold" gets "box_Gold" and not
    // the currency icon. Whatever matches no test ends as a ticket.
    if (card.type == "Box" || card.type == "ItemBox") return "box_" + card.item;
    if (card.type == "Spell" || card.type == "MagicItem") return "icon_spell_" + card.item;
    if (card.item == "Gold") return "icon_gold";
    if (card.item == "Cristal") return "icon_cristal";
    if (card.item == "SoulStone") return "icon_soulstone";
    return "icon_ticket";
}

std::string NameOf(const ShopCardData& card) {
    if (card.type == "Box" || card.type == "ItemBox") {
        const BoxData* boxes = BoxData::Instance();
        const SBoxDB* row = boxes ? boxes->FindByKey(card.item) : nullptr;
        // A box missing from the table is captioned with its own key, so the card still has a
        // name.
        return Word(row ? row->Name : card.item);
    }
    return Word(card.item == "Clone" ? std::string("Dice") : card.item);
}

ShopItemCard* BuildOffer(GameObject* section, ShopManager* shop, const ShopCardData& data, int index,
                         Vector2 at) {
    const bool daily = data.type == "Hero";
    // The index keeps cards of the same item apart: two "Gold" offers at places 0 and 1 become
    // "Gold0" and "Gold1".
    const std::string name = daily ? "Daily" + std::to_string(index) : data.item + std::to_string(index);
    // Created without a target, because the receiver of "DoBuy" is the button's own object, which
    // exists only after this call. The listener is added once the card is on it.
    engine::Button* button = Button(name, section, at, {kCardWidth, kCardHeight}, "panel_goal", nullptr, {});
    GameObject* go = button->gameObject();
    auto* card = go->AddComponent<ShopItemCard>();
    button->onClick.AddMessageListener(go, "DoBuy");
    card->playerData = PlayerData::Instance();
    card->shop = shop;
    card->itemType = ExtensionMethods::ToEnum<ShopItemType>(data.type);
    card->itemName = data.item;
    card->itemValue = data.amount;
    card->costType = ExtensionMethods::ToEnum<ResType>(data.costType);
    card->costValue = data.price;
    card->delayTimeSec = data.coolDown;
    card->localization = data.name;

    // A daily card starts without a name, as its hero is not known until
    // ShopManager::SetDailyCards picks one.
    card->itemNameText =
        Label(Box("Name", go, {0, 112}, {210, 40}), daily ? std::string() : NameOf(data), 24);
    if (daily) {
        // Daily cards get a hero card in place of the icon and amount. Their itemValueText stays
        // null, and SetDailyCards sets the amount as a number.
        card->heroCard = BuildCard(go, "HeroCard", {0, 10}, {130, 170}, false);
    } else {
        Picture(Box("Icon", go, {0, 35}, {90, 90}), IconOf(data));
        card->itemValueText = Label(Box("Value", go, {0, -35}, {210, 40}),
                                    "x" + engine::FormatNumber(data.amount, "#,##0"), 26);
    }
    GameObject* cost = Box("Cost", go, {0, -105}, {200, 50});
    Picture(cost, "button_green");
    GameObject* mark = Box("CostIcon", cost, {-70, 0}, {34, 34});
    Picture(mark, data.costType == "SoulStone" ? "icon_soulstone" : "icon_cristal");
    // The card receives this mark so that it can switch it. The gold icon below is a plain picture
    // that the card holds no reference to.
    card->buyCristalUI = mark;
    if (data.costType == "Gold") Picture(Box("GoldIcon", cost, {-70, 0}, {34, 34}), "icon_gold");
    // An advert offer has an empty price and a watch label instead. The price text is still
    // created, so costText is set on advert cards too, while watchText is null on the others.
    const std::string price =
        data.costType == "AD" ? std::string() : engine::FormatNumber(data.price, "#,##0");
    card->costText = Label(Box("CostText", cost, {15, 0}, {140, 46}), price, 26);
    if (data.costType == "AD") card->watchText = Label(Box("Watch", cost, {0, 0}, {190, 46}), Row(80), 24);

    GameObject* lock = Cover("Lock", go);
    lock->AddComponent<engine::Image>()->color = engine::Color(0.1f, 0.1f, 0.1f, 0.6f);
    // The lock covers the whole card but takes no taps, so they still reach the card's button
    // beneath it.
    lock->GetComponent<engine::Image>()->raycastTarget = false;
    lock->SetActive(false);
    card->lockUI = lock;
    GameObject* wait = Box("Wait", go, {0, -20}, {200, 60});
    Picture(wait, "panel_counts");
    card->waitTimeText = Label(Box("Time", wait, {0, 0}, {190, 56}), "", 28);
    wait->SetActive(false);
    card->waitUI = wait;
    // Lies over the price at the same spot and sends "DoBuyOK" to the card. It starts hidden, so a
    // first tap goes to "DoBuy".
    engine::Button* confirm =
        Button("BuyOK", go, {0, -105}, {200, 60}, "button_orange", go, "DoBuyOK", Word("Confirm"), 26);
    confirm->gameObject()->SetActive(false);
    card->buyOKButton = confirm->gameObject();
    return card;
}

engine::Text* SectionTimer(GameObject* section, float height) {
    // Box places count from the section's centre, so half the height less half the title strip is
    // the strip's middle: for a height of 366 that is 183 - 35 = 148.
    return Label(Box("Time", section, {180, height * 0.5f - kSectionTitle * 0.5f}, {320, 50}), "", 22,
                 engine::TextAlign::MiddleRight);
}

void BuildHeader(GameObject* window) {
    GameObject* header = TopBox("Header", window, 0, {720, kHeaderHeight});
    Picture(header, "panel_counts", true);
    auto* ui = header->AddComponent<ShopManagerUI>();
    ui->stageData = StageData::Instance();
    auto* counts = header->AddComponent<ShopCounts>();
    // Each pair joins an icon to the ShopCounts member that the loop fills through the pointer.
    const std::pair<const char*, engine::Ref<engine::Text>*> bars[] = {
        {"icon_gold", &counts->goldText},
        {"icon_cristal", &counts->cristalText},
        {"icon_soulstone", &counts->soulStoneText},
        {"icon_ticket", &counts->ticketText}};
    // The four counts start at -330, -195, -60 and 75. A text reaches 130 to the right of its
    // start, which leaves 5 before the next one.
    float x = -330;
    for (const auto& [icon, text] : bars) {
        Picture(Box(std::string(icon) + "Count", header, {x + 15, 30}, {30, 30}), icon);
        *text = Label(Box(std::string(icon) + "Text", header, {x + 80, 30}, {100, 36}), "0", 22,
                      engine::TextAlign::MiddleLeft);
        x += 135;
    }
    Label(Box("Title", header, {-200, -20}, {300, 44}), Word("Shop"), 32, engine::TextAlign::MiddleLeft);
    // Both header buttons send to the window and not to the header, because ShopManager, which
    // registers "OpenTitle" and "Close", sits on the window.
    ui->menuButton = Button("TopButton", header, {180, -20}, {130, 50}, "button_blue", window, "OpenTitle",
                            Word("Top"), 22)
                         ->gameObject();
    ui->homeButton =
        Button("CloseButton", header, {310, -20}, {56, 56}, "btn_close", window, "Close")->gameObject();
}

void BuildBoxPopup(GameObject* parent) {
    GameObject* holder = Cover("ShopBoxInfo", parent);
    auto* info = holder->AddComponent<ShopBoxInfo>();
    GameObject* frame = Cover("Frame", holder);
    frame->AddComponent<engine::Image>()->color = engine::Color(0, 0, 0, 0.65f);
    info->frameRect = frame;
    GameObject* panel = Box("Panel", frame, {0, 0}, {600, 720});
    Picture(panel, "panel_talk", true);
    Button("CloseButton", panel, {260, 320}, {64, 64}, "btn_close", holder, "Close");
    info->spriteIcon = Picture(Box("Icon", panel, {0, 220}, {160, 160}), "icon_box");
    // The order must match ShopBoxInfo::itemInfos, since the same index picks the icon and the
    // reward row.
    const char* icons[] = {"icon_soulstone", "icon_cristal", "icon_spell", "icon_card"};
    for (size_t i = 0; i < 4; ++i) {
        // The rows sit at 90, 10, -70 and -150: a step of 80 for a height of 70 leaves 10 between
        // them.
        GameObject* row = Box("Reward" + std::to_string(i), panel, {0, 90.0f - 80.0f * i}, {500, 70});
        Picture(row, "panel_stat_row");
        Picture(Box("Icon", row, {-210, 0}, {50, 50}), icons[i]);
        ShopBoxRewardInfo& r = info->itemInfos[i];
        r.row = row;
        r.valueText = Label(Box("Value", row, {150, 0}, {180, 60}), "", 28, engine::TextAlign::MiddleRight);
        // Only the hero card row shows a range. In the other rows minValueText and maxValueText
        // stay null, so code that fills the rows must check them.
        if (i == 3) {
            r.minValueText = Label(Box("Min", row, {-100, 0}, {60, 60}), "", 28);
            Label(Box("Dash", row, {-60, 0}, {20, 60}), "~", 28);
            r.maxValueText = Label(Box("Max", row, {-20, 0}, {60, 60}), "", 28);
        }
    }
    // OK, price and confirm share one place on the panel, so no more than one of them should be
    // shown at a time.
    info->okButton =
        Button("OkButton", panel, {0, -280}, {280, 90}, "button_blue", holder, "Close", "OK")->gameObject();
    // The price button and the confirm button send the same "Buy" message, so Buy itself has to
    // tell the first tap from the confirming one.
    engine::Button* buy = Button("BuyButton", panel, {0, -280}, {280, 90}, "button_green", holder, "Buy");
    Picture(Box("Cristal", buy->gameObject(), {-70, 0}, {40, 40}), "icon_cristal");
    info->costText = Label(Box("Cost", buy->gameObject(), {20, 0}, {160, 60}), "", 30);
    info->buyButton = buy->gameObject();
    engine::Button* buyOk =
        Button("BuyOkButton", panel, {0, -280}, {280, 90}, "button_orange", holder, "Buy", Word("Confirm"));
    info->buyOkButton = buyOk->gameObject();
    // Only the frame is hidden. The holder carrying ShopBoxInfo stays active, so opening the popup
    // means showing frameRect, not the holder.
    frame->SetActive(false);
}

void BuildSpellPopup(GameObject* parent) {
    GameObject* popup = Cover("SkillInfo", parent);
    popup->AddComponent<engine::Image>()->color = engine::Color(0, 0, 0, 0.65f);
    auto* info = popup->AddComponent<SkillInfo>();
    // Here the frame is the popup object itself, unlike the box popup, so hiding it also switches
    // off the object that carries SkillInfo.
    info->frameRect = popup;
    GameObject* panel = Box("Panel", popup, {0, 0}, {600, 760});
    Picture(panel, "panel_talk", true);
    Button("CloseButton", panel, {260, 340}, {64, 64}, "btn_close", popup, "OnClose");
    GameObject* demo = Box("Demo", panel, {0, 120}, {420, 360});
    Picture(demo, "panel_list");
    auto* tutorial = demo->AddComponent<SkillTutorial>();
    // The animator lives on the demo object together with the tutorial. The title belongs to the
    // tutorial as well, though it hangs on the panel.
    tutorial->animator = demo->AddComponent<engine::Animator>();
    tutorial->title = Label(Box("Title", panel, {0, 340}, {420, 50}), "", 34);
    info->skillTutorial = tutorial;
    info->infoText = Label(Box("Info", panel, {0, -150}, {520, 120}), "", 24);
    engine::Button* buy = Button("BuyButton", panel, {0, -300}, {280, 90}, "button_green", popup, "OnBuy");
    Picture(Box("Price", buy->gameObject(), {-70, 0}, {40, 40}), "icon_cristal");
    info->costText = Label(Box("Cost", buy->gameObject(), {20, 0}, {160, 60}), "", 30);
    info->buyButton = buy->gameObject();
    info->buyButtonOK =
        Button("BuyOKButton", panel, {0, -300}, {280, 90}, "button_orange", popup, "OnBuy", Word("Confirm"))
            ->gameObject();
    popup->SetActive(false);
}

}  // namespace

ShopManager* BuildShopWindow(GameObject* parent, GameObject* blockManager) {
    // Without a parent the shop gets a canvas of its own, and the popups below go onto that same
    // canvas.
    if (!parent) parent = Canvas("ShopCanvas", screen_order::kShop);
    GameObject* window = engine::CreateUIObject("ShopManager", parent);
    // Hidden before the shop is added: its first showing starts the starter offer's 48 hours.
    window->SetActive(false);
    Stretch(window);
    Picture(window, "bg_menu", true);
    auto* shop = window->AddComponent<ShopManager>();
    shop->blockManager = blockManager;

    GameObject* view = Cover("Scroll", window);
    engine::RectTransform* viewRect = engine::GetRectTransform(view);
    // The view stretches with the window, so a negative size makes it 110 shorter, and moving it
    // down by half of that keeps its bottom edge in place. In a window 1280 high the view is 1170
    // high and starts right under the header.
    viewRect->SetSizeDelta({0, -kHeaderHeight});
    viewRect->SetAnchoredPosition({0, -kHeaderHeight * 0.5f});
    engine::ScrollRect* scroll = VerticalScroll(view, 0);
    engine::RectTransform* contentRect = scroll->content.get();
    GameObject* content = contentRect->gameObject();
    shop->scrollRect = scroll;
    shop->content = contentRect;

    const ShopData* data = ShopData::Instance();
    float top = 0;
    int daily = 0;
    // One entry per type, indexed by the enum's value, which is how ShopManager finds a section.
    // ShopType::All serves as the count.
    shop->list.resize(static_cast<size_t>(ShopType::All));
    for (int t = 0; t < static_cast<int>(ShopType::All); ++t) {
        const ShopType type = static_cast<ShopType>(t);
        const std::string typeName = EnumName(type);
        const ShopSectionData* rows = data ? data->Find(typeName) : nullptr;
        // A type without data still gets its section, with a title strip and no cards, so the list
        // has no empty entries.
        const int cards = rows ? static_cast<int>(rows->cards.size()) : 0;
        // Rounds up to whole lines: 4 cards give (4 + 2) / 3 = 2 lines and a height of 70 + 2 *
        // 296 = 662, while no cards give 0 lines and 70.
        const int lines = (cards + kColumns - 1) / kColumns;
        const float height = kSectionTitle + static_cast<float>(lines) * (kCardHeight + kCardGap);
        GameObject* section = TopBox(typeName, content, top, {700, height});
        shop->list[static_cast<size_t>(t)] = engine::GetRectTransform(section);
        top += height;
        Picture(Box("Title", section, {0, height * 0.5f - kSectionTitle * 0.5f}, {700, kSectionTitle - 10}),
                "panel_list");
        Label(Box("Caption", section, {-150, height * 0.5f - kSectionTitle * 0.5f}, {380, 50}),
              Word(SectionCaption(type)), 28, engine::TextAlign::MiddleLeft);
        if (type == ShopType::StarterBox) shop->starterTimeText = SectionTimer(section, height);
        if (type == ShopType::WeekendEvent) shop->weekendTimeText = SectionTimer(section, height);
        if (type == ShopType::TimeCards) shop->dailyCreaturesTimeText = SectionTimer(section, height);
        for (int i = 0; i < cards; ++i) {
            // Columns 0, 1 and 2 land at -230, 0 and 230.
            const float x = (static_cast<float>(i % kColumns) - 1.0f) * (kCardWidth + 10);
            // Measured from the section's centre to the card's centre. With a height of 662, card
            // 4 is on the second line: 331 - 70 - 296 - 140 = -175.
            const float y = height * 0.5f - kSectionTitle -
                            static_cast<float>(i / kColumns) * (kCardHeight + kCardGap) - kCardHeight * 0.5f;
            ShopItemCard* card = BuildOffer(section, shop, rows->cards[static_cast<size_t>(i)], i, {x, y});
            // The first three hero cards, in building order, become the daily slots. The order
            // matters, as SetDailyCards gives the third slot its own tier and price rule. Further
            // hero cards get no slot, and a slot left null is skipped there.
            if (card->itemType == ShopItemType::Hero && daily < ShopManager::kDailyCards)
                shop->dailyCards[daily++] = card;
        }
    }
    contentRect->SetSizeDelta({0, top});  // the shop lays its shown sections out when it opens
    BuildHeader(window);
    // The popups are the window's siblings and not its children, so hiding the shop does not hide
    // them and they can open without it.
    BuildBoxPopup(parent);
    BuildSpellPopup(parent);
    return shop;
}
