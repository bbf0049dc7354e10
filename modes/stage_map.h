#pragma once
// The way into the single-player modes from the main menu's battle tab: the mode chooser (the campaign's
// chosen stage with its picture and name, the overall progress, stepping between stages, the lock that
// covers the campaign until the idle run has reached its stage 2, and the entry of the idle run) and the
// stage map (one chapter per stage, one icon per wave: open or locked, its stars, the wave last played;
// an open icon opens the squad editor for its stage and wave).
#include <string>
#include <vector>

#include "engine/ui/ui.h"
#include "foundation/game_types.h"
#include "foundation/stage_data.h"

class HerosDecManager;

class StageIcon : public engine::Component {
  public:
    StageIcon();

    STAGESTATE state = STAGESTATE::LOCK;
    engine::Ref<engine::RectTransform> rt;
    engine::Ref<engine::Text> stageText;
    engine::Ref<engine::Text> waveText;
    engine::Ref<engine::GameObject> lockIcon;
    engine::Ref<engine::GameObject> starIcon;
    engine::Ref<engine::GameObject> playIcon;  // on the wave last played
    engine::Ref<engine::GameObject> waitUI;
    engine::Ref<HerosDecManager> herosDecManager;  // the scene's editor when unset
    int stageIndex = 0;
    int waveIndex = 0;
    std::vector<engine::Ref<engine::GameObject>> stars;

    void Awake() override;
    void Set(int stage, int wave, engine::GameObject* wait);
    void DoStart();
    void DoIdle();
    void DoLock() {}
};

class StageMap : public engine::Component {
  public:
    int stageIndex = 0;
    int startWave = 1;
    std::vector<engine::Ref<StageIcon>> icons;  // in wave order
    engine::Ref<engine::GameObject> waitUI;
    engine::Ref<engine::RectTransform> greyRect;  // greys the part of the chapter not open yet
    engine::Ref<engine::GameObject> fogs;         // covers a chapter not reached yet

    void Start() override;
    void Setup();
};

class StageMapManager : public engine::Component {
  public:
    StageMapManager();

    std::vector<engine::Ref<StageMap>> stageMaps;
    engine::Ref<engine::Scrollbar> scrollbar;

    void Start() override;
    // Where the saved "StageModeCurrentIndex" puts the scroll bar.
    static float ScrollValue(int currentIndex);
    // Hides the map (the object this is on).
    void DoClose();
};

class StageModeManager : public engine::Component {
  public:
    StageModeManager();

    StageMode mode = StageMode::StageBattle;
    StageData* stageData = nullptr;  // the stage progress when unset
    engine::Ref<engine::GameObject> waitUI;
    engine::Ref<engine::Text> stageText;
    std::vector<std::string> bgSprites;  // candidate pictures, matched by name
    engine::Ref<engine::Image> stageBG;
    engine::Ref<engine::GameObject> fullLock;
    engine::Ref<engine::Text> fullLockText;
    engine::Ref<engine::Image> stageProgressBar;
    engine::Ref<engine::Text> stageProgressText;

    void Awake() override;
    void Start() override;
    void SetStage();
    void SetList();
    void NextStage();
    void PrevStage();
    void IdleStage();
    void DoOpen();

  private:
    void Step(int by);
};

// The mode chooser on the main menu's battle page, and the stage map window it opens (on a canvas of its
// own, over the menu and under the squad editor), which it returns.
engine::GameObject* BuildBattlePanel(engine::GameObject* page);
