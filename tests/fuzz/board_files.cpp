// A board's two stores: the board save (a text in the encrypted preference store) and the undo file (the
// undo history, encrypted, in the data folder). The first byte says what the rest is: 0 a board save's
// text, 1 an undo file's plain text (encrypted by the target, so the fuzzer reaches the history), 2 an
// undo file's bytes as they stand. What must hold:
// - a save the board refuses leaves it cleared and the stored text as it was; an undo file it refuses leaves
//   the undo history as it was, and the file too;
// - what the board took, saved again, loads back to the same board or history, and saving that again writes
//   the very same text or file (a load adds the hero tiles' values to the score, as every written tile does).
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "board/block_manager.h"
#include "board/tile_value.h"
#include "engine/storage/app_folders.h"
#include "engine/storage/preferences.h"
#include "foundation/game_manager.h"
#include "foundation/int_math.h"
#include "tests/board/board_fixture.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/game_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSave = "idlebattle.blocks";
constexpr const char* kSavedAgain = "fuzz.blocks";
constexpr const char* kUndo = "idlebattle.backup";
constexpr const char* kUndoAgain = "fuzz.backup";

struct Fixture {
    std::unique_ptr<boardtest::BoardHarness> harness;
    Fixture() {
        // The harness's folder in memory where the system has one: undo files are flushed on every write.
        std::error_code ec;
        if (fs::is_directory("/dev/shm", ec)) setenv("TMPDIR", "/dev/shm", 1);
        harness = std::make_unique<boardtest::BoardHarness>();
        harness->engine().SetLogSink([](engine::LogLevel, std::string_view) {});
        harness->Play();
    }
};

Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

fs::path UndoPath(const char* name) {
    return engine::AppFolders::ForConfig(engine::Engine::Get().config()).persistentDataPath() / name;
}

std::vector<std::string> History(const BlockManager& board) {
    std::vector<std::string> texts;
    for (const BlockManager::BackUpBlock& snapshot : board.backUpBlocks)
        texts.push_back(engine::ToJson(snapshot));
    return texts;
}

void BoardSave(boardtest::BoardHarness& h, const std::string& text) {
    BlockManager& board = h.board();
    engine::PreferenceStore& store = engine::Prefs::Encrypted();
    FUZZ_CHECK(store.SetString(kSave, text));
    const bool loaded = board.LoadBlocks(kSave);
    FUZZ_CHECK(store.GetString(kSave) == text);
    if (!loaded) {
        FUZZ_CHECK(h.Values() == BoardValues{});
        return;
    }
    const BoardValues values = h.Values();
    const BlockManager::SaveData record = board.data;
    board.SaveBlocks(kSavedAgain);
    const std::string once = store.GetString(kSavedAgain);
    FUZZ_CHECK(board.LoadBlocks(kSavedAgain));
    FUZZ_CHECK(h.Values() == values);
    // Every hero tile written into the board adds its value to the score, loads too.
    int heroes = 0;
    for (int v : values)
        if (tile::IsHero(tile::Unlocked(v))) heroes = SaturatingAdd(heroes, tile::Unlocked(v));
    FUZZ_CHECK(board.data.score == SaturatingAdd(record.score, heroes));
    FUZZ_CHECK(board.data.moveCount == record.moveCount && board.data.boxMergeCount == record.boxMergeCount &&
               board.data.playStartTime == record.playStartTime);
    board.data.score = record.score;
    board.SaveBlocks(kSavedAgain);
    FUZZ_CHECK(store.GetString(kSavedAgain) == once);
}

void UndoFile(boardtest::BoardHarness& h, const std::string& bytes) {
    BlockManager& board = h.board();
    board.backUpBlocks.assign(1, board.Snapshot());
    const std::vector<std::string> before = History(board);
    const fs::path path = UndoPath(kUndo);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        FUZZ_CHECK(out.good());
    }
    const bool loaded = board.LoadBackUp(kUndo);
    FUZZ_CHECK(fuzzgame::FileText(path) == bytes);
    if (!loaded) {
        FUZZ_CHECK(History(board) == before);
        return;
    }
    const std::vector<std::string> history = History(board);
    // An empty history writes no file, so there is nothing to read back.
    if (history.empty()) return;
    const fs::path again = UndoPath(kUndoAgain);
    std::error_code ec;
    fs::remove(again, ec);
    board.SaveBackUp(kUndoAgain);
    const std::optional<std::string> once = fuzzgame::FileText(again);
    FUZZ_CHECK(once.has_value());
    board.backUpBlocks.clear();
    FUZZ_CHECK(board.LoadBackUp(kUndoAgain));
    FUZZ_CHECK(History(board) == history);
    board.SaveBackUp(kUndoAgain);
    FUZZ_CHECK(fuzzgame::FileText(again) == once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    boardtest::BoardHarness& h = *Get().harness;
    engine::Engine::CurrentScope scope(h.engine());
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
        case 0:
            BoardSave(h, rest);
            break;
        case 1: {
            auto cipher = GameManager::Encrypt(rest);
            FUZZ_CHECK(cipher.ok());
            UndoFile(h, *cipher);
            break;
        }
        default:
            UndoFile(h, rest);
            break;
    }
    return 0;
}
