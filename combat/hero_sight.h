#pragma once
// A unit's sight: a trigger on a child object that makes whatever of another tag it touches the unit's
// target (the unit's targetHero stays as it was). It wears its unit's tag from its start.
#include "engine/core/engine.h"

class HeroControll;

class HeroSight : public engine::Component {
  public:
    engine::Ref<HeroControll> heroControll;  // the nearest unit among the parents when unset

    void Awake() override;
    void Start() override;
    void OnTriggerEnter2D(engine::Collider2D* other) override;
};
