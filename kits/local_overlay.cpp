/*
 * Draws pictures over the screen as one quad each. Panels add and remove entries in a picture set
 * shared with the overlay, which reads that set whenever the graphics system collects draw
 * commands.
 */
#include "kits/local_overlay.h"

namespace kits {

LocalOverlay::LocalOverlay(engine::Engine& engine) : pictures_(std::make_shared<OverlayPictures>()) {
    engine.System<engine::Graphics>().AddSource(this);
}

std::vector<std::string> LocalOverlay::labels() const {
    std::vector<std::string> out;
    for (const auto& [id, picture] : pictures_->up)
        out.push_back(picture.label);
    return out;
}

void LocalOverlay::CollectDraw(engine::DrawList& out) {
    for (const auto& [id, picture] : pictures_->up) {
        engine::DrawCommand quad;
        quad.kind = engine::DrawKind::Quad;
        quad.rect = picture.rect;
        quad.sprite = picture.sprite;
        quad.label = picture.label;
        out.commands.push_back(std::move(quad));
    }
}

engine::Rect LocalOverlay::FullScreen(const engine::Engine& engine) {
    const engine::EngineConfig& c = engine.config();
    return {0, 0, static_cast<float>(c.screenWidth), static_cast<float>(c.screenHeight)};
}

// Centred both ways, since the margins match: a 1000 by 500 screen gives x 100, y 190, width 800,
// height 120.
engine::Rect LocalOverlay::Dialog(const engine::Engine& engine) {
    const engine::Rect screen = FullScreen(engine);
    return {screen.width * 0.1f, screen.height * 0.38f, screen.width * 0.8f, screen.height * 0.24f};
}

void LocalOverlayPanel::Show(engine::Engine& engine, OverlayPicture picture) {
    // Without this, overwriting id_ would leave the earlier picture up with no way to remove it.
    Hide();
    std::shared_ptr<OverlayPictures> pictures = LocalOverlay::Of(engine).pictures();
    id_ = pictures->nextId++;
    pictures->up.emplace(id_, std::move(picture));
    pictures_ = pictures;
}

void LocalOverlayPanel::Hide() {
    if (id_ == 0) return;
    // The lock fails once the picture set is gone, leaving only the panel's own state to reset.
    if (auto pictures = pictures_.lock()) pictures->up.erase(id_);
    id_ = 0;
    pictures_.reset();
}

}  // namespace kits
