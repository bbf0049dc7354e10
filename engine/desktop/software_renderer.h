#pragma once
// Draws a frame's draw list into pixels with SDL's software renderer. It is the one rasterizer behind the
// window, headless screenshots and tests, so all of them see the same pixels; it needs no display.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/render/draw_list.h"
#include "engine/render/texture.h"

struct SDL_Surface;

namespace engine {

struct SoftwareRendererConfig {
    std::filesystem::path contentDir;  // sprites/<name>.png and styles.json; empty: neither
    std::filesystem::path latinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::filesystem::path hangulFont = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
    // Kept pictures are drawn by our own blit where it gives SDL's pixels; off, every one goes through
    // SDL's (the reference the own blit is held to).
    bool ownBlits = true;
    // Kept pictures (placeholders, texts, sprites) beyond this many bytes go, those used longest ago
    // first, never one of the frame drawn: a few screens' worth, so going back and forth finds theirs.
    // Pictures of 128 KiB or more (a window's panel, a backdrop) go as soon as a frame does not draw them.
    size_t pictureBudget = size_t{32} << 20;
    // Off, no picture outlives the command that drew it, nor a text's the frame: for runs that draw a frame
    // only now and then (headless ones, for a screenshot), where none would be drawn again and holding a
    // frame's pictures together would only raise the peak of memory. The pixels are the same.
    bool keepPictures = true;
};

class SoftwareRenderer final : public Renderer {
  public:
    explicit SoftwareRenderer(SoftwareRendererConfig config);
    ~SoftwareRenderer() override;
    SoftwareRenderer(const SoftwareRenderer&) = delete;
    SoftwareRenderer& operator=(const SoftwareRenderer&) = delete;

    void Render(const DrawList& frame) override;

    uint64_t framesRendered() const;
    // Placeholder pictures drawn pixel by pixel so far (shape and label); scaled and tinted copies of
    // them are not counted.
    uint64_t placeholderPicturesMade() const;
    // The bytes of the pictures kept after the last frame.
    size_t keptPictureBytes() const;
    // The last frame (ARGB8888), which the window presents; null before the first one.
    SDL_Surface* surface() const;
    // The last frame as opaque RGBA, row 0 at the top; a 0 x 0 texture before the first frame.
    void CaptureInto(Texture2D& out) const override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
