// The wave table's look-ups and the wave progress record with its file "resource.008", pinned against the
// text saved games hold (tests/modes/golden).
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "engine/storage/app_folders.h"
#include "modes/wave_data.h"
#include "tests/foundation/player_fixture.h"
#include "tests/support/golden.h"

using testgame::PlayerGame;

namespace {

// Fields not named here keep their defaults, which is enough for look-ups by stage and wave. The
// key serves to tell two rows of the same stage and wave apart.
WaveDBData Row(int stage, int wave, const char* key = "") {
    WaveDBData row;
    row.key = key;
    row.stage = stage;
    row.wave = wave;
    return row;
}

// `waves[s - 1]` waves for stage s.
void Fill(WaveDB& db, std::initializer_list<int> waves) {
    // Stages count from 1 and rows are appended in order: {2, 3, 3, 3} gives two rows for stage 1
    // and three for each of stages 2 to 4, eleven in all. A count of 0 would leave that stage
    // without rows.
    int stage = 1;
    for (int count : waves) {
        for (int w = 1; w <= count; ++w)
            db.dataArray.push_back(Row(stage, w));
        ++stage;
    }
}

// Without a `stars` argument the record has three zeros, as a newly opened one does.
StageState State(int stage, int wave, STAGESTATE state, std::array<int, 3> stars = {}) {
    StageState s;
    s.stage = stage;
    s.wave = wave;
    s.stars = stars;
    s.state = state;
    return s;
}

// Lists are compared as text, one record a line, which covers their number, their order and the
// fields that are saved, and shows both sides when they differ.
std::string Text(const std::vector<StageState>& states) {
    std::string out;
    for (const StageState& s : states)
        out += engine::ToJson(s) + "\n";
    return out;
}

bool FileExists() {
    std::error_code ec;
    // The overload with an error code does not throw; a query that fails counts as no file.
    return std::filesystem::exists(WaveData::StatesFilePath(), ec);
}

std::string FileText(const std::filesystem::path& path) {
    auto text = engine::ReadTextFile(path);
    // The marker keeps a file that cannot be read apart from an empty one, which gives an empty
    // string.
    return text ? *text : std::string("<none>");
}

}  // namespace

// Of the two rows for stage 1 wave 2 the look-up returns "b", the earlier, but the wave count
// includes both and gives 3. The stage count is the highest stage number, 4, although stage 3 has
// no row.
TEST(WaveTable, RowsAreFoundByStageAndWaveTheEarlierOfTwoFirst) {
    testsupport::Driver d;
    WaveDB db;
    db.dataArray = {Row(1, 1, "a"), Row(1, 2, "b"), Row(1, 2, "again"), Row(2, 1, "c"), Row(4, 1, "d")};
    WaveData waves(&db);
    ASSERT_NE(waves.FindWave(1, 2), nullptr);
    EXPECT_EQ(waves.FindWave(1, 2)->key, "b");
    EXPECT_EQ(waves.FindWave(4, 1)->key, "d");
    EXPECT_EQ(waves.FindWave(3, 1), nullptr);
    EXPECT_EQ(waves.FindWave(2, 2), nullptr);
    EXPECT_EQ(waves.GetWaveCount(1), 3);
    EXPECT_EQ(waves.GetWaveCount(3), 0);
    EXPECT_EQ(waves.GetStageCount(), 4);
    EXPECT_EQ(waves.MaxStageIndex(), 4);
    EXPECT_EQ(waves.maxStageIndex, 4);

    WaveDB empty;
    WaveData none(&empty);
    // An empty table must give 0 and null and not fail.
    EXPECT_EQ(none.GetStageCount(), 0);
    EXPECT_EQ(none.FindWave(1, 1), nullptr);
}

TEST(WaveTable, TheStageAndWaveStayInTheTable) {
    struct Case {
        const char* what;
        // An empty optional means that the setter is not called, which differs from setting 0.
        std::optional<int> stage, wave;  // set in this order
        int expectedStage, expectedWave;
    };
    const Case cases[] = {
        {"stage 0", 0, 1, 1, 1},
        {"stage 99 of four", 99, 1, 4, 1},
        {"negative", -3, -1, 1, 1},
        {"past the stage's waves", 3, 9, 3, 3},
        {"stage 1 has two waves", 1, 3, 1, 2},
        {"a wave before any stage counts stage 1's waves", std::nullopt, 5, 1, 2},
        {"nothing set reads stage 1 wave 1", std::nullopt, std::nullopt, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::Driver d;
        WaveDB db;
        Fill(db, {2, 3, 3, 3});
        WaveData waves(&db);
        // The stage goes first because the limit on the wave depends on it: wave 9 in stage 3
        // becomes 3, and wave 3 in stage 1 becomes 2. With no stage set, wave 5 is held to stage
        // 1's two waves.
        if (c.stage) waves.SetStageIndex(*c.stage);
        if (c.wave) waves.SetWaveIndex(*c.wave);
        EXPECT_EQ(waves.StageIndex(), c.expectedStage);
        EXPECT_EQ(waves.WaveIndex(), c.expectedWave);
        // The setters keep the values in memory; only Save writes them.
        EXPECT_FALSE(engine::Prefs::Encrypted().HasKey("stageIndex"));
    }
}

TEST(WaveProgress, AFreshLoadOpensStageOneWaveOneAndWritesTheFile) {
    PlayerGame game;
    WaveData& waves = *WaveData::Instance();
    // The test needs a start without a file, or the check after Load would not show that Load
    // wrote it.
    ASSERT_FALSE(FileExists());
    waves.Load();
    EXPECT_EQ(Text(waves.stageStates), Text({State(1, 1, STAGESTATE::OPEN)}));
    EXPECT_TRUE(FileExists());
    for (const char* key : {"stageIndex", "waveIndex"}) {
        EXPECT_EQ(game.store().GetInt(key), 1) << key;
        EXPECT_TRUE(PlayerData::saveInt().Contains(key)) << key;
    }
    // The stage progress keeps its own keys.
    EXPECT_FALSE(game.store().HasKey("StageIndex"));
}

// Open adds a record only where there is none; one that exists keeps its state, even a locked one.
// Both the file and the "stageIndex" key show whether a save took place.
TEST(WaveProgress, OnlyANewRecordIsAddedAndSaved) {
    struct Case {
        const char* what;
        int stage, wave;
        size_t expectedCount;
        STAGESTATE expectedState;
        bool saved;
    };
    const Case cases[] = {
        {"an open record", 1, 1, 3, STAGESTATE::OPEN, false},
        {"a record being played", 1, 2, 3, STAGESTATE::PLAYING, false},
        {"a stored locked record stays locked", 1, 3, 3, STAGESTATE::LOCK, false},
        {"no record", 2, 1, 4, STAGESTATE::OPEN, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerGame game;
        WaveData& waves = *WaveData::Instance();
        // The records are put in directly, which writes nothing, so a file found afterwards comes
        // from Open.
        waves.stageStates = {State(1, 1, STAGESTATE::OPEN), State(1, 2, STAGESTATE::PLAYING),
                             State(1, 3, STAGESTATE::LOCK)};
        waves.Open(c.stage, c.wave);
        EXPECT_EQ(waves.stageStates.size(), c.expectedCount);
        EXPECT_EQ(waves.GetState(c.stage, c.wave).state, c.expectedState);
        EXPECT_EQ(FileExists(), c.saved);
        EXPECT_EQ(game.store().HasKey("stageIndex"), c.saved);
    }
    // SetState leaves a record that exists alone.
    PlayerGame game;
    WaveData& waves = *WaveData::Instance();
    waves.stageStates = {State(1, 2, STAGESTATE::PLAYING)};
    waves.SetState(1, 2, STAGESTATE::OPEN);
    EXPECT_EQ(Text(waves.stageStates), Text({State(1, 2, STAGESTATE::PLAYING)}));
    EXPECT_FALSE(FileExists());
}

TEST(WaveProgress, TheFileAgainstItsRecordedTextAndBack) {
    const std::vector<StageState> known = {State(1, 1, STAGESTATE::OPEN, {1, 1, 0}),
                                           State(2, 3, STAGESTATE::PLAYING, {1, 0, 1})};
    std::string saved;
    {
        // The inner scope ends the first game before the second one starts, so the load below
        // begins with a new game and not with the records in memory.
        PlayerGame game;
        WaveData& waves = *WaveData::Instance();
        waves.stageStates = known;
        // The stage is set before the wave, as the wave is held to the waves of the current stage.
        waves.SetStageIndex(2);
        waves.SetWaveIndex(3);
        waves.Save();
        saved = FileText(WaveData::StatesFilePath());
        testsupport::ExpectGolden("modes", "wave_states", saved);
        EXPECT_EQ(game.store().GetInt("stageIndex"), 2);
        EXPECT_EQ(game.store().GetInt("waveIndex"), 3);
    }
    PlayerGame game;
    // The second game reads the recorded file and not the text just saved, which shows that saves
    // already written in that form still load.
    ASSERT_TRUE(engine::WriteFileAtomic(WaveData::StatesFilePath(),
                                        FileText(std::filesystem::path(GAME_CONTENT_DIR).parent_path() /
                                                 "tests/modes/golden/wave_states.txt")));
    // The file holds the records alone. The current stage and wave are in the store and have to be
    // put there separately.
    game.store().SetInt("stageIndex", 2);
    game.store().SetInt("waveIndex", 3);
    WaveData& waves = *WaveData::Instance();
    waves.Load();
    EXPECT_EQ(Text(waves.stageStates), Text(known));
    EXPECT_EQ(waves.StageIndex(), 2);
    EXPECT_EQ(waves.WaveIndex(), 3);
    // Nothing was added, so nothing was written.
    EXPECT_EQ(FileText(WaveData::StatesFilePath()), saved);
}

// The texts are damaged at different depths: JSON cut short, a record with state 7, an item that
// is no string, and an object without "items". Each time the progress starts again at stage 1 wave
// 1, an error is reported, and the old text stays beside the file unchanged.
TEST(WaveProgress, AFileThatCannotBeReadIsKeptAside) {
    const char* damaged[] = {
        "{\"items\": [",
        R"({"items":["{\"stage\":1,\"wave\":2,\"state\":7}"]})",
        R"({"items":[5]})",
        R"({"records":[]})",
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        PlayerGame game;
        { std::ofstream(WaveData::StatesFilePath(), std::ios::binary) << text; }
        WaveData& waves = *WaveData::Instance();
        // The stream above was a temporary and closed at the end of its statement, so the whole
        // text is on disk before Load reads it.
        waves.Load();
        EXPECT_EQ(Text(waves.stageStates), Text({State(1, 1, STAGESTATE::OPEN)}));
        auto aside = WaveData::StatesFilePath();
        // `+=` adds to the file name itself, where `/` would make a path below it: "resource.008"
        // becomes "resource.008.unreadable".
        aside += ".unreadable";
        EXPECT_EQ(FileText(aside), text);
        EXPECT_FALSE(game.errors.empty());
    }
    // An empty file is no damage: nothing is kept aside.
    PlayerGame game;
    { std::ofstream(WaveData::StatesFilePath(), std::ios::binary) << ""; }
    WaveData::Instance()->Load();
    // The progress is the same as after a damaged file; what differs is that no copy is made.
    EXPECT_EQ(Text(WaveData::Instance()->stageStates), Text({State(1, 1, STAGESTATE::OPEN)}));
    auto aside = WaveData::StatesFilePath();
    aside += ".unreadable";
    EXPECT_FALSE(std::filesystem::exists(aside));
}

// Every row of the stage table needs a wave row with the same stage and wave. The equal stage
// counts at the end check the other direction, that the wave table does not go on past the last
// stage.
TEST(WaveTable, TheGamesTableHasARowForEveryStageWave) {
    PlayerGame game;
    const WaveData& waves = *WaveData::Instance();
    for (const StageDBData& row : game.stages().stageDb.dataArray) {
        const WaveDBData* wave = waves.FindWave(row.stage, row.wave);
        ASSERT_NE(wave, nullptr) << "stage " << row.stage << " wave " << row.wave;
    }
    EXPECT_EQ(waves.GetStageCount(), game.stages().GetStageMaxCount());
}
