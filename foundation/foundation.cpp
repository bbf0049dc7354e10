/*
 * Registers the foundation's data loader and its loading scene with the engine. The loader checks
 * the settings, then fills the engine's data store table by table, and compares the player, level,
 * hero and stage data once all four are in. A failed check throws with the name of the file at
 * fault, which ends the loading before the remaining tables are read.
 */
#include "foundation/foundation.h"

#include "engine/storage/settings.h"

#include "foundation/app_manager.h"
#include "foundation/content.h"
#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/level_data.h"
#include "foundation/localization.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "foundation/title_scenes.h"

namespace {

// The game's settings with the kind each must have. A setting of another kind would otherwise be read as
// its default (and the secrets as missing much later, at the first save), so the start stops instead.
void CheckSettings() {
    enum class Kind { Text, Bool, Number, Object };
    struct Rule {
        const char* key;
        Kind kind;
        bool required;  // a non-empty text
    };
    // A key that is not listed here is not checked at all, so a new setting needs its own row.
    static constexpr Rule kRules[] = {
        {"firstScene", Kind::Text, false},
        {"preferenceSecret", Kind::Text, true},
        {"textCipherPassword", Kind::Text, true},
        {"gamesServicePresent", Kind::Bool, false},
        {"appTitle", Kind::Text, false},
        {"storePageUrl", Kind::Text, false},
        {"adRewardedUnitId", Kind::Text, false},
        {"localServices", Kind::Object, false},
        {"productName", Kind::Text, false},
        {"screenDpi", Kind::Number, false},
        {"adInterstitialUnitId", Kind::Text, false},
        {"adBannerUnitId", Kind::Text, false},
        {"adUseTestUnits", Kind::Bool, false},
        {"adTestRewardedUnitId", Kind::Text, false},
        {"adTestInterstitialUnitId", Kind::Text, false},
        {"adTestBannerUnitId", Kind::Text, false},
        {"leaderboardBestStageId", Kind::Text, false},
    };
    constexpr std::string_view kFile = "settings.json";
    const engine::OrderedJson& settings = engine::Settings::Get().json();
    for (const Rule& rule : kRules) {
        const std::string key = std::string("\"") + rule.key + "\"";
        auto it = settings.find(rule.key);
        // Only an absent optional key is passed over. A key present with the value null goes on to
        // the kind check and fails it.
        if (it == settings.end()) {
            if (rule.required) ThrowContentError(kFile, "has no " + key);
            continue;
        }
        // Number accepts whole and fractional values alike, so both 96 and 96.5 pass.
        const bool ok = rule.kind == Kind::Text     ? it->is_string()
                        : rule.kind == Kind::Bool   ? it->is_boolean()
                        : rule.kind == Kind::Number ? it->is_number()
                                                    : it->is_object();
        if (!ok) {
            const char* expected = rule.kind == Kind::Text     ? "a text"
                                   : rule.kind == Kind::Bool   ? "true or false"
                                   : rule.kind == Kind::Number ? "a number"
                                                               : "an object";
            ThrowContentError(kFile,
                              key + " should be " + expected + ", not " + engine::json_detail::TypeName(*it));
        }
        // The value is read as a string, so only rules of Kind::Text may be marked required.
        if (rule.required && it->get<std::string>().empty()) ThrowContentError(kFile, key + " is empty");
    }
}

// What one file needs of another: every player level has a row, every squad fits the battle squad.
void CheckTablesAgree(engine::Engine& e) {
    // These pointers, and the stage data below, are used without a null check, so the loaders of
    // all four must have run before.
    const auto* player = e.data().FindFirst<PlayerData>();
    const auto* levels = e.data().FindFirst<LevelData>();
    const auto* heroes = e.data().FindFirst<HerosData>();
    // Levels count from 1: a maxLevel of 3 needs rows 1, 2 and 3, while rows above it are allowed.
    for (int level = 1; level <= player->maxLevel; ++level)
        if (!levels->Find(level))
            ThrowContentError("player.json", "has a \"maxLevel\" of " + std::to_string(player->maxLevel) +
                                                 ", but levels.json has no row for level " +
                                                 std::to_string(level));
    // The leading figure takes one hero slot besides the squad. With 5 hero slots a squad of 4
    // fits (4 + 1 = 5) and a squad of 5 stops the start.
    for (const PlayerDec& dec : player->decs)
        if (dec.slots.size() + 1 > heroes->heroSlots.size())
            ThrowContentError("player.json", "has a squad of " + std::to_string(dec.slots.size()) +
                                                 " slots, but heroes.json's \"heroSlotCount\" of " +
                                                 std::to_string(heroes->heroSlots.size()) +
                                                 " leaves no room for the leading figure");
    const auto* stages = e.data().FindFirst<StageData>();
    for (const StageDBData& row : stages->stageDb.dataArray) {
        // A copy, so that the three single names can join the list without changing the stage row.
        std::vector<std::string> keys = row.units;
        keys.insert(keys.end(), {row.boss, row.castle, row.targetboss});
        // Empty names are skipped, so a wave may go without a boss, a castle or a target boss.
        for (const std::string& key : keys)
            if (!key.empty() && !heroes->FindByKey(key))
                ThrowContentError("stages.json", "stage " + std::to_string(row.stage) + " wave " +
                                                     std::to_string(row.wave) + " names '" + key +
                                                     "', which heroes.json does not have");
    }
}

}  // namespace

void RegisterFoundation(engine::Engine& e) {
    e.RegisterDataLoader([](engine::Engine& engine) {
        // Runs before any table is loaded, so a wrong setting is reported ahead of faults in the
        // content files.
        CheckSettings();
        LoadLocalization(engine);
        LoadLevelData(engine);
        LoadHerosData(engine);
        LoadPlayerData(engine);
        // Created with its defaults; no content file is read for it here.
        engine.data().Emplace<InvenData>();
        LoadStageData(engine);
        // Must stay below the level, hero, player and stage loaders, whose data it compares. The
        // loaders after it fill nothing that it reads.
        CheckTablesAgree(engine);
        LoadPoolTable(engine);
        LoadSoundTable(engine);
        LoadAppManagerSettings(engine);
    });
    RegisterLoadingScene(e);
}
