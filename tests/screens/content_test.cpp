/*
 * Checks that the box and talk tables load as they stand, and that one wrong value in either stops
 * the load with an error naming the file and the problem. The failing cases go through LoadWith,
 * which copies the content to a temporary folder, edits one JSON file there, loads a game from it
 * and hands back the error text. An empty text means the load went through. Checks on loaded rows
 * are passed in as a callback, because the game lives only inside LoadWith.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <vector>

#include "engine/storage/app_folders.h"
#include "screens/box_data.h"
#include "screens/talk_manager.h"
#include "tests/foundation/game_fixture.h"

namespace fs = std::filesystem;
using Json = engine::OrderedJson;

namespace {

// Takes the files directly inside GAME_CONTENT_DIR and does not descend into subfolders, so a
// table moved into one would be absent from the copy.
void CopyContent(const testsupport::TempDir& content) {
    for (const auto& entry : fs::directory_iterator(GAME_CONTENT_DIR))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), content / entry.path().filename().string());
}

// The content with one file edited; the load's error, empty when it loaded.
std::string LoadWith(const char* file, const std::function<void(Json&)>& edit,
                     const std::function<void()>& check = {}) {
    // Declared before the game and so destroyed after it: the folder outlives the game that reads
    // from it.
    testsupport::TempDir content;
    CopyContent(content);
    Json json = *engine::ParseJson(*engine::ReadTextFile(content / file));
    edit(json);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the game reads it.
    std::ofstream(content / file) << engine::DumpJson(json);
    auto config = testsupport::DefaultTestConfig();
    config.contentDir = content.path();
    testgame::Game game(config);
    // Only a std::runtime_error becomes a returned text. An exception of another type leaves
    // LoadWith and fails the test by itself.
    try {
        game.LoadData();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    // Runs while `game` is still alive. After the return it is destroyed, so a caller must not
    // look at the loaded tables later.
    if (check) check();
    return {};
}

}  // namespace

TEST(ScreensContent, TheBoxAndTalkTablesLoadAsShipped) {
    testgame::Game game;
    game.LoadData();
    const BoxData* boxes = BoxData::Instance();
    ASSERT_NE(boxes, nullptr);
    // The index counts from 0 and the key from 1: index 0 must be "Box1" and index 5 "Box6".
    // Reordering the rows breaks this even when the keys stay the same.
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
    // Row numbers in the messages count from 0 while slots count from 1: the edit of dataArray[1]
    // is reported as row 1, which is 'Box2'. The edits rely on the shipped order, for example on
    // another row already holding the uniqid 1001. The tier 12 case also depends on heroes.json
    // having no hero of that tier.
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
        // The file name is looked for apart from the problem, since a message with the right
        // problem but no file would not tell which table to mend.
        EXPECT_NE(error.find(c.file), std::string::npos) << error;
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
}

namespace {

// The talk table with steps of event `key` added at its end.
std::function<void(Json&)> AddSteps(int key, std::vector<std::array<const char*, 3>> steps) {
    // Captures by value, because the function runs later inside LoadWith, when the arguments of
    // AddSteps are gone.
    return [key, steps](Json& j) {
        // A step gives its function, argument and Korean text. English is set empty and the other
        // languages are left out, which the loader accepts.
        for (const auto& [func, arg, ko] : steps)
            j["dataArray"].push_back({{"key", key}, {"func", func}, {"arg", arg}, {"ko", ko}, {"en", ""}});
    };
}

}  // namespace

TEST(ScreensContent, ATalkStepThePlayerCouldNotPlayStopsTheStart) {
    struct Case {
        std::function<void(Json&)> edit;
        const char* problem;
    };
    // Each case is built to break one rule. The "1x" and event 26 cases put "Complete" first, so
    // that the rule against paying too early cannot be what stops them. For "MakeHero" the number
    // sits in the `ko` column and the hero in `arg`, so "16" there is one past the top of 0 to 15.
    const Case cases[] = {
        {AddSteps(950, {{"Dance", "", ""}}), "(event 950) has an unknown step \"Dance\""},
        {AddSteps(950, {{"Wait", "0", ""}}), "\"Wait\" reads \"0\", not a whole number from 1 up"},
        {AddSteps(950, {{"Complete", "", ""}, {"Gold", "1x", ""}}), "\"Gold\" reads \"1x\""},
        {AddSteps(950, {{"IdleUI", "5", ""}}), "\"IdleUI\" reads \"5\", not a whole number from 0 to 4"},
        {AddSteps(950, {{"TowerUI", "-1", ""}}), "\"TowerUI\" reads \"-1\""},
        {AddSteps(950, {{"ArenaUI", "", ""}}), "\"ArenaUI\" reads \"\""},
        {AddSteps(950, {{"MakeHero", "SheepFarmer", "16"}}),
         "\"MakeHero\" reads \"16\", not a whole number from 0 to 15"},
        {AddSteps(950, {{"MakeEnemy", "Nobody", ""}}), "names a hero \"Nobody\""},
        {AddSteps(950, {{"TouchHero", "Nobody", ""}}), "names a hero \"Nobody\""},
        {AddSteps(950, {{"Point", "MenuDance", ""}}), "points at an unknown \"MenuDance\""},
        {AddSteps(950, {{"LoadScene", "NoScene", ""}}), "loads an unknown scene \"NoScene\""},
        {AddSteps(950, {{"HeroInfo", "Fireball", ""}}), "shows an unknown spell \"Fireball\""},
        {AddSteps(950, {{"Info", "Dragon", ""}}), "shows an unknown picture \"Dragon\""},
        {AddSteps(950, {{"SoulStone", "5", ""}, {"Complete", "", ""}}),
         "pays before the event's \"Complete\" step"},
        {AddSteps(26, {{"Complete", "", ""}, {"Gold", "5", ""}}),
         "(event 26) pays in an event raised again and again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        const std::string error = LoadWith("talk.json", c.edit);
        EXPECT_NE(error.find("talk.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
    // What every check reads as sound.
    const std::string error = LoadWith("talk.json", AddSteps(951, {{"Complete", "", ""},
                                                                   {"Gold", "100", ""},
                                                                   {"IdleUI", "4", ""},
                                                                   {"MakeHero", "SheepFarmer", ""},
                                                                   {"MakeEnemy", "SheepFarmer", "15"},
                                                                   {"HeroInfo", "Link", ""},
                                                                   {"Info", "", ""},
                                                                   {"Select", "Heroes", ""},
                                                                   {"LoadScene", "MainMenuScene", ""},
                                                                   {"Wait", "3", ""},
                                                                   {"", "", ""}}));
    EXPECT_TRUE(error.empty()) << error;
}

TEST(ScreensContent, ATalkColumnLeftOutReadsEnglish) {
    const std::string error = LoadWith(
        "talk.json",
        [](Json& j) {
            // The two edits differ on purpose: `fr` is missing and falls back to English, while
            // `es` is present but empty and must not. `it` is left untouched, so the check on it
            // below relies on how the shipped first row reads.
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
