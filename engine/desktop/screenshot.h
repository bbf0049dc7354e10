#pragma once
// Screenshots: the software renderer's last frame written as a PNG file.
#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

class SoftwareRenderer;

// Writes through a temporary file renamed over `file`, so a failed write never leaves half a picture.
// False with `error` set when nothing was drawn yet or the file cannot be written.
bool SaveScreenshot(const SoftwareRenderer& renderer, const std::filesystem::path& file, std::string* error);

// "screenshot-YYYYMMDD-HHMMSS-mmm.png" for a UTC instant shown at a local offset.
std::string ScreenshotFileName(int64_t utcMicros, int localOffsetSeconds);

}  // namespace engine
