#pragma once
// The idle run's entry outside its scene: the quest progress and the run's gold, and the way in: a run in
// progress (gold left) or a player without an idle squad yet goes straight into the scene, a new run after
// a return first through the squad editor with the squad's levels reset.
#include "engine/ui/ui.h"
#include "foundation/game_types.h"

class HerosDecManager;
class StageData;

class IdleModeManager : public engine::Component {
  public:
    StageMode mode = StageMode::IdleBattle;  // not used
    StageData* stageData = nullptr;
    engine::Ref<HerosDecManager> herosDec;  // the scene's editor when unset
    engine::Ref<engine::Text> titleText;
    engine::Ref<engine::Text> progressText;
    engine::Ref<engine::Image> progressBar;
    engine::Ref<engine::Text> rewardText;

    IdleModeManager();
    // Hides the squad editor.
    void Awake() override;
    void Start() override { Refresh(); }
    // The gold follows every change at once (a gift opened over the menu, a reward popup's doubling).
    void Update() override { ShowGold(); }
    void Refresh();
    void ShowGold();
    void IdleStage();
};

// The entry panel on `parent`, centred at `at`.
IdleModeManager* BuildIdleModePanel(engine::GameObject* parent, engine::Vector2 at);
