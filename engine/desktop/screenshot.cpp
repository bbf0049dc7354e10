#include "engine/desktop/screenshot.h"

#include <cstdio>

#include "engine/core/clock.h"
#include "engine/desktop/software_renderer.h"
#include "engine/render/png.h"
#include "engine/storage/app_folders.h"

namespace engine {

bool SaveScreenshot(const SoftwareRenderer& renderer, const std::filesystem::path& file, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    Texture2D frame(0, 0);
    renderer.CaptureInto(frame);
    std::vector<uint8_t> png = EncodePng(frame);
    if (png.empty()) return fail("no frame has been drawn");
    // Checked again at the write: the target may have changed since the run began.
    if (Status target = CheckWriteTarget(file); !target) return fail(target.message());
    if (Status written = WriteFileAtomic(file, png); !written) return fail(written.message());
    return true;
}

std::string ScreenshotFileName(int64_t utcMicros, int localOffsetSeconds) {
    int64_t localMillis = utcMicros / 1000 + int64_t{localOffsetSeconds} * 1000;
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
