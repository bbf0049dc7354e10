// Walking, stopping and starting an attack: what the unit's orders end in.
#include "combat/hero_controll.h"
#include "combat/move_controll.h"
#include "kits/network_view.h"

void HeroControll::MoveTo(engine::Vector3 toPos, float speed) {
    if (health <= 0) return;
    if (MoveControll* mover = moveControll.get()) mover->MoveTo(toPos.xy(), speed);
}

void HeroControll::MoveStop(engine::Vector3) {
    if (health <= 0) return;
    if (MoveControll* mover = moveControll.get()) mover->Stop();
}

void HeroControll::DoAttack() {
    if (health <= 0) return;
    if (isBoss) noHitFrame = 30;
    if (engine::GameObject* t = target.get())
        if (MoveControll* mover = moveControll.get())
            mover->SetFlip(transform()->position().x - t->transform()->position().x);
    if (engine::Animator* a = anim.get(); a && data && !data->Attackanim.empty())
        a->SetTrigger(data->Attackanim);
}

// ---------------------------------------------------------------- the owner's calls

void HeroControll::MoveTo(engine::Vector3 toPos, float speed, const kits::MessageInfo& info) {
    // The two players see the field mirrored left to right.
    if (!FromLocalPlayer(info)) toPos.x = -toPos.x;
    MoveTo(toPos, speed);
}

void HeroControll::MoveStop(engine::Vector3 toPos, const kits::MessageInfo&) {
    MoveStop(toPos);
}

void HeroControll::DoAttack(const kits::MessageInfo&) {
    DoAttack();
}

void HeroControll::DoDead(const kits::MessageInfo&) {
    if (isBattle) SetState(CharacterState::Dead);
}

void HeroControll::OnSerializeView(kits::NetworkStream& stream, const kits::MessageInfo&) {
    const engine::Rigidbody2D* body = rigidbody.get();
    if (stream.IsWriting()) {
        stream.SendNext(health);
        stream.SendNext(body ? body->position() : transform()->position().xy());
    } else {
        // Unclamped: the owner's value as it is. The position comes from the calls and the own mover.
        health = stream.Receive<float>(health);
        stream.Receive<engine::Vector2>();
    }
}
