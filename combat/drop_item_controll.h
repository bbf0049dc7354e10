#pragma once
// A drop: a coin, reward box or soul token a falling enemy scatters. It flies to a resting point, waits,
// and pays when it is collected, by a tap (gold and boxes, tagged "DropItem") or by itself 5 s after it
// was placed; it pays only while the battle is on, and always plays its collect animation, whose "Remove"
// event puts it away.
#include <string>

#include "engine/animation/skeleton.h"
#include "engine/core/engine.h"
#include "foundation/game_types.h"

class PlayerData;
class StageData;

class DropItemControll : public engine::Component {
  public:
    PlayerData* playerData = nullptr;  // the player state when unset
    ResType itemType = ResType::Gold;  // Gold, Box or SP
    int itemValue = 0;                 // gold, the box id, or summon points x 10
    bool isTouch = false;
    engine::Ref<engine::SkeletonAnimation> skeletonAnimation;  // found among the children when unset
    // The skeleton draws itself; its sorting order is this renderer's.
    engine::Ref<engine::SkeletonAnimation> meshRender;
    std::string dropAnimName = "Drop";
    std::string touchAnimName = "Collect";
    engine::Vector3 moveTargetPos;
    float moveSpeed = 0;

    void Awake() override;
    void OnEnable() override;

    void Set(ResType type, int value);
    void MoveTo(engine::Vector3 position, float speed);
    void SetSortingOrder(int sortingOrder);
    void Touch();

  private:
    engine::Routine Flight();
    engine::Routine Timer();
    void OnEvent(const engine::SkeletonEventData& e);

    engine::Coroutine flight_;
};
