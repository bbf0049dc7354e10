/*
 * Builds the mine and practice scenes in code and starts the board in them and in the waiting
 * room. A registered builder makes the camera, the manager and the board, and hands the board to
 * the manager. The manager's Start then sets the board going, so the reference has to be in place
 * by that time. The waiting room prepares the squad, the tier limit and the object pool before it
 * does the same.
 */
#include "board/board_only_scenes.h"

#include "board/block_manager.h"
#include "board/board.h"
#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "foundation/engine_local.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/localization.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"

namespace {

constexpr int kMineFrameRate = 40;
constexpr float kRoomIntroSeconds = 3.0f;

struct PracticeState {
    engine::Ref<PracticeManager> instance;
};

// Called when the practice scene ends and before the waiting room's board starts, so objects
// spawned earlier do not linger.
void ReturnPooledObjects() {
    if (ObjectPooler* pool = ObjectPooler::Instance()) pool->DespawnAll();
}

}  // namespace

// ---------------------------------------------------------------- mine

void MineManager::Awake() {
    engine::Time::SetTargetFrameRate(kMineFrameRate);
}

void MineManager::Start() {
    if (BlockManager* board = blockManager.get()) board->OnStart(0);
}

// ---------------------------------------------------------------- practice

PracticeManager::PracticeManager() {
    // The back button finds this method by its message name, so the text must match the one given
    // to the button's listener.
    RegisterMessage("Back", &PracticeManager::Back);
}

PracticeManager* PracticeManager::instance() {
    return PerEngine<PracticeState>().instance.get();
}

void PracticeManager::Awake() {
    // A later manager replaces an earlier one here.
    PerEngine<PracticeState>().instance = this;
}

void PracticeManager::Start() {
    if (BlockManager* board = blockManager.get()) board->OnStart(0);
}

void PracticeManager::OnDestroy() {
    ReturnPooledObjects();
}

void PracticeManager::Back() {
    GameManager::LoadSceneAsync("MainMenuScene");
}

// ---------------------------------------------------------------- waiting room

void RoomManager::Start() {
    // Each reference set beforehand is kept; only the missing ones are filled in.
    if (!blockManager) blockManager = GetComponent<BlockManager>();
    if (!playerData) playerData = PlayerData::Instance();
    if (!herosData) herosData = HerosData::Instance();
    if (!stageData) {
        // The game manager's stage data goes first, and the shared instance serves only when it
        // has none.
        GameManager* manager = GameManager::instance();
        stageData = manager && manager->stageData ? manager->stageData : StageData::Instance();
    }
    if (stageData) stageData->isNetworkBattle = false;
    if (playerData && herosData) {
        // Only a negative index counts as no choice: -1 becomes 2, while 0 stays.
        if (playerData->selectedHeroDecIndex < 0) playerData->selectedHeroDecIndex = kArenaSquad;
        const PlayerDec* squad = playerData->GetDec(playerData->selectedHeroDecIndex);
        // A missing squad gives an empty slot list, which clears whatever slots were set before.
        herosData->SetHeroSlot(squad ? squad->slots : std::vector<PlayerSlot>{});
    }
    BlockManager* board = blockManager.get();
    // Read after SetHeroSlot, so the limit fits this squad, and set before OnStart, so the board
    // begins with it.
    if (board && herosData) board->maxValue = herosData->GetHeroSlotMaxTier();
    // Has to come before OnStart, as DespawnAll would otherwise also take back what the new board
    // had just spawned.
    ReturnPooledObjects();
    if (board) board->OnStart(kRoomIntroSeconds);
}

// ---------------------------------------------------------------- scenes

namespace {

using engine::GameObject;

}  // namespace

void BuildBoardCamera() {
    GameObject* cameraObject = GameObject::Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->transform()->SetPosition({0, 0, -10});
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->orthographicSize = 6.0f;
    camera->backgroundColor = {0.16f, 0.2f, 0.27f, 1};
}

namespace {

// Without localization the English word itself is shown.
std::string Word(const char* english) {
    const Localization* texts = Localization::Instance();
    return texts ? texts->GetString(english) : std::string(english);
}

void BuildMineScene() {
    BuildBoardCamera();
    auto* mine = GameObject::Create("MineManager")->AddComponent<MineManager>();
    mine->blockManager = BuildBoard(kBoardOnlyLayout);
}

void BuildPracticeScene() {
    BuildBoardCamera();
    auto* practice = GameObject::Create("PracticeManager")->AddComponent<PracticeManager>();
    practice->blockManager = BuildBoard(kBoardOnlyLayout);
    GameObject* canvas = engine::CreateCanvas("PracticeCanvas", 0);
    GameObject* back = engine::CreateUIObject("BackButton", canvas, {0, -565}, {300, 100});
    auto* image = back->AddComponent<engine::Image>();
    image->sprite = engine::Sprite("button_orange");
    auto* button = back->AddComponent<engine::Button>();
    button->targetGraphic = image;
    button->onClick.AddMessageListener(practice->gameObject(), "Back");
    GameObject* caption = engine::CreateUIObject("Label", back, {0, 0}, {300, 100});
    auto* text = caption->AddComponent<engine::Text>();
    text->text = Word("Back");
    text->fontSize = 36;
    text->alignment = engine::TextAlign::MiddleCenter;
    // The caption covers the whole button, so it must let taps through to the image below.
    text->raycastTarget = false;
}

}  // namespace

// The builders run when their scene is loaded, not at registration.
void RegisterBoardOnlyScenes(engine::Engine& e) {
    e.RegisterScene("MineScene", [](engine::Scene) { BuildMineScene(); });
    e.RegisterScene("PracticeScene", [](engine::Scene) { BuildPracticeScene(); });
}
