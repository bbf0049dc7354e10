#pragma once
// Projectiles: a pooled object a unit fires, carrying the shooter's side (its tag) and stats, flying to a
// point or after a target, and hitting a unit of the other side on contact or on arrival. BulletFX retires
// a projectile whose particle effect has died; SpineControll drives the projectile's skeleton, whose
// events can drop or chain further projectiles.
#include <memory>
#include <string>
#include <string_view>

#include "engine/animation/particles.h"
#include "engine/animation/skeleton.h"
#include "engine/core/engine.h"
#include "foundation/heros_data.h"

class AttackBullet;
class HeroControll;

enum class BULLETTYPE { Bullet = 0, Drop = 1 };

class BulletControll : public engine::Component {
  public:
    engine::Ref<engine::GameObject> bullet;  // the art; its x scale is the facing (+1 faces left)
    std::string animName;                    // what the skeleton plays when the projectile is taken
    std::string key;                         // a hero key: the projectile's own stats when not empty
    int level = 1;
    HeroStat stat;
    engine::Ref<engine::GameObject> target;
    std::string currentAttachmentName;
    engine::Ref<AttackBullet> attackBullet;  // found among the children when unset
    engine::Vector3 toVector;                // destination minus start, at launch
    engine::Vector3 targetPos;               // the destination, or the offset from the target
    float moveSpeed = 0;
    bool isRotate = false;
    int bulletCount = 4;
    bool isHitAndRemove = true;
    bool isStopAndRemove = true;
    bool isAnimationFinishedAndRemove = false;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnTriggerEnter2D(engine::Collider2D* other) override;

    // ---- launches
    void MoveTo(std::string_view tag, const HeroStat& statData, engine::GameObject* tar, engine::Vector3 pos,
                float sp);
    void MoveTo(BulletControll& bulletControll, engine::Vector3 pos, float sp);
    void MoveTo(HeroControll& heroControll, engine::Vector3 pos, float sp);
    void MoveTo(HeroControll& heroControll, engine::GameObject* tar, engine::Vector3 pos, float sp);
    void MoveTo(HeroControll& heroControll, engine::GameObject* tar, float sp);
    void MoveTo(std::string_view tag, const HeroStat& statData, engine::Vector3 pos, float sp);
    // Arrives after `unitPerSec` seconds wherever the point is; 0 s arrives on the first frame, less stays.
    void MoveToSec(HeroControll& heroControll, engine::Vector3 position, float unitPerSec);

    // Faces the art toward a point: right of the projectile turns it to scale -1, left to +1.
    void SetFlip(engine::Vector3 toPos);
    void DoHit(engine::GameObject* colObject);

  private:
    void Retire();
    // Where the flight goes this frame; false when it does not move at all.
    bool Destination(engine::Vector3& out);

    bool hasTarget_ = false;  // launched after a target, which may have gone since
    engine::Vector3 lastDestination_;
};

class BulletFX : public engine::Component {
  public:
    engine::Ref<BulletControll> bulletControll;

    void OnEnable() override;

  private:
    engine::Routine Watch();
};

class SpineControll : public engine::Component {
  public:
    engine::Ref<BulletControll> bulletControll;                // this object's when unset
    engine::Ref<engine::SkeletonAnimation> skeletonAnimation;  // found among the children when unset
    // The skeleton draws itself; its sorting order is this renderer's.
    engine::Ref<engine::SkeletonAnimation> runtimeSkeletonMeshRender;
    std::shared_ptr<engine::TrackEntry> spineAnimationState;  // the entry this driver started
    bool isLoop = true;

    void Awake() override;
    void OnEnable() override;
    void SetAnimation(std::string_view animName);

  private:
    void OnEvent(const engine::SkeletonEventData& e);
    void Finished(engine::TrackEntry& entry);
    // A follow-up projectile `name` at `at`, launched from this one; null when the pool has none.
    BulletControll* Child(std::string_view name, engine::Vector3 at);
    void Remove();
};
