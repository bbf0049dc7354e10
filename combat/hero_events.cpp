// The unit's animation events, its two launches (Shoot and Drop), and the player state's castle skill and
// skill shot.
#include "combat/bullet_controll.h"
#include "combat/hero_controll.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"

namespace {

// Dead sets the tag to "Untagged", so a fallen unit stops being a target while its body is still
// active.
bool Usable(engine::GameObject* obj) {
    return obj && obj->activeInHierarchy() && !obj->CompareTag("Untagged");
}

// The height of an object's "Body" bone above it, when it has a skeleton with one.
bool BodyHeight(engine::GameObject& obj, float& height) {
    // False means no skeleton at all, and height is then left as the caller set it. A skeleton
    // without the bone still returns true, with height 0.
    engine::SkeletonAnimation* skel = obj.GetComponentInChildren<engine::SkeletonAnimation>(true);
    if (!skel) return false;
    height = skel->HasBone("Body") ? skel->BonePosition("Body").y - obj.transform()->position().y : 0.0f;
    return true;
}

BulletControll* TakeBullet(std::string_view name, engine::Vector3 at, engine::Quaternion rotation) {
    // Null when there is no pooler, when the pool supplies nothing or when the object is not a
    // projectile; callers test for it.
    ObjectFastPooler* pool = ObjectFastPooler::Instance();
    engine::GameObject* obj = pool ? pool->SpawnFromPool(name, at, rotation) : nullptr;
    return obj ? obj->GetComponent<BulletControll>() : nullptr;
}

// Heals every active unit of the side, of the layer `layer` unless it is empty or "All".
void HealSide(Whos whos, const HeroStat& stat, std::string_view layer) {
    // The side is found by tag, so units that Dead has untagged are left out.
    const bool anyLayer = layer.empty() || layer == "All";
    for (engine::GameObject* obj : engine::GameObject::FindGameObjectsWithTag(EnumName(whos))) {
        HeroControll* unit = obj->GetComponent<HeroControll>();
        if (!unit) continue;
        if (!anyLayer && engine::Engine::Get().LayerToName(obj->layer()) != layer) continue;
        // skillValue is a percentage of each unit's own maximum: 15 on a maximum of 200 restores
        // 30. SetHealth keeps the sum from passing the maximum.
        unit->SetHealth(unit->health + unit->stat.maxHealth * stat.skillValue / 100.0f);
        if (ObjectFastPooler* pool = ObjectFastPooler::Instance())
            if (engine::GameObject* fx = pool->SpawnFromPool("FXHeal", obj->transform()->position(),
                                                             engine::Quaternion::identity()))
                fx->transform()->SetParent(obj->transform());
    }
}

}  // namespace

// ---------------------------------------------------------------- animation events

void HeroControll::OnSkeletonEvent(const engine::SkeletonEventData& e) {
    // The animation sets the moment of contact. The message carries this unit's stat to the
    // target's DamageHit, which weighs it against the target's own element.
    if (e.name == "Attack") {
        if (engine::GameObject* t = target.get()) t->SendMessage("DamageHit", stat);
    } else if (e.name == "Shoot") {
        // The projectile's name comes from the table row, which is null until the unit is set up.
        if (data) Shoot(data->Bulletname, stat, false);
    } else if (e.name == "Drop") {
        if (data) Drop(data->Bulletname, stat);
    } else if (e.name == "NoHitFrame") {
        // The animation itself opens these windows; DamageHit tests both counters.
        noHitFrame = e.intValue;
    } else if (e.name == "NoDamageFrame") {
        noDamageFrame = e.intValue;
    } else if (e.name == "Effect") {
        TakeEffect(e.stringValue, ShootPoint());
    } else if (e.name == "Sound") {
        if (SoundManager* sound = SoundManager::instance()) sound->PlaySfx(e.intValue);
    }
}

// ---------------------------------------------------------------- launches

engine::Vector3 HeroControll::BoneFromUnit(std::string_view bone) const {
    engine::SkeletonAnimation* skel = runtimeSkeletonAnimation.get();
    // Without the bone the offset is zero, so shots start at the unit's own position.
    if (!skel || !skel->HasBone(bone)) return {};
    // A flier's skeleton stands raised above the unit.
    return skel->BonePosition(bone) - transform()->position();
}

engine::Vector3 HeroControll::ShootPoint() const {
    const engine::Vector3 bone = BoneFromUnit("ShootPos");
    // Only x and y come from the bone; the depth stays that of the unit.
    return transform()->position() + engine::Vector3(bone.x, bone.y, 0);
}

engine::Vector3 HeroControll::UntargetedAim() const {
    const engine::Vector3 bone = BoneFromUnit("ShootPos");
    // The sign of the bone's x tells which way the unit faces. With a range of 4 and the bone at
    // -0.5, the aim lies 4 to the left, at the height of the bone.
    float r = data ? data->Range : stat.damgeDistance;
    if (bone.x < 0) r = -r;  // facing left
    return transform()->position() + engine::Vector3(r, bone.y, 0);
}

// Shared first half of Shoot and Drop. The projectile carries its side as its tag, as units do.
// Null when none could be taken, and the callers then launch nothing.
BulletControll* HeroControll::TakeShot(std::string_view skKey, const HeroStat& skStat) {
    BulletControll* shot = TakeBullet(skKey, ShootPoint(), transform()->rotation());
    if (!shot) return nullptr;
    shot->gameObject()->SetTag(EnumName(whos));
    shot->stat = skStat;
    shot->bulletCount = 5;
    return shot;
}

void HeroControll::Shoot(std::string_view skKey, const HeroStat& skStat, bool isFloor) {
    BulletControll* shot = TakeShot(skKey, skStat);
    if (!shot) return;
    const float speed = skStat.bulletSpeed;
    engine::GameObject* aim = target.get();
    if (Usable(aim)) {
        // A negative speed means no flight: the projectile is placed on its target before the
        // launch.
        if (speed < 0) shot->transform()->SetPosition(aim->transform()->position());
        float body = 0;
        // BodyHeight stands first so that body is filled before it is used. Floor shots and
        // targets without a skeleton are aimed at the target's own position, others at the height
        // of its body.
        if (!BodyHeight(*aim, body) || isFloor)
            shot->MoveTo(*this, aim, speed);
        else
            shot->MoveTo(*this, aim, engine::Vector3(0, body, 0), speed);
    } else {
        // With no usable target the shot goes to a fixed point ahead.
        const engine::Vector3 point = UntargetedAim();
        if (speed < 0) shot->transform()->SetPosition(point);
        shot->MoveTo(*this, point, speed);
    }
    // Set again after the launch, so the shot ends up with these values whatever MoveTo did to
    // them.
    shot->stat = skStat;
}

void HeroControll::Drop(std::string_view skKey, const HeroStat& skStat) {
    BulletControll* shot = TakeShot(skKey, skStat);
    if (!shot) return;
    // The same field that Shoot reads as a speed is a flight time here.
    const float seconds = skStat.bulletSpeed;
    engine::GameObject* aim = target.get();
    if (Usable(aim)) {
        if (seconds < 0) shot->transform()->SetPosition(aim->transform()->position());
        // Passes the target's present position, not the object, so the landing point is settled at
        // launch.
        shot->MoveToSec(*this, aim->transform()->position(), seconds);
    } else {
        shot->MoveToSec(*this, UntargetedAim(), seconds);
    }
    shot->stat = skStat;
}

// ---------------------------------------------------------------- the player state's skills

HeroControll* PlayerData::SpawnSkill(Whos whos, std::string_view key, int level, HeroControll* skillHero) {
    // The state's own table comes first, the shared one second. An unknown key does nothing and
    // hands skillHero back.
    HerosData* heroes = herosData ? herosData : HerosData::Instance();
    const SHeroDB* row = heroes ? heroes->FindByKey(key) : nullptr;
    if (!row) return skillHero;
    const HeroStat stat = HerosData::GetStat(*row, level);
    if (skillHero) {
        // Launched as a floor shot, so it aims at the target's feet position instead of its body.
        skillHero->Shoot(row->Bulletname, stat, true);
        if (engine::Animator* a = skillHero->anim.get()) a->SetTrigger("Attack");
    }
    // Healing does not depend on skillHero; it also happens when that is null. The row's
    // Targettype limits it to one layer.
    if (stat.skillName == "Heal") HealSide(whos, stat, row->Targettype);
    return skillHero;
}

// Launch without a unit behind it: the side's tag and the stat are handed to MoveTo in place of
// the shooter.
BulletControll* PlayerData::Shoot(Whos whos, std::string_view bulletName, const HeroStat& skStat,
                                  engine::Vector3 shootPos, engine::GameObject* target, engine::Vector3,
                                  bool isFloor) {
    BulletControll* shot = TakeBullet(bulletName, shootPos, engine::Quaternion::identity());
    if (!shot) return nullptr;
    const std::string tag = EnumName(whos);
    shot->gameObject()->SetTag(tag);
    shot->stat = skStat;
    shot->bulletCount = 5;
    // An inactive or untagged target gets no launch: the shot stays where it was taken.
    if (Usable(target)) {
        if (skStat.bulletSpeed < 0) shot->transform()->SetPosition(target->transform()->position());
        float body = 0;
        // BodyHeight is called whatever isFloor says; the flag only decides whether the height
        // found is used.
        const bool raised = BodyHeight(*target, body) && !isFloor;
        shot->MoveTo(tag, skStat, target, engine::Vector3(0, raised ? body : 0.0f, 0), skStat.bulletSpeed);
    }
    // Reached only when a projectile was taken. The empty layer heals the whole side, whether or
    // not the target was usable.
    if (skStat.skillName == "Heal") HealSide(whos, skStat, {});
    return shot;
}
