/*
 * Plays one-shot effects and puts their objects away afterwards. A skeleton effect ends on its own
 * track entry's events, a particle effect when a repeated check finds it dead, and an animator
 * effect after a fixed time. The last two begin to play from their second enable on.
 */
#include "combat/effects.h"

#include "foundation/object_pooler.h"
#include "foundation/sound_manager.h"

void DespawnEffect(engine::GameObject* obj) {
    if (!obj) return;
    if (ObjectFastPooler* pool = ObjectFastPooler::Instance())
        pool->Despawn(obj);
    else
        obj->SetActive(false);
}

void DespawnUnit(engine::GameObject* obj) {
    if (!obj) return;
    if (ObjectPooler* pool = ObjectPooler::Instance())
        pool->Despawn(obj);
    else
        obj->SetActive(false);
}

// ---------------------------------------------------------------- skeleton effect

void EffectControll::Awake() {
    if (!skeletonAnimation) skeletonAnimation = GetComponentInChildren<engine::SkeletonAnimation>(true);
    engine::SkeletonAnimation* skel = skeletonAnimation.get();
    if (!skel) return;
    // Only the entry this effect started retires it: clearing the tracks on the next enable ends the old
    // one too.
    auto retire = [this](engine::TrackEntry& e) { Retire(e); };
    listeners_[0] = skel->AddEndListener(retire);
    listeners_[1] = skel->AddCompleteListener(retire);
    listeners_[2] =
        skel->AddEventListener([this](engine::TrackEntry& e, const engine::SkeletonEventData& ev) {
            if (ev.name == "Remove") Retire(e);
        });
}

void EffectControll::OnEnable() {
    engine::SkeletonAnimation* skel = skeletonAnimation.get();
    if (!skel || !skel->Initialize()) return;
    // Must come before ClearTracks: the old entry's end callback would otherwise match and put
    // away the object that was just enabled.
    playing_ = nullptr;
    skel->SetToSetupPose();
    skel->ClearTracks();
    playing_ = skel->SetAnimation(0, animName, false);
}

// Late events of the old entry no longer match once the object has been switched off.
void EffectControll::OnDisable() {
    playing_ = nullptr;
}

void EffectControll::Retire(const engine::TrackEntry& entry) {
    // Entries are told apart by address. Holding the shared pointer keeps that address from being
    // reused by a newer entry.
    if (!playing_ || playing_.get() != &entry) return;
    // End, complete and "Remove" can all arrive for one entry; clearing first lets only the first
    // of them despawn the object.
    playing_ = nullptr;
    DespawnEffect(gameObject());
}

// ---------------------------------------------------------------- particle effect

void FXControll::Awake() {
    if (!ps) ps = GetComponentInChildren<engine::ParticleEffect>(true);
}

void FXControll::OnEnable() {
    if (!isInit) {
        isInit = true;
        return;
    }
    if (sfxClip)
        if (SoundManager* sound = SoundManager::instance()) sound->PlaySfx(sfxClip);
    StartCoroutine(CheckAlive());
}

engine::Routine FXControll::CheckAlive() {
    while (true) {
        // Checking twice a second means the object may stay up to about half a second after its
        // last particle.
        co_await engine::WaitForSeconds(0.5);
        engine::ParticleEffect* effect = ps.get();
        if (!effect || effect->IsAlive(true)) continue;
        if (OnlyDeactivate)
            DespawnEffect(gameObject());
        else
            engine::Destroy(gameObject());
        co_return;
    }
}

// ---------------------------------------------------------------- animator effect

void FXAnimControll::Awake() {
    if (!anim) anim = GetComponent<engine::Animator>();
}

void FXAnimControll::OnEnable() {
    if (!isInit) {
        isInit = true;
        return;
    }
    if (engine::Animator* a = anim.get()) a->Play(a->currentStateName());
    StartCoroutine(RetireAfter());
}

engine::Routine FXAnimControll::RetireAfter() {
    // The configured time alone decides the effect's life, whatever the length of the animator
    // state.
    co_await engine::WaitForSeconds(animTimeSec);
    DespawnEffect(gameObject());
}
