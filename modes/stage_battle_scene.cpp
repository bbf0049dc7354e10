// The scene "StageBattleScene": the battlefield camera with its views over the upper part of the screen,
// the merge board with its own camera below, the SP gauge between them, the battle screen on top, and the
// pause, win and defeat panels.
#include <string>

#include "board/block_manager.h"
#include "board/board.h"
#include "board/skill_button.h"
#include "combat/camera_manager.h"
#include "combat/sp_manager.h"
#include "engine/animation/sprite_renderer.h"
#include "engine/render/camera.h"
#include "foundation/heros_data.h"
#include "foundation/localization.h"
#include "foundation/ui_parts.h"
#include "modes/field_scene.h"
#include "modes/mode_widgets.h"
#include "modes/modes.h"
#include "modes/stage_battle_manager.h"
#include "modes/stage_battle_ui.h"
#include "modes/win_ui.h"
#include "screens/screen_entries.h"
#include "screens/screens.h"
#include "screens/setting_manager.h"
#include "screens/shop_window.h"
#include "screens/talk_window.h"
#include "screens/top_bar.h"

namespace {

using mode_widgets::Caption;
using mode_widgets::Word;

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using namespace ui_parts;
using namespace field_scene;

// Builds the stage battle scene in code and ties its parts together by pointers and by message
// names. BuildStageBattleScene makes the cameras first, then the controller, the board and the
// screens, because each later step takes objects from the earlier ones. BuildHud creates the
// widgets of the battle screen, hands them to StageBattleUI and StageBattleMenu, and returns the
// menu, which the pause panel needs for its home button. SquadCards reads the battle squad afresh
// each time its panel is shown.
constexpr int kSquadTiers = 11;
// Above the battle canvas, which has order 0, so the pause window covers the field and the battle
// screen.
constexpr int kPauseOrder = 50;
// The y axis starts at the middle of the canvas and 640 is its top edge, so a band of 130 centred
// at 575 reaches from 510 to 640. The top bar and the counts below it are placed from the same
// value and move with it.
constexpr float kHudHeight = 130;
// Below the band and the top bar, over the field.
constexpr float kCountsY = 640 - kHudHeight - kTopBarHeight - 26;

// The hero card panel: a card for each tier of the battle squad, drawn when the panel opens.
class SquadCards : public engine::Component {
  public:
    // Entry i of both lists belongs to tier i + 1. They must grow together, since OnEnable takes
    // its range from the pictures and uses the same index for the names.
    std::vector<engine::Ref<engine::Image>> pictures;
    std::vector<engine::Ref<engine::Text>> names;
    // Runs whenever the panel becomes active, so the cards show the slots that the controller set
    // at battle start, not what was there when the scene was built. With empty lists it does
    // nothing.
    void OnEnable() override {
        const HerosData* heroes = HerosData::Instance();
        for (size_t i = 0; i < pictures.size(); ++i) {
            // Tier i + 1 is slot i + 1 behind the "Soul" figure.
            const std::string key = heroes ? heroes->GetHeroSlotKey(static_cast<int>(i) + 1) : std::string();
            // Null for missing hero data, an empty slot or a key that the table does not know.
            // These cases look alike on the card: no picture, and "-" for the name.
            const SHeroDB* row = heroes && !key.empty() ? heroes->FindByKey(key) : nullptr;
            if (engine::Image* picture = pictures[i].get()) {
                picture->gameObject()->SetActive(row != nullptr);
                // An empty tier keeps its former sprite, which does not show because the picture
                // object has just been switched off.
                if (row) picture->sprite = engine::Sprite(key);
            }
            if (engine::Text* name = names[i].get())
                name->text = row ? heroes->GetName(*row) : std::string("-");
        }
    }
};

// ---------------------------------------------------------------- battle screen

StageBattleMenu* BuildHud(GameObject* canvas, StageBattleManager* manager) {
    // Returns the menu component rather than the screen, because the pause panel sends its closing
    // message to the object that carries it.
    GameObject* hud = Box("BattleScreen", canvas, {0, 640 - kHudHeight * 0.5f}, {720, kHudHeight});
    Picture(hud, "panel_hud");
    auto* screen = hud->AddComponent<StageBattleUI>();
    screen->stageManager = manager;
    auto* menu = hud->AddComponent<StageBattleMenu>();

    screen->stageName = Caption(hud, "StageName", {0, 38}, {300, 44}, "", 30);
    // Goes straight to the controller, which ignores it unless the battle is in play.
    Button("PauseButton", hud, {315, 30}, {70, 60}, "button_gray", manager->gameObject(), "DoPause", "II",
           30);
    // Sent to the battle screen object, as is "CloseCards" from the panel below; the hero card
    // panel cannot take the opening message itself, being inactive while it is closed.
    engine::Button* cards = Button("HeroesButton", hud, {-300, 30}, {110, 60}, "button_blue", hud,
                                   "OpenCards", Word("Heroes"), 22);
    // The highlight lies over the whole button as its child and starts switched off, together with
    // the card panel it stands for.
    GameObject* cardsOn = Cover("On", cards->gameObject());
    Picture(cardsOn, "button_tab_selected");
    menu->heroCardsOn = cardsOn;

    // The player's castle, always; the enemy castle or the target boss on the right.
    Caption(hud, "PlayerLabel", {-235, -8}, {200, 26}, Word("Castle"), 18);
    // The text takes the same place and size as its bar and is created after it, so the number
    // lies on top. The enemy and boss bars are built the same way.
    screen->playerHealthBar = Bar(hud, "PlayerHealth", {-235, -34}, {230, 26}, "bar_player");
    screen->playerHealthText = Caption(hud, "PlayerHealthText", {-235, -34}, {230, 26}, "", 18);

    GameObject* timer = Box("Timer", hud, {0, -22}, {170, 56});
    screen->timeText = Caption(timer, "TimeText", {0, 8}, {170, 34}, "", 28);
    screen->timeBar = Bar(timer, "TimeBar", {0, -18}, {150, 14}, "bar_time");

    GameObject* tower = Box("TowerUI", hud, {235, -21}, {240, 60});
    screen->towerUI = tower;
    Caption(tower, "EnemyLabel", {0, 13}, {200, 26}, Word("Enemy castle"), 18);
    screen->enemyHealthBar = Bar(tower, "EnemyHealth", {0, -13}, {230, 26}, "bar_enemy");
    screen->enemyHealthText = Caption(tower, "EnemyHealthText", {0, -13}, {230, 26}, "", 18);

    // Takes exactly the place of the enemy castle box, so the two must not be shown together. It
    // starts hidden, which leaves the castle box as the default.
    GameObject* bossUI = Box("BossUI", hud, {235, -21}, {240, 60});
    screen->bossUI = bossUI;
    engine::Image* face = Picture(Box("BossFace", bossUI, {-95, 0}, {52, 52}), "boss_face");
    screen->bossFaceImage = face;
    // The controller and the screen share this one image, so a new face set through either shows
    // at once.
    manager->bossFaceImage = face;
    screen->bossHealthBar = Bar(bossUI, "BossHealth", {28, 12}, {180, 24}, "bar_enemy");
    screen->bossHealthText = Caption(bossUI, "BossHealthText", {28, 12}, {180, 24}, "", 17);
    GameObject* bossTime = Box("BossTime", bossUI, {28, -16}, {180, 16});
    Picture(bossTime, "bar_time_back");
    // Makes a bar that is cut off horizontally by its fill amount instead of being stretched. Both
    // calls use the same rectangle, so the red bar, made second, covers the normal one wherever it
    // is filled.
    auto filled = [&](const char* name, const char* sprite) {
        engine::Image* image = Picture(Box(name, bossTime, {0, 0}, {174, 10}), sprite);
        image->type = engine::Image::Type::Filled;
        image->fillMethod = engine::FillMethod::Horizontal;
        return image;
    };
    screen->bossTimeBar = filled("Fill", "bar_time");
    screen->bossTimeBarRed = filled("Red", "bar_time_red");
    // Hangs on the boss box and not on the time bar, so its position is measured from the middle
    // of the whole box.
    screen->bossTimeText = Caption(bossUI, "BossTimeText", {100, -16}, {60, 20}, "", 14);
    bossUI->SetActive(false);

    // Below the band, over the field: heroes on the field and the tower level.
    GameObject* counts = Box("Counts", canvas, {-250, kCountsY}, {200, 36});
    Picture(counts, "panel_counts");
    Caption(counts, "CountLabel", {-55, 0}, {90, 36}, Word("Heroes"), 16);
    screen->playerCountText = Caption(counts, "PlayerCount", {40, 0}, {90, 36}, "", 20);
    // Mirrors the hero count on the other side of the field. The shared height puts the centre 26
    // below the top bar; with half of the box's 36 taken off, a gap of 8 remains.
    GameObject* level = Box("TowerLevel", canvas, {250, kCountsY}, {200, 36});
    Picture(level, "panel_counts");
    Caption(level, "LevelLabel", {-45, 0}, {110, 36}, Word("Tower Lv"), 16);
    screen->playerLevelText = Caption(level, "PlayerLevel", {55, 0}, {60, 36}, "", 20);

    // The hero card panel, over the field.
    GameObject* panel = Box("HeroCards", canvas, {0, 230}, {700, 420});
    Picture(panel, "panel_cards", true);
    Caption(panel, "Title", {0, 180}, {400, 40}, Word("Squad"), 26);
    Button("CloseCards", panel, {315, 180}, {50, 50}, "btn_close", hud, "CloseCards");
    auto* squad = panel->AddComponent<SquadCards>();
    // Six cards in the upper row and the remaining five in the lower one. Index 7 is tier 8: 7 % 6
    // = 1 gives x = -290 + 116 = -174, and y is -100. The sixth card of a row ends at 290 + 52 =
    // 342, just inside the panel's half width of 350.
    for (int i = 0; i < kSquadTiers; ++i) {
        const float x = -290.0f + 116.0f * static_cast<float>(i % 6);
        const float y = i < 6 ? 70.0f : -100.0f;
        GameObject* card = Box("Tier" + std::to_string(i + 1), panel, {x, y}, {104, 150});
        Picture(card, "card_front");
        Caption(card, "Tier", {0, 58}, {100, 26}, std::to_string(i + 1), 20);
        // The picture box is a child of its own, so an empty tier can hide the picture while the
        // card front and the tier number stay.
        squad->pictures.emplace_back(Picture(Box("Picture", card, {0, 6}, {80, 80}), "card_picture"));
        squad->names.emplace_back(Caption(card, "Name", {0, -56}, {100, 30}, "", 13));
        squad->names.back()->color = {0.15f, 0.12f, 0.1f, 1};
    }
    menu->heroCards = panel;
    // Hidden last, when the cards are complete; the next activation then runs OnEnable with full
    // lists and fills them.
    panel->SetActive(false);
    cardsOn->SetActive(false);
    return menu;
}

// ---------------------------------------------------------------- panels

PauseManager* BuildPausePanel(StageBattleManager* manager, StageBattleMenu* menu) {
    // The component sits on the canvas, which stays active, and hides just the window below it.
    // The resume and home buttons can therefore send their messages to the canvas.
    GameObject* canvas = Canvas("PauseCanvas", kPauseOrder);
    auto* pause = canvas->AddComponent<PauseManager>();
    pause->manager = manager;
    GameObject* window = Cover("PauseUI", canvas);
    // A black cover at 70 percent that dims the battle behind the panel.
    window->AddComponent<engine::Image>()->color = {0, 0, 0, 0.7f};
    pause->pauseUI = window;
    GameObject* panel = Box("Panel", window, {0, 60}, {600, 640});
    Picture(panel, "popup_pause", true);
    Caption(panel, "Title", {0, 260}, {400, 60}, Word("Pause"), 44);
    Caption(panel, "Goals", {0, 195}, {500, 40}, Word("Star goals"), 26);
    const char* goals[] = {"Time left", "Time left", "Castle health"};
    // Addresses of the pause manager's own fields, in the order of the goal labels, so that the
    // loop can fill differently named fields by row number. Reordering one array without the other
    // puts a value under the wrong label.
    engine::Ref<engine::Text>* texts[] = {&pause->timeText, &pause->tierText, &pause->healthText};
    for (int i = 0; i < 3; ++i) {
        // The rows stand at 110, 10 and -90; at a height of 84 that leaves 16 between them.
        const float y = 110.0f - 100.0f * static_cast<float>(i);
        GameObject* row = Box("Goal" + std::to_string(i + 1), panel, {0, y}, {520, 84});
        Picture(row, "panel_goal");
        // The stars and the silver marks are added once per row, so index i in both lists means
        // goal i + 1.
        pause->stars.emplace_back(Star(row, "Star", {-205, 0}, 60));
        GameObject* mark = Box("Earned", row, {-180, -22}, {28, 28});
        Picture(mark, "icon_star_silver");
        pause->silverStars.emplace_back(mark->GetComponent<engine::Image>());
        Caption(row, "Goal", {-30, 16}, {260, 30}, Word(goals[i]), 20, engine::TextAlign::MiddleLeft);
        *texts[i] = Caption(row, "Standing", {40, -16}, {400, 34}, "", 26, engine::TextAlign::MiddleLeft);
    }
    Button("ResumeButton", panel, {-130, -240}, {220, 90}, "button_green", canvas, "DoResume", Word("Resume"),
           32);
    // The button is kept because one click has two receivers: "DoHome" goes to the pause canvas
    // and "DoClose" to the battle screen object.
    engine::Button* home = Button("HomeButton", panel, {130, -240}, {220, 90}, "button_orange", canvas,
                                  "DoHome", Word("Home"), 32);
    // Time runs again before the menu loads.
    home->onClick.AddMessageListener(menu->gameObject(), "DoClose");
    window->SetActive(false);
    return pause;
}

}  // namespace

// The order of the steps matters: the board needs its camera, the skill buttons need the board and
// the shop, and the pause panel needs the menu that BuildHud returns.
void BuildStageBattleScene() {
    CameraManager* cameras = nullptr;
    engine::VirtualCamera* follow = nullptr;
    // Returns the field camera and fills the two pointers passed in, which are used without a null
    // check further down.
    engine::Camera* fieldCamera = BuildFieldCameras(cameras, follow);
    engine::Camera* boardCamera = BuildBoardCamera();
    cameras->blockCamera = boardCamera;

    // Created before the board, so that a tap reaches the stage's gate first: a board skill waiting for a
    // target takes the tap there, and the board then finds nothing armed.
    auto* manager = GameObject::Create("StageBattleManager")->AddComponent<StageBattleManager>();
    // These references arrive after the component has been created, so Awake must not depend on
    // them. Start and the battle routine do read them, along with the board and the panels set
    // below.
    manager->battleCamera = fieldCamera;
    manager->blockCamera = boardCamera;
    manager->virtualCamera = follow;
    manager->cameraManager = cameras;

    // Has to come before the shop and the skill buttons, which use the board without checking for
    // null.
    manager->blockManager = field_scene::BuildFieldBoard(boardCamera);

    GameObject* canvas = Canvas("StageBattleCanvas", 0);
    field_scene::BuildBand(canvas, "GaugeBand");
    BuildSPGauge(canvas, field_scene::BandCentre(), 11);
    StageBattleMenu* menu = BuildHud(canvas, manager);
    // The skill buttons sell through the scene's own shop, drawn over the battle.
    ShopManager* shop =
        BuildShopWindow(Canvas("ShopCanvas", screen_order::kShop), manager->blockManager.get()->gameObject());
    BuildSkillButtons(manager->blockManager.get(), canvas, shop, "StageBattleScene");
    manager->pause = BuildPausePanel(manager, menu);
    // The win and defeat panels are built on the controller's object, and the controller keeps
    // references to them because its result routines show them after the wait.
    manager->winUI = BuildWinPanel(manager->gameObject(), manager);
    manager->defeatUI = BuildDefeatPanel(manager->gameObject());
    // Under the battle band; the level-up popup of a won wave shows over the result panel.
    BuildTopBar(screen_order::kTopBar, kResultOrder + 1, kHudHeight);
    // The settings and dialogue windows get their layer from the order passed in, so their place
    // in this sequence does not decide what covers what.
    BuildSettingWindow(screen_order::kSettings);
    BuildTalkWindow(screen_order::kTalk);
}
