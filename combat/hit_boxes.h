#pragma once
// Hit boxes: trigger areas that follow a skeleton's bounding box and turn every contact with an object of
// the other side into the message "DamageHit" with the attacker's stat. AttackWeapon sits on a unit's
// weapon and hits with the unit's stat; AttackBullet sits on a projectile and hits with the projectile's.
// The receiver decides everything else.
#include "engine/animation/hit_box_follower.h"
#include "engine/core/engine.h"

class HeroControll;
class BulletControll;

class AttackWeapon : public engine::Component {
  public:
    engine::Ref<HeroControll> heroControll;        // the nearest unit among the parents when unset
    engine::Ref<engine::HitBoxFollower> follower;  // this object's when unset

    void Start() override;
    void OnTriggerEnter2D(engine::Collider2D* other) override;
};

class AttackBullet : public engine::Component {
  public:
    engine::Ref<BulletControll> bulletControll;  // set by the projectile
    engine::Ref<engine::HitBoxFollower> follower;

    void Start() override;
    void OnTriggerEnter2D(engine::Collider2D* other) override;
};

// A marker with no fields and no behaviour.
class HitControll : public engine::Component {};
