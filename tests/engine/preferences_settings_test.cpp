/*
 * Exercises per-engine preference stores and the JSON settings, using real files in temporary
 * directories. The static accessors Prefs and Settings reach whichever engine is alive, so a test
 * builds its engine first and then calls them. Settings tests write settings.json before that
 * engine exists and point contentDir at its directory. Overrides are tested directly on a parsed
 * document and then once through EngineConfig.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/storage/preferences.h"
#include "engine/storage/settings.h"
#include "tests/support/temp_dir.h"

namespace {

// Only contentDir is set, the rest keeps its defaults; settings.json is looked up directly inside
// this directory.
engine::EngineConfig ConfigWithContent(const std::filesystem::path& dir) {
    engine::EngineConfig c;
    c.contentDir = dir;
    return c;
}

// The stream is a temporary, destroyed at the end of the statement, so the text is flushed and the
// file closed before an engine reads it.
void Write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

}  // namespace

TEST(Preferences, EachEngineStartsWithItsOwnEmptyMemoryStores) {
    {
        engine::Engine e;
        ASSERT_TRUE(engine::Prefs::Encrypted().SetInt("PlayerGold", 5));
        engine::Prefs::Plain().SetString("PlayerName", "x");
        EXPECT_FALSE(engine::Prefs::Encrypted().HasKey("PlayerName"));  // two stores, not one
    }
    // The first engine was destroyed at the end of the inner scope, so values still found here
    // would have outlived their engine.
    engine::Engine e;
    EXPECT_FALSE(engine::Prefs::Encrypted().HasKey("PlayerGold"));
    EXPECT_FALSE(engine::Prefs::Plain().HasKey("PlayerName"));
}

TEST(Preferences, InstallReplacesBothStores) {
    engine::Engine e;
    auto encrypted = std::make_unique<engine::MemoryPreferenceStore>();
    encrypted->SetInt("PlayerGold", 7);
    // Taken before the move, which leaves the unique_ptr empty. Comparing addresses shows that the
    // installed object itself is in use, not a copy of its values.
    engine::PreferenceStore* raw = encrypted.get();
    e.System<engine::Preferences>().Install(std::move(encrypted), nullptr);
    EXPECT_EQ(&engine::Prefs::Encrypted(), raw);
    EXPECT_EQ(engine::Prefs::Encrypted().GetInt("PlayerGold"), 7);
    EXPECT_TRUE(engine::Prefs::Plain().SetBool("b", true));  // a null store became a memory store
}

TEST(Settings, ReadsTypedValuesAndFallsBackOnMissingOrWrongTypes) {
    testsupport::TempDir dir;
    // "big" is above 2147483647, the largest 32-bit int, and "bad" is a string of digits, which
    // GetInt must not convert.
    Write(dir / "settings.json",
          R"({"name": "Boot", "count": 12, "big": 5000000000, "ratio": 0.5, "on": true, "bad": "7"})");
    engine::Engine e(ConfigWithContent(dir.path()));
    std::vector<std::string> logged;
    e.SetLogSink([&](engine::LogLevel, std::string_view m) { logged.emplace_back(m); });
    auto& s = engine::Settings::Get();
    EXPECT_EQ(s.GetString("name"), "Boot");
    EXPECT_EQ(s.GetInt("count", 1), 12);
    EXPECT_EQ(s.GetDouble("ratio"), 0.5);
    EXPECT_TRUE(s.GetBool("on"));
    EXPECT_EQ(s.GetString("missing", "dflt"), "dflt");
    // Has to stay ahead of the wrong-typed reads below, which do log.
    EXPECT_TRUE(logged.empty());  // a missing key is no error
    EXPECT_EQ(s.GetInt("bad", 3), 3);
    EXPECT_EQ(s.GetInt("big", 4), 4);  // out of 32 bits
    EXPECT_FALSE(s.GetBool("count"));
    // One message per refused read, in call order: "bad", "big", then "count" read as a bool. That
    // is why logged[0] must name "bad".
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_NE(logged[0].find("\"bad\""), std::string::npos);
    EXPECT_NE(logged[0].find("settings.json"), std::string::npos);
}

TEST(Settings, AMissingOrMalformedFileIsAnErrorNamingIt) {
    struct Case {
        const char* what;
        const char* content;  // null: no file
    };
    for (const Case& c :
         {Case{"missing", nullptr}, Case{"not JSON", "{\"a\":"}, Case{"an array", "[1, 2]"}}) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        if (c.content) Write(dir / "settings.json", c.content);
        // Built outside the try block: construction has to succeed even with a bad file, and the
        // error has to come from Settings::Get().
        engine::Engine e(ConfigWithContent(dir.path()));
        try {
            engine::Settings::Get();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& err) {
            EXPECT_NE(std::string(err.what()).find((dir / "settings.json").string()), std::string::npos)
                << err.what();
        }
    }
}

TEST(Settings, OneRunsChangesReplaceTheFilesValuesOfTheSameKind) {
    const std::string file =
        R"({"name": "Boot", "count": 12, "on": true, "net": {"relay": "127.0.0.1:8640", "port": 1}, "list": [1]})";
    // Each row is a single change. Text that is not JSON counts as a string, so Other fits "name"
    // while many is refused for "count". A quoted value loses its quotes, and 7 is refused for
    // "name" because it parses as an integer.
    struct Case {
        std::string key, value;
        std::string error;     // empty: taken
        std::string expected;  // the file's JSON afterwards, when taken
    } cases[] = {
        {"name", "Other", "", R"("Other")"},
        {"name", "\"quoted\"", "", R"("quoted")"},
        {"name", "", "", R"("")"},
        {"count", "2.5", "", "2.5"},  // any number for a number
        {"on", "false", "", "false"},
        {"net.relay", "", "", R"("")"},
        {"net.port", "8641", "", "8641"},
        {"net", R"({"relay": "x"})", "", R"({"relay":"x"})"},
        {"list", "[2, 3]", "", "[2,3]"},
        {"missing", "1", "no setting \"missing\"", ""},
        {"net.missing", "1", "no setting \"net.missing\"", ""},
        {"name.member", "1", "no setting \"name.member\"", ""},
        {"net.", "1", "no setting \"net.\"", ""},
        {".name", "1", "no setting \".name\"", ""},
        {"count", "many", "the setting \"count\" is an integer, not a string", ""},
        {"on", "1", "the setting \"on\" is a bool", ""},
        {"name", "7", "the setting \"name\" is a string, not an integer", ""},
        {"net", "1", "the setting \"net\" is an object", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + "=" + c.value);
        // Parsed afresh for each row, so a change taken in one row cannot leak into the next.
        engine::OrderedJson settings = *engine::ParseJson(file);
        const engine::OrderedJson before = settings;
        // An earlier change in the same list is undone with a refused one.
        engine::Status s = engine::ApplySettingOverrides(settings, {{"count", "1"}, {c.key, c.value}});
        if (c.error.empty()) {
            ASSERT_TRUE(s) << s.message();
            const engine::OrderedJson* at = &settings;
            // Walks the dotted key down to the changed value. For "net.relay" the first dot is at
            // 3, giving "net" and from = 4; no further dot is found, so the rest, "relay", is
            // taken and the loop ends.
            for (size_t from = 0, dot = 0; dot != std::string::npos; from = dot + 1) {
                dot = c.key.find('.', from);
                at = &(*at)[c.key.substr(from, dot == std::string::npos ? dot : dot - from)];
            }
            // dump() writes compact JSON, so expected values carry no spaces: [2, 3] comes back as
            // [2,3].
            EXPECT_EQ(at->dump(), c.expected);
        } else {
            ASSERT_FALSE(s);
            EXPECT_NE(s.message().find(c.error), std::string::npos) << s.message();
            // Compares the whole document, so "count" must be back at 12 although its own change
            // to 1 was valid.
            EXPECT_EQ(settings, before);
        }
    }
    // The engine's settings carry the run's changes.
    testsupport::TempDir dir;
    Write(dir / "settings.json", file);
    engine::EngineConfig config = ConfigWithContent(dir.path());
    // A nested and a top-level key, to show that the engine applies dotted paths too.
    config.settingOverrides = {{"net.relay", ""}, {"count", "3"}};
    engine::Engine e(config);
    EXPECT_EQ(engine::Settings::Get().GetInt("count"), 3);
    EXPECT_EQ(engine::Settings::Get().json()["net"]["relay"], "");
}
