#pragma once
// The state machine under every unit: the current state, the hand-over flag between SetState and the
// running routine, the animator, and the runner that plays one routine per state. It sits on the realtime
// kit's networked base, which gives it the object's network view and the service's notices.
//
// The runner never cuts a routine short: looping routines end at the end of a step in which they find
// `isNewState` set, one-shot routines run to their own end, and the next routine is the one of the state
// recorded last.
#include <functional>

#include "combat/character_state.h"
#include "combat/unit_network.h"
#include "engine/animation/animator.h"
#include "kits/network_behaviour.h"

class FSMBase : public kits::NetworkBehaviour {
  public:
    CharacterState charState = CharacterState::Idle;
    bool isNewState = false;
    engine::Ref<engine::Animator> anim;

    // Told each time the runner starts a state's routine (the battle harness records traces with it).
    std::function<void(CharacterState)> onStateStart;

    void SetState(CharacterState newState) {
        charState = newState;
        isNewState = true;
    }

    void OnEnable() override;
    void OnDisable() override {}

  protected:
    engine::Routine FSMMain();
    // The routine that plays a state; the base knows only Idle.
    virtual engine::Routine StateRoutine(CharacterState state);
    // Waits one frame at a time until a new state is recorded.
    virtual engine::Routine Idle();
};
