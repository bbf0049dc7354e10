#include "engine/render/draw_list.h"

#include <algorithm>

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

const DrawList& Graphics::Collect() {
    frame_.Clear();
    frame_.width = engine_.config().screenWidth;
    frame_.height = engine_.config().screenHeight;
    for (DrawSource* s : sources_)
        s->CollectDraw(frame_);
    return frame_;
}

void Graphics::Draw() {
    Collect();
    if (renderer_) renderer_->Render(frame_);
}

}  // namespace engine
