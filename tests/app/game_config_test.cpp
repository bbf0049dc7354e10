/*
 * Checks how launch options become an engine configuration and how a bad settings file stops a
 * start. Gameplay numbers are drawn through real engines, so the seed is followed from option to
 * result, and the settings case runs the whole game entry point.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/game_app.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "tests/support/temp_dir.h"

namespace {

// Random::Range is static, so the engine built here is what ties the draws to the config's seed.
std::vector<int> Draws(const engine::EngineConfig& config) {
    engine::Engine e(config);
    std::vector<int> out;
    for (int i = 0; i < 16; ++i)
        out.push_back(engine::Random::Range(0, 1000000));
    return out;
}

}  // namespace

TEST(GameConfig, ASeedRepeatsTheGameplayDrawsAndNoSeedDrawsAnewEachStart) {
    app::Options seeded;
    seeded.seed = 12345;
    const engine::EngineConfig a = app::GameConfig(seeded, GAME_CONTENT_DIR);
    const engine::EngineConfig b = app::GameConfig(seeded, GAME_CONTENT_DIR);
    EXPECT_EQ(a.randomSeed, 12345u);
    EXPECT_EQ(Draws(a), Draws(b));

    const app::Options unseeded;
    const engine::EngineConfig c = app::GameConfig(unseeded, GAME_CONTENT_DIR);
    const engine::EngineConfig d = app::GameConfig(unseeded, GAME_CONTENT_DIR);
    // The two configs already differ here, so the fresh seed is picked while the config is made,
    // before an engine exists.
    EXPECT_NE(c.randomSeed, d.randomSeed);
    EXPECT_NE(Draws(c), Draws(d));
}

TEST(GameConfig, AFirstSceneThatIsNoTextStopsTheStartNamingTheFile) {
    testsupport::TempDir content;
    testsupport::TempDir data;
    // Each value is valid JSON but not a string; the array even holds a scene name and is still
    // refused.
    for (const char* value : {"5", "null", "[\"TitleScene\"]"}) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // RunGame reads it.
        std::ofstream(content / "settings.json") << "{\"firstScene\": " << value << "}";
        app::Options options;
        options.headless = true;
        // One headless frame bounds the run should the start wrongly succeed.
        options.frames = 1;
        options.dataDir = data.path().string();
        testing::internal::CaptureStderr();
        EXPECT_EQ(app::RunGame(options, content.path().string()), 1) << value;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("settings.json: \"firstScene\" should name the first scene"), std::string::npos)
            << err;
        // The refusal must come before anything is written to the data folder.
        EXPECT_TRUE(std::filesystem::is_empty(data.path())) << value;
    }
}
