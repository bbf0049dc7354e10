/*
 * Builds the arena duel's scene in code and connects the arena to the engine. BuildArenaBattle
 * creates the service objects, the two boards and the controller, then passes the controller to
 * the panel builders, which store their widgets in its fields for it to update later.
 * RegisterArena adds the scenes, the data loaders and the hooks by which other parts of the game
 * reach the arena. Buttons find their handlers by name, so the message strings must match those
 * the target components register.
 */
#include "arena/arena_battle_scene.h"

#include "arena/arena.h"
#include "arena/arena_battle_manager.h"
#include "arena/arena_lobby.h"
#include "arena/arena_rank_content.h"
#include "arena/arena_win_ui.h"
#include "arena/friend_data.h"
#include "arena/photon_chat_manager.h"
#include "arena/photon_launcher.h"
#include "arena/photon_manager.h"
#include "arena/photon_player_name_input_field.h"
#include "arena/photon_pool_manager.h"
#include "arena/spawn_battle_manager.h"
#include "engine/render/camera.h"
#include "engine/storage/settings.h"
#include "foundation/game_hooks.h"
#include "foundation/ui_parts.h"
#include "kits/network_view.h"
#include "modes/mode_widgets.h"
#include "screens/screens.h"
#include "screens/talk_window.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using namespace ui_parts;

using mode_widgets::Caption;
using mode_widgets::Word;

// A horizontal gauge made of a back and a fill that is 3 units smaller on each side: a bar of 220
// by 18 gets a fill of 214 by 12. Origin 0 grows from the left and 1 from the right. The fill is
// returned, empty, since its amount is what the caller changes.
engine::Image* Bar(GameObject* parent, const char* name, Vector2 at, Vector2 size, const char* fill,
                   int origin = 0) {
    GameObject* back = Box(name, parent, at, size);
    // The back's picture goes by the fill's name with a suffix, so "bar_time" needs a
    // "bar_time_back" beside it.
    Picture(back, std::string(fill) + "_back");
    engine::Image* image = Picture(Box("Fill", back, {0, 0}, {size.x - 6, size.y - 6}), fill);
    image->type = engine::Image::Type::Filled;
    image->fillMethod = engine::FillMethod::Horizontal;
    image->fillOrigin = origin;
    image->SetFillAmount(0);
    return image;
}

// Names, scores and the clock above the mirror; the score bars and SP between the boards; the walkover
// countdown and overtime banner in the middle; the buttons in the side margins, clear of the boards.
void BuildDuelPanel(ArenaBattleManager& duel, GameObject* canvas) {
    GameObject* panel = Box("ArenaUI", canvas, {0, 0}, {720, 1280});
    duel.arenaUI = panel;
    // Positions count from the panel's centre: a strip 80 high at 600 reaches from 560 to 640, the
    // upper edge of the 1280 high panel.
    GameObject* top = Box("Top", panel, {0, 600}, {720, 80});
    Picture(top, "panel_hud");
    duel.enemyNameText =
        Caption(top, "EnemyName", {-230, 12}, {240, 36}, "", 24, engine::TextAlign::MiddleLeft);
    duel.enemyScoreText =
        Caption(top, "EnemyScore", {-230, -20}, {240, 30}, "0", 24, engine::TextAlign::MiddleLeft);
    duel.timeText = Caption(top, "TimeText", {0, 12}, {160, 40}, "", 32);
    duel.timeBar = Bar(top, "TimeBar", {0, -22}, {200, 16}, "bar_time");
    // The clock starts full, unlike the score bars, which start empty.
    duel.timeBar->SetFillAmount(1);
    duel.playerNameText =
        Caption(top, "PlayerName", {230, 12}, {240, 36}, "", 24, engine::TextAlign::MiddleRight);
    duel.playerScoreText =
        Caption(top, "PlayerScore", {230, -20}, {240, 30}, "0", 24, engine::TextAlign::MiddleRight);

    GameObject* middle = Box("Scores", panel, {0, 0}, {720, 72});
    Picture(middle, "panel_band");
    // The enemy's bar fills from the right, towards the player's. The marker is a child of the
    // fill, so the positions ArenaFrame gives it count from the bar's centre.
    duel.enemyScoreBar = Bar(middle, "EnemyScoreBar", {0, 16}, {220, 18}, "bar_progress", 1);
    duel.enemyScoreFX = Box("EnemyScoreFX", duel.enemyScoreBar->gameObject(), {0, 0}, {14, 14});
    Picture(duel.enemyScoreFX.get(), "icon_star");
    duel.playerScoreBar = Bar(middle, "PlayerScoreBar", {0, -16}, {220, 18}, "bar_progress");
    duel.playerScoreFX = Box("PlayerScoreFX", duel.playerScoreBar->gameObject(), {0, 0}, {14, 14});
    Picture(duel.playerScoreFX.get(), "icon_star");
    Caption(middle, "StoneLabel", {215, 0}, {60, 30}, "SP", 22);
    duel.stoneText = Caption(middle, "StoneText", {275, 6}, {80, 36}, "0", 28);
    duel.stoneBar = Bar(middle, "StoneBar", {275, -22}, {80, 10}, "bar_time");

    GameObject* left = Box("LeftTimer", panel, {0, 160}, {360, 70});
    Picture(left, "panel_goal");
    Caption(left, "Caption", {0, 14}, {340, 30}, Word("Your opponent left the duel"), 20);
    duel.leftTimerBar = Bar(left, "LeftTimerBar", {0, -16}, {300, 16}, "bar_time");
    duel.leftTimerUI = left;
    // Hidden until ArenaFrame sees that the opponent has left.
    left->SetActive(false);

    GameObject* overtime = Box("OverTime", panel, {0, 90}, {300, 56});
    Picture(overtime, "panel_goal");
    Label(overtime, Word("Overtime"), 30);
    duel.overTimeUI = overtime;
    // The banner and its glow are left visible here; the controller's Start hides them both.
    duel.overTimeFX = Box("OverTimeFX", panel, {0, 90}, {320, 70});
    Picture(duel.overTimeFX.get(), "fx_glow");

    Button("RankingButton", panel, {-315, -600}, {76, 70}, "button_gray", duel.gameObject(), "OpenHalvex",
           Word("Rank"), 20);
    // The object is kept because LateUpdate shows the button only while the service is not
    // connected.
    duel.backButton = Button("BackButton", panel, {315, -600}, {76, 70}, "button_gray", duel.gameObject(),
                             "LeaveRoom", Word("Back"), 20)
                          ->gameObject();
}

// Nothing is hidden here: the controller's Start switches the panel off, and Win or Defeat
// switches it on again and fills it.
ArenaWinUI* BuildResultPanel(ArenaBattleManager& duel, GameObject* canvas) {
    GameObject* root = Cover("ArenaWinUI", canvas);
    Picture(root, "panel_shade", true);  // the duel's screen takes no touches under the result
    auto* ui = root->AddComponent<ArenaWinUI>();
    ui->manager = &duel;
    GameObject* panel = Box("Panel", root, {0, 40}, {600, 620});
    Picture(panel, "popup_win");
    ui->finishText = Caption(panel, "FinishText", {0, 250}, {560, 60}, "", 34);
    ui->playerName = Caption(panel, "PlayerName", {-150, 170}, {260, 40}, "", 26);
    ui->enemyName = Caption(panel, "EnemyName", {150, 170}, {260, 40}, "", 26);
    ui->playerScorePoint = Caption(panel, "PlayerScorePoint", {-150, 110}, {200, 60}, "0", 48);
    ui->enemyScorePoint = Caption(panel, "EnemyScorePoint", {150, 110}, {200, 60}, "0", 48);

    // The win box and the defeat box below take the same place, so they are meant to be seen one
    // at a time.
    GameObject* win = Box("PlayerWinUI", panel, {0, -40}, {560, 180});
    ui->playerWinUI = win;
    Caption(win, "Caption", {0, 60}, {540, 40}, Word("Victory!"), 30);
    ui->playerWinPoint = Caption(win, "Score", {-150, 0}, {200, 50}, "0", 36);
    ui->winRewardText = Caption(win, "Reward", {120, 0}, {200, 50}, "0", 36);
    ui->winSpellUI = Box("WinSpellUI", win, {120, -56}, {200, 40});
    Label(ui->winSpellUI.get(), "x2", 28);

    // Named for the enemy's win, this box is what the player sees after a defeat.
    GameObject* defeat = Box("EnemyWinUI", panel, {0, -40}, {560, 180});
    ui->enemyWinUI = defeat;
    Caption(defeat, "Caption", {0, 60}, {540, 40}, Word("Defeat"), 30);
    ui->playerDefeatPoint = Caption(defeat, "Score", {-150, 0}, {200, 50}, "0", 36);
    ui->defeatRewardText = Caption(defeat, "Reward", {120, 0}, {200, 50}, "0", 36);

    ui->victoryPointText = Caption(panel, "VictoryPoint", {0, -170}, {300, 50}, "0", 36);
    // The message goes to the panel's root, where ArenaWinUI sits, and not to the duel object as
    // with the duel panel's buttons.
    Button("CloseButton", panel, {0, -260}, {260, 90}, "button_orange", root, "DoClose", Word("OK"), 34);
    return ui;
}

// The two shadows lie over the lower and the upper half, where the own board and the mirror stand.
// Unlike the other panels, this one leaves nothing in the controller: its parts are kept by its
// own component.
void BuildInfoPanel(GameObject* canvas) {
    GameObject* root = Box("ArenaBattleInfo", canvas, {0, 0}, {720, 1280});
    auto* info = root->AddComponent<ArenaBattleInfo>();
    info->playerShadow = Box("PlayerShadow", root, {0, -320}, {560, 560});
    Picture(info->playerShadow.get(), "panel_shade");
    info->enemyShadow = Box("EnemyShadow", root, {0, 320}, {560, 560});
    Picture(info->enemyShadow.get(), "panel_shade");
    info->infoFrame = Box("InfoFrame", root, {0, 0}, {600, 140});
    Picture(info->infoFrame.get(), "panel_talk");
    info->infoText = Label(info->infoFrame.get(), "", 26);
}

}  // namespace

ArenaBattleManager* BuildArenaBattle(const ArenaBattleLayout& layout) {
    GameObject* keeper = GameObject::Create("PhotonManager");
    keeper->AddComponent<PhotonManager>();
    keeper->AddComponent<PhotonPoolManager>();
    BlockManager* board = BuildBoard(layout.own);
    BlockEnemyManager* mirror = BuildEnemyBoard(layout.mirror);
    // After the board, so that its frame sees the board's move of the same frame.
    GameObject* duelObject = GameObject::Create("BattleManager");
    // The id is a constant because both clients must use the same one for SetScore to reach the
    // opposite controller.
    duelObject->AddComponent<kits::NetworkView>()->SetViewID(kArenaDuelViewId);
    auto* duel = duelObject->AddComponent<ArenaBattleManager>();
    // The controller's Start reads the boards and the panels' widgets, so its fields are filled
    // while the scene is still being built.
    duel->blockManager = board;
    duel->blockEnemyManager = mirror;
    // Total and remaining time start equal. The remaining time must be above zero before play
    // begins, because ArenaFrame takes zero or less as time run out and would go straight to
    // overtime or a result.
    duel->limitTimeTotal = engine::Settings::Get().GetInt("arenaDuelSeconds", 180);
    duel->limitTime = duel->limitTimeTotal;

    GameObject* canvas = Canvas("ArenaBattleCanvas", 0);
    BuildDuelPanel(*duel, canvas);
    BuildInfoPanel(canvas);
    // The result has a canvas of its own with order 10 against the duel's 0, so that it lies on
    // top.
    duel->arenaWinUI = BuildResultPanel(*duel, Canvas("ArenaResultCanvas", 10));
    return duel;
}

void BuildArenaBattleScene() {
    GameObject* cameraObject = GameObject::Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->transform()->SetPosition({0, 0, -10});
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    // The size is half the visible height: the view reaches from -8 to 8, and the boards at -3.7
    // and 3.7 sit near the middle of its two halves.
    camera->orthographicSize = 8.0f;
    camera->backgroundColor = {0.16f, 0.2f, 0.27f, 1};
    BuildArenaBattle();
    // The practice duel is told by a dialogue event.
    BuildTalkWindow(screen_order::kTalk);
}

// The hooks are set on the given engine's own GameHooks and let the menu and shared code call the
// arena without knowing its classes.
void RegisterArena(engine::Engine& e) {
    e.RegisterDataLoader(LoadFriendData);
    // The chat manager lives for the run from the first menu or waiting room on.
    e.AddSceneLoaded([](engine::Scene scene, engine::LoadSceneMode) {
        // Both scenes can load many times in a run, so BuildChatManager is also called when its
        // manager already exists.
        if (scene.name() == "MainMenuScene" || scene.name() == "RoomScene") BuildChatManager();
        EnterSpawnLaneFromSetting(scene.name());
    });
    // The result tells the caller whether there was a duel to leave; false means nothing was done.
    GameHooks::Of(e).leaveDuelRoom = [] {
        BattleManager* duel = BattleManager::instance();
        if (!duel) return false;
        duel->LeaveRoom();
        return true;
    };
    // As long as no friend data exists, nobody counts as a friend.
    GameHooks::Of(e).isFriend = [](std::string_view arenaId) {
        FriendData* friends = FriendData::Instance();
        return friends && friends->FindByArenaID(arenaId) != nullptr;
    };
    GameHooks::Of(e).buildNameField = BuildNameField;
    GameHooks::Of(e).buildArenaMenu = [](engine::GameObject* battlePage, engine::GameObject* canvas) {
        BuildArenaMenu(battlePage, canvas);
    };
    e.RegisterDataLoader(CheckArenaRankContent);
    e.RegisterDataLoader(CheckSpawnLaneContent);
    e.RegisterScene(kArenaBattleScene, [](engine::Scene) { BuildArenaBattleScene(); });
    e.RegisterScene(kSpawnBattleScene, [](engine::Scene) { BuildSpawnBattleScene(); });
    e.RegisterScene("RoomScene", [](engine::Scene) { BuildRoomScene(); });
}
