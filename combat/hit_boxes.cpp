/*
 * Turns trigger contacts of weapons and projectiles into hits. Both components pass their owner's
 * object, stat and attachment name to Strike, which filters by tag, shows the effect and sends the
 * damage message, so the two kinds of hit follow the same rules. A contact does nothing while the
 * owner reference is null.
 */
#include "combat/hit_boxes.h"

#include "combat/bullet_controll.h"
#include "combat/hero_controll.h"
#include "foundation/object_pooler.h"

namespace {

// The hit shows halfway between the touched object and the hit box, then the touched object is told.
void Strike(engine::Component& box, engine::GameObject& attacker, const HeroStat& stat,
            engine::HitBoxFollower* follower, std::string& attachmentName, engine::Collider2D* other) {
    engine::GameObject* touched = other->gameObject();
    // Equal tags mean the same side, and untagged objects take no part in the fight, so neither
    // causes an effect or a message.
    if (touched->CompareTag(attacker.tag()) || touched->CompareTag("Untagged")) return;
    if (ObjectFastPooler* pool = ObjectFastPooler::Instance()) {
        engine::Vector3 at = (other->transform()->position() + box.transform()->position()) * 0.5f;
        at.z = 0;
        pool->SpawnFromPool("BulletFatExplosionBlue", at, engine::Quaternion::identity());
    }
    // Noted on the attacker before the message goes out, so the name is current while the receiver
    // handles the hit.
    if (follower) attachmentName = follower->currentAttachmentName();
    touched->SendMessage("DamageHit", stat);
}

}  // namespace

void AttackWeapon::Start() {
    if (!heroControll) heroControll = GetComponentInParent<HeroControll>(true);
    if (!follower) follower = GetComponent<engine::HitBoxFollower>();
}

void AttackWeapon::OnTriggerEnter2D(engine::Collider2D* other) {
    HeroControll* unit = heroControll.get();
    if (!unit || !other) return;
    Strike(*this, *unit->gameObject(), unit->stat, follower.get(), unit->currentAttachmentName, other);
}

void AttackBullet::Start() {
    if (!follower) follower = GetComponent<engine::HitBoxFollower>();
}

void AttackBullet::OnTriggerEnter2D(engine::Collider2D* other) {
    BulletControll* bullet = bulletControll.get();
    if (!bullet || !other) return;
    Strike(*this, *bullet->gameObject(), bullet->stat, follower.get(), bullet->currentAttachmentName, other);
}
