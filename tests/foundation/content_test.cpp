/*
 * Loads the game's content folder as shipped, then damaged copies of it, and checks that loading
 * stops with an exception that names the file and the mistake. The damage comes in two kinds: a
 * file replaced or removed as a whole, and a valid file with one row or setting edited. Both copy
 * the content into a temporary folder, change one file there and hand the folder to ExpectRefused,
 * which starts a game on it. The last test goes the other way and shows an unusual wave row that
 * must still load.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "engine/storage/app_folders.h"
#include "foundation/level_data.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"
#include "foundation/sdk_user_sobj.h"
#include "modes/wave_data.h"
#include "screens/box_data.h"
#include "tests/foundation/game_fixture.h"

namespace fs = std::filesystem;

namespace {

// A copy of the game's content folder.
void CopyContent(const testsupport::TempDir& content) {
    // Only the regular files directly in the folder are copied, under their own names; subfolders
    // are skipped.
    for (const auto& entry : fs::directory_iterator(GAME_CONTENT_DIR))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), content / entry.path().filename().string());
}

// The data loaded from `content` stops with a message naming the file and the problem.
void ExpectRefused(const testsupport::TempDir& content, const char* file, const char* problem) {
    auto config = testsupport::DefaultTestConfig();
    config.contentDir = content.path();
    // The game object outlives the load, so the exception is caught while the engine still exists.
    testgame::Game game(config);
    try {
        game.LoadData();
        // Without this line a load that accepts the bad file would pass unnoticed, since the
        // checks on the message run only in the handler.
        ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& e) {
        std::string message = e.what();
        // The full path is searched for, not just the file name, so the message must point into
        // this case's folder.
        EXPECT_NE(message.find((content / file).string()), std::string::npos) << message;
        EXPECT_NE(message.find(problem), std::string::npos) << message;
    }
}

}  // namespace

TEST(ContentFiles, TheGamesFilesLoad) {
    testgame::Game game;
    game.LoadData();
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(game.errors.empty()) << game.errors.front();
    EXPECT_NE(PlayerData::Instance(), nullptr);
    EXPECT_GE(PlayerData::Instance()->bundleVersionCode, 1);
    // Row 202 is read by number for the ticket's name in the hero tests, so at least 203 rows are
    // needed.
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
    // Each content text replaces the whole file, while the other files stay as shipped. That is
    // why a small player.json can fail against a different file: a maxLevel of 40 asks the level
    // table for a row 31 it does not have. In the stage cases the rows must be numbered without
    // gaps, and the waves of a stage and the stages themselves must follow on from 1: waves 1 and
    // 3 fail for the absent wave 2, and two rows for wave 1 fail in the same way.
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
        {"stages.json", R"({"dataArray": []})", "no rows"},
        {"stages.json",
         R"({"dataArray": [{"stage": 1, "wave": 1, "index": 1}, {"stage": 1, "wave": 2, "index": 3}]})",
         "indexes run 1..N"},
        {"stages.json", R"({"dataArray": [{"stage": 2, "wave": 1, "index": 1}]})", "no stage 1 wave 1"},
        {"stages.json", R"({"dataArray": [{"stage": 1, "wave": 1, "index": 1, "units": ["Nobody"]}]})",
         "'Nobody'"},
        {"stages.json",
         R"({"dataArray": [{"stage": 1, "wave": 1, "index": 1}, {"stage": 1, "wave": 3, "index": 2}]})",
         "stage 1 has no single wave 2"},
        {"stages.json",
         R"({"dataArray": [{"stage": 1, "wave": 1, "index": 1}, {"stage": 1, "wave": 1, "index": 2}]})",
         "stage 1 has no single wave 2"},
        {"stages.json",
         R"({"dataArray": [{"stage": 1, "wave": 1, "index": 1}, {"stage": 3, "wave": 1, "index": 2}]})",
         "stage 2 has no single wave 1"},
        {"stage_data.json", nullptr, "cannot be read"},
        {"waves.json", nullptr, "cannot be read"},
        {"waves.json", R"({"dataArray": []})", "no rows"},
        {"player.json", R"({"maxLevel": 40, "decSlots": [16, 16, 16, 16]})", "no row for level 31"},
        {"player.json", R"({"maxLevel": 1, "decSlots": [16, 16, 9, 16]})", "arena squad"},
        {"player.json", R"({"maxLevel": 1, "decSlots": [16, 16, 16]})", "four squads"},
        {"player.json", R"({"maxLevel": 1, "decSlots": [16, 16, 16, 20]})", "heroSlotCount"},
    };
    for (const Case& c : cases) {
        // File and problem together identify the case, as several cases share a file.
        SCOPED_TRACE(std::string(c.file) + ": " + c.problem);
        // A new folder for each case keeps one case's damage out of the next.
        testsupport::TempDir content;
        CopyContent(content);
        // The unnamed stream is closed at the end of its statement, so the new text is on disk
        // before the game loads it.
        if (c.content)
            std::ofstream(content / c.file) << c.content;
        else
            fs::remove(content / c.file);
        ExpectRefused(content, c.file, c.problem);
    }
}

TEST(ContentFiles, AMistakeInARowOrSettingStopsTheStartNamingIt) {
    using Json = engine::OrderedJson;
    struct Case {
        const char* file;
        // Changes the parsed file in place. Starting from the shipped rows keeps the rest valid,
        // so the message can only come from this edit; it also ties the expected keys and row
        // numbers to the shipped content, and reordering its rows means updating them here.
        std::function<void(Json&)> edit;
        const char* problem;
    };
    // Row numbers in the messages count from 0, while stages, waves and string keys have their own
    // numbering. Erasing string row 5 moves key 6 into its place, hence "the key 6, not 5".
    const Case cases[] = {
        {"heroes.json", [](Json& j) { j["dataArray"][3].erase("Tier"); },
         "\"dataArray\" row 3 ('SheepFootman') has no column \"Tier\""},
        {"heroes.json", [](Json& j) { j["dataArray"][3]["Teir"] = 1; },
         "\"dataArray\" row 3 ('SheepFootman') has an unknown column \"Teir\""},
        // As many columns as the table has, one of them misspelt.
        {"heroes.json",
         [](Json& j) {
             j["dataArray"][3].erase("Tier");
             j["dataArray"][3]["Teir"] = 1;
         },
         "\"dataArray\" row 3 ('SheepFootman') has no column \"Tier\""},
        {"heroes.json", [](Json& j) { j["dataArray"][4]["Key"] = j["dataArray"][3]["Key"]; },
         "'SheepFootman' twice"},
        {"heroes.json", [](Json& j) { j["dataArray"][2]["Key"] = ""; }, "row 2 has no \"Key\""},
        {"strings.json", [](Json& j) { j["dataArray"].erase(5); }, "row 5 has the key 6, not 5"},
        {"strings.json", [](Json& j) { j["dataArray"][7].erase("key"); }, "row 7 has no \"key\""},
        {"settings.json", [](Json& j) { j.erase("textCipherPassword"); }, "has no \"textCipherPassword\""},
        {"settings.json", [](Json& j) { j.erase("preferenceSecret"); }, "has no \"preferenceSecret\""},
        {"settings.json", [](Json& j) { j["textCipherPassword"] = ""; }, "\"textCipherPassword\" is empty"},
        {"settings.json", [](Json& j) { j["preferenceSecret"] = 12345; },
         "\"preferenceSecret\" should be a text, not an integer"},
        {"settings.json", [](Json& j) { j["gamesServicePresent"] = "yes"; },
         "\"gamesServicePresent\" should be true or false, not a string"},
        {"settings.json",
         [](Json& j) {
             // The braces make an object with one member, so localServices has the right type and
             // the mistake lies in the member's value.
             j["localServices"] = {{"signInSucceeds", "yes"}};
         },
         "localServices: signInSucceeds"},
        {"settings.json", [](Json& j) { j["localServices"] = true; },
         "\"localServices\" should be an object, not a bool"},
        {"waves.json", [](Json& j) { j["dataArray"][0]["startsecs"] = Json::array(); },
         "row 0 (stage 1 wave 1) has no \"startsecs\""},
        {"waves.json", [](Json& j) { j["dataArray"][1]["units1"] = Json::array(); },
         "row 1 (stage 1 wave 2) reaches level 1 but \"units1\" is empty"},
        {"waves.json",
         [](Json& j) {
             // Each start second opens one level, counted from 0. Three of them reach level 2, so
             // units2 may not be empty; with only two, as in the test below, it may.
             j["dataArray"][2]["startsecs"] = {5, 30, 60};
             j["dataArray"][2]["units2"] = Json::array();
         },
         "row 2 (stage 1 wave 3) reaches level 2 but \"units2\" is empty"},
        {"waves.json", [](Json& j) { j["dataArray"][3]["unitsec0"] = 0; },
         "row 3 (stage 2 wave 1) reaches level 0 but \"unitsec0\" is not above 0"},
        {"waves.json", [](Json& j) { j["dataArray"][4]["units2"][1] = "Nobody"; },
         "row 4 (stage 2 wave 2) names 'Nobody' in \"units2\""},
        {"waves.json", [](Json& j) { j["dataArray"][5]["castle"] = ""; },
         "row 5 (stage 2 wave 3) names '' in \"castle\""},
        {"waves.json", [](Json& j) { j["dataArray"][6].erase("unitsec1"); }, "has no column \"unitsec1\""},
        {"waves.json", [](Json& j) { j["dataArray"][7]["wave"] = 0; }, "needs a stage and a wave from 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.problem);
        testsupport::TempDir content;
        CopyContent(content);
        auto json = engine::ParseJson(*engine::ReadTextFile(content / c.file));
        // A failed parse ends the whole test here, before the edit would dereference an empty
        // result.
        ASSERT_TRUE(json);
        c.edit(*json);
        // The stream must be closed before the load, which the unnamed object ensures at the end
        // of this statement.
        std::ofstream(content / c.file) << engine::DumpJson(*json, true);
        ExpectRefused(content, c.file, c.problem);
    }
}

// The counterpart of the refused wave rows: two start seconds reach levels 0 and 1, so level 2 may
// have an empty unit list and an interval of 0, values that are refused for a level the row does
// reach.
TEST(ContentFiles, AWaveRowNeedsNoUnitsForALevelItNeverReaches) {
    testsupport::TempDir content;
    CopyContent(content);
    auto json = engine::ParseJson(*engine::ReadTextFile(content / "waves.json"));
    ASSERT_TRUE(json);
    (*json)["dataArray"][0]["startsecs"] = {5, 30};
    (*json)["dataArray"][0]["units2"] = engine::OrderedJson::array();
    (*json)["dataArray"][0]["unitsec2"] = 0;
    // Written back before the game is built, because LoadData reads the folder named in the
    // config.
    std::ofstream(content / "waves.json") << engine::DumpJson(*json, true);
    auto config = testsupport::DefaultTestConfig();
    config.contentDir = content.path();
    testgame::Game game(config);
    game.LoadData();
    ASSERT_NE(WaveData::Instance(), nullptr);
    // Stage 1 wave 1 is row 0, the one edited above, so an empty list proves that the changed copy
    // was loaded and not the shipped file.
    EXPECT_TRUE(WaveData::Instance()->FindWave(1, 1)->units2.empty());
}
