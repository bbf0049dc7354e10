// The undo history (at most 20 snapshots) and the two stores of a board: the board save in the encrypted
// preference store and the undo file, encrypted, in the persistent data folder.
#include <algorithm>
#include <filesystem>
#include <optional>

#include "board/block_manager.h"
#include "board/tile_value.h"
#include "engine/storage/app_folders.h"
#include "engine/storage/preferences.h"
#include "foundation/game_manager.h"
#include "foundation/json_helper.h"
#include "foundation/player_data.h"

namespace {

std::optional<std::filesystem::path> UndoFilePath(std::string_view fileName) {
    const auto folder = engine::AppFolders::ForConfig(engine::Engine::Get().config()).persistentDataPath();
    auto path = engine::AppFolders::Join(folder, fileName);
    if (!path) {
        engine::Log::Error("undo file '" + std::string(fileName) + "': " + path.error().message);
        return std::nullopt;
    }
    return *path;
}

// Empty, or a hero, box or enemy tile, locked or not.
bool IsTileValue(int value) {
    if (value == 0) return true;
    const int u = tile::Unlocked(value);
    return tile::IsHero(u) || tile::IsBox(u) || tile::IsEnemy(u);
}

// A snapshot of exactly `cells` cells of tile values, or nothing.
std::optional<BlockManager::BackUpBlock> ReadSnapshot(std::string_view text, int cells) {
    BlockManager::BackUpBlock snapshot(0);
    if (!engine::FromJson(text, snapshot) || static_cast<int>(snapshot.blocks.size()) != cells)
        return std::nullopt;
    for (const BlockManager::Block& b : snapshot.blocks)
        if (!IsTileValue(b.value) || b.level < 0) return std::nullopt;
    return snapshot;
}

}  // namespace

BlockManager::BackUpBlock BlockManager::Snapshot() const {
    BackUpBlock snapshot(kBoardCells);
    for (int i = 0; i < kBoardCells; ++i)
        if (const BlockControll* cell = Cell(i))
            snapshot.blocks[static_cast<size_t>(i)] = {cell->value, cell->GetLevel()};
    return snapshot;
}

void BlockManager::AddBackUp(BackUpBlock temp) {
    backUpBlocks.push_back(std::move(temp));
    if (static_cast<int>(backUpBlocks.size()) > kMaxBackUps) backUpBlocks.erase(backUpBlocks.begin());
}

void BlockManager::AddBackUpCurrentBlocks() {
    AddBackUp(Snapshot());
}

void BlockManager::LockRestored(int index) {
    // A locked hero tile comes back with a fresh lock delay, or it would never unlock.
    BlockControll* cell = Cell(index);
    if (cell && tile::IsLocked(cell->value) && tile::IsHero(tile::Unlocked(cell->value)))
        cell->Lock(kLockSeconds);
}

// ---------------------------------------------------------------- board saves

void BlockManager::SaveBlocks(std::string_view fileName) {
    if (fileName.empty()) return;
    saveFileName = std::string(fileName);
    fileName = saveFileName;  // the name given may be the old one's text
    const std::vector<std::string> items = {engine::ToJson(data), engine::ToJson(Snapshot()), ""};
    PlayerData::SaveString(fileName, JsonHelper::ToJson(items));
}

bool BlockManager::IsLoadBlocksFile(std::string_view fileName) const {
    return !fileName.empty() && !engine::Prefs::Encrypted().GetString(fileName).empty();
}

bool BlockManager::LoadBlocks(std::string_view fileName) {
    if (fileName.empty()) return false;
    saveFileName = std::string(fileName);
    fileName = saveFileName;  // the name given may be the old one's text
    InitBlock();
    ClearAll();
    data.playStartTime = GameManager::GetCurrentTime();
    const std::string text = engine::Prefs::Encrypted().GetString(fileName);
    if (text.empty()) return false;
    // Everything is read before anything is written: a damaged save leaves the board cleared.
    auto items = JsonHelper::FromJson<std::string>(text);
    SaveData record;
    std::optional<BackUpBlock> snapshot;
    if (items && items->size() >= 2 && engine::FromJson((*items)[0], record))
        snapshot = ReadSnapshot((*items)[1], maxBlock);
    if (!snapshot) {
        engine::Log::Warning("the board save '" + std::string(fileName) + "' cannot be read");
        return false;
    }
    data = record;
    if (data.playStartTime == 0) data.playStartTime = GameManager::GetCurrentTime();
    bool any = false;
    for (int i = 0; i < maxBlock; ++i) {
        const Block& b = snapshot->blocks[static_cast<size_t>(i)];
        SetNumber(i, b.value, b.level);
        LockRestored(i);
        any = any || b.value > 0;
    }
    if (!any) RefillEmptyBoard();
    isPlay = true;
    return true;
}

void BlockManager::DeleteBlock(std::string_view fileName) {
    if (!fileName.empty()) engine::Prefs::Encrypted().DeleteKey(fileName);
    data.score = 0;
    data.moveCount = 0;
    data.boxMergeCount = 0;
    data.playStartTime = GameManager::GetCurrentTime();
    ClearAll();
}

// ---------------------------------------------------------------- undo files

void BlockManager::SaveBackUp(std::string_view fileName) {
    if (fileName.empty()) return;
    saveBackUpName = std::string(fileName);
    fileName = saveBackUpName;         // the name given may be the old one's text
    if (backUpBlocks.empty()) return;  // an earlier file keeps its content
    std::vector<std::string> items;
    items.reserve(backUpBlocks.size());
    for (const BackUpBlock& snapshot : backUpBlocks)
        items.push_back(engine::ToJson(snapshot));
    auto cipher = GameManager::Encrypt(JsonHelper::ToJson(items));
    if (!cipher) {
        engine::Log::Error("undo file '" + saveBackUpName + "': " + cipher.error().message);
        return;
    }
    const auto path = UndoFilePath(fileName);
    if (!path) return;
    if (engine::Status written = engine::WriteFileAtomic(*path, *cipher); !written)
        engine::Log::Error("undo file " + path->string() + ": " + written.message());
}

bool BlockManager::LoadBackUp(std::string_view fileName) {
    if (fileName.empty()) return false;
    saveBackUpName = std::string(fileName);
    fileName = saveBackUpName;  // the name given may be the old one's text
    const auto path = UndoFilePath(fileName);
    std::error_code ec;
    if (!path || !std::filesystem::is_regular_file(*path, ec)) return false;
    // Twenty snapshots of a board are a few kilobytes; a file far larger is no history of ours.
    constexpr uint64_t kMaxUndoFileBytes = uint64_t{1} << 20;
    auto text = engine::ReadTextFile(*path, kMaxUndoFileBytes);
    if (!text) {
        engine::Log::Warning("the undo file cannot be read: " + text.error().message);
        return false;
    }
    auto plain = GameManager::Decrypt(*text);
    if (!plain || plain->empty()) {
        engine::Log::Warning("the undo file " + path->string() + " cannot be read");
        return false;
    }
    auto items = JsonHelper::FromJson<std::string>(*plain);
    std::vector<BackUpBlock> history;
    bool readable = items.has_value();
    if (readable)
        for (const std::string& item : *items) {
            auto snapshot = ReadSnapshot(item, maxBlock);
            if (!snapshot) {
                readable = false;
                break;
            }
            history.push_back(std::move(*snapshot));
        }
    if (!readable) {
        engine::Log::Warning("the undo file " + path->string() + " cannot be read");
        return false;
    }
    backUpBlocks = std::move(history);
    return true;
}

void BlockManager::DeleteBackUp(std::string_view fileName) {
    if (const auto path = fileName.empty() ? std::nullopt : UndoFilePath(fileName)) {
        std::error_code ec;
        std::filesystem::remove(*path, ec);
    }
    backUpBlocks.clear();
}

// ---------------------------------------------------------------- undo

void BlockManager::UnDoBlock() {
    if (backUpBlocks.empty()) return;
    // Boxes and enemy tiles stay: they are set aside and go back where the snapshot had a tile of that kind
    // range and level. Hero tiles, locked ones too, come from the snapshot.
    std::vector<Block> aside;
    for (int index : kSearchOrder)
        if (const BlockControll* cell = Cell(index)) {
            const int u = tile::Unlocked(cell->value);
            if (tile::IsBox(u) || tile::IsEnemy(u)) aside.emplace_back(cell->value, cell->GetLevel());
        }
    ClearAll();
    const BackUpBlock snapshot = backUpBlocks.back();
    isUndoing = true;
    for (int i = 0; i < maxBlock && i < static_cast<int>(snapshot.blocks.size()); ++i) {
        const Block& b = snapshot.blocks[static_cast<size_t>(i)];
        const int u = tile::Unlocked(b.value);
        if (tile::IsBox(u) || tile::IsEnemy(u)) {
            auto match =
                std::find_if(aside.begin(), aside.end(), [&](const Block& a) { return a.level == b.level; });
            if (match != aside.end()) {
                SetNumber(i, match->value, match->level);
                aside.erase(match);
            }
        } else if (b.value > 0) {
            SetNumber(i, b.value, b.level);
            LockRestored(i);
        }
    }
    isUndoing = false;
    backUpBlocks.pop_back();
    // The rest find free cells as they are: an enemy tile stays an enemy tile; the default box is untouched.
    for (const Block& left : aside) {
        const int u = tile::Unlocked(left.value);
        if (tile::IsBox(u))
            StartCoroutine(BoxSearch(u, left.level));
        else
            StartCoroutine(EnemySearch(u, true));
    }
}
