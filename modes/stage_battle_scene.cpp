// The scene "StageBattleScene": the battlefield camera with its views over the upper part of the screen,
// the merge board with its own camera below, the SP gauge between them, the battle screen on top, and the
// pause, win and defeat panels.
#include <string>

#include "board/block_manager.h"
#include "board/board.h"
#include "combat/camera_manager.h"
#include "combat/sp_manager.h"
#include "engine/animation/sprite_renderer.h"
#include "engine/render/camera.h"
#include "foundation/heros_data.h"
#include "foundation/localization.h"
#include "modes/mode_widgets.h"
#include "modes/modes.h"
#include "modes/stage_battle_manager.h"
#include "modes/stage_battle_ui.h"
#include "modes/win_ui.h"
#include "screens/screens.h"
#include "screens/talk_window.h"
#include "screens/ui_parts.h"

namespace {

using mode_widgets::Caption;
using mode_widgets::Word;

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using namespace ui_parts;

// The screen, from the bottom: the board, the SP gauge, the battlefield, the battle screen's top band.
constexpr float kScreenHeight = 1280;
constexpr float kBoardTop = 600;
constexpr float kFieldBottom = 690;
constexpr float kFieldTop = 1150;
// The board stands far below the field, where no field view reaches.
constexpr Vector3 kBoardAt{0, -60, 0};
constexpr float kBoardView = 3.45f;
constexpr float kWideView = 4.6f;
constexpr float kCloseView = 3.0f;
constexpr float kBossView = 3.6f;
constexpr float kViewRise = 1.3f;
constexpr int kSquadTiers = 11;
constexpr int kPauseOrder = 50;
constexpr int kResultOrder = 60;

// A bar: its back and a fill image whose fill amount shows the value.
engine::Image* Bar(GameObject* parent, const char* name, Vector2 at, Vector2 size, const char* fill) {
    GameObject* back = Box(name, parent, at, size);
    Picture(back, std::string(fill) + "_back");
    GameObject* inner = Box("Fill", back, {0, 0}, {size.x - 6, size.y - 6});
    engine::Image* image = Picture(inner, fill);
    image->type = engine::Image::Type::Filled;
    image->fillMethod = engine::FillMethod::Horizontal;
    return image;
}

engine::Image* Star(GameObject* parent, const char* name, Vector2 at, float size) {
    return Picture(Box(name, parent, at, {size, size}), "icon_star");
}

// The box a result panel shows: picked when the panel opens.
class ResultRewardBox : public engine::Component {
  public:
    bool isWin = false;
    engine::Ref<RewardBox> box;
    void OnEnable() override {
        if (RewardBox* b = box.get()) b->Set(isWin);
    }
};

// The hero card panel: a card for each tier of the battle squad, drawn when the panel opens.
class SquadCards : public engine::Component {
  public:
    std::vector<engine::Ref<engine::Image>> pictures;
    std::vector<engine::Ref<engine::Text>> names;
    void OnEnable() override {
        const HerosData* heroes = HerosData::Instance();
        for (size_t i = 0; i < pictures.size(); ++i) {
            // Tier i + 1 is slot i + 1 behind the "Soul" figure.
            const std::string key = heroes ? heroes->GetHeroSlotKey(static_cast<int>(i) + 1) : std::string();
            const SHeroDB* row = heroes && !key.empty() ? heroes->FindByKey(key) : nullptr;
            if (engine::Image* picture = pictures[i].get()) {
                picture->gameObject()->SetActive(row != nullptr);
                if (row) picture->sprite = engine::Sprite(key);
            }
            if (engine::Text* name = names[i].get())
                name->text = row ? heroes->GetName(*row) : std::string("-");
        }
    }
};

// ---------------------------------------------------------------- cameras

engine::Camera* BuildFieldCameras(CameraManager*& manager, engine::VirtualCamera*& follow) {
    GameObject* cameraObject = GameObject::Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->transform()->SetPosition({0, 1.2f, -10});
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->orthographicSize = kWideView;
    camera->backgroundColor = {0.36f, 0.55f, 0.74f, 1};
    camera->rect = {0, kFieldBottom / kScreenHeight, 1, (kFieldTop - kFieldBottom) / kScreenHeight};
    cameraObject->AddComponent<engine::CameraBrain>()->blendTime = 0.6f;

    GameObject* root = GameObject::Create("CameraManager");
    manager = root->AddComponent<CameraManager>();
    auto group = [&](const char* name) {
        return engine::Ref<engine::TargetGroup>(
            GameObject::Create(name, root)->AddComponent<engine::TargetGroup>());
    };
    manager->targetGroup = group("TargetGroup");
    manager->playerGroup = group("PlayerGroup");
    manager->enemyGroup = group("EnemyGroup");
    manager->enemyTargetGroup = group("EnemyTargetGroup");
    struct View {
        const char* name;
        engine::Ref<engine::TargetGroup> group;
        float size;
    };
    // The unit view follows the front line (the field watch sets its target); the wide one stands still.
    const View views[] = {{"Unit", {}, kCloseView},
                          {"PlayerCastle", manager->playerGroup, kCloseView},
                          {"EnemyCastle", manager->enemyGroup, kCloseView},
                          {"Wide", {}, kWideView},
                          {"Target", manager->enemyTargetGroup, kBossView}};
    for (const View& v : views) {
        GameObject* go = GameObject::Create(std::string("CM ") + v.name, root);
        go->transform()->SetPosition({0, 1.2f, 0});
        auto* view = go->AddComponent<engine::VirtualCamera>();
        view->orthographicSize = v.size;
        view->minOrthographicSize = v.size;
        view->maxOrthographicSize = v.size;
        view->targetGroup = v.group;
        // Units stand on the path low in the view, with the castles' tops in sight.
        if (v.size == kCloseView || v.size == kBossView) view->trackedOffset = {0, kViewRise};
        manager->cameras.emplace_back(view);
    }
    follow = manager->cameras[static_cast<size_t>(CameraFocus::Unit)].get();
    manager->FocusCamera(CameraFocus::Wide);
    return camera;
}

engine::Camera* BuildBoardCamera() {
    GameObject* go = GameObject::Create("BlockCamera");
    go->transform()->SetPosition({kBoardAt.x, kBoardAt.y, -10});
    auto* camera = go->AddComponent<engine::Camera>();
    camera->orthographicSize = kBoardView;
    camera->depth = 1;
    camera->rect = {0, 0, 1, kBoardTop / kScreenHeight};
    // The board's own ground under the cells.
    GameObject* floor = GameObject::Create("BoardFloor");
    floor->transform()->SetPosition(kBoardAt);
    auto* sprite = floor->AddComponent<engine::SpriteRenderer>();
    sprite->sprite = "bg_board_floor";
    sprite->size = {12, 8};
    sprite->sortingOrder = -100;
    return camera;
}

// ---------------------------------------------------------------- battle screen

StageBattleMenu* BuildHud(GameObject* canvas, StageBattleManager* manager) {
    GameObject* hud = Box("BattleScreen", canvas, {0, 575}, {720, 130});
    Picture(hud, "panel_hud");
    auto* screen = hud->AddComponent<StageBattleUI>();
    screen->stageManager = manager;
    auto* menu = hud->AddComponent<StageBattleMenu>();

    screen->stageName = Caption(hud, "StageName", {0, 38}, {300, 44}, "", 30);
    Button("PauseButton", hud, {315, 30}, {70, 60}, "button_gray", manager->gameObject(), "DoPause", "II",
           30);
    engine::Button* cards = Button("HeroesButton", hud, {-300, 30}, {110, 60}, "button_blue", hud,
                                   "OpenCards", Word("Heroes"), 22);
    GameObject* cardsOn = Cover("On", cards->gameObject());
    Picture(cardsOn, "button_tab_selected");
    menu->heroCardsOn = cardsOn;

    // The player's castle, always; the enemy castle or the target boss on the right.
    Caption(hud, "PlayerLabel", {-235, -8}, {200, 26}, Word("Castle"), 18);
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

    GameObject* bossUI = Box("BossUI", hud, {235, -21}, {240, 60});
    screen->bossUI = bossUI;
    engine::Image* face = Picture(Box("BossFace", bossUI, {-95, 0}, {52, 52}), "boss_face");
    screen->bossFaceImage = face;
    manager->bossFaceImage = face;
    screen->bossHealthBar = Bar(bossUI, "BossHealth", {28, 12}, {180, 24}, "bar_enemy");
    screen->bossHealthText = Caption(bossUI, "BossHealthText", {28, 12}, {180, 24}, "", 17);
    GameObject* bossTime = Box("BossTime", bossUI, {28, -16}, {180, 16});
    Picture(bossTime, "bar_time_back");
    auto filled = [&](const char* name, const char* sprite) {
        engine::Image* image = Picture(Box(name, bossTime, {0, 0}, {174, 10}), sprite);
        image->type = engine::Image::Type::Filled;
        image->fillMethod = engine::FillMethod::Horizontal;
        return image;
    };
    screen->bossTimeBar = filled("Fill", "bar_time");
    screen->bossTimeBarRed = filled("Red", "bar_time_red");
    screen->bossTimeText = Caption(bossUI, "BossTimeText", {100, -16}, {60, 20}, "", 14);
    bossUI->SetActive(false);

    // Below the band, over the field: heroes on the field and the tower level.
    GameObject* counts = Box("Counts", canvas, {-250, 478}, {200, 36});
    Picture(counts, "panel_counts");
    Caption(counts, "CountLabel", {-55, 0}, {90, 36}, Word("Heroes"), 16);
    screen->playerCountText = Caption(counts, "PlayerCount", {40, 0}, {90, 36}, "", 20);
    GameObject* level = Box("TowerLevel", canvas, {250, 478}, {200, 36});
    Picture(level, "panel_counts");
    Caption(level, "LevelLabel", {-45, 0}, {110, 36}, Word("Tower Lv"), 16);
    screen->playerLevelText = Caption(level, "PlayerLevel", {55, 0}, {60, 36}, "", 20);

    // The hero card panel, over the field.
    GameObject* panel = Box("HeroCards", canvas, {0, 250}, {700, 420});
    Picture(panel, "panel_cards", true);
    Caption(panel, "Title", {0, 180}, {400, 40}, Word("Squad"), 26);
    Button("CloseCards", panel, {315, 180}, {50, 50}, "btn_close", hud, "CloseCards");
    auto* squad = panel->AddComponent<SquadCards>();
    for (int i = 0; i < kSquadTiers; ++i) {
        const float x = -290.0f + 116.0f * static_cast<float>(i % 6);
        const float y = i < 6 ? 70.0f : -100.0f;
        GameObject* card = Box("Tier" + std::to_string(i + 1), panel, {x, y}, {104, 150});
        Picture(card, "card_front");
        Caption(card, "Tier", {0, 58}, {100, 26}, std::to_string(i + 1), 20);
        squad->pictures.emplace_back(Picture(Box("Picture", card, {0, 6}, {80, 80}), "card_picture"));
        squad->names.emplace_back(Caption(card, "Name", {0, -56}, {100, 30}, "", 13));
        squad->names.back()->color = {0.15f, 0.12f, 0.1f, 1};
    }
    menu->heroCards = panel;
    panel->SetActive(false);
    cardsOn->SetActive(false);
    return menu;
}

// ---------------------------------------------------------------- panels

PauseManager* BuildPausePanel(StageBattleManager* manager, StageBattleMenu* menu) {
    GameObject* canvas = Canvas("PauseCanvas", kPauseOrder);
    auto* pause = canvas->AddComponent<PauseManager>();
    pause->manager = manager;
    GameObject* window = Cover("PauseUI", canvas);
    window->AddComponent<engine::Image>()->color = {0, 0, 0, 0.7f};
    pause->pauseUI = window;
    GameObject* panel = Box("Panel", window, {0, 60}, {600, 640});
    Picture(panel, "popup_pause", true);
    Caption(panel, "Title", {0, 260}, {400, 60}, Word("Pause"), 44);
    Caption(panel, "Goals", {0, 195}, {500, 40}, Word("Star goals"), 26);
    const char* goals[] = {"Time left", "Time left", "Castle health"};
    engine::Ref<engine::Text>* texts[] = {&pause->timeText, &pause->tierText, &pause->healthText};
    for (int i = 0; i < 3; ++i) {
        const float y = 110.0f - 100.0f * static_cast<float>(i);
        GameObject* row = Box("Goal" + std::to_string(i + 1), panel, {0, y}, {520, 84});
        Picture(row, "panel_goal");
        pause->stars.emplace_back(Star(row, "Star", {-205, 0}, 60));
        GameObject* mark = Box("Earned", row, {-180, -22}, {28, 28});
        Picture(mark, "icon_star_silver");
        pause->silverStars.emplace_back(mark->GetComponent<engine::Image>());
        Caption(row, "Goal", {-30, 16}, {260, 30}, Word(goals[i]), 20, engine::TextAlign::MiddleLeft);
        *texts[i] = Caption(row, "Standing", {40, -16}, {400, 34}, "", 26, engine::TextAlign::MiddleLeft);
    }
    Button("ResumeButton", panel, {-130, -240}, {220, 90}, "button_green", canvas, "DoResume", Word("Resume"),
           32);
    engine::Button* home = Button("HomeButton", panel, {130, -240}, {220, 90}, "button_orange", canvas,
                                  "DoHome", Word("Home"), 32);
    // Time runs again before the menu loads.
    home->onClick.AddMessageListener(menu->gameObject(), "DoClose");
    window->SetActive(false);
    return pause;
}

RewardBox* BuildRewardBox(GameObject* parent, Vector2 at, bool isWin) {
    GameObject* go = Box("RewardBox", parent, at, {150, 150});
    engine::Image* picture = Picture(go, "box_Box1");
    auto* skeleton = go->AddComponent<engine::SkeletonAnimation>();
    skeleton->skeletonName = "box";
    skeleton->color.a = 0;  // the picture shows the box
    auto* box = go->AddComponent<RewardBox>();
    box->skeleton = skeleton;
    box->picture = picture;
    auto* opener = go->AddComponent<ResultRewardBox>();
    opener->isWin = isWin;
    opener->box = box;
    return box;
}

WinUI* BuildWinPanel(StageBattleManager* manager) {
    GameObject* canvas = Canvas("WinCanvas", kResultOrder);
    GameObject* window = Cover("WinUI", canvas);
    window->AddComponent<engine::Image>()->color = {0, 0, 0, 0.72f};
    auto* win = window->AddComponent<WinUI>();
    win->manager = manager;
    GameObject* panel = Box("Panel", window, {0, 40}, {640, 900});
    Picture(panel, "popup_win", true);
    Caption(panel, "Title", {0, 395}, {500, 70}, Word("Victory"), 52)->color = {1.0f, 0.86f, 0.35f, 1};
    const char* goals[] = {"Victory", "Time left", "Castle health"};
    for (int i = 0; i < 3; ++i) {
        const float x = -190.0f + 190.0f * static_cast<float>(i);
        GameObject* slot = Box("Star" + std::to_string(i + 1), panel, {x, 250}, {170, 210});
        Picture(Box("Empty", slot, {0, 35}, {110, 110}), "icon_star_empty");
        win->stars.emplace_back(Star(slot, "Star", {0, 35}, 110));
        GameObject* check = Box("Check", slot, {42, 72}, {40, 40});
        win->checks.emplace_back(Picture(check, "icon_check"));
        Caption(slot, "Goal", {0, -40}, {170, 28}, Word(goals[i]), 18);
        win->starsText.emplace_back(Caption(slot, "Standing", {0, -75}, {170, 34}, "", 24));
    }
    Caption(panel, "RewardLabel", {0, 95}, {400, 36}, Word("Soul Stone"), 24);
    GameObject* total = Box("Total", panel, {0, 45}, {300, 60});
    Picture(Box("Icon", total, {-90, 0}, {48, 48}), "icon_soulstone");
    win->totalCubeText = Caption(total, "Amount", {20, 0}, {180, 60}, "0", 40, engine::TextAlign::MiddleLeft);
    Caption(panel, "BoxLabel", {0, -20}, {400, 30}, Word("Reward box"), 20);
    BuildRewardBox(panel, {0, -110}, true);
    win->adButton = Button("ADButton", panel, {0, -225}, {300, 70}, "button_orange", window, "DoAD",
                           Word("Watch ad: x2"), 26)
                        ->gameObject();
    GameObject* target = manager->gameObject();
    Button("RestartButton", panel, {-200, -340}, {180, 80}, "button_blue", target, "Restart", Word("Restart"),
           26);
    Button("CloseButton", panel, {0, -340}, {180, 80}, "button_gray", target, "Close", Word("Home"), 26);
    Button("NextButton", panel, {200, -340}, {180, 80}, "button_green", target, "Next", Word("Next"), 26);
    window->SetActive(false);
    return win;
}

GameObject* BuildDefeatPanel(StageBattleManager* manager) {
    GameObject* canvas = Canvas("DefeatCanvas", kResultOrder);
    GameObject* window = Cover("DefeatUI", canvas);
    window->AddComponent<engine::Image>()->color = {0, 0, 0, 0.72f};
    GameObject* panel = Box("Panel", window, {0, 40}, {600, 640});
    Picture(panel, "popup_defeat", true);
    Caption(panel, "Title", {0, 250}, {500, 70}, Word("Defeat"), 52)->color = {1.0f, 0.55f, 0.56f, 1};
    Caption(panel, "Hint", {0, 175}, {520, 40}, Word("Our castle has fallen"), 24);
    Caption(panel, "BoxLabel", {0, 110}, {400, 30}, Word("Reward box"), 20);
    BuildRewardBox(panel, {0, 10}, false);
    GameObject* target = manager->gameObject();
    Button("RestartButton", panel, {-130, -200}, {220, 90}, "button_blue", target, "Restart", Word("Restart"),
           30);
    Button("CloseButton", panel, {130, -200}, {220, 90}, "button_gray", target, "Close", Word("Home"), 30);
    window->SetActive(false);
    return window;
}

}  // namespace

void BuildStageBattleScene() {
    CameraManager* cameras = nullptr;
    engine::VirtualCamera* follow = nullptr;
    engine::Camera* fieldCamera = BuildFieldCameras(cameras, follow);
    engine::Camera* boardCamera = BuildBoardCamera();
    cameras->blockCamera = boardCamera;

    // Created before the board, so that a tap reaches the stage's gate first: a board skill waiting for a
    // target takes the tap there, and the board then finds nothing armed.
    auto* manager = GameObject::Create("StageBattleManager")->AddComponent<StageBattleManager>();
    manager->battleCamera = fieldCamera;
    manager->blockCamera = boardCamera;
    manager->virtualCamera = follow;
    manager->cameraManager = cameras;

    BoardLayout layout;
    layout.position = kBoardAt;
    BlockManager* board = BuildBoard(layout);
    board->mainCamera = boardCamera;
    manager->blockManager = board;

    GameObject* canvas = Canvas("StageBattleCanvas", 0);
    Picture(Box("GaugeBand", canvas, {0, (kBoardTop + kFieldBottom) * 0.5f - kScreenHeight * 0.5f},
                {720, kFieldBottom - kBoardTop}),
            "panel_band");
    BuildSPGauge(canvas, {0, (kBoardTop + kFieldBottom) * 0.5f - kScreenHeight * 0.5f}, 11);
    StageBattleMenu* menu = BuildHud(canvas, manager);
    manager->pause = BuildPausePanel(manager, menu);
    manager->winUI = BuildWinPanel(manager);
    manager->defeatUI = BuildDefeatPanel(manager);
    BuildTalkWindow(screen_order::kTalk);
}
