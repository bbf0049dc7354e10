// The rank rows as the arena's screens need them: rising thresholds, a trophy each with its skin, and a
// reward of gold or a known box.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "arena/arena_rank_content.h"
#include "engine/storage/app_folders.h"
#include "foundation/level_data.h"
#include "tests/foundation/game_fixture.h"
#include "tests/support/content_copy.h"

namespace {

using Json = engine::OrderedJson;

// Edits the rows of a temporary copy of the shipped content and loads the game from that copy, so
// a test can break one field without touching the real files. Returns the load's error text; an
// empty string means the edited rows were accepted.
std::string LoadWithLevels(const std::function<void(Json& rows)>& edit) {
    testsupport::TempDir content;
    testsupport::CopyGameContent(content.path());
    // The trophy and box skins come from the skeletons.
    std::filesystem::copy(std::filesystem::path(GAME_CONTENT_DIR) / "skeletons", content / "skeletons");
    Json json = *engine::ParseJson(*engine::ReadTextFile(content / "levels.json"));
    edit(json["dataArray"]);
    // The stream is an unnamed temporary, so it is flushed and closed at the end of this
    // statement, before the load reads the file.
    std::ofstream(content / "levels.json") << engine::DumpJson(json);
    return testsupport::ContentLoadError(content.path(), RegisterGame);
}

}  // namespace

TEST(RankContent, TheShippedRanksServeTheScreens) {
    EXPECT_EQ(LoadWithLevels([](Json&) {}), "");
}

TEST(RankContent, ARankRowThatCannotBeShownStopsTheStart) {
    struct Case {
        const char* what;
        std::function<void(Json&)> edit;
        const char* message;
    };
    // Indices start at 0 and levels at 1, so r[4] is level 5. The first case gives level 5 the
    // threshold of level 4, which shows that an equal threshold counts as one that does not rise.
    const std::vector<Case> cases = {
        {"threshold", [](Json& r) { r[4]["rank"] = r[3]["rank"], r[4]["rankexp"] = 0; },
         "level 5 has a \"rank\" that does not rise"},
        {"no trophy", [](Json& r) { r[2]["trophy"] = ""; }, "level 3 has no \"trophy\""},
        {"shared trophy", [](Json& r) { r[6]["trophy"] = "Trophy6"; },
         "level 7 repeats the trophy 'Trophy6'"},
        {"no skin", [](Json& r) { r[0]["trophy"] = "Cup"; }, "level 1 names the trophy 'Cup'"},
        {"reward", [](Json& r) { r[1]["reward"] = "SoulStone"; }, "level 2 has the reward 'SoulStone'"},
        {"count", [](Json& r) { r[3]["rewardcount"] = 0; }, "level 4 has no \"rewardcount\" above 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = LoadWithLevels(c.edit);
        // The one message has to name both the file and the faulty row.
        EXPECT_NE(error.find("levels.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(RankContent, ATableShorterThanTheLadderIsRefused) {
    LevelDB table;
    for (int level = 1; level <= 19; ++level) {
        LevelDBData row;
        row.level = level;
        row.rank = level * 100;
        row.trophy = "Trophy" + std::to_string(level);
        row.reward = "Gold";
        row.rewardcount = 1;
        table.dataArray.push_back(row);
    }
    // The same 19 rows pass when 19 ranks are asked for, so the refusal below comes from the count
    // alone.
    EXPECT_EQ(CheckArenaRankRows(table, nullptr, nullptr, nullptr, 19), "");
    EXPECT_EQ(CheckArenaRankRows(table, nullptr, nullptr, nullptr, 20),
              "has 19 rows, fewer than the 20 arena ranks");
}
