#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "combat/unit_templates.h"
#include "engine/core/engine.h"
#include "foundation/foundation.h"
#include "foundation/heros_data.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

TEST(UnitContent, TheHeroTableNamesOnlyKnownCategoriesElementsTemplatesAndLayers) {
    struct Case {
        const char* column;
        const char* value;
        const char* problem;
    };
    const Case cases[] = {
        {"Category", "Boss", "row 'SkullLord' has the unknown Category 'Boss'"},
        {"Attribute", "Plasma", "row 'SkullLord' has the unknown Attribute 'Plasma'"},
        {"Prefab", "Dragon", "row 'SkullLord' has the unknown Prefab 'Dragon'"},
        {"Targettype", "Ground", "row 'SkullLord' has the unknown Targettype 'Ground'"},
        {"Type", "Air",
         "row 'SkullLord' has the Type 'Air', but its Prefab 'Golem' stands on the layer 'Land'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        testsupport::TempDir content;
        for (const auto& entry : fs::directory_iterator(GAME_CONTENT_DIR))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), content / entry.path().filename().string());
        nlohmann::ordered_json heroes = nlohmann::ordered_json::parse(std::ifstream(content / "heroes.json"));
        for (auto& row : heroes["dataArray"])
            if (row["Key"] == "SkullLord") row[c.column] = c.value;
        std::ofstream(content / "heroes.json") << heroes.dump(2);
        engine::EngineConfig config;
        config.contentDir = content.path();
        engine::Engine e(config);
        RegisterGame(e);
        try {
            e.LoadData();
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& err) {
            const std::string message = err.what();
            EXPECT_NE(message.find("heroes.json"), std::string::npos) << message;
            EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        }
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
        if (row.Category == "Unit" || row.Category == "Farmer") {
            EXPECT_GE(row.ASPD, 1) << row.Key;
            EXPECT_LE(row.ASPD, 3) << row.Key;
        }
    }
    EXPECT_TRUE(air);
    for (const char* skill : {"KnuckBack", "Poison", "Stun", "Freeze", "Fired", "Heal"})
        EXPECT_TRUE(skills.count(skill)) << skill;
}
