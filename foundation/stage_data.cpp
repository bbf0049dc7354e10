// The stage table and the player's progress through it.
#include <algorithm>

#include "engine/storage/preferences.h"
#include "foundation/content.h"
#include "foundation/int_math.h"
#include "foundation/json_helper.h"
#include "foundation/player_data.h"
#include "foundation/save_together.h"
#include "foundation/stage_data.h"
#include "foundation/unreadable_value.h"

// Negative place counts become 0 before the cast, because a negative int turned into size_t would
// ask for an enormous vector. With the default settings this makes three empty castle places and
// two empty tower places a side.
StageData::StageData(StageDB table, const Settings& settings)
    : stageDb(std::move(table)),
      castles(static_cast<size_t>(std::max(0, settings.castles))),
      playerTowers(static_cast<size_t>(std::max(0, settings.playerTowers))),
      enemyTowers(static_cast<size_t>(std::max(0, settings.enemyTowers))),
      stages(settings.stages) {}

// ---------------------------------------------------------------- stage table

int StageData::StageIndex() {
    // Zero or less means not read yet, so the store is asked on first use and the result is kept;
    // a missing entry gives 1.
    if (_stageIndex <= 0) _stageIndex = engine::Prefs::Encrypted().GetInt("StageIndex", 1);
    return _stageIndex;
}

void StageData::SetStageIndex(int value) {
    // The inner max keeps the upper bound at 1 or more, since std::clamp is undefined when the
    // upper bound is below the lower. With 30 stages, 45 becomes 30 and 0 becomes 1.
    _stageIndex = std::clamp(value, 1, std::max(1, GetStageMaxCount()));
    PlayerData::SaveInt("StageIndex", _stageIndex);
}

int StageData::WaveIndex() {
    if (_waveIndex <= 0) _waveIndex = engine::Prefs::Encrypted().GetInt("WaveIndex", 1);
    return _waveIndex;
}

void StageData::SetWaveIndex(int value) {
    // The bound is the wave count of the current stage, so a caller changing both must set the
    // stage first. A stage without rows still gives wave 1.
    _waveIndex = std::clamp(value, 1, std::max(1, GetWaveCount(StageIndex())));
    PlayerData::SaveInt("WaveIndex", _waveIndex);
}

int StageData::MaxStageIndex() {
    _maxStageIndex = GetStageMaxCount();
    return _maxStageIndex;
}

// This is the highest stage number, not the number of rows; it equals the number of stages because
// LoadStageData refuses a table with gaps. An empty table gives 0.
int StageData::GetStageMaxCount() const {
    int highest = 0;
    for (const StageDBData& row : stageDb.dataArray)
        highest = std::max(highest, row.stage);
    return highest;
}

// Counting rows also gives the highest wave number, as the loader requires waves 1..n, each once.
int StageData::GetWaveCount(int stage) const {
    return static_cast<int>(std::count_if(stageDb.dataArray.begin(), stageDb.dataArray.end(),
                                          [&](const StageDBData& r) { return r.stage == stage; }));
}

// The result points into stageDb, so it must not be kept across a change of that array.
const StageDBData* StageData::FindWave(int stage, int wave) const {
    for (const StageDBData& row : stageDb.dataArray)
        if (row.stage == stage && row.wave == wave) return &row;
    return nullptr;
}

// ---------------------------------------------------------------- progress records

namespace {

// The pointer leads into the vector and an append can invalidate it, so callers finish with it
// before adding a record.
StageState* Stored(std::vector<StageState>& states, int stage, int wave) {
    for (StageState& s : states)
        if (s.stage == stage && s.wave == wave) return &s;
    return nullptr;
}

}  // namespace

StageState StageData::GetStageState(int stage, int wave) const {
    for (const StageState& s : stageStates)
        if (s.stage == stage && s.wave == wave) return s;
    StageState fresh;
    fresh.stage = stage;
    fresh.wave = wave;
    return fresh;
}

void StageData::SetStageState(int stage, int wave, STAGESTATE newState, bool isSave) {
    // Updating the stored record in place keeps the list at one record per stage and wave.
    if (StageState* existing = Stored(stageStates, stage, wave)) {
        existing->state = newState;
        return;
    }
    StageState record;
    record.stage = stage;
    record.wave = wave;
    record.state = newState;
    stageStates.push_back(record);
    if (isSave) Save();
}

void StageData::OpenStage(int stage, int wave) {
    // Only a locked wave is opened, so one that is PLAYING keeps its state. A wave without a
    // record counts as locked here, because GetStageState returns a fresh one.
    if (GetStageState(stage, wave).state == STAGESTATE::LOCK)
        SetStageState(stage, wave, STAGESTATE::OPEN, true);
}

int StageData::GetActiveStageCount() const {
    return static_cast<int>(std::count_if(stageStates.begin(), stageStates.end(),
                                          [](const StageState& s) { return s.state != STAGESTATE::LOCK; }));
}

// Stars are compared place by place and only improvements are counted. If {1, 1, 0} is stored and
// a replay earns {0, 1, 1}, the result is 1, stars becomes {1, 1, 1}, and star1 to star3 hold 0,
// 1, 1.
int StageData::SetReward(int stage, int wave, std::span<const uint8_t> rewardStars) {
    // Three stars: entries past the third are not looked at, missing ones count as not earned.
    std::array<int, 3> earned{};
    for (size_t i = 0; i < earned.size() && i < rewardStars.size(); ++i)
        earned[i] = rewardStars[i];
    int newStars = 0;
    if (StageState* replay = Stored(stageStates, stage, wave)) {
        for (size_t i = 0; i < earned.size(); ++i) {
            if (earned[i] > replay->stars[i]) {
                replay->stars[i] = earned[i];
                ++newStars;
            }
        }
        replay->star1 = earned[0];
        replay->star2 = earned[1];
        replay->star3 = earned[2];
        replay->state = STAGESTATE::OPEN;
        return newStars;
    }
    StageState record;
    record.stage = stage;
    record.wave = wave;
    record.stars = earned;
    record.state = STAGESTATE::OPEN;
    for (int s : earned)
        if (s > 0) ++newStars;
    stageStates.push_back(record);
    // Without a live player object the experience is skipped, but the record is still saved.
    if (PlayerData* player = PlayerData::Instance()) player->SetExp(SaturatingAdd(player->exp, newStars));
    Save();
    return newStars;
}

// Each record is encoded to its own JSON string and the list of strings is encoded again, so Load
// has to decode in two steps and can judge each record separately.
void StageData::Save() {
    std::vector<std::string> records;
    for (const StageState& s : stageStates)
        records.push_back(engine::ToJson(s, true));
    // A stage and a wave from two different saves would skip or repeat waves at the next start.
    SaveTogether([&] {
        // The getters are used instead of the fields, so an index not read yet is fetched from the
        // store and not written back as 0.
        PlayerData::SaveInt("StageIndex", StageIndex());
        PlayerData::SaveInt("WaveIndex", WaveIndex());
        PlayerData::SaveString("StageMode", EnumName(mode));
        PlayerData::SaveString("StageStats", JsonHelper::ToJson(records));
        PlayerData::SaveString("QuestStats", JsonHelper::ToJson(completedQuests));
    });
}

void StageData::Load() {
    engine::PreferenceStore& store = engine::Prefs::Encrypted();
    // The stage goes first because SetWaveIndex clamps against the wave count of the current
    // stage. Both setters also write the clamped value back to the store.
    SetStageIndex(store.GetInt("StageIndex", 1));
    SetWaveIndex(store.GetInt("WaveIndex", 1));
    mode = ExtensionMethods::ToEnum<StageMode>(store.GetString("StageMode", "IdleBattle"));
    // Both lists are emptied first, so loading again does not double the records.
    stageStates.clear();
    completedQuests.clear();

    const std::string stats = store.GetString("StageStats", "");
    if (!stats.empty()) {
        const auto records = JsonHelper::FromJson<std::string>(stats);
        bool unreadable = !records;
        for (size_t i = 0; records && i < records->size(); ++i) {
            StageState record;
            // The state is looked at only after the record has decoded, and a number outside LOCK
            // to PLAYING rejects the record.
            const bool known = engine::FromJson((*records)[i], record) && record.state >= STAGESTATE::LOCK &&
                               record.state <= STAGESTATE::PLAYING;
            if (known)
                stageStates.push_back(record);
            else
                unreadable = true;
        }
        // One bad record does not cost the others: of five with the third broken, four are loaded.
        // The whole original text, not just the broken part, is handed to KeepUnreadable.
        if (unreadable) KeepUnreadable("StageStats", stats);
    }
    const std::string quests = store.GetString("QuestStats", "");
    if (!quests.empty()) {
        // The quest keys are taken as a whole or not at all, unlike the stage records.
        if (auto keys = JsonHelper::FromJson<int>(quests))
            completedQuests = std::move(*keys);
        else
            KeepUnreadable("QuestStats", quests);
    }
    // This must stay last: adding the first record calls Save, which writes both lists, so running
    // it before they are read would replace the stored progress.
    if (GetStageState(1, 1).state == STAGESTATE::LOCK) SetStageState(1, 1, STAGESTATE::OPEN, true);
}

// ---------------------------------------------------------------- loading

void LoadStageData(engine::Engine& e) {
    auto table = ReadContentRecord<StageDB>("stages.json");
    if (table.dataArray.empty()) ThrowContentError("stages.json", "has no rows in \"dataArray\"");
    for (size_t i = 0; i < table.dataArray.size(); ++i) {
        const StageDBData& row = table.dataArray[i];
        const std::string at = "row " + std::to_string(i);
        // Row 4 must carry index 5, so a running number leads straight to its row.
        if (row.index != static_cast<int>(i) + 1)
            ThrowContentError("stages.json", at + " has the index " + std::to_string(row.index) + ", not " +
                                                 std::to_string(i + 1) + " (indexes run 1..N in order)");
        if (row.stage < 1 || row.wave < 1)
            ThrowContentError("stages.json", at + " needs a stage and a wave from 1");
    }
    // Load opens this wave, and both indexes start at 1 when nothing is saved.
    if (std::none_of(table.dataArray.begin(), table.dataArray.end(),
                     [](const StageDBData& r) { return r.stage == 1 && r.wave == 1; }))
        ThrowContentError("stages.json", "has no stage 1 wave 1");
    // The stage and wave numbers are clamped to the stages and wave counts the table has, so every stage
    // up to the highest needs waves 1..n, each once: else a clamped pair names no row and no battle starts.
    int highest = 0;
    for (const StageDBData& row : table.dataArray)
        highest = std::max(highest, row.stage);
    for (int stage = 1; stage <= highest; ++stage) {
        std::vector<int> waves;
        for (const StageDBData& row : table.dataArray)
            if (row.stage == stage) waves.push_back(row.wave);
        std::sort(waves.begin(), waves.end());
        // The test for i == 0 makes the body run once even for a stage without rows, so a missing
        // stage is reported as lacking wave 1. Sorted waves {1, 2, 2} fail at i = 2, where 3 is
        // wanted.
        for (size_t i = 0; i < waves.size() || i == 0; ++i) {
            const int want = static_cast<int>(i) + 1;
            if (i < waves.size() && waves[i] == want) continue;
            ThrowContentError("stages.json", "stage " + std::to_string(stage) + " has no single wave " +
                                                 std::to_string(want) + " (waves run 1..n without a gap)");
        }
    }
    e.data().Emplace<StageData>(std::move(table), ReadContentRecord<StageData::Settings>("stage_data.json"));
}
