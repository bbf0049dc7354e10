/*
 * Turns the registered world drawables into screen-space quads. For each camera in depth order a
 * view is built from its pixel rectangle, position and size; the drawables on its layers are
 * sorted and asked to draw, and can use the view to place their quads. The list holds plain
 * pointers and reads through them at each collection, so an owner must be removed before it is
 * freed.
 */
#include "engine/render/world_renderer.h"

#include <algorithm>

#include "engine/render/camera.h"

namespace engine {

void WorldView::AddQuad(DrawList& out, const Transform& t, Vector2 localCenter, Vector2 size,
                        DrawCommand cmd) const {
    Vector3 scale = t.lossyScale();
    Vector2 center = t.TransformPoint(Vector3(localCenter)).xy();
    float w = std::fabs(size.x * scale.x) * pixelsPerUnit;
    float h = std::fabs(size.y * scale.y) * pixelsPerUnit;
    if (w <= 0.0f || h <= 0.0f) return;
    Vector2 sc = WorldToScreen(center);
    // Skip what lies wholly outside the camera's part of the screen, whatever the rotation.
    float reach = 0.5f * std::sqrt(w * w + h * h);
    // reach is half the diagonal, the farthest a corner gets from the centre at any rotation: a 30
    // x 40 quad has a reach of 25.
    if (sc.x + reach < pixelRect.x || sc.x - reach > pixelRect.xMax() || sc.y + reach < pixelRect.y ||
        sc.y - reach > pixelRect.yMax())
        return;
    cmd.kind = DrawKind::Quad;
    cmd.rect = {sc.x - w * 0.5f, sc.y - h * 0.5f, w, h};
    cmd.pivot = {0.5f, 0.5f};
    cmd.rotationDeg = t.eulerAngles().z;
    // The size lost its sign above, so mirroring is carried by the flags; toggling lets a negative
    // scale cancel a flip already asked for.
    if (scale.x < 0.0f) cmd.flipX = !cmd.flipX;
    if (scale.y < 0.0f) cmd.flipY = !cmd.flipY;
    if (clipToRect) cmd.clip = pixelRect;
    out.commands.push_back(std::move(cmd));
}

WorldRenderer::WorldRenderer(Engine& e) {
    e.System<Graphics>().AddSource(this);
}

void WorldRenderer::Add(Component* owner, WorldDrawable* drawable) {
    for (const Item& i : items_)
        if (i.owner == owner) return;
    items_.push_back({owner, drawable});
}

void WorldRenderer::Remove(Component* owner) {
    items_.erase(
        std::remove_if(items_.begin(), items_.end(), [&](const Item& i) { return i.owner == owner; }),
        items_.end());
}

void WorldRenderer::CollectDraw(DrawList& out) {
    if (Camera* main = Camera::main()) out.clearColor = main->backgroundColor;
    std::vector<Camera*> cams = Camera::allCameras();
    std::stable_sort(cams.begin(), cams.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    for (const Camera* cam : cams) {
        WorldView view;
        view.camera = cam;
        view.pixelRect = cam->pixelRect();
        view.center = cam->transform()->position().xy();
        // A view 1280 pixels high with a size of 5 gives 1280 / 10 = 128 pixels per unit. A size
        // of zero or less gives 0, and the camera is skipped below.
        view.pixelsPerUnit =
            cam->orthographicSize > 0.0f ? view.pixelRect.height / (2.0f * cam->orthographicSize) : 0.0f;
        view.clipToRect = !(cam->rect == Rect(0, 0, 1, 1));
        if (view.pixelsPerUnit <= 0.0f) continue;
        scratch_.clear();
        for (const Item& i : items_) {
            const GameObject* go = i.owner->gameObject();
            if (i.owner->IsDestroying() || go->IsDestroying()) continue;
            int layer = go->layer();
            if (layer < 0 || layer >= 32 || !((static_cast<uint32_t>(cam->cullingMask) >> layer) & 1u))
                continue;
            scratch_.push_back({i.drawable->drawSortingOrder(), i.owner->GetInstanceID(), i.drawable});
        }
        // Instance ids break ties, so equal orders can't swap between frames although std::sort is
        // not stable.
        std::sort(scratch_.begin(), scratch_.end(), [](const Sorted& a, const Sorted& b) {
            return a.order != b.order ? a.order < b.order : a.id < b.id;
        });
        for (const Sorted& s : scratch_)
            s.drawable->CollectWorldDraw(view, out);
    }
}

}  // namespace engine
