#include "combat/fsm_base.h"

void FSMBase::OnEnable() {
    if (!anim) anim = GetComponent<engine::Animator>();
    charState = CharacterState::Idle;
    StartCoroutine(FSMMain());
}

engine::Routine FSMBase::FSMMain() {
    uint64_t frame = 0;
    int startsThisFrame = 0;
    while (true) {
        // A routine that returned the unit to its pool ends the runner with it.
        if (!gameObject()->activeInHierarchy()) co_return;
        // A state whose routine ends without waiting would otherwise spin inside one frame.
        const uint64_t now = engine::Time::frameCount();
        startsThisFrame = now == frame ? startsThisFrame + 1 : 1;
        frame = now;
        if (startsThisFrame > 8) co_await engine::NextFrame();
        isNewState = false;
        const CharacterState state = charState;
        if (onStateStart) onStateStart(state);
        co_await StateRoutine(state);
    }
}

engine::Routine FSMBase::StateRoutine(CharacterState) {
    return Idle();
}

engine::Routine FSMBase::Idle() {
    while (!isNewState)
        co_await engine::NextFrame();
}
