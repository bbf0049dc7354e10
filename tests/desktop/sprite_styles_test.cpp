/*
 * Pins how a sprite name is turned into a placeholder style: JSON goes in through Parse, or a file
 * through Load, and Find then answers for one name at a time. Parse can succeed and still describe
 * problems in the error string, so the two are checked separately. Each test builds its own
 * SpriteStyles, and the tests on the game's own file share one reading helper.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/desktop/sprite_styles.h"

using engine::PlaceholderShape;
using engine::SpriteStyles;

// Patterns are ranked by their literal characters: "btn_close_big" fits "btn_close*" (9), "btn_*"
// (4) and "*" (0), so it gets 0x30. "hero_ab" is one character too long for "hero_?" and falls
// through to "*". Since "*" fits every name, the default block's own fill of 0x10 is never
// expected.
TEST(SpriteStyles, ExactNameThenLongestPatternThenDefault) {
    SpriteStyles s;
    std::string error;
    ASSERT_TRUE(s.Parse(R"({
        "default": {"fill": "#101010", "label": false},
        "styles": {
            "btn_*": {"fill": "#200000", "shape": "roundrect"},
            "btn_close*": {"fill": "#300000", "shape": "circle"},
            "btn_ok": {"fill": "#400000"},
            "*_icon": {"fill": "#500000"},
            "hero_?": {"fill": "#600000"},
            "x_*": {"fill": "#800000"},
            "*_y": {"fill": "#900000"},
            "*": {"fill": "#700000"}
        }})",
                        &error));
    EXPECT_EQ(error, "");
    struct Case {
        const char* name;
        float fillRed;
        PlaceholderShape shape;
    } cases[] = {
        {"btn_ok", 0x40 / 255.0f,
         PlaceholderShape::Rect},  // exact beats every pattern; unset fields from default
        {"btn_play", 0x20 / 255.0f, PlaceholderShape::RoundRect},
        {"btn_close_big", 0x30 / 255.0f, PlaceholderShape::Circle},
        {"btn_icon", 0x50 / 255.0f, PlaceholderShape::Rect},  // "*_icon" has more literal characters
        {"x_y", 0x80 / 255.0f, PlaceholderShape::Rect},       // "x_*" and "*_y" tie: the first
        {"gold_icon", 0x50 / 255.0f, PlaceholderShape::Rect},
        {"hero_a", 0x60 / 255.0f, PlaceholderShape::Rect},
        {"hero_ab", 0x70 / 255.0f, PlaceholderShape::Rect},
        {"anything", 0x70 / 255.0f, PlaceholderShape::Rect},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(s.Find(c.name).fill.r, c.fillRed) << c.name;
        EXPECT_EQ(s.Find(c.name).shape, c.shape) << c.name;
        // No entry sets label, so false can only be inherited from the default block; a plain
        // SpriteStyle has it true.
        EXPECT_FALSE(s.Find(c.name).label) << c.name;
    }
}

TEST(SpriteStyles, BadFieldsKeepTheirDefaultsAndAreReported) {
    SpriteStyles s;
    std::string error;
    // Bad fields do not fail the parse, and the valid "c" beside them must still load.
    ASSERT_TRUE(s.Parse(R"({"styles": {"a": {"fill": "#12", "shape": "star", "borderWidth": -1, "label": 1,
                                             "text": 7},
                                       "b": 5, "c": {"text": "K3"}}})",
                        &error));
    // Problems are reported by their path; "b" is reported whole because its value is a number,
    // not an object.
    for (const char* field : {"styles.a.fill", "styles.a.shape", "styles.a.borderWidth", "styles.a.label",
                              "styles.a.text", "styles.b"})
        EXPECT_NE(error.find(field), std::string::npos) << field << " in: " << error;
    const engine::SpriteStyle& a = s.Find("a");
    const engine::SpriteStyle def;
    EXPECT_EQ(a.fill, def.fill);
    EXPECT_EQ(a.shape, def.shape);
    EXPECT_EQ(a.borderWidth, def.borderWidth);
    EXPECT_TRUE(a.label);
    EXPECT_EQ(a.text, "");
    EXPECT_EQ(s.Find("c").text, "K3");

    // Unlike a bad field, a top level that is not an object, or broken JSON, makes Parse return
    // false.
    EXPECT_FALSE(s.Parse("[1, 2]", &error));
    EXPECT_FALSE(s.Parse("{", &error));
}

namespace {

// The game's styles file, read; `error` holds what it reported.
void ReadGameStyles(SpriteStyles& s, std::string& error) {
    std::ifstream in(std::string(GAME_CONTENT_DIR) + "/styles.json");
    // A fatal assertion returns only from this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(in);
    std::stringstream ss;
    ss << in.rdbuf();
    ASSERT_TRUE(s.Parse(ss.str(), &error));
}

}  // namespace

TEST(SpriteStyles, TheGamesStylesFileIsClean) {
    SpriteStyles s;
    std::string error;
    ASSERT_NO_FATAL_FAILURE(ReadGameStyles(s, error));
    EXPECT_EQ(error, "");
    // An empty error string alone would not show that "btn_start" gets a style of its own.
    EXPECT_NE(s.Find("btn_start").fill, s.defaultStyle().fill);
}

TEST(SpriteStyles, TheGamesPopupsAndWindowsHideWhatIsBehindThem) {
    SpriteStyles s;
    std::string error;
    ASSERT_NO_FATAL_FAILURE(ReadGameStyles(s, error));
    // The panels the popups and windows of the game are drawn on.
    for (const char* panel : {"popup_defeat", "popup_reward", "popup_levelup", "popup_newcard", "popup_pause",
                              "popup_win", "popup_info", "popup_hero", "popup_rewards", "popup_frame",
                              "popup_message", "popup_offline", "popup_return", "popup_return_ok",
                              "popup_research", "panel_heros", "panel_cards", "panel_confirm"}) {
        const engine::SpriteStyle& style = s.Find(panel);
        // Any alpha below 1 in the fill or the border would let the scene show through the panel.
        EXPECT_EQ(style.fill.a, 1.0f) << panel;
        EXPECT_EQ(style.border.a, 1.0f) << panel;
    }
}

TEST(SpriteStyles, AMissingFileWarnsAndKeepsTheDefault) {
    engine::Engine e;
    std::vector<std::string> warnings;
    // Load takes no error argument, so its warning is caught through the engine's log sink, which
    // is set before the call. The message view is copied into a string to outlive the callback.
    e.SetLogSink([&](engine::LogLevel level, std::string_view m) {
        if (level == engine::LogLevel::Warning) warnings.emplace_back(m);
    });
    SpriteStyles s;
    s.Load("/nonexistent/styles.json");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("/nonexistent/styles.json"), std::string::npos);
    EXPECT_EQ(s.Find("btn_x").fill, engine::SpriteStyle().fill);
}
