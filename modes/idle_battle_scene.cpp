// The scene "IdleBattleScene": the battlefield over the upper part of the screen with its camera views,
// the merge board with its own camera below, the idle screen on top, and the popups of the run (defeat,
// holy level, quest reward and list, the new-card window, the box info).
#include <string>

#include "board/block_manager.h"
#include "board/board.h"
#include "board/skill_button.h"
#include "combat/camera_manager.h"
#include "engine/animation/sprite_renderer.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_list_view.h"
#include "foundation/localization.h"
#include "foundation/ui_parts.h"
#include "modes/field_scene.h"
#include "modes/idle_battle_manager.h"
#include "modes/idle_battle_ui.h"
#include "modes/idle_menu_ui.h"
#include "modes/idle_popups.h"
#include "modes/idle_quests.h"
#include "modes/idle_return_ui.h"
#include "modes/mode_widgets.h"
#include "modes/modes.h"
#include "modes/research_select_manager.h"
#include "screens/open_box.h"
#include "screens/screen_entries.h"
#include "screens/screens.h"
#include "screens/shop_manager.h"
#include "screens/talk_window.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using namespace ui_parts;
using field_scene::Bar;
using field_scene::kBoardAt;
using field_scene::kBoardTop;
using field_scene::kFieldBottom;
using field_scene::kScreenHeight;

// The idle screen's canvas has order 0, so this higher number draws the popups over the board
// buttons, the menu and the quest list.
constexpr int kPopupOrder = 50;

using mode_widgets::Caption;
using mode_widgets::Word;

// ---------------------------------------------------------------- the idle screen

void BuildTopBand(GameObject* canvas, IdleBattleUI* screen) {
    // Positions count from the middle of the parent: the band's top edge is 575 + 65 = 640, half
    // of the 1280 high layout, and its bottom edge 510 is where the level panel's row starts to
    // fit.
    GameObject* band = Box("TopBand", canvas, {0, 575}, {720, 130});
    Picture(band, "panel_hud");
    // The strip scrolls from its own place in a holder at the band's left: it moves off the screen's
    // edge, never over the wave counter.
    GameObject* holder = Box("StageStrip", band, {-230, 30}, {240, 50});
    // Only this inner strip is handed to the screen, with {0, 0} as its resting place. The holder
    // ends at x = -230 + 120 = -110, exactly where the 220 wide wave caption and bar begin.
    GameObject* strip = Box("StageScroll", holder, {0, 0}, {240, 50});
    screen->stageScroll = strip;
    // Widths and font sizes shrink towards the later stages: the three captions cover -115 to -35,
    // -30 to 40 and 45 to 105, so 5 pixels stay free between neighbours.
    screen->stageText = Caption(strip, "Stage", {-75, 0}, {80, 50}, "1", 34);
    screen->nextStageText = Caption(strip, "NextStage", {5, 0}, {70, 50}, "2", 24);
    screen->nextStageText2 = Caption(strip, "NextStage2", {75, 0}, {60, 50}, "3", 20);
    screen->waveText = Caption(band, "WaveText", {0, 40}, {220, 36}, "", 26);
    GameObject* waveBack = Box("StageBarBack", band, {0, 12}, {220, 14});
    Picture(waveBack, "bar_time_back");
    // The fill is 6 smaller than its back both ways, 214 x 8 in 220 x 14, which leaves a 3 pixel
    // rim around it.
    screen->stageBar = Picture(Box("StageBar", waveBack, {0, 0}, {214, 8}), "bar_time");
    screen->enemyHealthBar = Bar(band, "EnemyHealth", {0, -22}, {260, 26}, "bar_enemy");
    // Same rectangle as the bar and created after it, so the number is drawn on top of the fill;
    // created first, it would be hidden behind the bar.
    screen->enemyHealthText = Caption(band, "EnemyHealthText", {0, -22}, {260, 26}, "", 18);
    GameObject* gold = Box("Gold", band, {250, 38}, {190, 40});
    Picture(Box("Icon", gold, {-75, 0}, {34, 34}), "icon_gold");
    screen->rewardGoldText = Caption(gold, "Amount", {15, 0}, {150, 40}, "0", 24);
    GameObject* boxes = Box("RewardBox", band, {250, -8}, {80, 40});
    Picture(Box("Icon", boxes, {-20, 0}, {34, 34}), "box_Box1");
    screen->rewardBoxText.emplace_back(Caption(boxes, "Count", {20, 0}, {40, 40}, "0", 20));
    screen->rewardBoxUI.emplace_back(boxes);
    GameObject* secondBox = Box("RewardBox2", band, {320, -8}, {40, 40});
    // This box is added without a caption: the band puts two entries into rewardBoxUI but one into
    // rewardBoxText, so an index into the first list need not be valid for the second.
    screen->rewardBoxUI.emplace_back(secondBox);

    // Below the band, over the field: the holy level and the board's tier progress, the magic items.
    GameObject* level = Box("Level", canvas, {-220, 478}, {260, 60});
    Picture(level, "panel_counts");
    screen->levelText = Caption(level, "LevelText", {-70, 12}, {110, 30}, "", 20);
    screen->expText = Caption(level, "ExpText", {45, 12}, {110, 30}, "", 18);
    screen->levelBar = Bar(level, "LevelBar", {0, -14}, {240, 14}, "bar_player");
    screen->cardIcon = Box("CardIcon", level, {115, 12}, {24, 24});
    Picture(screen->cardIcon.get(), "card_front");
    // Shares its rectangle with the card icon; while both are active this one, the later sibling,
    // covers the other.
    screen->holyIcon = Box("HolyIcon", level, {115, 12}, {24, 24});
    Picture(screen->holyIcon.get(), "icon_holy");
    screen->holyBar = Bar(level, "HolyBar", {0, -28}, {240, 10}, "bar_time");
    // The order fixes the index of each item in magicItems and magicItemText, and each word also
    // completes an object name and a sprite name: "Timer" gives "MagicTimer" and "icon_Timer".
    // Changing a word therefore changes the picture that is looked up.
    const char* items[] = {"Timer", "Healer", "Power"};
    for (int i = 0; i < 3; ++i) {
        // The centres fall at x = 130, 220 and 310. With a width of 80 that leaves gaps of 10, and
        // the last item ends at 350, inside the screen's half width of 360.
        GameObject* item = Box(std::string("Magic") + items[i], canvas, {130.0f + 90.0f * i, 478}, {80, 60});
        Picture(Box("Icon", item, {0, 8}, {40, 40}), std::string("icon_") + items[i]);
        screen->magicItemText.emplace_back(Caption(item, "Time", {0, -22}, {80, 20}, "", 14));
        screen->magicItems.emplace_back(item);
        // Hidden from the start; the reference stored in magicItems is what lets the screen show
        // the item later.
        item->SetActive(false);
    }
}

// Builds three separate children of the canvas, the boss panel, the start button and the banner,
// and leaves all of them inactive. Because none is the parent of another, the screen can switch
// each one on by itself through the references stored here.
void BuildBossPanel(GameObject* canvas, IdleBattleUI* screen, IdleBattleManager* manager) {
    // Under the holy level and the magic items, the face over its caption, the close button past the bars.
    GameObject* boss = Box("BossUI", canvas, {0, 400}, {420, 80});
    // The panel covers y = 360 to 440. The level panel above it ends at 478 - 30 = 448, so growing
    // this one by more than 8 pixels upwards makes them overlap.
    Picture(boss, "panel_counts");
    screen->bossUI = boss;
    screen->bossFaceImage = Picture(Box("BossFace", boss, {-175, 8}, {50, 50}), "boss_face");
    screen->bossHealthBar = Bar(boss, "BossHealth", {5, 14}, {300, 26}, "bar_enemy");
    screen->bossHealthText = Caption(boss, "BossHealthText", {5, 14}, {300, 26}, "", 18);
    screen->bossText = Caption(boss, "BossText", {-175, -28}, {90, 18}, "", 14);
    GameObject* time = Box("BossTimeUI", boss, {5, -16}, {300, 16});
    Picture(time, "bar_time_back");
    screen->bossTimeUI = time;
    GameObject* fill = Box("BossTimeBar", time, {0, 0}, {294, 10});
    Picture(fill, "bar_time");
    screen->bossTimeBar = fill;
    // The handler is given as text and looked up on the manager's object, so renaming DoLeaveBoss,
    // or DoFightBoss for the button below, needs the same change in these strings; the compiler
    // does not connect them.
    screen->bossLeaveBossButton =
        Button("LeaveBoss", boss, {185, 0}, {40, 40}, "btn_close", manager->gameObject(), "DoLeaveBoss")
            ->gameObject();
    boss->SetActive(false);
    // A sibling of the panel, since a child would vanish with it. Its left edge is 250 - 90 = 160
    // while the panel reaches x = 210, so the two overlap by 50 pixels if shown together.
    screen->bossStartBossButton = Button("StartBoss", canvas, {250, 405}, {180, 60}, "button_orange",
                                         manager->gameObject(), "DoFightBoss", Word("Boss"), 26)
                                      ->gameObject();
    screen->bossStartBossButton->SetActive(false);
    GameObject* banner = Box("BossWaveUI", canvas, {0, 300}, {600, 110});
    Picture(banner, "panel_band");
    Caption(banner, "Caption", {0, 0}, {580, 100}, Word("Boss"), 56)->color = {1.0f, 0.4f, 0.35f, 1};
    screen->bossWaveUI = banner;
    banner->SetActive(false);
}

// ---------------------------------------------------------------- popups

DefeatUI* BuildDefeatPanel(GameObject* canvas) {
    GameObject* window = Cover("DefeatUI", canvas);
    window->AddComponent<engine::Image>()->color = {0, 0, 0, 0.72f};
    // The component sits on the window itself because the OK button sends "DoOK" to that object;
    // moving it to the inner panel would leave the button without its receiver.
    auto* defeat = window->AddComponent<DefeatUI>();
    GameObject* panel = Box("Panel", window, {0, 40}, {600, 560});
    Picture(panel, "popup_defeat", true);
    Caption(panel, "Title", {0, 210}, {500, 70}, Word("Defeat"), 52)->color = {1.0f, 0.55f, 0.56f, 1};
    defeat->stageText = Caption(panel, "StageText", {0, 120}, {500, 50}, "", 34);
    defeat->waveText = Caption(panel, "WaveText", {0, 70}, {500, 40}, "", 24);
    Caption(panel, "ReturnLabel", {0, 0}, {500, 36}, Word("Return reward"), 24);
    defeat->returnRewardText = Caption(panel, "ReturnReward", {0, -50}, {500, 50}, "", 34);
    Button("OKButton", panel, {0, -190}, {240, 90}, "button_green", window, "DoOK", Word("OK"), 32);
    // Hidden only once everything is attached. The caller keeps the returned component, which is
    // how the manager reaches the window while it is inactive.
    window->SetActive(false);
    return defeat;
}

// Unlike the defeat and quest reward windows this is a plain box without a dark backdrop, so the
// field around it stays in full view. Its close button calls "EndAnimation" on the popup instead
// of switching the object off directly.
LevelUpUI* BuildLevelUpPopup(GameObject* canvas) {
    GameObject* popup = Box("LevelUpUI", canvas, {0, 250}, {420, 200});
    Picture(popup, "popup_levelup");
    popup->AddComponent<engine::Animator>();
    auto* levelUp = popup->AddComponent<LevelUpUI>();
    levelUp->animator = popup->GetComponent<engine::Animator>();
    Caption(popup, "Title", {0, 50}, {400, 50}, Word("Holy level"), 30);
    levelUp->levelText = Caption(popup, "LevelText", {0, -30}, {400, 80}, "", 60);
    Button("CloseButton", popup, {180, 70}, {40, 40}, "btn_close", popup, "EndAnimation");
    popup->SetActive(false);
    return levelUp;
}

QuestRewardUI* BuildQuestReward(GameObject* canvas) {
    GameObject* window = Cover("QuestRewardUI", canvas);
    window->AddComponent<engine::Image>()->color = {0, 0, 0, 0.6f};
    window->AddComponent<engine::Animator>();
    auto* reward = window->AddComponent<QuestRewardUI>();
    GameObject* panel = Box("Panel", window, {0, 60}, {560, 520});
    Picture(panel, "popup_reward", true);
    Caption(panel, "Title", {0, 200}, {500, 60}, Word("Quest complete"), 40);
    reward->stageText = Caption(panel, "StageText", {0, 140}, {500, 40}, "", 28);
    reward->rewardIcon = Picture(Box("Icon", panel, {0, 30}, {140, 140}), "card_picture");
    reward->rewardNameText = Caption(panel, "Name", {0, -70}, {500, 40}, "", 28);
    reward->rewardValueText = Caption(panel, "Value", {0, -115}, {500, 40}, "", 28);
    Button("OKButton", panel, {0, -200}, {240, 80}, "button_green", window, "DoClose", Word("OK"), 30);
    window->SetActive(false);
    return reward;
}

// Makes one row for the quest list. The function itself is passed on as buildCell, so its
// signature has to match that field; the row's own position is left at {0, 0} for the list to
// place.
GameObject* BuildQuestCell(GameObject* parent) {
    GameObject* row = Box("Quest", parent, {0, 0}, {620, 84});
    Picture(row, "panel_goal");
    auto* cell = row->AddComponent<QuestCellView>();
    cell->sprite = Picture(Box("Picture", row, {-265, 0}, {70, 70}), "card_picture");
    cell->rewardText = Caption(row, "Reward", {-40, 18}, {340, 32}, "", 22);
    cell->progressText = Caption(row, "Progress", {-40, -16}, {340, 28}, "", 18);
    cell->bar = Bar(row, "Bar", {200, -20}, {180, 16}, "bar_player");
    // The complete, in-progress and lock boxes share one rectangle and are all left active here,
    // so the cell view has to choose which one shows for its quest.
    cell->completeUI = Box("Complete", row, {200, 12}, {180, 30});
    Label(cell->completeUI.get(), Word("Complete"), 18);
    cell->progressUI = Box("InProgress", row, {200, 12}, {180, 30});
    Label(cell->progressUI.get(), Word("In progress"), 18);
    cell->lockUI = Box("Lock", row, {200, 12}, {180, 30});
    Picture(cell->lockUI.get(), "icon_lock");
    return row;
}

void BuildQuestList(GameObject* canvas) {
    // The button first: the window, drawn after it, covers it while open.
    GameObject* root = Box("QuestList", canvas, {0, 0}, {720, 1280});
    // The button needs root as the receiver of "Open", so root has to exist first, although it
    // must end up later in drawing order.
    Button("QuestButton", canvas, {-300, 400}, {100, 50}, "button_blue", root, "Open", Word("Quest"), 22);
    // Moves root behind the button in the sibling order; without it the button, created second,
    // would be drawn over the open window.
    root->transform()->SetAsLastSibling();
    auto* listUI = root->AddComponent<QuestListUI>();
    GameObject* window = Cover("Window", root);
    window->AddComponent<engine::Image>()->color = {0, 0, 0, 0.6f};
    // The list component lives on root and gets the window as a separate child, so hiding the
    // window leaves the receiver of "Open" and "Close" active.
    listUI->canvas = window;
    GameObject* panel = Box("Panel", window, {0, 40}, {660, 900});
    Picture(panel, "panel_heros", true);
    Caption(panel, "Title", {0, 410}, {500, 60}, Word("Adventure Quest"), 36);
    Button("CloseButton", panel, {300, 410}, {50, 50}, "btn_close", root, "Close");
    engine::ListView* list = VerticalList("List", panel, {0, -30}, {640, 800}, 6);
    auto* manager = list->gameObject()->AddComponent<QuestListManager>();
    manager->scroller = list;
    manager->buildCell = BuildQuestCell;
}

}  // namespace

// Builds the scene in order of dependency: cameras, manager, board, idle screen, popups. Later
// steps take pointers made by earlier ones, such as the manager's object as a button target or the
// board for the skill buttons, so moving a step up can hand on a null.
void BuildIdleBattleScene() {
    CameraManager* cameras = nullptr;
    engine::VirtualCamera* follow = nullptr;
    // This call fills in cameras and follow, which start as null and are dereferenced right after
    // it.
    engine::Camera* fieldCamera = field_scene::BuildFieldCameras(cameras, follow);
    // The unit view frames the two squad anchors, which the unit upkeep moves with the front lines.
    follow->targetGroup = cameras->targetGroup;
    cameras->FocusCamera(CameraFocus::Unit);
    engine::Camera* boardCamera = field_scene::BuildBoardCamera();
    cameras->blockCamera = boardCamera;

    auto* manager = GameObject::Create("IdleBattleManager")->AddComponent<IdleBattleManager>();
    manager->battleCamera = fieldCamera;
    manager->blockCamera = boardCamera;
    manager->cameraManager = cameras;

    // Must come before the skill buttons, the shop and the box info popup, which all read the
    // board from this field.
    manager->blockManager = field_scene::BuildFieldBoard(boardCamera);

    GameObject* canvas = Canvas("IdleBattleCanvas", 0);
    field_scene::BuildBand(canvas, "FieldBand");
    // Before the menu, whose panels cover the board and its buttons. They sell through the menu's shop page,
    // given to them once the menu is built.
    const std::vector<SkillButton*> skillButtons =
        BuildSkillButtons(manager->blockManager.get(), canvas, nullptr, "IdleBattleScene");
    auto* screen = canvas->AddComponent<IdleBattleUI>();
    screen->manager = manager;
    BuildTopBand(canvas, screen);
    BuildBossPanel(canvas, screen, manager);
    BuildIdleMenu(canvas, screen, manager);
    // The true argument includes inactive objects in the search, so a closed shop page is found
    // too. Without a shop the skill buttons keep the null they were built with.
    if (ShopManager* shop = canvas->GetComponentInChildren<ShopManager>(true)) {
        shop->blockManager = manager->blockManager->gameObject();
        for (SkillButton* button : skillButtons)
            button->shop = shop;
    }
    // Added after the menu on the same canvas, so the quest button and its window are drawn above
    // the menu's panels.
    BuildQuestList(canvas);

    GameObject* popups = Canvas("IdleBattlePopups", kPopupOrder);
    manager->defeatUI = BuildDefeatPanel(popups);
    manager->levelUpUI = BuildLevelUpPopup(popups);
    // The screen and the manager share this one popup; replacing it means updating both
    // references.
    screen->levelUpUI = manager->levelUpUI;
    manager->questRewardUI = BuildQuestReward(popups);
    ResearchSelectManager* cards = BuildResearchSelectWindow(popups);
    cards->playManager = manager->gameObject();
    manager->selectCardManager = cards;
    // This popup, the box reveal and the talk window take a screen order instead of a parent
    // canvas, so kPopupOrder does not govern their layer.
    BoxInfoManager* boxInfo = BuildBoxInfoPopup(screen_order::kBoxInfo);
    boxInfo->blockManager = manager->blockManager;
    manager->boxInfoManager = boxInfo;
    BuildIdleReturnPanels(popups, manager);
    BuildBoxReveal(screen_order::kBoxReveal);
    BuildTalkWindow(screen_order::kTalk);
}
