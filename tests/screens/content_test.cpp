#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "engine/storage/app_folders.h"
#include "screens/box_data.h"
#include "screens/talk_manager.h"
#include "tests/foundation/game_fixture.h"

namespace fs = std::filesystem;
using Json = engine::OrderedJson;

namespace {

void CopyContent(const testsupport::TempDir& content) {
    for (const auto& entry : fs::directory_iterator(GAME_CONTENT_DIR))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), content / entry.path().filename().string());
}

// The content with one file edited; the load's error, empty when it loaded.
std::string LoadWith(const char* file, const std::function<void(Json&)>& edit,
                     const std::function<void()>& check = {}) {
    testsupport::TempDir content;
    CopyContent(content);
    Json json = *engine::ParseJson(*engine::ReadTextFile(content / file));
    edit(json);
    std::ofstream(content / file) << engine::DumpJson(json);
    auto config = testsupport::DefaultTestConfig();
    config.contentDir = content.path();
    testgame::Game game(config);
    try {
        game.LoadData();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    if (check) check();
    return {};
}

}  // namespace

TEST(ScreensContent, TheBoxAndTalkTablesLoadAsShipped) {
    testgame::Game game;
    game.LoadData();
    const BoxData* boxes = BoxData::Instance();
    ASSERT_NE(boxes, nullptr);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(boxes->FindByIndex(i)->Key, "Box" + std::to_string(i + 1));  // result panels read 0 to 2
    for (const char* key :
         {"MagicBox", "ShopBox1", "ShopBox2", "ShopBox3", "ShopBox4", "ShopBox5", "ShopBox6"})
        EXPECT_NE(boxes->FindByKey(key), nullptr) << key;
    // The board's boxes lay their slots out as the box info popup reads them.
    const SBoxDB& box = *boxes->FindByKey("Box4");
    EXPECT_EQ(box.Itemkey1, "Cristal");
    EXPECT_EQ(box.Itemkey2, "StageGold");
    EXPECT_EQ(box.Itemkey3, "Spell");
    EXPECT_EQ(box.Itemkey4, "Hero");
    EXPECT_NE(TalkEventData::Instance()->FindByKey(25), nullptr);
}

TEST(ScreensContent, AMistakeInTheBoxOrTalkTableStopsTheStartNamingIt) {
    struct Case {
        const char* file;
        std::function<void(Json&)> edit;
        const char* problem;
    };
    const Case cases[] = {
        {"boxes.json", [](Json& j) { j["dataArray"][3]["key"] = "Box1"; }, "has the key 'Box1' twice"},
        {"boxes.json", [](Json& j) { j["dataArray"][8]["uniqid"] = 1001; }, "has the uniqid 1001 twice"},
        {"boxes.json", [](Json& j) { j["dataArray"][1]["min2"] = 900; },
         "row 1 ('Box2') slot 2 has a minimum 900"},
        {"boxes.json", [](Json& j) { j["dataArray"][0]["max4"] = 12; },
         "row 0 ('Box1') slot 4 draws heroes of tier 12, of which heroes.json has none"},
        {"boxes.json", [](Json& j) { j["dataArray"][0]["key"] = "Gold"; }, "named like an item"},
        {"boxes.json", [](Json& j) { j["dataArray"][2].erase("count3"); }, "has no column \"count3\""},
        {"boxes.json", [](Json& j) { j["dataArray"] = Json::array(); }, "no rows"},
        {"talk.json", [](Json& j) { j["dataArray"][0]["Ko"] = "x"; }, "row 0 has an unknown column \"Ko\""},
        {"talk.json", [](Json& j) { j["dataArray"][2].erase("key"); }, "row 2 has no \"key\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        const std::string error = LoadWith(c.file, c.edit);
        EXPECT_NE(error.find(c.file), std::string::npos) << error;
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
}

TEST(ScreensContent, ATalkColumnLeftOutReadsEnglish) {
    const std::string error = LoadWith(
        "talk.json",
        [](Json& j) {
            j["dataArray"][0].erase("fr");
            j["dataArray"][0]["es"] = "";
        },
        [] {
            const STalkDBData& row = TalkEventData::Instance()->db[0];
            EXPECT_EQ(row.Fr, row.En);
            EXPECT_EQ(row.It, row.En);
            EXPECT_TRUE(row.Es.empty());  // an empty text stays empty
        });
    EXPECT_TRUE(error.empty()) << error;
}
