#pragma once
// The block battle: the merge board alone with the player's selected squad, no battlefield. An enemy tile
// joins the board after the first move and then every 10 moves; the board is saved after every move and
// comes back on the next visit, while the enemy schedule lives in memory and starts again with each visit.
#include <string>

#include "engine/core/component.h"
#include "engine/render/camera.h"
#include "engine/ui/ui.h"

class BlockManager;
class BoxInfoManager;
class HeroInfoUI;
class HerosData;
class PlayerData;
class StageData;

class BlockBattleManager : public engine::Component {
  public:
    enum class RESEARCHSTATE { Ready = 0, Play = 1, Finish = 2 };

    // The enemy schedule.
    struct SaveData {
        int nextMoveCount = 0;  // the move count at which the next enemy tile comes
        int oldMoveCount = 0;   // the move count at the last enemy tile
        int count = 0;          // enemy tiles added
    };

    // Only ever deleted: nothing of this mode writes it any more.
    static constexpr const char* stageBattleSaveFileName = "resource.s00";
    // The board save's key and the undo file's name.
    static constexpr const char* stageBattleBlocksFileName = "resource.s01";
    static constexpr int kEnemyEvery = 10;
    static constexpr int kEnemyTile = 200;
    static constexpr float kTapPixels = 20.0f;

    BlockBattleManager();

    engine::Ref<BlockManager> blockManager;
    PlayerData* playerData = nullptr;
    HerosData* herosData = nullptr;
    StageData* stageData = nullptr;
    engine::Ref<engine::Camera> mainCamera;  // finds the tapped tile
    engine::Ref<engine::Text> nextEnemyCountText;
    engine::Ref<engine::Text> playTimeText;
    engine::Ref<engine::Text> playCountText;
    engine::Ref<HeroInfoUI> heroInfoManager;
    engine::Ref<BoxInfoManager> boxInfoManager;
    RESEARCHSTATE playState = RESEARCHSTATE::Ready;
    int uMoveCount = 0;  // the move count seen last
    SaveData data;
    engine::Vector2 gesture;
    engine::Vector2 touchStartPosition;
    engine::Vector2 touchPosition;
    bool isClose = false;  // on the way to the main menu

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Sets the enemy list: every enemy tile shows a "Skull".
    void SetWave();
    // The squad on the hero slots and the saved board; whether a saved board was found.
    bool Load();
    // The player state read again and the saved board, or a new board when none was saved.
    void DoStart();
    void Save();
    void Delete();
    void ResetWave();
    // A new board in place of the saved one.
    void Restart();
    // The back key and the home button: the board saved, back to the main menu.
    void DoClose();
    void Refresh() {}
    void SaveWave() {}
    // The touch handling while playing.
    void UpdateInput();

  private:
    engine::Routine StartRoutine();
    void SetSquad();
    void UpdateSchedule();
    void UpdateTexts();
    void TapAt(engine::Vector2 screen);
};

// The scene "BlockBattleScene".
void BuildBlockBattleScene();
