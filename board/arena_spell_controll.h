#pragma once
// The pooled marker of an arena spell ("SpellAttackFX"): the spell's icon waiting at its caster, flying from
// one board to the other, or playing its arrival on the own board. It returns itself to its pool.
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/animation/sprite_renderer.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"

class ArenaSpellControll final : public engine::Component {
  public:
    static constexpr float kTick = 0.1f;
    static constexpr int kMoveTick = 5;     // the flight leaves the caster after 0.5 s
    static constexpr int kReturnTick = 20;  // and is back in the pool 2.0 s after the shot
    static constexpr float kArrivalSeconds = 1.5f;

    engine::Ref<engine::GameObject> center;
    engine::Ref<engine::SpriteRenderer> icon;
    engine::Ref<engine::Animator> animator;
    engine::Vector3 moveTargetPos;
    const engine::AudioClip* audioClip = nullptr;

    void OnEnable() override;

    // Waits where it stands, showing the spell.
    void Set(std::string_view key);
    // Waits 0.5 s, then covers the distance to the target in 0.5 s, whatever it is.
    void Shoot(engine::Vector2 targetPos, std::string_view key);
    // Plays the arrival where it stands.
    void Done(engine::Vector2 targetPos, std::string_view key);

  private:
    void ShowIcon(std::string_view key);
    engine::Routine Flight();
    engine::Routine Move();
    engine::Routine Arrival();
};
