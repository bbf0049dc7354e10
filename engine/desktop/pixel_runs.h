#pragma once
// Blits of kept ARGB8888 pictures into the frame without SDL's per-pixel loop: each row of a picture is
// known as runs of opaque pixels (copied whole) and see-through ones (mixed), and its clear pixels are
// skipped. The mix is the very arithmetic of SDL's alpha blit of such pictures on x86-64, so a frame
// drawn this way has the pixels SDL would give it; OwnBlendMatchesSdl checks that on the SDL at hand.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// ARGB8888 pixels, a row every `pitch` pixels.
struct ArgbPixels {
    uint32_t* pixels = nullptr;
    int width = 0, height = 0, pitch = 0;
};

// The pixel of a straight-alpha `src` drawn over `dst` as SDL's blend gives it.
uint32_t BlendPixel(uint32_t src, uint32_t dst);
// The same for `n` pixels whose alpha lies strictly between 0 and 255.
void BlendRow(const uint32_t* src, uint32_t* dst, int n);
// Whether BlendPixel is what this process's SDL does: checked once, on every alpha over a few colours.
bool OwnBlendMatchesSdl();

// The part of `rect` inside `clip`; w or h 0 when none.
PixelRect Intersect(const PixelRect& rect, const PixelRect& clip);

class PixelRuns {
  public:
    void Build(const ArgbPixels& picture);
    bool opaque() const { return opaque_; }
    size_t bytes() const { return rowStart_.capacity() * sizeof(uint32_t) + runs_.capacity() * sizeof(Run); }
    // Draws the part `src` of `picture` (the pixels the runs were built from), turned over along the axes
    // asked for, with its top-left corner at (x, y) of `to`, only within `clip` (which lies inside `to`).
    void Blit(const ArgbPixels& picture, PixelRect src, ArgbPixels& to, int x, int y, PixelRect clip,
              bool flipX = false, bool flipY = false) const;

    // Blit's draw of the nearest-pixel copy of `picture` at outW x outH (each pixel the one under its
    // centre), made on the way rather than kept; the picture's runs tell which pixels to copy and mix.
    void BlitResampled(const ArgbPixels& picture, int outW, int outH, PixelRect src, ArgbPixels& to, int x,
                       int y, PixelRect clip, bool flipX, bool flipY) const;

  private:
    struct Run {
        int32_t x = 0;
        int32_t length = 0;  // negative: see-through pixels to mix
    };
    std::vector<uint32_t> rowStart_;  // the first run of each row; one more for the end
    std::vector<Run> runs_;
    bool opaque_ = false;
};

// Fills `rect` (clipped to `clip`) as a blit of a picture of one `pixel` would.
void FillPixels(ArgbPixels& to, PixelRect rect, PixelRect clip, uint32_t pixel);

}  // namespace engine
