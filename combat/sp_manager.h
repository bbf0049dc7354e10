#pragma once
// The SP gauge: one soul-stone icon per whole point of the player's maximum summon points, lit for each
// whole point held, a charge bar for the fraction of the next point, and the whole SP and maximum as
// texts. Controllers change SP through AddStone so that the icons that gain or lose a point animate; SP
// changed elsewhere shows on the bar and texts at once and on the icons at the next AddStone or Refresh.
#include <string>
#include <vector>

#include "engine/animation/skeleton.h"
#include "engine/ui/ui_graphics.h"

class PlayerData;

enum class SoulStonIconState { NONE = 0, ACTIVE = 1, ON = 2, OFF = 3, USED = 4, ADD = 5 };

// One icon of the gauge: its skeleton plays the icon's state, and its picture shows the clip playing.
class SoulStonIcon : public engine::Component {
  public:
    engine::Ref<engine::SkeletonAnimation> skeleton;  // this object's when unset
    engine::Ref<engine::Image> graphic;               // this object's when unset

    void Awake() override;
    void LateUpdate() override;
    void SetState(SoulStonIconState state);
};

class SPManager : public engine::Component {
  public:
    // The gauge of the scene: the latest created.
    static SPManager* instance();

    PlayerData* playerData = nullptr;               // the player state when unset
    std::vector<engine::Ref<SoulStonIcon>> stones;  // entry i stands for point i + 1
    engine::Ref<engine::Text> mpText;
    engine::Ref<engine::Text> maxMpText;
    int mp = 0;                            // the whole SP last shown on the icons
    int maxMp = 0;                         // the whole maximum last shown on the icons
    engine::Ref<engine::Image> chargeBar;  // its x scale is the fill
    std::string str;

    void Awake() override;
    void Start() override;

    void Refresh();
    void AddStone(float addMp);
    void AddMax();

  private:
    engine::Routine Tick();
    void Step();
    SoulStonIcon* Stone(size_t i) const { return stones[i].get(); }
};

// Builds a gauge of `icons` icons under a canvas object, its centre at `at`; returns the gauge.
SPManager* BuildSPGauge(engine::GameObject* canvas, engine::Vector2 at, int icons);
