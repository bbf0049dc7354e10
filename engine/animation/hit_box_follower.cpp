/*
 * Copies one active hit box of a skeleton onto this object's BoxCollider2D each late update,
 * through Refresh. Awake settles the skeleton and collider references first. Enabling, disabling
 * and finding no match all end in Hide, so the followed name and the collider's enabled state are
 * cleared together.
 */
#include "engine/animation/hit_box_follower.h"

#include <cmath>

namespace engine {

void HitBoxFollower::Awake() {
    if (!skeleton) {
        SkeletonAnimation* found = GetComponentInParent<SkeletonAnimation>(true);
        if (!found)
            found = transform()->root()->gameObject()->GetComponentInChildren<SkeletonAnimation>(true);
        skeleton = found;
    }
    if (!collider) {
        BoxCollider2D* own = GetComponent<BoxCollider2D>();
        if (!own) {
            own = gameObject()->AddComponent<BoxCollider2D>();
            // Set just on a collider added here; one already on the object keeps its own trigger
            // setting.
            own->isTrigger = true;
        }
        collider = own;
    }
    Hide();
}

void HitBoxFollower::OnEnable() {
    Hide();
}

void HitBoxFollower::OnDisable() {
    Hide();
}

void HitBoxFollower::LateUpdate() {
    Refresh();
}

void HitBoxFollower::Hide() {
    current_.clear();
    if (BoxCollider2D* c = collider.get(); c && c->enabled()) c->SetEnabled(false);
}

void HitBoxFollower::Refresh() {
    SkeletonAnimation* skel = skeleton.get();
    BoxCollider2D* c = collider.get();
    if (!c) return;
    if (!skel || !skel->isActiveAndEnabled()) {
        Hide();
        return;
    }
    for (const SkeletonHitBox& box : skel->ActiveHitBoxes()) {
        if (!boxName.empty() && box.box != boxName) continue;
        // Skeleton space to this object's space; the size follows the ratio of the two scales.
        const Transform& from = *skel->transform();
        const Transform& to = *transform();
        Vector3 world = from.TransformPoint(Vector3(box.center));
        c->offset = to.InverseTransformPoint(world).xy();
        Vector3 a = from.lossyScale(), b = to.lossyScale();
        // A mirrored scale is negative, hence fabs. With scales 2 and 0.5 the ratio is 4, so a 0.6
        // wide box becomes 2.4. A zero scale here gives size 0 instead of a division by zero.
        c->size = {box.size.x * (b.x != 0.0f ? std::fabs(a.x / b.x) : 0.0f),
                   box.size.y * (b.y != 0.0f ? std::fabs(a.y / b.y) : 0.0f)};
        current_ = box.box;
        if (!c->enabled()) c->SetEnabled(true);
        return;
    }
    Hide();
}

}  // namespace engine
