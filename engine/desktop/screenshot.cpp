/*
 * Turns the renderer's last frame into PNG bytes and writes them to a checked path, and builds
 * time-stamped file names. SaveScreenshot encodes first, so an absent frame is reported before the
 * target path is looked at. The name builder stands apart: it works from its two arguments alone
 * and reads no clock.
 */
#include "engine/desktop/screenshot.h"

#include <SDL2/SDL.h>

#include <cstdio>

#include "engine/core/clock.h"
#include "engine/desktop/software_renderer.h"
#include "engine/render/png.h"
#include "engine/storage/app_folders.h"

namespace engine {

namespace {

// The frame as an opaque PNG, what CaptureInto gives, converted a row at a time rather than into a copy of
// the whole frame.
std::vector<uint8_t> EncodeFrame(const SoftwareRenderer& renderer) {
    const SDL_Surface* s = renderer.surface();
    // Any other pixel format, or no surface at all, takes the slower way through CaptureInto
    // below.
    if (s && s->pixels && s->format->format == SDL_PIXELFORMAT_ARGB8888)
        return EncodePngRows(s->w, s->h, [s](int y, uint8_t* out) {
            // The pitch counts bytes and may exceed four times the width, so the row is found in
            // bytes before the cast.
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                                static_cast<ptrdiff_t>(y) * s->pitch);
            for (int x = 0; x < s->w; ++x, out += 4) {
                // Shifts pick channels by value, so 0xFF102030 gives 16, 32, 48 on either byte
                // order.
                out[0] = static_cast<uint8_t>(row[x] >> 16);
                out[1] = static_cast<uint8_t>(row[x] >> 8);
                out[2] = static_cast<uint8_t>(row[x]);
                out[3] = 255;
            }
        });
    Texture2D frame(0, 0);
    renderer.CaptureInto(frame);
    return EncodePng(frame);
}

}  // namespace

bool SaveScreenshot(const SoftwareRenderer& renderer, const std::filesystem::path& file, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    std::vector<uint8_t> png = EncodeFrame(renderer);
    if (png.empty()) return fail("no frame has been drawn");
    // Checked again at the write: the target may have changed since the run began.
    if (Status target = CheckWriteTarget(file); !target) return fail(target.message());
    if (Status written = WriteFileAtomic(file, png); !written) return fail(written.message());
    return true;
}

std::string ScreenshotFileName(int64_t utcMicros, int localOffsetSeconds) {
    int64_t localMillis = utcMicros / 1000 + int64_t{localOffsetSeconds} * 1000;
    // Rounds down, not towards zero, so times before 1970 keep a non-negative time of day: -1 ms
    // gives day -1 and 86399999 ms, which prints as 23:59:59.999.
    int64_t days = localMillis >= 0 ? localMillis / 86400000 : -((-localMillis + 86399999) / 86400000);
    int64_t msOfDay = localMillis - days * 86400000;
    int y = 0, m = 0, d = 0;
    Clock::CivilFromDays(days, y, m, d);
    char buf[64];
    std::snprintf(buf, sizeof buf, "screenshot-%04d%02d%02d-%02d%02d%02d-%03d.png", y, m, d,
                  static_cast<int>(msOfDay / 3600000), static_cast<int>(msOfDay / 60000 % 60),
                  static_cast<int>(msOfDay / 1000 % 60), static_cast<int>(msOfDay % 1000));
    return buf;
}

}  // namespace engine
