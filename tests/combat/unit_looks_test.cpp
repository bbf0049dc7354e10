// How units look without pictures: a table of hero rows and the looks they choose, every row of the game's
// table told apart from the others, and the names the skeletons draw finding those looks.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "combat/unit_looks.h"
#include "engine/render/draw_list.h"
#include "engine/ui/ui_graphics.h"
#include "tests/combat/combat_fixture.h"

using namespace combattest;
using engine::PlaceholderShape;

namespace {

// A colour that does not parse fails the test and names the text, but the run goes on with a
// default colour.
engine::Color Html(const char* text) {
    engine::Color c;
    EXPECT_TRUE(engine::ParseHtmlColor(text, &c)) << text;
    return c;
}

// Only the five fields set here differ between the cases; the others keep their defaults.
SHeroDB Row(const char* key, const char* category, const char* attribute, int tier, int book) {
    SHeroDB row;
    row.Key = key;
    row.Category = category;
    row.Attribute = attribute;
    row.Tier = tier;
    row.Book = book;
    return row;
}

constexpr const char* kPlayer = "#F4F0E0";
constexpr const char* kEnemy = "#8A1410";

// When fill is null the loop checks only that there is no look, so shape, text and border in such
// a row are placeholders.
struct LookCase {
    SHeroDB row;
    bool enemySkin;
    const char* fill;  // none: the row keeps its styles-file look
    PlaceholderShape shape;
    const char* text;
    const char* border;
};

}  // namespace

TEST(UnitLooks, AttributeColoursCategoryShapesAndTheInitialWithTheTier) {
    using S = PlaceholderShape;
    // Attribute picks the fill, and an unknown one gets the same grey as None. Category picks the
    // shape: a circle for Farmer, a plain rectangle for buildings, a rounded one for Unit. The
    // text is the key's first letter plus the tier, so SheepMilita at tier 2 reads S2. The border
    // is the enemy's for an enemy skin, or for a unit whose Book is 0; SheepKnight in Book 1
    // changes border only through its skin.
    const LookCase cases[] = {
        {Row("SheepMilita", "Unit", "Wind", 2, 1), false, "#7FD8C0", S::RoundRect, "S2", kPlayer},
        {Row("EmberSheep", "Unit", "Fire", 3, 2), false, "#E8603C", S::RoundRect, "E3", kPlayer},
        {Row("TideSheep", "Unit", "Water", 2, 2), false, "#3C8CE8", S::RoundRect, "T2", kPlayer},
        {Row("SheepFarmer", "Farmer", "Land", 1, 1), false, "#A07A3C", S::Circle, "S1", kPlayer},
        {Row("DawnSheep", "Unit", "Light", 5, 2), false, "#F0E070", S::RoundRect, "D5", kPlayer},
        {Row("PlainSheep", "Unit", "None", 7, 2), false, "#9AA0A8", S::RoundRect, "P7", kPlayer},
        {Row("Odd", "Unit", "Plasma", 3, 1), false, "#9AA0A8", S::RoundRect, "O3", kPlayer},  // no element
        // Enemies: rows no chapter holds, and the skins of the enemy side.
        {Row("Skull", "Unit", "Dark", 1, 0), false, "#5A3C8C", S::RoundRect, "S1", kEnemy},
        {Row("SkullRhino", "Farmer", "Water", 4, 0), false, "#3C8CE8", S::Circle, "S4", kEnemy},
        {Row("SheepKnight", "Unit", "Fire", 4, 1), true, "#E8603C", S::RoundRect, "S4", kEnemy},
        // Buildings serve both sides and carry no tier.
        {Row("Castle", "Castle", "None", 12, 0), false, "#9AA0A8", S::Rect, "C", kPlayer},
        {Row("Tower", "Tower", "None", 13, 0), true, "#9AA0A8", S::Rect, "T", kEnemy},
        {Row("Gate", "Gate", "None", 14, 0), false, "#9AA0A8", S::Rect, "G", kPlayer},
        // A tier the board never shows is not written.
        {Row("Giant", "Unit", "Land", 100, 1), false, "#A07A3C", S::RoundRect, "G", kPlayer},
        {Row("Nobody", "Unit", "Land", 0, 1), false, "#A07A3C", S::RoundRect, "N", kPlayer},
        // These keep their own patterns.
        {Row("Soul", "Soul", "Light", 0, 0), false, nullptr, S::Rect, "", nullptr},
        {Row("HolyStone1", "Holy", "Light", 11, 0), false, nullptr, S::Rect, "", nullptr},
        {Row("Box1", "Item", "None", 100, 0), false, nullptr, S::Rect, "", nullptr},
        {Row("Heal", "Skill", "Light", 0, 0), true, nullptr, S::Rect, "", nullptr},
    };
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.row.Key + (c.enemySkin ? " (enemy skin)" : ""));
        const std::optional<engine::SpriteStyle> look = UnitLook(c.row, c.enemySkin);
        if (!c.fill) {
            EXPECT_FALSE(look.has_value());
            continue;
        }
        ASSERT_TRUE(look.has_value());
        EXPECT_EQ(look->fill, Html(c.fill));
        EXPECT_EQ(look->shape, c.shape);
        EXPECT_EQ(look->text, c.text);
        EXPECT_TRUE(look->label);
        EXPECT_EQ(look->border, Html(c.border));
        EXPECT_GT(look->borderWidth, 0);
    }
}

TEST(UnitLooks, EveryHeroAndEnemyOfTheTableLooksItsOwnAndUnitsDrawIt) {
    BattleHarness h;
    const engine::RuntimeStyles& set = h.engine().System<engine::Graphics>().styles();
    // The key holds what tells two looks apart on screen. The red channel is enough for the
    // border, because the two border colours differ in red (F4 and 8A).
    std::set<std::tuple<float, float, float, PlaceholderShape, std::string, float>> seen;
    for (const SHeroDB& row : HerosData::Instance()->heroDB) {
        const std::optional<engine::SpriteStyle> look = UnitLook(row, false);
        // Rows without a look of their own keep the one from the styles file and take no part in
        // the comparison.
        if (!look) continue;
        // insert reports false for a look already in the set. Two Fire units of the same tier and
        // side whose keys share a first letter would clash here, so a new table row may need
        // another letter or tier.
        EXPECT_TRUE(
            seen.insert({look->fill.r, look->fill.g, look->fill.b, look->shape, look->text, look->border.r})
                .second)
            << row.Key << " looks like another row";
    }
    // The names units draw, each side's skin, find their row's look.
    HeroControll* hero = h.Spawn(Whos::Player, "SheepKnight", 1, {-3, 0, 0}, {-3, 0, 0});
    HeroControll* enemy = h.Spawn(Whos::Enemy, "SheepKnight", 1, {3, 0, 0}, {3, 0, 0});
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(enemy, nullptr);
    h.Step();
    // The draw list is collected after a step, so that both units have had a frame to set up their
    // skeletons.
    const engine::DrawList& frame = h.engine().System<engine::Graphics>().Collect();
    int drawn = 0;
    for (const engine::DrawCommand& c : frame.commands) {
        // rfind with position 0 is a prefix test. It lets through the plain sprite name and the
        // enemy's variant, which begins with the same text.
        if (c.sprite.rfind("unit_knight/SheepKnight", 0) != 0) continue;
        ++drawn;
        auto it = set.byName.find(c.sprite);
        ASSERT_NE(it, set.byName.end()) << c.sprite;
        EXPECT_EQ(it->second.text, "S4");
        // The exact name is the player's skin; a longer name with this prefix is the enemy's. Both
        // come from the same row, so the text is S4 for each and only the border differs.
        EXPECT_EQ(it->second.border, Html(c.sprite == "unit_knight/SheepKnight" ? kPlayer : kEnemy))
            << c.sprite;
    }
    // Without this count the test would also pass if neither knight had been drawn, because the
    // checks in the loop would never run.
    EXPECT_EQ(drawn, 2);
}
