#pragma once
// A scene fixture drawn through the software renderer every frame; Save keeps the next frame as a picture
// in the build folder (<name>.png).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/desktop/screenshot.h"
#include "engine/desktop/software_renderer.h"

namespace picturetest {

template <class Scene>
class Pictured : public Scene {
  public:
    Pictured() : renderer_({GAME_CONTENT_DIR}) {
        this->engine().template System<engine::Graphics>().SetRenderer(&renderer_);
        this->engine().SetAlwaysDraw(true);
    }
    ~Pictured() { this->engine().template System<engine::Graphics>().SetRenderer(nullptr); }

    void Save(const std::string& name) {
        this->Step();
        std::string error;
        const std::filesystem::path file = std::filesystem::path(STAGE_PICTURES_DIR) / (name + ".png");
        ASSERT_TRUE(engine::SaveScreenshot(renderer_, file, &error)) << error;
        EXPECT_GT(std::filesystem::file_size(file), 1000u);
    }

  private:
    engine::SoftwareRenderer renderer_;
};

}  // namespace picturetest
