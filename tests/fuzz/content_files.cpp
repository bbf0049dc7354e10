// The content folder's files as the game reads them at start, and its settings. The first byte picks the
// reader, the rest is the file's text (for the last reader: "key=value" lines, the --set overrides applied
// to the game's own settings). What must hold:
// - a file a reader refuses stops the start with a std::runtime_error that names the file, never anything
//   else;
// - a record a reader takes, written back as its file, reads as the same record, and writing that again
//   gives the same text; the settings the same through a JSON dump of what was read;
// - overrides that are refused leave the settings exactly as they were; overrides that are taken, applied
//   again, change nothing more.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/storage/app_folders.h"
#include "engine/storage/settings.h"
#include "foundation/content.h"
#include "foundation/heros_data.h"
#include "foundation/level_data.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "screens/box_data.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/game_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Fixture {
    fs::path folder = fuzzgame::ScratchFolder("fuzz-content");
    engine::Engine engine{[this] {
        engine::EngineConfig config;
        config.contentDir = folder;
        config.dataDir = folder / "data";
        return config;
    }()};
    engine::OrderedJson gameSettings;

    Fixture() {
        engine.SetLogSink([](engine::LogLevel, std::string_view) {});
        auto text = engine::ReadTextFile(fs::path(GAME_CONTENT_DIR) / "settings.json");
        FUZZ_CHECK(text.ok());
        auto json = engine::ParseJson(*text);
        FUZZ_CHECK(json.ok() && json->is_object());
        gameSettings = std::move(*json);
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

void Write(const char* file, const std::string& text) {
    std::ofstream out(ContentPath(file), std::ios::binary | std::ios::trunc);
    out << text;
    FUZZ_CHECK(out.good());
}

// Runs a reader over the file; false when it refused, as a start-stopping error naming the file.
template <class Read>
bool Reads(const char* file, Read read) {
    try {
        read();
        return true;
    } catch (const std::runtime_error& error) {
        FUZZ_CHECK(std::string(error.what()).find(ContentPath(file).string()) != std::string::npos);
        return false;
    }
}

template <engine::JsonRecord T>
void Record(const char* file, const std::string& text) {
    Write(file, text);
    T record{};
    if (!Reads(file, [&] { record = ReadContentRecord<T>(file); })) return;
    const std::string once = engine::ToJson(record);
    Write(file, once);
    T again{};
    FUZZ_CHECK(Reads(file, [&] { again = ReadContentRecord<T>(file); }));
    FUZZ_CHECK(engine::ToJson(again) == once);
}

// The rows of `arrayName` checked against T's columns, then (when given) the whole file read as R.
template <engine::JsonRecord T>
void Columns(const char* file, const char* arrayName, const char* keyColumn, const std::string& text) {
    Write(file, text);
    Reads(file, [&] { CheckColumns<T>(file, ReadContentJson(file), arrayName, keyColumn); });
}

void Settings(const std::string& text) {
    Write("settings.json", text);
    std::unique_ptr<engine::Settings> settings;
    if (!Reads("settings.json", [&] { settings = std::make_unique<engine::Settings>(Get().engine); })) return;
    FUZZ_CHECK(settings->json().is_object());
    for (const auto& [key, value] : settings->json().items()) {
        FUZZ_CHECK(settings->Has(key));
        // A getter of another kind logs and gives its default.
        if (!value.is_string()) FUZZ_CHECK(settings->GetString(key, "d") == "d");
        if (!value.is_boolean()) FUZZ_CHECK(settings->GetBool(key, true));
    }
    const std::string once = engine::DumpJson(settings->json());
    Write("settings.json", once);
    engine::Settings again(Get().engine);
    FUZZ_CHECK(again.json() == settings->json());
    FUZZ_CHECK(engine::DumpJson(again.json()) == once);
}

void Overrides(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> overrides;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        overrides.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    const engine::OrderedJson& game = Get().gameSettings;
    engine::OrderedJson settings = game;
    const engine::Status applied = engine::ApplySettingOverrides(settings, overrides);
    if (!applied) {
        FUZZ_CHECK(!applied.message().empty());
        FUZZ_CHECK(settings == game);
        return;
    }
    engine::OrderedJson twice = settings;
    FUZZ_CHECK(engine::ApplySettingOverrides(twice, overrides));
    FUZZ_CHECK(twice == settings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Fixture& f = Get();
    engine::Engine::CurrentScope scope(f.engine);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 8) {
        case 0:
            Record<PlayerData::Settings>("player.json", text);
            break;
        case 1:
            Record<StageDB>("stages.json", text);
            break;
        case 2:
            Record<LevelDB>("levels.json", text);
            break;
        case 3:
            Columns<IdleQuestDBData>("idle_quests.json", "dataArray", "name", text);
            Record<IdleQuestDB>("idle_quests.json", text);
            break;
        case 4:
            Columns<SHeroDB>("heroes.json", "dataArray", "Key", text);
            break;
        case 5:
            Columns<BoxDBData>("boxes.json", "dataArray", "key", text);
            break;
        case 6:
            Settings(text);
            break;
        default:
            Overrides(text);
            break;
    }
    return 0;
}
