// The idle scene's bottom menu: its tabs in the band between the field and the board, and its panels over
// the board (the board itself is the spawn panel): the heroes' upgrades, the quests with the home panel, the
// shop; and the hero detail popup the hero rows open.
#include <string>

#include "engine/ui/ui_list_view.h"
#include "foundation/ui_parts.h"
#include "modes/field_scene.h"
#include "modes/idle_battle_manager.h"
#include "modes/idle_battle_ui.h"
#include "modes/idle_heros_ui.h"
#include "modes/idle_menu_ui.h"
#include "modes/idle_quests.h"
#include "modes/mode_widgets.h"
#include "screens/hero_info.h"
#include "screens/screens.h"
#include "screens/shop_manager.h"
#include "screens/shop_window.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using namespace ui_parts;
using mode_widgets::Caption;
using mode_widgets::Row;
using mode_widgets::Word;

// On the idle canvas (its middle at the screen's middle): the band and the board below it.
constexpr float kBandY = (field_scene::kBoardTop + field_scene::kFieldBottom) * 0.5f - 640;
// The band is the strip of screen between the board's top and the field's bottom, so a change to
// either edge in field_scene resizes the tabs as well.
constexpr float kBandHeight = field_scene::kFieldBottom - field_scene::kBoardTop;
// The board's area is measured up from the screen's foot, and subtracting 640, half the canvas
// height, moves that to the canvas's middle. With a board top of 600 the centre would be -340 and
// the panel would reach from -640 to -40.
constexpr float kPanelY = field_scene::kBoardTop * 0.5f - 640;
constexpr float kPanelHeight = field_scene::kBoardTop;
constexpr float kResourceHeight = 44;
// Five tabs of 144 fill the canvas width of 720 exactly; a sixth would need a narrower tab.
constexpr float kTabWidth = 144;

// Later children lie over earlier ones, so what is added to the parent after this sheet stays
// bright and what came before is darkened.
GameObject* Dim(GameObject* parent, const char* name, float alpha) {
    GameObject* go = Cover(name, parent);
    go->AddComponent<engine::Image>()->color = {0, 0, 0, alpha};  // takes the pointer: nothing below works
    return go;
}

// An icon and a number side by side.
engine::Text* Stat(GameObject* parent, const char* name, Vector2 at, float width, const char* icon,
                   GameObject*& box) {
    // Hands back two things: the value's text as the result and the whole box through `box`, so
    // that a caller can hide icon and number together. At a width of 120 the icon covers -59 to
    // -35 and the text -32 to 60, just inside the box.
    box = Box(name, parent, at, {width, 28});
    Picture(Box("Icon", box, {-width * 0.5f + 13, 0}, {24, 24}), icon);
    return Caption(box, "Value", {14, 0}, {width - 28, 28}, "", 18, engine::TextAlign::MiddleLeft);
}

// ---------------------------------------------------------------- hero rows

GameObject* BuildHeroRow(GameObject* parent) {
    // Builds one complete row with all of its states stacked in the same 700 by 76 area;
    // HeroIdleCellView::Set later decides which are visible. The object's name is the one
    // IdleHerosUI::GetCellView asks the list for, so the two must stay equal.
    GameObject* row = Box("HeroIdleCell", parent, {0, 0}, {700, 76});
    Picture(row, "panel_goal");
    // DoLevelUpOK looks for this component on the row itself to fire its "LevelUp" trigger;
    // without it the raise still works but nothing is triggered.
    row->AddComponent<engine::Animator>();
    auto* cell = row->AddComponent<HeroIdleCellView>();

    GameObject* state = Box("State", row, {0, 0}, {700, 76});
    cell->stateUI = state;
    // The face is the button's own image, so SetFace changes what the button shows and pressing
    // the portrait opens the hero's details. Like the other buttons here it sends its message to
    // `row`, where the cell component sits.
    cell->faceImage = Button("Face", state, {-310, 0}, {64, 64}, "card_picture", row, "DoHeroInfo")
                          ->gameObject()
                          ->GetComponent<engine::Image>();
    cell->levelText = Caption(state, "Level", {-180, 18}, {170, 30}, "", 22, engine::TextAlign::MiddleLeft);
    // Reused as the output of every Stat call, so each box must be stored in the cell before the
    // next call overwrites it.
    GameObject* box = nullptr;
    cell->healthText = Stat(state, "Health", {-205, -18}, 120, "attr_Land", box);
    cell->healthStat = box;
    cell->damageText = Stat(state, "Damage", {-75, -18}, 120, "attr_Fire", box);
    cell->damageStat = box;
    cell->goldBonusText = Stat(state, "GoldBonus", {60, -18}, 130, "icon_gold", box);
    cell->goldBonusStat = box;
    GameObject* up =
        Button("LevelUp", state, {255, 0}, {170, 60}, "button_green", row, "DoLevelUp")->gameObject();
    Picture(Box("Icon", up, {-58, 0}, {30, 30}), "icon_gold");
    cell->goldText = Caption(up, "Cost", {16, 0}, {120, 50}, "", 24);
    // Lies exactly over the green button. Set shows it when the gold is short, and it then takes
    // the press for a method that does nothing.
    GameObject* low =
        Button("LowGold", state, {255, 0}, {170, 60}, "button_gray", row, "DoLevelUpLowGold")->gameObject();
    Picture(Box("Icon", low, {-58, 0}, {30, 30}), "icon_gold");
    cell->redGoldText = Caption(low, "Cost", {16, 0}, {120, 50}, "", 24);
    cell->redGoldText->color = {1.0f, 0.45f, 0.4f, 1};
    cell->lowButton = low;
    // Its message skips the gold check of DoLevelUp. The button is switched off at the end of this
    // function and again whenever Set draws a normal row.
    cell->okButton =
        Button("OK", state, {140, 0}, {60, 60}, "button_orange", row, "DoLevelUpOK")->gameObject();

    // The overlays are opaque: the normal row underneath keeps what it showed last.
    GameObject* tierLock = Box("TierLock", row, {0, 0}, {700, 76});
    Picture(tierLock, "panel_goal", true);
    Dim(tierLock, "Dim", 0.35f);
    cell->tierLockUI = tierLock;
    cell->tierLockFaceImage = Picture(Box("Face", tierLock, {-310, 0}, {64, 64}), "card_lock");
    GameObject* back = Box("BarBack", tierLock, {40, -14}, {420, 16});
    Picture(back, "bar_progress_back");
    GameObject* fill = Box("Bar", back, {-207, 0}, {414, 10});
    // With the pivot on the left edge, at -207, the x scale set by HeroIdleCellView::Set shrinks
    // the bar toward the left. Its 414 units leave a margin of 3 at each end of the 420 wide back.
    engine::GetRectTransform(fill)->SetPivot({0, 0.5f});
    Picture(fill, "bar_progress");
    cell->tierLockBar = fill;
    cell->tierLockText = Caption(tierLock, "Tier", {40, 14}, {420, 30}, "", 22);
    Picture(Box("Lock", tierLock, {300, 0}, {40, 40}), "icon_lock");

    GameObject* reward = Box("Reward", row, {0, 0}, {700, 76});
    cell->rewardUI = reward;
    cell->rewardFace = Picture(Box("Face", reward, {-310, 0}, {64, 64}), "card_picture");
    cell->rewardNameText =
        Caption(reward, "Name", {-100, 18}, {330, 30}, "", 22, engine::TextAlign::MiddleLeft);
    // The boxes of these stats are not kept: a reward row always shows both, so only their texts
    // are needed.
    cell->rewardHealthText = Stat(reward, "Health", {-205, -18}, 120, "attr_Land", box);
    cell->rewardDamageText = Stat(reward, "Damage", {-75, -18}, 120, "attr_Fire", box);
    GameObject* take =
        Button("Take", reward, {255, 0}, {170, 60}, "button_blue", row, "DoReward")->gameObject();
    Picture(Box("Icon", take, {-58, 0}, {30, 30}), "icon_cristal");
    cell->rewardValueText = Caption(take, "Value", {16, 0}, {120, 50}, "", 24);
    // The whole button stands for the value, so hiding it once the stone has been paid also
    // removes the way to press it again.
    cell->rewardValueUI = take;

    // Comes after the reward view because Set leaves that one visible and lays this one over it.
    // It repeats the same positions, so the row does not shift when the lock goes.
    GameObject* rewardLock = Box("RewardLock", row, {0, 0}, {700, 76});
    Picture(rewardLock, "panel_goal", true);
    Dim(rewardLock, "Dim", 0.45f);
    cell->rewardLockUI = rewardLock;
    cell->rewardLockFace = Picture(Box("Face", rewardLock, {-310, 0}, {64, 64}), "card_lock");
    cell->rewardLockNameText =
        Caption(rewardLock, "Name", {-100, 18}, {330, 30}, "", 22, engine::TextAlign::MiddleLeft);
    cell->rewardLockHealthText = Stat(rewardLock, "Health", {-205, -18}, 120, "attr_Land", box);
    cell->rewardLockDamageText = Stat(rewardLock, "Damage", {-75, -18}, 120, "attr_Fire", box);
    GameObject* value = Box("Value", rewardLock, {255, 0}, {170, 60});
    Picture(Box("Icon", value, {-58, 0}, {30, 30}), "icon_cristal");
    cell->rewardLockValueText = Caption(value, "Value", {16, 0}, {120, 50}, "", 24);
    Picture(Box("Lock", rewardLock, {150, 0}, {40, 40}), "icon_lock");

    // Added last so that it covers every other view. Set returns early for an empty slot or an
    // unknown hero without hiding a tier lock shown before, and relies on this cover.
    GameObject* lock = Box("Lock", row, {0, 0}, {700, 76});
    Picture(lock, "panel_goal", true);
    Dim(lock, "Dim", 0.45f);
    Picture(Box("Icon", lock, {0, 0}, {44, 44}), "icon_lock");
    cell->lockUI = lock;
    // The overlays start hidden and the normal state stays on; the first Set then picks the right
    // combination.
    for (GameObject* view : {tierLock, reward, rewardLock, lock})
        view->SetActive(false);
    cell->okButton->SetActive(false);
    return row;
}

// The common shell of the hero and home panels, placed over the board's area and given back
// inactive. Callers fill it while it is closed.
GameObject* Panel(GameObject* parent, const char* name) {
    GameObject* panel = Box(name, parent, {0, kPanelY}, {720, kPanelHeight});
    // A solid back under the frame: the board must not show through an open panel.
    panel->AddComponent<engine::Image>()->color = {0.07f, 0.09f, 0.14f, 1};
    Picture(Cover("Frame", panel), "panel_heros");
    panel->SetActive(false);
    return panel;
}

// Below the currency bar, which stands over the panel's top while a panel is open.
constexpr float kContentTop = kPanelHeight * 0.5f - kResourceHeight;

GameObject* BuildHeroPanel(GameObject* canvas) {
    GameObject* panel = Panel(canvas, "IdleHerosUI");
    // Reaches from under the currency bar to 8 units above the panel's foot. For a panel 600 high
    // the content top is 256 and the height 548, so the list is centred at -18 and ends at -292,
    // with the foot at -300.
    const float height = kContentTop + kPanelHeight * 0.5f - 8;
    engine::ListView* list = VerticalList("List", panel, {0, kContentTop - height * 0.5f}, {710, height}, 4);
    auto* heroes = panel->AddComponent<IdleHerosUI>();
    // The panel is still inactive, so both fields are in place before its first opening, when
    // Awake registers the delegate with this list and OnEnable asks for rows built by this
    // function.
    heroes->scroller = list;
    heroes->buildCell = BuildHeroRow;
    return panel;
}

// ---------------------------------------------------------------- quests and home

GameObject* BuildQuestPart(GameObject* parent, float y) {
    // Returns the button that opens the list, not the part itself: the home panel keeps that
    // button's rectangle as its questButton. The button's message goes to the part, which carries
    // the QuestInfoManager.
    GameObject* part = Box("QuestInfo", parent, {0, y}, {700, 210});
    auto* info = part->AddComponent<QuestInfoManager>();
    info->titleText =
        Caption(part, "Title", {-120, 80}, {440, 40}, Row(36), 28, engine::TextAlign::MiddleLeft);
    info->progressText =
        Caption(part, "Progress", {-120, 45}, {440, 30}, "", 20, engine::TextAlign::MiddleLeft);
    info->progressBar = field_scene::Bar(part, "ProgressBar", {-120, 20}, {440, 14}, "bar_player");
    GameObject* list =
        Button("ListButton", part, {250, 60}, {170, 60}, "button_blue", part, "OpenList", Word("Quest"), 24)
            ->gameObject();
    GameObject* row = Box("CurrentQuest", part, {0, -50}, {680, 84});
    Picture(row, "panel_goal");
    auto* cell = row->AddComponent<QuestCellView>();
    cell->sprite = Picture(Box("Picture", row, {-295, 0}, {70, 70}), "card_picture");
    cell->rewardText = Caption(row, "Reward", {-70, 18}, {360, 32}, "", 22, engine::TextAlign::MiddleLeft);
    cell->progressText =
        Caption(row, "Progress", {-70, -16}, {360, 28}, "", 18, engine::TextAlign::MiddleLeft);
    cell->bar = field_scene::Bar(row, "Bar", {220, -20}, {200, 16}, "bar_player");
    // The complete, in-progress and lock boxes share one spot above the bar, so showing more than
    // one at a time would draw them over each other.
    cell->completeUI = Box("Complete", row, {220, 12}, {200, 30});
    Label(cell->completeUI.get(), Word("Complete"), 18);
    cell->progressUI = Box("InProgress", row, {220, 12}, {200, 30});
    Label(cell->progressUI.get(), Word("In progress"), 18);
    cell->lockUI = Box("Lock", row, {220, 12}, {200, 30});
    Picture(cell->lockUI.get(), "icon_lock");
    // Handed over once the cell's widgets are filled in, which makes this row the one the quest
    // info works with.
    info->currentQuestBar = cell;
    return list;
}

// The home panel's entries from the top of its scroll view: the quest, the return, the board clear.
constexpr float kHomeGap = 12;
constexpr float kQuestHeight = 210;
constexpr float kReturnHeight = 130;
constexpr float kRestartHeight = 110;
// Three entries and four gaps, above, between and below them: 210 + 130 + 110 + 48 = 498. A new
// entry has to add its height and one more gap here, or the last one runs out of the content.
constexpr float kHomeContentHeight = kQuestHeight + kReturnHeight + kRestartHeight + 4 * kHomeGap;

// The centre, in the content's space, of an entry `height` tall whose top lies `top` below the content's top.
float EntryY(float top, float height) {
    // Turns a distance from the top into a centre with y pointing up. With the content's top edge
    // at 249, the quest part at 12 with height 210 gets 249 - 12 - 105 = 132.
    return kHomeContentHeight * 0.5f - top - height * 0.5f;
}

GameObject* BuildHomePanel(GameObject* canvas) {
    GameObject* panel = Panel(canvas, "IdleHomeUI");
    auto* home = panel->AddComponent<IdleHomeUI>();

    // Under the currency bar down to the panel's foot.
    const float viewHeight = kContentTop + kPanelHeight * 0.5f;
    // Centred half its height below the content top, so its lower edge meets the panel's foot
    // exactly.
    GameObject* view = Box("Scroll", panel, {0, kContentTop - viewHeight * 0.5f}, {720, viewHeight});
    engine::ScrollRect* scroll = VerticalScroll(view, kHomeContentHeight);
    // The entries must be children of the content, not of the view, to move with the scrolling.
    GameObject* content = scroll->content->gameObject();
    home->scrollRect = scroll;

    // A running distance from the content's top. Each entry must add its height and a gap before
    // the next is placed: the quest starts at 12, the return at 234 and the board clear at 376.
    float top = kHomeGap;
    home->questButton = engine::GetRectTransform(BuildQuestPart(content, EntryY(top, kQuestHeight)));
    top += kQuestHeight + kHomeGap;

    GameObject* back = Box("Return", content, {0, EntryY(top, kReturnHeight)}, {700, kReturnHeight});
    top += kReturnHeight + kHomeGap;
    Picture(back, "panel_goal");
    Caption(back, "Title", {-120, 40}, {440, 36}, Word("Return reward"), 24, engine::TextAlign::MiddleLeft);
    Picture(Box("Icon", back, {-310, -5}, {36, 36}), "icon_soulstone");
    home->returnRewardText =
        Caption(back, "Reward", {-160, -5}, {240, 40}, "", 30, engine::TextAlign::MiddleLeft);
    home->squadLevelBar = field_scene::Bar(back, "StageBar", {-120, -45}, {440, 16}, "bar_progress");
    // The message goes to the panel, not to the entry, because the IdleHomeUI component sits
    // there.
    home->returnButton = engine::GetRectTransform(
        Button("ReturnButton", back, {250, 0}, {170, 70}, "button_orange", panel, "Reset", Word("Return"), 26)
            ->gameObject());
    // Same place and size as the return button and added after it, so while visible it covers the
    // button completely.
    GameObject* lock = Box("ReturnLock", back, {250, 0}, {170, 70});
    Picture(lock, "button_gray", true);
    Picture(Box("Icon", lock, {-55, 0}, {32, 32}), "icon_lock");
    // The 20 is fixed text in the caption; it is not taken from a constant or from the game's
    // data.
    Caption(lock, "Stage", {20, 0}, {120, 60}, Row(32) + " 20", 20);
    home->returnLock = lock;

    GameObject* restart = Box("Restart", content, {0, EntryY(top, kRestartHeight)}, {700, kRestartHeight});
    Picture(restart, "panel_goal");
    Caption(restart, "Title", {-120, 15}, {440, 36}, Word("Clear the board"), 24,
            engine::TextAlign::MiddleLeft);
    Caption(restart, "Info", {-120, -22}, {440, 30}, Word("Once in 12 hours"), 18,
            engine::TextAlign::MiddleLeft);
    home->restartButton =
        engine::GetRectTransform(Button("RestartButton", restart, {250, 0}, {170, 70}, "button_green", panel,
                                        "ClearAll", Word("Restart"), 24)
                                     ->gameObject());
    // Covers the restart button in the same way and carries the text for the waiting time. Unlike
    // the return lock it is switched off here, so the button starts out uncovered.
    GameObject* wait = Box("RestartLock", restart, {250, 0}, {170, 70});
    Picture(wait, "button_gray", true);
    Picture(Box("Icon", wait, {-60, 0}, {30, 30}), "icon_lock");
    home->restartDelayText = Caption(wait, "Time", {16, 0}, {130, 60}, "", 22);
    home->restartLockButton = wait;
    wait->SetActive(false);
    return panel;
}

// The shop window itself is the page, in the place of a panel.
GameObject* BuildShopPanel(GameObject* canvas) {
    GameObject* panel = BuildShopWindow(canvas)->gameObject();
    engine::RectTransform* rect = engine::GetRectTransform(panel);
    // Both anchors go to the parent's middle first: only when they coincide is the size delta the
    // plain size of the window. The size and position then match those that Panel gives the other
    // pages.
    rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rect->SetSizeDelta({720, kPanelHeight});
    rect->SetAnchoredPosition({0, kPanelY});
    return panel;
}

// ---------------------------------------------------------------- the tabs

struct Tab {
    // Serves as the stem for the names of the tab's objects, such as "HeroesTab", "HeroesOn" and
    // "HeroesLock"; the visible caption is the separate label.
    const char* name;
    std::string label;
    const char* open;  // the menu's method the tab calls
};

}  // namespace

// Builds the whole menu under one root and wires the parts to each other. Building order is also
// stacking order: panels first, then the currency bar, the tabs and the tutorial frames. `screen`
// may be null, but `manager` may not, because the home tab takes its object without a test.
void BuildIdleMenu(GameObject* canvas, IdleBattleUI* screen, IdleBattleManager* manager) {
    GameObject* root = Box("IdleMenuUI", canvas, {0, 0}, {720, 1280});
    auto* menu = root->AddComponent<IdleMenuUI>();

    GameObject* heroes = BuildHeroPanel(root);
    GameObject* home = BuildHomePanel(root);
    GameObject* shop = BuildShopPanel(root);
    // An empty box, so that the board counts as a page like the others and can be opened and
    // closed with them while covering nothing.
    GameObject* spawn = Box("Spawn", root, {0, kPanelY}, {720, kPanelHeight});  // the board shows through
    spawn->SetActive(false);
    // The order matches `tabs` below, so one index means the same page in both: the home panel
    // stands at 1 because the quest tab opens it.
    menu->menus = {heroes, home, shop, spawn};
    // Gives the display the panel that IdleBattleUI::Start hides.
    if (screen) screen->herosUI = heroes;
    // Set only now because the shop is built after the hero panel, which passes the reference on
    // to each row it supplies.
    heroes->GetComponent<IdleHerosUI>()->shop = shop;

    // Placed with its upper edge on the panel's upper edge: a panel 600 high centred at -340 puts
    // the bar's centre at -340 + 300 - 22 = -62. Added after the panels so that it lies on top of
    // them.
    GameObject* resource =
        Box("ResourceUI", root, {0, kPanelY + kPanelHeight * 0.5f - kResourceHeight * 0.5f},
            {720, kResourceHeight});
    Picture(resource, "panel_counts", true);
    auto* bar = resource->AddComponent<IdleResourceUI>();
    Picture(Box("GoldIcon", resource, {-320, 0}, {30, 30}), "icon_gold");
    bar->goldText = Caption(resource, "Gold", {-220, 0}, {170, 40}, "0", 22, engine::TextAlign::MiddleLeft);
    Picture(Box("CristalIcon", resource, {-80, 0}, {30, 30}), "icon_cristal");
    bar->cristalText =
        Caption(resource, "Cristal", {20, 0}, {170, 40}, "0", 22, engine::TextAlign::MiddleLeft);
    resource->SetActive(false);
    menu->resourceUI = resource;

    GameObject* band = Box("Menu", root, {0, kBandY}, {720, kBandHeight});
    menu->menuUI = band;
    // The position in this array is the tab's index, which also fixes the order of the button,
    // lock and tutorial lists filled below.
    const Tab tabs[] = {{"Heroes", Word("Heroes"), "OpenHeroMenu"},
                        {"Quest", Word("Quest"), "OpenQuestMenu"},
                        {"Shop", Word("Shop"), "OpenShopMenu"},
                        {"Battle", Word("Battle"), "OpenSpawnMenu"}};
    // Left to right: heroes, quests, battle, shop, home.
    const float at[] = {-2 * kTabWidth, -kTabWidth, kTabWidth, 0};
    for (int i = 0; i < 4; ++i) {
        const Vector2 p{at[i], 0};
        const Vector2 size{kTabWidth - 8, kBandHeight - 14};
        // The closed look of the tab. The opened look built next has the same rectangle and lies
        // over it, so switching only the second one on or off is enough.
        Button(std::string(tabs[i].name) + "Tab", band, p, size, "button_tab", root, tabs[i].open,
               tabs[i].label, 24);
        // The open tab: pressed again it goes back to the board.
        GameObject* on = Button(std::string(tabs[i].name) + "On", band, p, size, "button_tab_selected", root,
                                "OpenSpawnMenu", tabs[i].label, 24)
                             ->gameObject();
        // Appended once per pass without a condition, as are the locks, so the index in these
        // lists equals the tab's index.
        menu->menuButtons.emplace_back(on);
        // Only the battle tab gets the red frame, since the menu holds a single reference for it.
        if (i == IdleMenuUI::kSpawnMenu) {
            GameObject* mark = Box("SpawnOn", band, p, size);
            Picture(mark, "frame_red");
            menu->spawnOn = mark;
        }
        // The lock takes the press and does nothing: a tutorial's pointer opens the tab.
        GameObject* lock = Box(std::string(tabs[i].name) + "Lock", band, p, size);
        Picture(lock, "button_gray", true);
        Picture(Box("Icon", lock, {0, 0}, {40, 40}), "icon_lock");
        lock->SetActive(false);
        menu->menuLocks.emplace_back(lock);
        // The battle tab has no check mark, so `checks` holds three entries, for indices 0 to 2,
        // and is shorter than the other lists.
        if (i < 3) {
            GameObject* check = Box(std::string(tabs[i].name) + "Check", band, {p.x + 52, 24}, {26, 26});
            Picture(check, "icon_check");
            check->SetActive(false);
            menu->checks.emplace_back(check);
        }
    }
    const Vector2 homeAt{2 * kTabWidth, 0};
    const Vector2 homeSize{kTabWidth - 8, kBandHeight - 14};
    // Stands outside the loop because it opens no page: its press goes to the manager's object
    // instead of the menu, and it has no opened look.
    Button("HomeTab", band, homeAt, homeSize, "button_tab", manager->gameObject(), "DoClose", Word("Home"),
           24);
    GameObject* homeLock = Box("HomeLock", band, homeAt, homeSize);
    Picture(homeLock, "button_gray", true);
    Picture(Box("Icon", homeLock, {0, 0}, {40, 40}), "icon_lock");
    homeLock->SetActive(false);
    menu->homeLock = homeLock;

    GameObject* tutorial = Box("TutorialUI", root, {0, kBandY}, {720, kBandHeight});
    for (int i = 0; i < 4; ++i) {
        // One frame per entry of `tabs` at the same positions, over the tab's full width of 144;
        // the home tab has none.
        GameObject* frame = Box("Point" + std::to_string(i), tutorial, {at[i], 0}, {kTabWidth, kBandHeight});
        Picture(frame, "frame_red");
        menu->tutorialButtons.emplace_back(frame);
    }
    // Only the parent is switched off. The frames themselves stay active, so turning the parent on
    // shows all four unless some are hidden first.
    tutorial->SetActive(false);
    menu->tutorialUI = tutorial;

    // Not given the canvas or the menu: the hero rows reach the popup through
    // HeroInfoUI::Instance(), so it needs no reference here.
    BuildHeroInfoPopup(screen_order::kHeroInfo);
}
