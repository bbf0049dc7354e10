/*
 * Gathers what the registered draw sources show into one reused frame list and passes it to the
 * renderer. Sources stay sorted by draw order as they are added, so collecting is a plain walk.
 * The frame number of the last render is remembered, which lets a capture reuse that picture
 * instead of rendering again.
 */
#include "engine/render/draw_list.h"

#include <algorithm>

#include "engine/render/png.h"

namespace engine {

void Graphics::AddSource(DrawSource* s) {
    if (std::find(sources_.begin(), sources_.end(), s) != sources_.end()) return;
    sources_.push_back(s);
    std::stable_sort(sources_.begin(), sources_.end(), [](const DrawSource* a, const DrawSource* b) {
        return a->drawOrder() < b->drawOrder();
    });
}

void Graphics::RemoveSource(DrawSource* s) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
}

void Graphics::SetStyle(const std::string& spriteName, SpriteStyle style) {
    styles_.byName[spriteName] = std::move(style);
    ++styles_.version;
}

const DrawList& Graphics::Collect() {
    frame_.Clear();
    frame_.styles = &styles_;
    frame_.width = engine_.config().screenWidth;
    frame_.height = engine_.config().screenHeight;
    for (DrawSource* s : sources_)
        s->CollectDraw(frame_);
    return frame_;
}

void Graphics::Draw() {
    Collect();
    if (!renderer_) return;
    renderer_->Render(frame_);
    drawnFrame_ = engine_.time().frameCount;
}

bool Graphics::CaptureFrame(Texture2D& out) {
    if (!renderer_) {
        out.Resize(0, 0);
        return false;
    }
    const uint64_t now = engine_.time().frameCount;
    // drawnFrame_ starts at 0, so at frame 0 a match would not prove that anything was drawn; that
    // frame is rendered on every capture.
    if (drawnFrame_ != now || now == 0) {
        renderer_->Render(Collect());
        drawnFrame_ = now;
    }
    renderer_->CaptureInto(out);
    return out.width() > 0 && out.height() > 0;
}

std::vector<uint8_t> Graphics::CaptureFramePng() {
    Texture2D screen(0, 0);
    if (!CaptureFrame(screen)) return {};
    return EncodePng(screen);
}

}  // namespace engine
