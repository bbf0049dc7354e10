#pragma once
// What the in-process kits show where a real service would cover part of the screen (a banner strip, an
// advert, a system dialog): labelled placeholder shapes drawn above the game's interface, so a window run or
// a screenshot shows what is up. Kits hold a LocalOverlayPanel for as long as their picture should stay.
#include <map>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/render/draw_list.h"

namespace kits {

struct OverlayPicture {
    engine::Rect rect;   // screen pixels, origin at the bottom left
    std::string sprite;  // the placeholder style by name ("overlay_dialog", "overlay_advert", ...)
    std::string label;
};

// The pictures up now; shared with the panels, so that a panel outliving the engine's systems (a kit torn
// down after them) stays harmless.
struct OverlayPictures {
    std::map<int, OverlayPicture> up;  // drawn in the order they went up
    int nextId = 1;
};

class LocalOverlay final : public engine::EngineSystem, public engine::DrawSource {
  public:
    explicit LocalOverlay(engine::Engine& engine);
    static LocalOverlay& Of(engine::Engine& engine) { return engine.System<LocalOverlay>(); }

    const std::shared_ptr<OverlayPictures>& pictures() const { return pictures_; }
    // Read back: the labels up now, in drawing order.
    std::vector<std::string> labels() const;

    int drawOrder() const override { return 1000; }  // above every canvas
    void CollectDraw(engine::DrawList& out) override;

    // Where the usual pictures sit on a screen of the engine's size.
    static engine::Rect FullScreen(const engine::Engine& engine);
    static engine::Rect Dialog(const engine::Engine& engine);

  private:
    std::shared_ptr<OverlayPictures> pictures_;
};

// One picture, up while the panel holds it.
class LocalOverlayPanel {
  public:
    LocalOverlayPanel() = default;
    ~LocalOverlayPanel() { Hide(); }
    LocalOverlayPanel(const LocalOverlayPanel&) = delete;
    LocalOverlayPanel& operator=(const LocalOverlayPanel&) = delete;

    // Replaces what this panel showed before.
    void Show(engine::Engine& engine, OverlayPicture picture);
    void Hide();
    bool shown() const { return id_ != 0; }

  private:
    std::weak_ptr<OverlayPictures> pictures_;
    int id_ = 0;
};

}  // namespace kits
