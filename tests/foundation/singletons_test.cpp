/*
 * Covers how shared objects are found and how small values turn into text and back. MonoSingleton
 * searches the scene and creates its component if there is none, while the singleton for data
 * objects returns what the engine has loaded, or null. The rest checks the JSON wrapper for
 * arrays, the lookup of enum members by name and the version label.
 */
#include <gtest/gtest.h>

#include "foundation/game_types.h"
#include "foundation/json_helper.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"
#include "foundation/singletons.h"
#include "foundation/widgets.h"
#include "tests/foundation/game_fixture.h"

namespace {

// Needs no members: the class alone decides what is searched for and how a created object is
// named.
class Panel : public MonoSingleton<Panel> {};

struct Slot {
    std::string key;
    int level = 0;
    // Lists the members for the JSON reader and writer. Their order here is the order in the
    // written text.
    static constexpr auto Fields() {
        return std::tuple{engine::Field("key", &Slot::key), engine::Field("level", &Slot::level)};
    }
    bool operator==(const Slot&) const = default;
};

}  // namespace

TEST(MonoSingleton, CreatesOneObjectNamedAfterTheClassOnlyWhenNoneExists) {
    testsupport::Driver d;
    // The scene holds no Panel, so the first call to Instance has to create one and the second has
    // to find it.
    d.RegisterScene("Empty", [](engine::Scene) {});
    d.Start("Empty");
    Panel* first = Panel::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject()->name(), "Panel");
    EXPECT_EQ(Panel::Instance(), first);
    EXPECT_EQ(engine::FindObjectsOfType<Panel>().size(), 1u);
}

TEST(MonoSingleton, FindsTheNewScenesComponentAfterASceneChange) {
    testsupport::Driver d;
    d.RegisterScene("A", [](engine::Scene) { engine::GameObject::Create("PanelA")->AddComponent<Panel>(); });
    d.RegisterScene("B", [](engine::Scene) { engine::GameObject::Create("PanelB")->AddComponent<Panel>(); });
    d.Start("A");
    EXPECT_EQ(Panel::Instance()->gameObject()->name(), "PanelA");
    engine::SceneManager::LoadScene("B");
    // The load takes effect during this step and destroys PanelA. An instance remembered without a
    // check would now point to a dead object.
    d.StepFrames(1);
    EXPECT_EQ(Panel::Instance()->gameObject()->name(), "PanelB");
    EXPECT_EQ(engine::FindObjectsOfType<Panel>().size(), 1u);
}

TEST(SingletonScriptableObject, IsTheFirstLoadedObjectOrNull) {
    {
        engine::Engine e;
        EXPECT_EQ(PlayerData::Instance(), nullptr);
        auto* first = e.data().Emplace<PlayerData>();
        // A second object of the same type must not displace the first.
        e.data().Emplace<PlayerData>();
        EXPECT_EQ(PlayerData::Instance(), first);
    }
    engine::Engine next;  // nothing of the last engine's object is kept
    EXPECT_EQ(PlayerData::Instance(), nullptr);
}

TEST(JsonHelper, WrapsArraysInAnItemsField) {
    EXPECT_EQ(JsonHelper::ToJson(std::vector<int>{}), R"({"items":[]})");
    EXPECT_EQ(JsonHelper::FromJson<int>(R"({"items":[]})"), std::vector<int>{});
    std::vector<Slot> slots{{"SheepFarmer", 1}, {"", 0}};
    std::string text = JsonHelper::ToJson(slots);
    EXPECT_EQ(text, R"({"items":[{"key":"SheepFarmer","level":1},{"key":"","level":0}]})");
    EXPECT_EQ(JsonHelper::FromJson<Slot>(text), slots);
    // The indented form has to read back to the same slots, since layout carries no meaning in
    // JSON.
    EXPECT_EQ(JsonHelper::FromJson<Slot>(JsonHelper::ToJson(slots, true)), slots);
    EXPECT_NE(JsonHelper::ToJson(slots, true).find('\n'), std::string::npos);
    // No array: no "items", not JSON, or items the reader refuses.
    for (const char* bad : {R"({"other":[1]})", "[1,2]", "{", R"({"items":"x"})"})
        EXPECT_EQ(JsonHelper::FromJson<int>(bad), std::nullopt) << bad;
}

TEST(ToEnum, OnlyExactNamesGiveTheirMember) {
    struct Case {
        const char* text;
        StageMode expected;
    };
    // Research is the fallback of StageMode. Other letter case, a trailing space, a number as
    // text, an empty text and null all end there, so a caller can't tell a bad name from a real
    // Research.
    for (const Case& c :
         {Case{"IdleBattle", StageMode::IdleBattle}, Case{"ArenaBattle", StageMode::ArenaBattle},
          Case{"idlebattle", StageMode::Research}, Case{"", StageMode::Research},
          Case{nullptr, StageMode::Research}, Case{"4", StageMode::Research},
          Case{"IdleBattle ", StageMode::Research}}) {
        EXPECT_EQ(ExtensionMethods::ToEnum<StageMode>(c.text), c.expected) << (c.text ? c.text : "null");
    }
    EXPECT_EQ(ExtensionMethods::ToEnum<engine::SystemLanguage>("Korean"), engine::SystemLanguage::Korean);
    // The fallback depends on the enum: here it is Unknown.
    EXPECT_EQ(ExtensionMethods::ToEnum<engine::SystemLanguage>("Klingon"), engine::SystemLanguage::Unknown);
    EXPECT_EQ(EnumName(StageMode::StageBattle), "StageBattle");
}

TEST(VersionProperty, ShowsTheVersionAndTheBuildNumber) {
    auto config = testsupport::DefaultTestConfig();
    config.version = "1.0.4";
    testsupport::Driver d(config);
    PlayerData::Settings settings;
    settings.bundleVersionCode = 12;
    // The build number comes from PlayerData and the version from the engine's configuration, so
    // both must be set before the scene starts the label.
    d.engine().data().Emplace<PlayerData>(settings);
    engine::Ref<engine::Text> text;
    d.RegisterScene("S", [&](engine::Scene) {
        auto* canvas = engine::CreateCanvas("Canvas");
        auto* label = engine::CreateUIObject("Version", canvas);
        text = label->AddComponent<engine::Text>();
        label->AddComponent<VersionProperty>()->Text = text;
    });
    d.Start("S");
    // Gives the component its first frames, in which it fills the text.
    d.StepFrames(2);
    EXPECT_EQ(text->text, "Ver 1.0.4 (12)");
}
