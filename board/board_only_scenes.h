#pragma once
// Scenes that run nothing but the merge board: two where the player plays it alone ("MineScene",
// "PracticeScene"), and the board of the arena's waiting room ("RoomScene", built by the arena), which
// stays playable while the player waits for an opponent. None has a battlefield or units.
#include "board/board.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"

class BlockManager;
class HerosData;
class PlayerData;
class StageData;

class MineManager : public engine::Component {
  public:
    engine::Ref<BlockManager> blockManager;

    void Awake() override;
    void Start() override;
};

class PracticeManager : public engine::Component {
  public:
    PracticeManager();

    // The latest created one.
    static PracticeManager* instance();

    engine::Ref<BlockManager> blockManager;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    // Back to the main menu behind the fade.
    void Back();
};

class RoomManager : public engine::Component {
  public:
    static constexpr int kArenaSquad = 2;

    PlayerData* playerData = nullptr;
    HerosData* herosData = nullptr;
    StageData* stageData = nullptr;
    engine::Ref<BlockManager> blockManager;  // the component on the same object when not set

    void Start() override;
};

// Where these scenes put their board, and their camera.
inline const BoardLayout kBoardOnlyLayout{{0, -1.3f, 0}, 0};
void BuildBoardCamera();

void RegisterBoardOnlyScenes(engine::Engine& e);
