// Walking, stopping and starting an attack: what the unit's orders end in.
#include "combat/hero_controll.h"
#include "combat/move_controll.h"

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
