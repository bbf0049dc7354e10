/*
 * Breaks one value at a time in a copy of the game content and expects loading to stop with a
 * message naming both the file and the problem. A second test loads the real content and looks at
 * it from the other side: each prefab has its two templates, ASPD stays in range, and the listed
 * skills and the Type Air each occur in at least one row.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "app/register_game.h"
#include "combat/unit_templates.h"
#include "engine/core/engine.h"
#include "foundation/heros_data.h"
#include "tests/support/content_copy.h"
#include "tests/support/temp_dir.h"

TEST(UnitContent, TheTablesNameOnlyKnownCategoriesElementsTemplatesLayersAndShots) {
    using Json = nlohmann::ordered_json;
    // Builds a change that overwrites one column of the SkullLord row. The pointers are captured
    // by value, which holds because the cases pass string literals. Without a row of that key the
    // table would stay intact and the case would fail as loaded.
    auto lord = [](const char* column, const char* value) {
        return [column, value](Json& heroes) {
            for (auto& row : heroes["dataArray"])
                if (row["Key"] == "SkullLord") row[column] = value;
        };
    };
    struct Case {
        const char* file;
        std::function<void(Json&)> change;
        const char* problem;
    };
    const Case cases[] = {
        {"heroes.json", lord("Category", "Boss"), "row 'SkullLord' has the unknown Category 'Boss'"},
        {"heroes.json", lord("Attribute", "Plasma"), "row 'SkullLord' has the unknown Attribute 'Plasma'"},
        {"heroes.json", lord("Prefab", "Dragon"), "row 'SkullLord' has the unknown Prefab 'Dragon'"},
        {"heroes.json", lord("Targettype", "Ground"), "row 'SkullLord' has the unknown Targettype 'Ground'"},
        {"heroes.json", lord("Type", "Air"),
         "row 'SkullLord' has the Type 'Air', but its Prefab 'Golem' stands on the layer 'Land'"},
        {"heroes.json", lord("Bulletname", "Laser"),
         "row 'SkullLord' shoots 'Laser', which is no projectile of the effect pool"},
        {"stage_data.json", [](Json& stage) { stage["stages"][0]["prefab"] = "Nowhere"; },
         "the stage 'Meadow' names the template 'Nowhere', which does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        testsupport::TempDir content;
        // A fresh copy for each case, or a value broken by an earlier case could be the one
        // reported.
        testsupport::CopyGameContent(content.path());
        // Both streams are temporaries: the reader is closed before the file is opened for
        // writing, and the writer is flushed and closed before the load reads it.
        Json table = Json::parse(std::ifstream(content / c.file));
        c.change(table);
        std::ofstream(content / c.file) << table.dump(2);
        const std::string message = testsupport::ContentLoadError(content.path(), RegisterGame);
        EXPECT_FALSE(message.empty()) << "loaded";
        EXPECT_NE(message.find(c.file), std::string::npos) << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << message;
    }
}

TEST(UnitContent, EveryPrefabHasABoardAndABattleTemplateAndEveryRowIsPlayable) {
    engine::EngineConfig config;
    config.contentDir = GAME_CONTENT_DIR;
    engine::Engine e(config);
    RegisterGame(e);
    e.LoadData();
    for (const UnitPrefab& p : UnitPrefabs()) {
        EXPECT_TRUE(e.HasTemplate(p.name)) << p.name;
        EXPECT_TRUE(e.HasTemplate("Battle" + std::string(p.name))) << p.name;
    }
    bool air = false;
    std::set<std::string> skills;
    for (const SHeroDB& row : e.data().FindFirst<HerosData>()->heroDB) {
        air = air || row.Type == "Air";
        skills.insert(row.Skillname);
        // Only these two categories are held to the range 1 to 3.
        if (row.Category == "Unit" || row.Category == "Farmer") {
            EXPECT_GE(row.ASPD, 1) << row.Key;
            EXPECT_LE(row.ASPD, 3) << row.Key;
        }
    }
    EXPECT_TRUE(air);
    for (const char* skill : {"KnuckBack", "Poison", "Stun", "Freeze", "Fired", "Heal"})
        EXPECT_TRUE(skills.count(skill)) << skill;
}
