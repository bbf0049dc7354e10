#pragma once
// For the fuzz targets that run the game's loaders: a scratch folder, a preference store kept in a map that
// can be copied and compared whole (so a target can tell that a load left every stored value byte for byte
// as it was), and the game started over that store.
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/storage/app_folders.h"
#include "engine/storage/preference_store.h"
#include "engine/storage/preferences.h"
#include "tests/foundation/game_fixture.h"
#include "tests/fuzz/fuzz_check.h"

namespace fuzzgame {

// A fresh folder, in memory where the system has it, so that the loaders' flushed writes cost nothing.
inline std::filesystem::path ScratchFolder(const std::string& prefix) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    return pattern;
}

// The file's bytes, or nothing when there is no such file.
inline std::optional<std::string> FileText(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    auto bytes = engine::ReadFile(path);
    FUZZ_CHECK(bytes.ok());
    return engine::AsText(*bytes);
}

class MapStore final : public engine::PreferenceStore {
  public:
    using Values = std::map<std::string, std::pair<engine::PreferenceKind, engine::Bytes>, std::less<>>;
    const Values& values() const { return values_; }
    void Reset(Values values) { values_ = std::move(values); }

    bool HasKey(std::string_view key) const override { return values_.find(key) != values_.end(); }
    bool DeleteKey(std::string_view key) override {
        if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
        return true;
    }
    bool DeleteAll() override {
        values_.clear();
        return true;
    }

  protected:
    bool Write(std::string_view key, engine::PreferenceKind kind, engine::ByteView payload) override {
        values_.insert_or_assign(std::string(key),
                                 std::pair{kind, engine::Bytes(payload.begin(), payload.end())});
        return true;
    }
    std::optional<Value> Read(std::string_view key) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return Value{it->second.first, it->second.second};
    }
    bool BeginBatch() override {
        if (before_) return false;
        before_ = values_;
        return true;
    }
    bool CommitBatch() override {
        before_.reset();
        return true;
    }
    void RollbackBatch() override {
        if (before_) values_ = std::move(*before_);
        before_.reset();
    }

  private:
    Values values_;
    std::optional<Values> before_;
};

// The whole game started with the app manager, on a MapStore, in a scratch folder of its own; `baseline` is
// what the store held once it had started.
struct GameOnMapStore {
    std::filesystem::path folder;
    testgame::Game game;
    MapStore* store = nullptr;
    MapStore::Values baseline;

    explicit GameOnMapStore(const std::string& prefix)
        : folder(ScratchFolder(prefix)), game(testgame::GameConfig(folder)) {
        auto owned = std::make_unique<MapStore>();
        store = owned.get();
        game.engine().System<engine::Preferences>().Install(std::move(owned), nullptr);
        game.StartWithAppManager();
        // The loaders log what they refuse; a fuzzer would keep every line.
        game.engine().SetLogSink([](engine::LogLevel, std::string_view) {});
        baseline = store->values();
    }
    ~GameOnMapStore() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

}  // namespace fuzzgame
