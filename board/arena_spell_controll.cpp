/*
 * Shows a spell's icon on a pooled object and plays its flight or its arrival as coroutines. Set
 * starts no routine, so a waiting marker stays until Shoot or Done is called or other code takes
 * it back. Shoot stores the target before it starts Flight, which keeps the time and starts Move
 * beside itself; Flight and Arrival both end by giving the object back.
 */
#include "board/arena_spell_controll.h"

#include "combat/effects.h"
#include "foundation/heros_data.h"
#include "foundation/sound_manager.h"

void ArenaSpellControll::OnEnable() {
    if (engine::GameObject* body = center.get()) body->SetActive(true);
}

void ArenaSpellControll::ShowIcon(std::string_view key) {
    engine::SpriteRenderer* picture = icon.get();
    if (!picture) return;
    const HerosData* heroes = HerosData::Instance();
    const engine::Sprite* sprite = heroes ? heroes->GetSpellSprite(key) : nullptr;
    // An unknown key or missing hero data blanks the name, so a reused marker does not keep its
    // last spell's picture.
    picture->sprite = sprite ? sprite->name : std::string();
}

void ArenaSpellControll::Set(std::string_view key) {
    moveTargetPos = transform()->position();
    ShowIcon(key);
}

void ArenaSpellControll::Shoot(engine::Vector2 targetPos, std::string_view key) {
    moveTargetPos = engine::Vector3(targetPos);
    ShowIcon(key);
    StartCoroutine(Flight());
}

void ArenaSpellControll::Done(engine::Vector2 targetPos, std::string_view key) {
    moveTargetPos = engine::Vector3(targetPos);
    ShowIcon(key);
    StartCoroutine(Arrival());
}

engine::Routine ArenaSpellControll::Flight() {
    if (engine::Animator* a = animator.get()) a->SetTrigger("Shoot");
    if (SoundManager* sound = SoundManager::instance(); sound && audioClip) sound->PlaySfx(audioClip);
    // Counted in ticks of 0.1 s: tenths summed as floats do not land exactly on 2.0.
    for (int tick = 1;; ++tick) {
        co_await engine::WaitForSeconds(kTick);
        // Started as a routine of its own, so the count toward the return goes on during the move.
        if (tick == kMoveTick) StartCoroutine(Move());
        if (tick >= kReturnTick) {
            DespawnEffect(gameObject());
            co_return;
        }
    }
}

engine::Routine ArenaSpellControll::Move() {
    engine::Transform* t = transform();
    const engine::Vector2 target = moveTargetPos.xy();
    // The whole distance serves as the speed and is doubled below: 6 units away means 12 a second,
    // so 0.5 s. A distance of 0 ends in the first pass.
    const float speed = engine::Vector2::Distance(t->position().xy(), target);
    while (true) {
        const float dt = engine::Time::deltaTime();
        const engine::Vector2 next = engine::Vector2::MoveTowards(t->position().xy(), target, speed * 2 * dt);
        t->SetPosition({next.x, next.y, t->position().z});
        const float left = engine::Vector2::Distance(next, target);
        if (left < dt * 0.5f || next == target) co_return;
        co_await engine::NextFrame();
    }
}

engine::Routine ArenaSpellControll::Arrival() {
    if (engine::Animator* a = animator.get()) a->SetTrigger("Done");
    co_await engine::WaitForSeconds(kArrivalSeconds);
    DespawnEffect(gameObject());
}
