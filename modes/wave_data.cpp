/*
 * Looks up rows of the wave table, keeps the player's stage and wave position inside it, and
 * stores which waves are open. LoadWaveData reads and checks the JSON, then registers the table
 * and a WaveData that refers to it. Load has to run after that, because the position setters clamp
 * against the table's rows. The position is saved through PlayerData and the records in a file of
 * their own. A record added by SetState is saved at once, while a changed position waits for the
 * next Save.
 */
#include "modes/wave_data.h"

#include <algorithm>
#include <system_error>

#include "engine/storage/app_folders.h"
#include "engine/storage/preferences.h"
#include "foundation/content.h"
#include "foundation/heros_data.h"
#include "foundation/json_helper.h"
#include "foundation/player_data.h"

// ---------------------------------------------------------------- table

const WaveDBData* WaveData::FindWave(int stage, int wave) const {
    const WaveDB* db = waveDb.get();
    if (!db) return nullptr;
    for (const WaveDBData& row : db->dataArray)
        if (row.stage == stage && row.wave == wave) return &row;
    return nullptr;
}

int WaveData::GetWaveCount(int stage) const {
    const WaveDB* db = waveDb.get();
    if (!db) return 0;
    // Counts rows, and SetWaveIndex uses the count as the highest wave number, so a stage's waves
    // need to run from 1 without gaps: rows for waves 1, 2 and 4 give 3, and wave 4 could not be
    // selected.
    return static_cast<int>(std::count_if(db->dataArray.begin(), db->dataArray.end(),
                                          [&](const WaveDBData& r) { return r.stage == stage; }));
}

// Takes the largest stage number, not the number of stages: rows of stages 1, 1 and 3 give 3.
int WaveData::GetStageCount() const {
    int highest = 0;
    if (const WaveDB* db = waveDb.get())
        for (const WaveDBData& row : db->dataArray)
            highest = std::max(highest, row.stage);
    return highest;
}

int WaveData::MaxStageIndex() {
    // Recomputed from the table on every call, which replaces whatever the field held.
    maxStageIndex = GetStageCount();
    return maxStageIndex;
}

int WaveData::StageIndex() {
    // A new object holds 0 until a position is set; the field itself is corrected, so callers get
    // a valid stage even before Load has run.
    if (stageIndex <= 0) stageIndex = 1;
    return stageIndex;
}

void WaveData::SetStageIndex(int value) {
    // An empty table still keeps stage 1, the lowest the record ever holds.
    stageIndex = std::clamp(value, 1, std::max(1, GetStageCount()));
}

int WaveData::WaveIndex() {
    if (waveIndex <= 0) waveIndex = 1;
    return waveIndex;
}

// The limit comes from the current stage, so a caller that changes both sets the stage first. In a
// stage of 5 waves, 9 becomes 5 and 0 becomes 1; a stage without rows gives 1.
void WaveData::SetWaveIndex(int value) {
    if (stageIndex <= 0) stageIndex = 1;
    waveIndex = std::clamp(value, 1, std::max(1, GetWaveCount(stageIndex)));
}

// ---------------------------------------------------------------- progress record

std::filesystem::path WaveData::StatesFilePath() {
    const auto folder = engine::AppFolders::ForConfig(engine::Engine::Get().config()).persistentDataPath();
    return folder / kStatesFileName;
}

void WaveData::Save() {
    // The getters are used instead of the fields, so that an unset 0 is written as 1.
    PlayerData::SaveInt("stageIndex", StageIndex());
    PlayerData::SaveInt("waveIndex", WaveIndex());
    // Each record becomes a JSON text of its own, and the file is an array of those strings.
    // ReadStates takes the two layers apart again, so both have to change together.
    std::vector<std::string> records;
    records.reserve(stageStates.size());
    for (const StageState& s : stageStates)
        records.push_back(engine::ToJson(s, true));
    const auto path = StatesFilePath();
    // A failed write is only logged: the records stay in memory, and the next Save writes the full
    // list again.
    if (engine::Status written = engine::WriteFileAtomic(path, JsonHelper::ToJson(records, true)); !written)
        engine::Log::Error("cannot write " + path.string() + ": " + written.message());
}

namespace {

// The records of the file, or nothing when any of it cannot be read.
std::optional<std::vector<StageState>> ReadStates(const std::string& text) {
    auto items = JsonHelper::FromJson<std::string>(text);
    if (!items) return std::nullopt;
    std::vector<StageState> states;
    for (const std::string& item : *items) {
        StageState record;
        // One bad item rejects the whole file, so Load never continues with part of the progress.
        // The state is checked because a number from the file may lie outside the enum.
        if (!engine::FromJson(item, record) || record.state < STAGESTATE::LOCK ||
            record.state > STAGESTATE::PLAYING)
            return std::nullopt;
        states.push_back(record);
    }
    return states;
}

// The next save writes the file anew, so a file that cannot be read is copied aside first.
void KeepUnreadableFile(const std::filesystem::path& path) {
    std::filesystem::path aside = path;
    aside += ".unreadable";
    std::error_code ec;
    // With the error code this call reports a failure instead of throwing, so loading goes on even
    // when no copy can be made. A copy from an earlier failure is overwritten.
    std::filesystem::copy_file(path, aside, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        engine::Log::Error("the wave progress " + path.string() +
                           " cannot be read, and could not be kept as " + aside.string() + ": " +
                           ec.message());
    else
        engine::Log::Warning("the wave progress " + path.string() + " cannot be read; it is kept as " +
                             aside.string());
}

}  // namespace

void WaveData::Load() {
    engine::PreferenceStore& store = engine::Prefs::Encrypted();
    SetStageIndex(store.GetInt("stageIndex", 1));
    SetWaveIndex(store.GetInt("waveIndex", 1));
    // If the file is missing, empty or unreadable the list stays empty, and GetState then answers
    // with a locked record for each wave.
    stageStates.clear();

    const auto path = StatesFilePath();
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
        auto text = engine::ReadTextFile(path);
        if (!text) {
            engine::Log::Error("cannot read " + path.string() + ": " + text.error().message);
        } else if (!text->empty()) {
            if (auto states = ReadStates(*text))
                stageStates = std::move(*states);
            else
                KeepUnreadableFile(path);
        }
    }
    // Gives a new player, or one whose file was rejected, a first wave to play. SetState saves at
    // once and so replaces the file on disk; the unreadable file must have been copied aside
    // before this line, and the position must already be set.
    if (GetState(1, 1).state == STAGESTATE::LOCK) SetState(1, 1, STAGESTATE::OPEN);
}

StageState WaveData::GetState(int stage, int wave) const {
    for (const StageState& s : stageStates)
        if (s.stage == stage && s.wave == wave) return s;
    StageState fresh;
    fresh.stage = stage;
    fresh.wave = wave;
    return fresh;
}

void WaveData::SetState(int stage, int wave, STAGESTATE state) {
    for (const StageState& s : stageStates)
        if (s.stage == stage && s.wave == wave) return;
    StageState record;
    record.stage = stage;
    record.wave = wave;
    record.state = state;
    stageStates.push_back(record);
    Save();
}

void WaveData::Open(int stage, int wave) {
    // For a wave in any other state nothing is added and nothing is written.
    if (GetState(stage, wave).state == STAGESTATE::LOCK) SetState(stage, wave, STAGESTATE::OPEN);
}

// ---------------------------------------------------------------- loading

namespace {

constexpr std::string_view kFile = "waves.json";

struct WaveTableFile {
    std::string SheetName;
    std::string WorksheetName;
    std::vector<WaveDBData> dataArray;
    static constexpr auto Fields() {
        using R = WaveTableFile;
        return std::tuple{engine::Field("SheetName", &R::SheetName),
                          engine::Field("WorksheetName", &R::WorksheetName),
                          engine::Field("dataArray", &R::dataArray)};
    }
};

void CheckRow(const WaveDBData& row, size_t i, const HerosData* heroes) {
    const std::string at = "row " + std::to_string(i) + " (stage " + std::to_string(row.stage) + " wave " +
                           std::to_string(row.wave) + ")";
    if (row.stage < 1 || row.wave < 1) ThrowContentError(kFile, at + " needs a stage and a wave from 1");
    if (row.startsecs.empty())
        ThrowContentError(kFile,
                          at + " has no \"startsecs\": the first entry is the delay before the first unit");
    const std::vector<std::string>* units[] = {&row.units0, &row.units1, &row.units2};
    // Only the levels that the schedule reaches need units and an interval: with "startsecs" of 3
    // and 40, levels 0 and 1 are checked and level 2 may stay empty.
    const float unitsecs[] = {row.unitsec0, row.unitsec1, row.unitsec2};
    // Level n is reached once "startsecs" has an entry n.
    for (size_t level = 0; level < 3 && level < row.startsecs.size(); ++level) {
        const std::string name = std::to_string(level);
        if (units[level]->empty())
            ThrowContentError(kFile, at + " reaches level " + name + " but \"units" + name + "\" is empty");
        // Written as a negation so that a NaN is rejected too.
        if (!(unitsecs[level] > 0))
            ThrowContentError(kFile,
                              at + " reaches level " + name + " but \"unitsec" + name + "\" is not above 0");
    }
    // Keys are checked in all three unit lists, even for a level that the schedule does not reach.
    // Without a hero table this check is skipped.
    auto needHero = [&](const std::string& key, const char* column) {
        if (heroes && !heroes->FindByKey(key))
            ThrowContentError(
                kFile, at + " names '" + key + "' in \"" + column + "\", which heroes.json does not have");
    };
    needHero(row.castle, "castle");
    for (const std::string& key : row.units0)
        needHero(key, "units0");
    for (const std::string& key : row.units1)
        needHero(key, "units1");
    for (const std::string& key : row.units2)
        needHero(key, "units2");
}

}  // namespace

void LoadWaveData(engine::Engine& e) {
    const engine::OrderedJson json = ReadContentJson(kFile);
    CheckColumns<WaveDBData>(kFile, json, "dataArray", "key");
    WaveTableFile file;
    if (engine::Status read = engine::FromJsonValue(json, file); !read)
        ThrowContentError(kFile, read.message());
    if (file.dataArray.empty()) ThrowContentError(kFile, "has no rows in \"dataArray\"");
    // Null when no hero table is registered yet, so the heroes have to be loaded first for the key
    // checks to take effect.
    const auto* heroes = e.data().FindFirst<HerosData>();
    for (size_t i = 0; i < file.dataArray.size(); ++i)
        CheckRow(file.dataArray[i], i, heroes);
    // Registration waits until all rows have been checked, and the table comes first because
    // WaveData keeps a reference to it. The saved progress is not read here; that is left to Load.
    auto* table = e.data().Emplace<WaveDB>();
    table->SheetName = std::move(file.SheetName);
    table->WorksheetName = std::move(file.WorksheetName);
    table->dataArray = std::move(file.dataArray);
    e.data().Emplace<WaveData>(table);
}
