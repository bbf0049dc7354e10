// The stored texts, pinned: each test writes a known state and compares the text with the one saved
// games hold today, then reads that text back. A writer change that would break existing saves fails here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/storage/app_folders.h"
#include "tests/foundation/player_fixture.h"

using testgame::PlayerGame;

namespace {

// Found from the content folder: a cached compile may leave __FILE__ relative to the build folder.
const std::filesystem::path kGolden =
    std::filesystem::path(GAME_CONTENT_DIR).parent_path() / "tests" / "foundation" / "golden";

// The golden text (without the file's last line break). HEROMERGE_WRITE_GOLDEN=1 writes `actual` instead.
std::string Golden(const std::string& name, const std::string& actual) {
    // Writing comes before reading, so a run that renews the golden file compares the text with
    // itself and passes. The binary mode keeps the line break a single character, which the
    // trimming below relies on.
    const auto path = kGolden / name;
    if (const char* write = std::getenv("HEROMERGE_WRITE_GOLDEN"); write && std::string(write) == "1")
        std::ofstream(path, std::ios::binary) << actual << "\n";
    auto text = engine::ReadTextFile(path);
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and cannot be used in
    // a function that returns a string. A missing file is reported and yields an empty text.
    EXPECT_TRUE(text) << path;
    std::string golden = text ? *text : std::string();
    if (!golden.empty() && golden.back() == '\n') golden.pop_back();
    return golden;
}

// Two squads of the shapes a save holds: a filled and an emptied slot, and a one-slot squad.
std::vector<PlayerDec> KnownSquads() {
    return {PlayerDec{{{"SheepFarmer", 3}, {"", 0}}}, PlayerDec{{{"WindGolem", 1}}}};
}
// The same slot counts as KnownSquads, two and one, but with default contents: whatever
// ExpectSquads finds after a load must have come from the stored text.
std::vector<PlayerDec> EmptySquads() {
    return {PlayerDec{std::vector<PlayerSlot>(2)}, PlayerDec{std::vector<PlayerSlot>(1)}};
}

// The first entry sets its numbers, while the second leaves tier and level at their defaults and
// sets isNew, so the text pins both set and default fields.
std::vector<Inventory> KnownInventory() {
    Inventory knight;
    knight.key = "SheepKnight";
    knight.amount = 3;
    knight.tier = 4;
    knight.level = 2;
    knight.exp = 1;
    Inventory undo;
    undo.key = "Undo";
    undo.amount = 1;
    undo.exp = 1;
    undo.isNew = true;
    return {knight, undo};
}

// One record without a replay, its star1 to star3 left at their defaults, and one with a replay
// where only star2 is left.
std::vector<StageState> KnownStages() {
    StageState first;
    first.stage = 1;
    first.wave = 1;
    first.stars = {1, 1, 0};
    first.state = STAGESTATE::OPEN;
    StageState replayed;
    replayed.stage = 2;
    replayed.wave = 3;
    replayed.stars = {1, 0, 1};
    replayed.star1 = 1;
    replayed.star3 = 1;
    replayed.state = STAGESTATE::PLAYING;
    return {first, replayed};
}

void ExpectSquads(const std::vector<PlayerDec>& decs) {
    const auto known = KnownSquads();
    // The sizes are asserted before anything is indexed. A fatal failure here ends only this
    // helper; the calling test goes on after it.
    ASSERT_EQ(decs.size(), known.size());
    for (size_t d = 0; d < known.size(); ++d) {
        ASSERT_EQ(decs[d].slots.size(), known[d].slots.size());
        for (size_t i = 0; i < known[d].slots.size(); ++i) {
            EXPECT_EQ(decs[d].slots[i].key, known[d].slots[i].key);
            EXPECT_EQ(decs[d].slots[i].level, known[d].slots[i].level);
        }
    }
}

// Records are compared as JSON text, which covers exactly the fields that ToJson writes.
void ExpectStages(const std::vector<StageState>& states) {
    const auto known = KnownStages();
    ASSERT_EQ(states.size(), known.size());
    for (size_t i = 0; i < known.size(); ++i)
        EXPECT_EQ(engine::ToJson(states[i]), engine::ToJson(known[i]));
}

}  // namespace

TEST(StoredFormats, PlayerDecs) {
    // Each squad is JSON text within the outer list, hence the escaped quotes. The emptied slot is
    // written as an empty key with level 0 rather than left out, so the slots after it would keep
    // their places.
    const std::string golden =
        R"({"items":["{\"items\":[{\"key\":\"SheepFarmer\",\"level\":3},{\"key\":\"\",\"level\":0}]}",)"
        R"("{\"items\":[{\"key\":\"WindGolem\",\"level\":1}]}"]})";
    {
        // The writing game ends with this block. The second game below is given only the golden
        // text, so it cannot pass on values left in memory.
        PlayerGame game;
        game.player().decs = KnownSquads();
        game.player().SaveDecs();
        EXPECT_EQ(game.store().GetString("PlayerDecs"), golden);
    }
    PlayerGame game;
    game.player().decs = EmptySquads();
    game.store().SetString("PlayerDecs", golden);
    game.player().LoadDecs();
    ExpectSquads(game.player().decs);
}

TEST(StoredFormats, Inventory) {
    std::string golden;
    {
        PlayerGame game;
        InvenData::Init();
        for (const Inventory& entry : KnownInventory())
            InvenData::inventories().push_back(std::make_unique<Inventory>(entry));
        // Order matters in this text: the loop below compares entries by position, so Save and
        // Load must both keep the order of the list.
        InvenData::Save();
        const std::string saved = game.store().GetString("Inventory");
        golden = Golden("inventory.txt", saved);
        EXPECT_EQ(saved, golden);
    }
    PlayerGame game;
    game.store().SetString("Inventory", golden);
    InvenData::Load();
    const auto known = KnownInventory();
    // Load may leave more entries than were stored, so only a minimum is asked for; the stored
    // ones must come first.
    ASSERT_GE(InvenData::inventories().size(), known.size());
    for (size_t i = 0; i < known.size(); ++i)
        EXPECT_EQ(engine::ToJson(*InvenData::inventories()[i]), engine::ToJson(known[i]));
    // A side copy would mean that Load refused part of the golden text.
    EXPECT_FALSE(game.store().HasKey("Inventory.unreadable"));
}

TEST(StoredFormats, StageStatsAndQuestStats) {
    const std::string quests = R"({"items":[3,5]})";
    // Takes the golden text, not the one just saved. If the writer changes, the comparison fails
    // without ending the test, and the second half still shows whether existing saves can be read.
    std::string stats;
    {
        PlayerGame game;
        game.stages().stageStates = KnownStages();
        game.stages().completedQuests = {3, 5};
        game.stages().Save();
        const std::string saved = game.store().GetString("StageStats");
        stats = Golden("stage_stats.txt", saved);
        EXPECT_EQ(saved, stats);
        EXPECT_EQ(game.store().GetString("QuestStats"), quests);
    }
    PlayerGame game;
    game.store().SetString("StageStats", stats);
    game.store().SetString("QuestStats", quests);
    game.stages().Load();
    ExpectStages(game.stages().stageStates);
    EXPECT_EQ(game.stages().completedQuests, (std::vector<int>{3, 5}));
}

// The save file's plain text (under the text cipher), as the cloud copy carries it to other devices.
TEST(StoredFormats, SaveFilePlainText) {
    std::string golden;
    {
        PlayerGame game;
        PlayerData& p = game.player();
        // The player's fields are set directly, with no save call of their own, so SaveToFile has
        // to gather them.
        p.decs = KnownSquads();
        p.level = 3;
        p.exp = 7;
        p.gold = 1200;
        p.cristal = 45;
        p.soulStone = 6;
        p.star = 9;
        p.highStage = 4;
        p.book = 2;
        p.ticket = 5;
        game.stages().stageStates = KnownStages();
        game.stages().completedQuests = {3, 5};
        game.stages().SetStageMode(StageMode::StageBattle);
        PlayerData::SaveString("Language", "Korean");
        // 0.25 is exact in binary, so its text does not depend on rounding.
        PlayerData::SaveFloat("Volume", 0.25f);
        PlayerData::SaveBool("Setting_Bgm", true);
        ASSERT_TRUE(p.SaveToFile());
        auto plain = GameManager::Decrypt(*engine::ReadTextFile(SaveFilePath()));
        ASSERT_TRUE(plain) << plain.error().message;
        golden = Golden("save_file.txt", *plain);
        EXPECT_EQ(*plain, golden);
    }
    PlayerGame game;
    // Puts the golden text in place as a file that arrived from elsewhere, encrypted with the
    // default password that LoadFromFile has to use as well.
    ASSERT_TRUE(engine::WriteFileAtomic(SaveFilePath(), *GameManager::Encrypt(golden)));
    auto imported = game.player().LoadFromFile();
    // Two checks in one: the import ended without an error, and its value is true. The order
    // matters, as the value may be read only when there is no error.
    ASSERT_TRUE(imported && *imported);
    EXPECT_EQ(game.store().GetInt("PlayerGold"), 1200);
    EXPECT_EQ(game.store().GetInt("PlayerLevel"), 3);
    EXPECT_EQ(game.store().GetString("Language"), "Korean");
    EXPECT_EQ(game.store().GetString("StageMode"), "StageBattle");
    EXPECT_TRUE(game.store().GetBool("Setting_Bgm"));
    // Int, string and bool values come back through the import, but this float does not; the test
    // pins that difference.
    EXPECT_FALSE(game.store().HasKey("Volume"));
    // The import has filled the store, not these objects. The squads are emptied here so that
    // LoadDecs must take them from the store, as Load does for the stages.
    game.player().decs = EmptySquads();
    game.player().LoadDecs();
    ExpectSquads(game.player().decs);
    game.stages().Load();
    ExpectStages(game.stages().stageStates);
}
