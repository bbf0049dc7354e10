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
        {"heroes.json", nullptr, "cannot be read"},
        {"heroes.json", R"({"heroSlotCount": 17, "dataArray": []})", "no rows"},
        {"heroes.json", R"({"heroSlotCount": 17, "dataArray": [{"Key": "A", "Tier": "3"}]})",
         "dataArray[0].Tier"},
        {"heroes.json", R"({"heroSlotCount": 17, "dataArray": [{"Key": "A"}, {"Key": "A"}]})", "'A' twice"},
        {"heroes.json", R"({"heroSlotCount": 17, "dataArray": [{"Tier": 1}]})", "no \"Key\""},
        {"stages.json", R"({"dataArray": []})", "no rows"},
        {"stages.json",
         R"({"dataArray": [{"stage": 1, "wave": 1, "index": 1}, {"stage": 1, "wave": 2, "index": 3}]})",
         "indexes run 1..N"},
        {"stages.json", R"({"dataArray": [{"stage": 2, "wave": 1, "index": 1}]})", "no stage 1 wave 1"},
        {"stages.json", R"({"dataArray": [{"stage": 1, "wave": 1, "index": 1, "units": ["Nobody"]}]})",
         "'Nobody'"},
        {"stage_data.json", nullptr, "cannot be read"},
        {"player.json", R"({"maxLevel": 40, "decSlots": [16, 16, 16, 16]})", "no row for level 31"},
        {"player.json", R"({"maxLevel": 1, "decSlots": [16, 16, 9, 16]})", "arena squad"},
        {"player.json", R"({"maxLevel": 1, "decSlots": [16, 16, 16]})", "four squads"},
        {"player.json", R"({"maxLevel": 1, "decSlots": [16, 16, 16, 20]})", "heroSlotCount"},
        {"settings.json", R"({"localServices": {"signInSucceeds": "yes"}})", "localServices"},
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
