#include <gtest/gtest.h>

#include <fstream>

#include "foundation/level_data.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"
#include "platform_services/sdk_user_sobj.h"
#include "screens/box_data.h"
#include "tests/foundation/game_fixture.h"

namespace fs = std::filesystem;

TEST(ContentFiles, TheGamesFilesLoad) {
    testgame::Game game;
    game.LoadData();
    EXPECT_TRUE(game.errors.empty()) << game.errors.front();
    EXPECT_NE(PlayerData::Instance(), nullptr);
    EXPECT_GE(PlayerData::Instance()->bundleVersionCode, 1);
    EXPECT_GE(Localization::Instance()->db.dataArray.size(), 203u);
    EXPECT_NE(LevelData::Instance(), nullptr);
    EXPECT_NE(BoxData::Instance(), nullptr);
    EXPECT_EQ(engine::FindData<SDKUserSObj>()->RankingRangeCount, 15);
    EXPECT_GE(engine::FindData<SoundTable>()->names.sfxClips.size(), 50u);
}

TEST(ContentFiles, AMissingOrMalformedFileStopsTheStartNamingIt) {
    struct Case {
        const char* file;
        const char* content;  // null: the file is removed
        const char* problem;
    };
    const Case cases[] = {
        {"strings.json", nullptr, "cannot be read"},
        {"strings.json", R"({"dataArray": []})", "no rows"},
        {"strings.json", R"({"dataArray": [{"key": "one"}]})", "dataArray[0].key"},
        {"levels.json", "{\"dataArray\": [", "not JSON"},
        {"player.json", "[]", "not a JSON object"},
        {"pools.json",
         R"({"unitPool": [{"tag": "A", "prefab": "X", "size": 1}, {"tag": "A", "prefab": "Y", "size": 2}]})",
         "'A' twice"},
        {"pools.json", R"({"effectPool": [{"tag": "S", "prefab": "X", "size": 0}]})", "at least 1"},
        {"pools.json", R"({"unitPool": [{"tag": "", "prefab": "X", "size": 1}]})", "without a tag"},
        {"sound.json", R"({"sfxClips": ["no_such_clip"]})", "no_such_clip"},
        {"app_manager.json", R"({"quitPopupTitleRow": "46"})", "quitPopupTitleRow"},
        {"sdk_user.json", nullptr, "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.problem);
        testsupport::TempDir content;
        for (const auto& entry : fs::directory_iterator(GAME_CONTENT_DIR))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), content / entry.path().filename().string());
        if (c.content)
            std::ofstream(content / c.file) << c.content;
        else
            fs::remove(content / c.file);
        auto config = testsupport::DefaultTestConfig();
        config.contentDir = content.path();
        testgame::Game game(config);
        try {
            game.LoadData();
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            std::string message = e.what();
            EXPECT_NE(message.find((content / c.file).string()), std::string::npos) << message;
            EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        }
    }
}
