// The waiting room "RoomScene": the board the player plays while waiting, the launcher, the connecting
// panel with its status, friend and statistics lines, the cancel button and the cover shown while leaving.
#include "arena/arena_battle_scene.h"
#include "arena/photon_chat_manager.h"
#include "arena/photon_launcher.h"
#include "arena/spawn_battle_manager.h"
#include "board/block_manager.h"
#include "board/board_only_scenes.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "modes/mode_widgets.h"

void BuildRoomScene() {
    using namespace ui_parts;
    using engine::GameObject;
    using mode_widgets::Caption;
    BuildBoardCamera();
    // The chat connection outlives the scene; the first one made stays.
    BuildChatManager();
    // Before the board: the board's own start then sets the waiting room up after the launcher's.
    auto* launcher = GameObject::Create("PhotonLauncher")->AddComponent<PhotonLauncher>();
    launcher->sceneName = kArenaBattleScene;
    // The menu before set its own mode and squad (its hero list selects none); the lane's towers need the
    // lane's mode, and the test entry plays the campaign's squad.
    if (SpawnLaneEntry()) {
        launcher->sceneName = kSpawnBattleScene;
        if (StageData* stage = StageData::Instance()) stage->mode = StageMode::SpawnBattle;
        if (PlayerData* player = PlayerData::Instance()) player->selectedHeroDecIndex = kSpawnLaneSquad;
    }
    BlockManager* board = BuildBoard(kBoardOnlyLayout);
    board->gameObject()->AddComponent<RoomManager>();
    launcher->blockManager = board;

    GameObject* canvas = Canvas("RoomCanvas", 0);
    GameObject* panel = Box("ConnectUI", canvas, {0, 505}, {680, 190});
    Picture(panel, "panel_talk");
    launcher->connectUI = panel;
    launcher->connectText = Caption(panel, "ConnectText", {0, 45}, {640, 56}, "", 34);
    launcher->otherText = Caption(panel, "OtherText", {0, -10}, {640, 44}, "", 28);
    launcher->infoText = Caption(panel, "InfoText", {0, -60}, {640, 36}, "", 22);
    Button("CancelButton", canvas, {0, -565}, {300, 100}, "button_orange", launcher->gameObject(),
           "DisconnectAndRecharge", mode_widgets::Word("Cancel"), 36);
    GameObject* wait = Cover("WaitUI", canvas);
    Picture(wait, "panel_shade", true);  // nothing under it takes a touch while the player leaves
    launcher->waitUI = wait;
    wait->SetActive(false);
}
