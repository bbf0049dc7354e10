/*
 * Flies pooled projectiles from launch to hit and back to the pool, and runs their skeletons.
 * Every launch ends in the first MoveTo, which stores side, stats, aim and speed; Update then
 * moves the projectile each frame. Contact and arrival both go through DoHit, which sends the
 * stats to the unit struck. SpineControll plays the animation, and its skeleton events can launch
 * further projectiles with the parent's side and stats. A launch must follow the enabling of the
 * object, because OnEnable wipes aim and speed.
 */
#include "combat/bullet_controll.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "combat/effects.h"
#include "combat/hero_controll.h"
#include "combat/hit_boxes.h"
#include "foundation/object_pooler.h"
#include "foundation/sound_manager.h"

namespace {

// The engine's vectors compare exactly; arrival is "close enough", as for any moving thing.
bool Approximately(engine::Vector3 a, engine::Vector3 b) {
    // The bound is on the squared distance, so the points count as equal when less than about
    // 0.00001 units apart.
    return (a - b).sqrMagnitude() < 1e-10f;
}

}  // namespace

// ---------------------------------------------------------------- projectile

void BulletControll::Awake() {
    // Stats taken from the hero table by `key` are only a starting value, since each MoveTo
    // overwrites them.
    if (!attackBullet) attackBullet = GetComponentInChildren<AttackBullet>(true);
    if (AttackBullet* box = attackBullet.get()) box->bulletControll = this;
    if (!key.empty())
        if (const HerosData* heroes = HerosData::Instance())
            if (const SHeroDB* row = heroes->FindByKey(key)) stat = HerosData::GetStat(*row, level);
}

// Clears what the last flight left behind. With the speed at 0, Update does nothing until a
// MoveTo, and a full chain count of 4 is restored.
void BulletControll::OnEnable() {
    if (engine::GameObject* art = bullet.get()) art->SetActive(true);
    target = nullptr;
    hasTarget_ = false;
    targetPos = toVector = {};
    moveSpeed = 0;
    bulletCount = 4;
}

void BulletControll::OnDisable() {
    target = nullptr;
    hasTarget_ = false;
    targetPos = toVector = {};
    moveSpeed = 0;
    // Drops the shooter's side until the next launch sets one. `stat` is not cleared here.
    gameObject()->SetTag("Untagged");
}

// The launch the other overloads lead to. With a target, `pos` is an offset from it; without one,
// `pos` is the destination itself. For a target at (3, 0), an offset of (0, 0.5) and a start at
// (1, 0), the destination is (3, 0.5) and toVector is (2, 0.5).
void BulletControll::MoveTo(std::string_view tag, const HeroStat& statData, engine::GameObject* tar,
                            engine::Vector3 pos, float sp) {
    gameObject()->SetTag(std::string(tag));
    stat = statData;
    target = tar;
    // Kept apart from `target`, whose reference can go empty in flight. Destination must still
    // know then that targetPos is an offset and not a point.
    hasTarget_ = tar != nullptr;
    moveSpeed = std::max(sp, 0.0f);
    targetPos = pos;
    const engine::Vector3 own = transform()->position();
    if (tar) {
        lastDestination_ = tar->transform()->position() + pos;
        toVector = lastDestination_ - own;
    } else {
        toVector = pos - own;
    }
    // The flight vector itself, not the destination, decides the first facing.
    if (!isRotate) SetFlip(toVector);
    if (AttackBullet* box = attackBullet.get()) box->bulletControll = this;
}

// The new flight takes the side and stats of `other` but not its target: it goes to a fixed point.
void BulletControll::MoveTo(BulletControll& other, engine::Vector3 pos, float sp) {
    const std::string tag = other.tag();
    const HeroStat s = other.stat;
    MoveTo(tag, s, nullptr, pos, sp);
}

void BulletControll::MoveTo(HeroControll& hero, engine::Vector3 pos, float sp) {
    MoveTo(hero.tag(), hero.stat, nullptr, pos, sp);
}

void BulletControll::MoveTo(HeroControll& hero, engine::GameObject* tar, engine::Vector3 pos, float sp) {
    MoveTo(hero.tag(), hero.stat, tar, pos, sp);
}

// A zero offset aims at the target's own position. If `tar` is null, this is a launch at the zero
// point, which Destination takes as no flight.
void BulletControll::MoveTo(HeroControll& hero, engine::GameObject* tar, float sp) {
    MoveTo(hero.tag(), hero.stat, tar, engine::Vector3::zero(), sp);
}

void BulletControll::MoveTo(std::string_view tag, const HeroStat& statData, engine::Vector3 pos, float sp) {
    MoveTo(tag, statData, nullptr, pos, sp);
}

void BulletControll::MoveToSec(HeroControll& hero, engine::Vector3 position, float unitPerSec) {
    const float distance = engine::Vector3::Distance(transform()->position(), position);
    // `unitPerSec` is a duration: 6 units in 2 s gives a speed of 3. A negative one gives a
    // negative speed, which MoveTo raises to 0.
    const float speed = unitPerSec == 0 ? std::numeric_limits<float>::max() : distance / unitPerSec;
    MoveTo(hero, position, speed);
}

void BulletControll::SetFlip(engine::Vector3 toPos) {
    engine::GameObject* art = bullet.get();
    if (!art) return;
    const float x = transform()->position().x;
    const float scale = art->transform()->localScale().x;
    // The sign test writes the scale only when the art has to turn, and an equal x keeps the
    // present facing. Turning sets a unit scale, so any other size the art had is lost.
    if (toPos.x > x && scale > 0)
        art->transform()->SetLocalScale({-1, 1, 1});
    else if (toPos.x < x && scale < 0)
        art->transform()->SetLocalScale({1, 1, 1});
}

bool BulletControll::Destination(engine::Vector3& out) {
    if (hasTarget_) {
        // A target that went away leaves the projectile flying on to where it was last.
        engine::GameObject* t = target.get();
        // The last position is refreshed only while the target is active, so a target that has
        // been switched off no longer steers the flight.
        if (t && t->activeInHierarchy()) lastDestination_ = t->transform()->position() + targetPos;
        out = lastDestination_;
        return true;
    }
    out = targetPos;
    // Without a target, the zero point stands for no destination, so a projectile cannot be sent
    // to the exact origin this way.
    return !(targetPos == engine::Vector3::zero());
}

void BulletControll::Update() {
    // Projectiles launched at speed 0, such as those from SpineControll::Child, stay where they
    // are and hit by contact only.
    if (!(moveSpeed > 0)) return;
    engine::Vector3 destination;
    if (!Destination(destination)) return;
    engine::Transform* t = transform();
    const engine::Vector3 own = t->position();
    if (isRotate) {
        // The vector points backwards because the art faces left when unturned: flying left gives
        // 0 degrees, flying right 180. The factor turns radians into degrees.
        const engine::Vector3 d = own - destination;
        t->SetRotation(engine::Quaternion::Euler(0, 0, std::atan2(d.y, d.x) * 57.29578f));
    } else {
        SetFlip(destination);
    }
    const engine::Vector3 now =
        engine::Vector3::MoveTowards(own, destination, moveSpeed * engine::Time::deltaTime());
    t->SetPosition(now);
    // With isStopAndRemove off, the projectile stays in play at its destination and keeps
    // following a moving target.
    if (!isStopAndRemove || !Approximately(now, destination)) return;
    engine::GameObject* aim = target.get();
    // Arrival strikes the target even if no contact was reported. A target that has gone or lost
    // its side is not struck, but the projectile is retired all the same.
    if (aim && aim->activeInHierarchy() && !aim->CompareTag("Untagged")) DoHit(aim);
    Retire();
}

void BulletControll::OnTriggerEnter2D(engine::Collider2D* other) {
    if (other) DoHit(other->gameObject());
}

void BulletControll::DoHit(engine::GameObject* colObject) {
    // A contact can still be reported after an earlier hit has switched this projectile off; it
    // must not do damage again.
    if (!gameObject()->activeInHierarchy() || !colObject) return;
    // Only an active unit of another side is struck. Anything Untagged or without a HeroControll
    // is passed through without retiring the projectile.
    if (colObject->CompareTag(tag()) || colObject->CompareTag("Untagged") ||
        !colObject->activeInHierarchy() || !colObject->GetComponent<HeroControll>())
        return;
    if (ObjectFastPooler* pool = ObjectFastPooler::Instance())
        pool->SpawnFromPool("BulletFatExplosionBlue", colObject->transform()->position(),
                            engine::Quaternion::identity());
    colObject->SendMessage("DamageHit", stat);
    // With isHitAndRemove off, the projectile flies on and can strike further units.
    if (isHitAndRemove) Retire();
}

void BulletControll::Retire() {
    // One arrival can ask for this twice, first in DoHit and then in Update, so an object already
    // switched off is left alone.
    if (gameObject()->activeSelf()) DespawnEffect(gameObject());
}

// ---------------------------------------------------------------- particle watch

void BulletFX::OnEnable() {
    StartCoroutine(Watch());
}

engine::Routine BulletFX::Watch() {
    engine::ParticleEffect* effect = GetComponent<engine::ParticleEffect>();
    if (!effect) effect = GetComponentInChildren<engine::ParticleEffect>(true);
    if (!effect) co_return;
    // Held as a reference across the waits, since the effect may be destroyed between two checks;
    // owner and effect are looked up afresh each time.
    engine::Ref<engine::ParticleEffect> ps = effect;
    while (true) {
        co_await engine::WaitForSeconds(0.5);
        BulletControll* owner = bulletControll.get();
        engine::ParticleEffect* p = ps.get();
        if (!owner || !p) co_return;
        // Checked every half second, so the projectile can outlast its effect by about that long.
        // Without the flag the watch goes on and removes nothing.
        if (!p->IsAlive(true) && owner->isAnimationFinishedAndRemove) {
            DespawnEffect(owner->gameObject());
            co_return;
        }
    }
}

// ---------------------------------------------------------------- skeleton driver

void SpineControll::Awake() {
    if (!bulletControll) bulletControll = GetComponent<BulletControll>();
    if (!skeletonAnimation) skeletonAnimation = GetComponentInChildren<engine::SkeletonAnimation>(true);
    if (!runtimeSkeletonMeshRender) runtimeSkeletonMeshRender = skeletonAnimation;
    engine::SkeletonAnimation* skel = skeletonAnimation.get();
    if (!skel) return;
    // Heard from the first flight on: a projectile can be fired before its first frame.
    skel->AddEventListener([this](engine::TrackEntry&, const engine::SkeletonEventData& e) { OnEvent(e); });
    skel->AddStartListener([](engine::TrackEntry&) {});
    // Complete and end share one handler. Whichever comes first removes the projectile, and Remove
    // forgets the entry, so the other finds nothing to match. A looping animation completes at the
    // end of its first round.
    skel->AddCompleteListener([this](engine::TrackEntry& e) { Finished(e); });
    skel->AddEndListener([this](engine::TrackEntry& e) { Finished(e); });
}

void SpineControll::OnEnable() {
    if (BulletControll* owner = bulletControll.get()) SetAnimation(owner->animName);
}

void SpineControll::SetAnimation(std::string_view animName) {
    if (engine::SkeletonAnimation* skel = skeletonAnimation.get(); skel && skel->Initialize()) {
        skel->SetToSetupPose();
        spineAnimationState = nullptr;  // the entry cleared away is not this flight's
        skel->ClearTracks();
        spineAnimationState = skel->SetAnimation(0, animName, isLoop);
    }
    // Lower projectiles draw in front.
    if (engine::SkeletonAnimation* renderer = runtimeSkeletonMeshRender.get())
        renderer->sortingOrder = 1024 - static_cast<int>(transform()->position().y * 10);
}

void SpineControll::Finished(engine::TrackEntry& entry) {
    BulletControll* owner = bulletControll.get();
    if (!owner || !owner->isAnimationFinishedAndRemove) return;
    // Events from an entry other than the one this driver started must not end the present flight.
    if (!spineAnimationState || spineAnimationState.get() != &entry) return;
    Remove();
}

void SpineControll::Remove() {
    // Forgotten before the tracks are cleared, so that an end event raised by the clearing cannot
    // lead back here through Finished.
    spineAnimationState = nullptr;
    DespawnEffect(gameObject());
    if (engine::SkeletonAnimation* skel = skeletonAnimation.get()) {
        skel->SetToSetupPose();
        skel->ClearTracks();
    }
}

BulletControll* SpineControll::Child(std::string_view name, engine::Vector3 at) {
    BulletControll* parent = bulletControll.get();
    ObjectFastPooler* pool = ObjectFastPooler::Instance();
    if (!parent || !pool) return nullptr;
    engine::GameObject* obj = pool->SpawnFromPool(name, at, transform()->rotation());
    BulletControll* child = obj ? obj->GetComponent<BulletControll>() : nullptr;
    // If the pool hands back this very projectile, there is no child: launching it would overwrite
    // the flight still in progress.
    if (!child || child == parent) return nullptr;
    // Speed 0 leaves the child standing at `at`, with the parent's side and stats.
    child->MoveTo(*parent, at, 0);
    return child;
}

void SpineControll::OnEvent(const engine::SkeletonEventData& e) {
    BulletControll* parent = bulletControll.get();
    engine::SkeletonAnimation* skel = skeletonAnimation.get();
    const engine::Vector2 bone = skel ? skel->BoneOffset("ShootPos") : engine::Vector2{};
    const engine::Vector3 here = transform()->position();
    if (e.name == "Drop") {
        Child(e.stringValue, here + engine::Vector3(bone.x, bone.y, 0));
    } else if (e.name == "Chain") {
        // The count limits the chain: a launched projectile has 4, its child 3, and the one that
        // reaches 0 adds no more.
        if (!parent || parent->bulletCount <= 0) return;
        // The bone's offset is drawn for art facing left, so it is mirrored for a flight to the
        // right: -0.5 becomes 0.5.
        const float x = parent->toVector.x < 0 ? bone.x : -bone.x;
        if (BulletControll* child = Child(e.stringValue, here + engine::Vector3(x, bone.y, 0))) {
            // Both values must be set after Child returns, as enabling resets the count to 4 and
            // MoveTo works out its own toVector. Handing on the parent's vector keeps the chain
            // going the same way.
            child->toVector = parent->toVector;
            child->bulletCount = parent->bulletCount - 1;
        }
    } else if (e.name == "Remove") {
        Remove();
    } else if (e.name == "Sound") {
        if (SoundManager* sound = SoundManager::instance()) sound->PlaySfx(e.intValue);
    }
}
