// The scene "BlockBattleScene": the board under a row of three counters (play time, moves, moves left until
// the next enemy tile), a restart button, a home button, and the popups a tap opens.
#include "board/block_manager.h"
#include "board/board.h"
#include "board/skill_button.h"
#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "foundation/localization.h"
#include "foundation/ui_parts.h"
#include "modes/block_battle_manager.h"
#include "modes/mode_widgets.h"
#include "screens/hero_info.h"
#include "screens/open_box.h"
#include "screens/screen_entries.h"
#include "screens/screens.h"
#include "screens/shop_window.h"
#include "screens/talk_window.h"

namespace {

using mode_widgets::Word;

using engine::GameObject;

engine::Text* Counter(GameObject* hud, const char* name, float x, const char* caption) {
    using namespace ui_parts;
    GameObject* box = Box(name, hud, {x, 0}, {220, 120});
    Picture(box, "panel_counter");
    Label(Box("Caption", box, {0, 30}, {210, 40}), Word(caption), 24);
    return Label(Box("Value", box, {0, -18}, {210, 60}), "", 40);
}

}  // namespace

void BuildBlockBattleScene() {
    using namespace ui_parts;
    GameObject* cameraObject = GameObject::Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->transform()->SetPosition({0, 0, -10});
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->orthographicSize = 6.0f;
    camera->backgroundColor = {0.16f, 0.2f, 0.27f, 1};

    // Made before the board, so that in the frame the controller loads the board the board's pass counts
    // the restored cells before the enemy tile the load brings looks for a free one.
    auto* manager = GameObject::Create("BlockBattleManager")->AddComponent<BlockBattleManager>();
    BlockManager* board = BuildBoard({{0, -1.3f, 0}, 0});
    manager->blockManager = board;
    manager->mainCamera = camera;

    GameObject* canvas = Canvas("BlockBattleCanvas", 0);
    Label(Box("Title", canvas, {0, 560}, {680, 70}), Word("Block Battle"), 44);
    GameObject* hud = Box("Counters", canvas, {0, 420}, {720, 130});
    manager->playTimeText = Counter(hud, "PlayTime", -235, "Time");
    manager->playCountText = Counter(hud, "PlayCount", 0, "Moves");
    manager->nextEnemyCountText = Counter(hud, "NextEnemy", 235, "Next enemy");
    // The skill buttons sell through the scene's own shop, drawn over the battle.
    ShopManager* shop = BuildShopWindow(Canvas("ShopCanvas", screen_order::kShop), board->gameObject());
    BuildSkillButtons(board, canvas, shop, "BlockBattleScene");
    Button("RestartButton", canvas, {0, -565}, {300, 100}, "button_orange", manager->gameObject(), "Restart",
           Word("Restart"), 36);
    Button("HomeButton", canvas, {-255, -565}, {180, 100}, "button_gray", manager->gameObject(), "DoClose",
           Word("Home"), 36);

    manager->heroInfoManager = BuildHeroInfoPopup(screen_order::kHeroInfo);
    BoxInfoManager* boxInfo = BuildBoxInfoPopup(screen_order::kBoxInfo);
    boxInfo->blockManager = board;
    manager->boxInfoManager = boxInfo;
    // The box a popup opens is revealed over everything else.
    BuildBoxReveal(screen_order::kBoxReveal);
    // The skill buttons' introductions and the spells bought in the shop show over the board.
    BuildTalkWindow(screen_order::kTalk);
}
