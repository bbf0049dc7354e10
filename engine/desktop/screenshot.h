#pragma once
// Screenshots: the software renderer's last frame written as a PNG file.
#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

class SoftwareRenderer;

// Writes through WriteFileAtomic, so a failed write never leaves half a picture, and refuses a `file` that
// CheckWriteTarget refuses (a link, a device, a FIFO). False with `error` set when nothing was drawn yet or
// the file cannot be written.
bool SaveScreenshot(const SoftwareRenderer& renderer, const std::filesystem::path& file, std::string* error);

// "screenshot-YYYYMMDD-HHMMSS-mmm.png" for a UTC instant shown at a local offset.
std::string ScreenshotFileName(int64_t utcMicros, int localOffsetSeconds);

}  // namespace engine
