/*
 * Builds the upper battlefield view, the merge board below it and the two result panels as game
 * objects in code. The camera made by BuildBoardCamera is passed on to BuildFieldBoard, so the
 * board works with the camera that shows it. The result panels are built whole, left inactive and
 * handed back; activating one shows it and also makes its reward box pick its contents. Restart,
 * home and next presses go as messages to the object the caller names.
 */
#include "modes/field_scene.h"

#include <string>

#include "board/block_manager.h"
#include "board/board.h"
#include "engine/animation/skeleton.h"
#include "engine/animation/sprite_renderer.h"
#include "foundation/ui_parts.h"
#include "modes/mode_widgets.h"
#include "modes/stage_battle_manager.h"
#include "modes/win_ui.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using mode_widgets::Caption;
using mode_widgets::Word;
using namespace ui_parts;

// Half heights of the views in world units. In the 1280 high layout the field has 460 pixels, so
// kWideView shows 9.2 units at 50 pixels each and kCloseView 6 units at about 77 each; kBoardView
// puts 6.9 units on the board's 600 pixels.
constexpr float kBoardView = 3.45f;
constexpr float kWideView = 4.6f;
constexpr float kCloseView = 3.0f;
constexpr float kBossView = 3.6f;
constexpr float kViewRise = 1.3f;

// The box a result panel shows: picked when the panel opens.
class ResultRewardBox : public engine::Component {
  public:
    bool isWin = false;
    engine::Ref<RewardBox> box;
    // Runs again at each opening of the panel, as activating a parent enables its children. The
    // box is linked after this component is added, so an enabling before then finds none and does
    // nothing.
    void OnEnable() override {
        if (RewardBox* b = box.get()) b->Set(isWin);
    }
};

// Two graphics share one object: the picture, visible from the start, and the skeleton, present
// but transparent. RewardBox gets both, and the opener passes it the outcome when the panel is
// enabled.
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

}  // namespace

namespace field_scene {

// The fill is inset by 3 pixels on each side, so a 200 x 20 bar gets a 194 x 14 fill. The back's
// picture takes the fill's name with "_back" added.
engine::Image* Bar(GameObject* parent, const char* name, Vector2 at, Vector2 size, const char* fill) {
    GameObject* back = Box(name, parent, at, size);
    Picture(back, std::string(fill) + "_back");
    GameObject* inner = Box("Fill", back, {0, 0}, {size.x - 6, size.y - 6});
    engine::Image* image = Picture(inner, fill);
    image->type = engine::Image::Type::Filled;
    image->fillMethod = engine::FillMethod::Horizontal;
    return image;
}

// From 600 to 690 the band is 90 pixels high, and its centre lies 5 pixels above the middle of the
// screen: 645 - 640.
GameObject* BuildBand(GameObject* canvas, const char* name) {
    GameObject* band = Box(name, canvas, BandCentre(), {720, kFieldBottom - kBoardTop});
    Picture(band, "panel_band");
    return band;
}

engine::Image* Star(GameObject* parent, const char* name, Vector2 at, float size) {
    return Picture(Box(name, parent, at, {size, size}), "icon_star");
}

engine::Camera* BuildFieldCameras(CameraManager*& manager, engine::VirtualCamera*& follow) {
    GameObject* cameraObject = GameObject::Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->transform()->SetPosition({0, 1.2f, -10});
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->orthographicSize = kWideView;
    camera->backgroundColor = {0.36f, 0.55f, 0.74f, 1};
    // The viewport is in fractions of the screen: it starts at 690 / 1280, about 0.54, and is 460
    // / 1280, about 0.36, high.
    camera->rect = {0, kFieldBottom / kScreenHeight, 1, (kFieldTop - kFieldBottom) / kScreenHeight};
    cameraObject->AddComponent<engine::CameraBrain>()->blendTime = 0.6f;

    GameObject* root = GameObject::Create("CameraManager");
    manager = root->AddComponent<CameraManager>();
    auto group = [&](const char* name) {
        return engine::Ref<engine::TargetGroup>(
            GameObject::Create(name, root)->AddComponent<engine::TargetGroup>());
    };
    // The groups must exist before the view table below, which copies their references.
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
    // The views are stored in table order and the unit view is picked below by its CameraFocus
    // value, so the rows have to stay in step with that enum.
    for (const View& v : views) {
        GameObject* go = GameObject::Create(std::string("CM ") + v.name, root);
        go->transform()->SetPosition({0, 1.2f, 0});
        auto* view = go->AddComponent<engine::VirtualCamera>();
        view->orthographicSize = v.size;
        // Equal limits pin the size, so a view that frames a group does not zoom as the group
        // spreads.
        view->minOrthographicSize = v.size;
        view->maxOrthographicSize = v.size;
        view->targetGroup = v.group;
        // Units stand on the path low in the view, with the castles' tops in sight.
        if (v.size == kCloseView || v.size == kBossView) view->trackedOffset = {0, kViewRise};
        manager->cameras.emplace_back(view);
    }
    follow = manager->cameras[static_cast<size_t>(CameraFocus::Unit)].get();
    // The unit view has no target at this point, so the wide view, which needs none, is shown
    // first.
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
    // Larger than the view, which is 6.9 units high and about 8.3 wide at 720 x 600 pixels, so no
    // edge of the ground shows.
    sprite->size = {12, 8};
    sprite->sortingOrder = -100;
    return camera;
}

BlockManager* BuildFieldBoard(engine::Camera* boardCamera) {
    BoardLayout layout;
    layout.position = kBoardAt;
    BlockManager* board = BuildBoard(layout);
    // This has to be the board's camera: the field's stands at y = 1.2, some 60 units above the
    // cells, so screen points converted through it would miss them.
    board->mainCamera = boardCamera;
    return board;
}

// Stars, checks and standings are appended in the same pass, so one index means the same goal in
// all three lists: 0 victory, 1 time left, 2 castle health.
WinUI* BuildWinPanel(GameObject* buttons, StageBattleManager* timer) {
    GameObject* canvas = Canvas("WinCanvas", kResultOrder);
    GameObject* window = Cover("WinUI", canvas);
    window->AddComponent<engine::Image>()->color = {0, 0, 0, 0.72f};
    auto* win = window->AddComponent<WinUI>();
    win->manager = timer;
    GameObject* panel = Box("Panel", window, {0, 40}, {640, 900});
    Picture(panel, "popup_win", true);
    Caption(panel, "Title", {0, 395}, {500, 70}, Word("Victory"), 52)->color = {1.0f, 0.86f, 0.35f, 1};
    const char* goals[] = {"Victory", "Time left", "Castle health"};
    for (int i = 0; i < 3; ++i) {
        const float x = -190.0f + 190.0f * static_cast<float>(i);
        GameObject* slot = Box("Star" + std::to_string(i + 1), panel, {x, 250}, {170, 210});
        Picture(Box("Empty", slot, {0, 35}, {110, 110}), "icon_star_empty");
        // Same place and size as the empty star, so hiding this one leaves the empty one to be
        // seen.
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
    // This message goes to the window, where WinUI sits, while the three buttons below send theirs
    // to the mode.
    win->adButton = Button("ADButton", panel, {0, -225}, {300, 70}, "button_orange", window, "DoAD",
                           Word("Watch ad: x2"), 26)
                        ->gameObject();
    Button("RestartButton", panel, {-200, -340}, {180, 80}, "button_blue", buttons, "Restart",
           Word("Restart"), 26);
    Button("CloseButton", panel, {0, -340}, {180, 80}, "button_gray", buttons, "Close", Word("Home"), 26);
    Button("NextButton", panel, {200, -340}, {180, 80}, "button_green", buttons, "Next", Word("Next"), 26);
    // Closed after the whole tree is built, so the later activation enables ResultRewardBox with
    // its box already linked.
    window->SetActive(false);
    return win;
}

// No component is put on the window to run it: the caller shows the panel by activating the
// returned object. Its box is set for a loss, and there is no button to the next stage.
GameObject* BuildDefeatPanel(GameObject* buttons) {
    GameObject* canvas = Canvas("DefeatCanvas", kResultOrder);
    GameObject* window = Cover("DefeatUI", canvas);
    window->AddComponent<engine::Image>()->color = {0, 0, 0, 0.72f};
    GameObject* panel = Box("Panel", window, {0, 40}, {600, 640});
    Picture(panel, "popup_defeat", true);
    Caption(panel, "Title", {0, 250}, {500, 70}, Word("Defeat"), 52)->color = {1.0f, 0.55f, 0.56f, 1};
    Caption(panel, "Hint", {0, 175}, {520, 40}, Word("Our castle has fallen"), 24);
    Caption(panel, "BoxLabel", {0, 110}, {400, 30}, Word("Reward box"), 20);
    BuildRewardBox(panel, {0, 10}, false);
    Button("RestartButton", panel, {-130, -200}, {220, 90}, "button_blue", buttons, "Restart",
           Word("Restart"), 30);
    Button("CloseButton", panel, {130, -200}, {220, 90}, "button_gray", buttons, "Close", Word("Home"), 30);
    window->SetActive(false);
    return window;
}

}  // namespace field_scene
