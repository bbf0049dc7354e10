#pragma once
// What one frame shows, as a flat list the renderers read. The model never knows whether it is drawn:
// draw sources (the world through the main camera, the UI canvases) fill the list at the drawing step,
// and a renderer (the window, or the software one behind screenshots) turns it into pixels.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/render/sprite_style.h"
#include "engine/render/texture.h"

namespace engine {

enum class DrawKind : uint8_t { Quad, Text };
enum class FillMethod : uint8_t { None, Horizontal, Vertical, Radial360 };
enum class TextAlign : uint8_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct DrawCommand {
    DrawKind kind = DrawKind::Quad;
    Rect rect;                  // screen pixels, origin at the bottom left
    float rotationDeg = 0;      // counter-clockwise around `pivot`
    Vector2 pivot{0.5f, 0.5f};  // within the rect, 0..1
    Color color = Color::white();
    // Quads: a picture from data/ by this name when one exists, else a placeholder shape styled by the name.
    std::string sprite;
    Ref<Texture2D> texture;  // a texture made at run time; drawn instead of `sprite` when set
    std::string label;       // written on placeholders
    FillMethod fill = FillMethod::None;
    float fillAmount = 1.0f;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool flipX = false, flipY = false;
    // Texts.
    std::string text;
    int fontSize = 24;
    TextAlign align = TextAlign::MiddleCenter;
    bool richText = true;  // colour tags in `text` colour its runs; off, the text is drawn as written
    // Clipping to a screen rect (scroll views); an empty rect clips nothing.
    Rect clip;
};

struct DrawList {
    Color clearColor = Color(0.19f, 0.3f, 0.47f, 1);
    int width = 720, height = 1280;
    std::vector<DrawCommand> commands;  // back to front
    // The game's own placeholder styles by sprite name, which come before a renderer's styles file; none
    // when the list was not collected by Graphics.
    const RuntimeStyles* styles = nullptr;
    void Clear() { commands.clear(); }
};

class DrawSource {
  public:
    virtual ~DrawSource() = default;
    // World sources draw before UI; among equals, the order they were added.
    virtual int drawOrder() const = 0;
    virtual void CollectDraw(DrawList& out) = 0;
};

class Renderer {
  public:
    virtual ~Renderer() = default;
    virtual void Render(const DrawList& frame) = 0;
    // The last frame rendered as opaque RGBA, row 0 at the top; 0 x 0 when the renderer keeps no pixels or
    // has drawn nothing yet.
    virtual void CaptureInto(Texture2D& out) const { out.Resize(0, 0); }
};

// Collects the frame's draw list at the drawing step and hands it to the renderer.
class Graphics final : public EngineSystem {
  public:
    explicit Graphics(Engine& e) : engine_(e) {}
    void AddSource(DrawSource* s);
    void RemoveSource(DrawSource* s);
    void SetRenderer(Renderer* r) { renderer_ = r; }
    // The placeholder style of an exact sprite name, set by the game from its own tables.
    void SetStyle(const std::string& spriteName, SpriteStyle style);
    const RuntimeStyles& styles() const { return styles_; }
    Renderer* renderer() const { return renderer_; }
    // The last list drawn; also filled on demand for tests and screenshots.
    const DrawList& lastFrame() const { return frame_; }
    const DrawList& Collect();
    void Draw() override;
    // The frame as drawn, for game code that saves or shares the screen: the picture of this frame's
    // drawing step when it ran (the routines waiting for the end of the frame come after it), else the
    // model as it stands now, drawn for the purpose, so a headless run captures too. False without a
    // renderer that keeps its pixels.
    bool CaptureFrame(Texture2D& out);
    // The same frame encoded as PNG; empty when there is no picture of it.
    std::vector<uint8_t> CaptureFramePng();

  private:
    Engine& engine_;
    std::vector<DrawSource*> sources_;
    Renderer* renderer_ = nullptr;
    DrawList frame_;
    RuntimeStyles styles_;
    uint64_t drawnFrame_ = 0;  // frameCount of the last drawing step that reached the renderer
};

}  // namespace engine
