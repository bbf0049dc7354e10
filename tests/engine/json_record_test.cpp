/*
 * Checks the JSON codec on two small records, each listing its keys and member pointers in
 * Fields(). Writing is compared with exact text, and reading with the records' defaulted equality
 * or with single members. The failure cases share one table of bad texts and expected paths, and
 * start from a changed record to show that nothing was written. The last test works on plain JSON
 * values without a record.
 */
#include <gtest/gtest.h>

#include "engine/codec/json_record.h"

namespace {

enum class Element { Fire = 1, Water = 2, Wind = 3 };

struct Block {
    int value = 0;
    int level = 0;
    bool operator==(const Block&) const = default;
    static constexpr auto Fields() {
        return std::tuple{engine::Field("value", &Block::value), engine::Field("level", &Block::level)};
    }
};

// The non-zero defaults let a test tell a member that was left alone from one that was zeroed: a
// missing score leaves 7, not 0.
struct Board {
    int score = 7;
    int64_t playStartTime = 0;
    float speed = 1.5f;
    double ratio = 0.25;
    bool playing = true;
    std::string name = "default";
    Element element = Element::Water;
    uint8_t small = 3;
    Block cursor;
    std::vector<Block> blocks;
    std::array<int, 3> lanes{};
    std::vector<std::string> tags;
    bool operator==(const Board&) const = default;
    // The order here sets the key order in the output, so moving an entry breaks the literal text
    // in the first test.
    static constexpr auto Fields() {
        return std::tuple{
            engine::Field("score", &Board::score),     engine::Field("playStartTime", &Board::playStartTime),
            engine::Field("speed", &Board::speed),     engine::Field("ratio", &Board::ratio),
            engine::Field("playing", &Board::playing), engine::Field("name", &Board::name),
            engine::Field("element", &Board::element), engine::Field("small", &Board::small),
            engine::Field("cursor", &Board::cursor),   engine::Field("blocks", &Board::blocks),
            engine::Field("lanes", &Board::lanes),     engine::Field("tags", &Board::tags)};
    }
};

}  // namespace

TEST(JsonRecord, WritesFieldsInDeclarationOrderAndReadsThemBack) {
    Board b;
    b.score = -12;
    // Needs more than 32 bits, so it would not survive a pass through int.
    b.playStartTime = 1700000000123;
    // Must be written in its shortest float form; widened to double it would print as
    // 0.10000000149011612.
    b.speed = 0.1f;
    b.name = "Ünï \"quoted\" 한";
    b.element = Element::Wind;
    b.cursor = {4, 2};
    b.blocks = {{2, 1}, {0, 0}, {128, 3}};
    b.lanes = {1, 2, 3};
    b.tags = {"a", ""};
    const std::string text = engine::ToJson(b);
    EXPECT_EQ(text, R"({"score":-12,"playStartTime":1700000000123,"speed":0.1,"ratio":0.25,"playing":true,)"
                    R"("name":"Ünï \"quoted\" 한","element":3,"small":3,"cursor":{"value":4,"level":2},)"
                    R"("blocks":[{"value":2,"level":1},{"value":0,"level":0},{"value":128,"level":3}],)"
                    R"("lanes":[1,2,3],"tags":["a",""]})");
    // Starts from the defaults, so equality with b shows that the changed members came from the
    // text.
    Board back;
    ASSERT_TRUE(engine::FromJson(text, back));
    EXPECT_EQ(back, b);

    const std::string indented = engine::ToJson(Block{1, 2}, true);
    EXPECT_EQ(indented, "{\n    \"value\": 1,\n    \"level\": 2\n}");
    Block blk;
    ASSERT_TRUE(engine::FromJson(indented, blk));
    EXPECT_EQ(blk, (Block{1, 2}));
}

TEST(JsonRecord, MissingFieldsKeepDefaultsAndUnknownOnesAreIgnored) {
    Board b;
    ASSERT_TRUE(
        engine::FromJson(R"({"score": 40, "unknown": [1, {"x": 2}], "cursor": {"level": 9, "extra": true},
                                     "blocks": [{"value": 5}]})",
                         b));
    EXPECT_EQ(b.score, 40);
    EXPECT_EQ(b.name, "default");
    EXPECT_EQ(b.speed, 1.5f);
    EXPECT_EQ(b.element, Element::Water);
    EXPECT_EQ(b.cursor, (Block{0, 9}));
    ASSERT_EQ(b.blocks.size(), 1u);
    // The element starts as a default Block, which is why the absent level reads 0.
    EXPECT_EQ(b.blocks[0], (Block{5, 0}));
    // Reading merges into the record: the empty object leaves the 40 from the read above instead
    // of going back to 7.
    EXPECT_TRUE(engine::FromJson("{}", b));
    EXPECT_EQ(b.score, 40);
    Board defaults;
    ASSERT_TRUE(engine::FromJson(R"({"speed": 2, "ratio": 3})", defaults));  // whole numbers are numbers
    EXPECT_EQ(defaults.speed, 2.0f);
    EXPECT_EQ(defaults.ratio, 3.0);
}

TEST(JsonRecord, WrongTypesFailWithTheirPathAndLeaveTheRecordAlone) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"score": "12"})", "score"},
        {R"({"score": 1.5})", "score"},
        {R"({"score": 3000000000})", "score"},  // out of int range
        {R"({"small": 256})", "small"},
        {R"({"small": -1})", "small"},
        {R"({"playing": 1})", "playing"},
        {R"({"name": null})", "name"},
        {R"({"speed": "fast"})", "speed"},
        {R"({"element": "Fire"})", "element"},
        {R"({"cursor": [1, 2]})", "cursor"},
        {R"({"blocks": {"value": 1}})", "blocks"},
        {R"({"blocks": [{"value": 1}, {"value": "x"}]})", "blocks[1].value"},
        {R"({"lanes": [1, 2]})", "lanes"},
        {R"({"tags": ["a", 1]})", "tags[1]"},
        {R"([1, 2])", "record"},
    };
    for (auto [text, path] : cases) {
        Board b;
        // Differs from the defaults of 7 and an empty list, so both a partial write and a reset to
        // defaults would show.
        b.score = 99;
        b.blocks = {{1, 1}};
        engine::Status s = engine::FromJson(text, b);
        ASSERT_FALSE(s) << text;
        // With the colon included, an expected path of blocks does not accept a message about
        // blocks[1].value.
        EXPECT_TRUE(s.message().starts_with(std::string(path) + ":")) << s.message();
        EXPECT_EQ(b.score, 99) << text;
        EXPECT_EQ(b.blocks.size(), 1u) << text;
    }
    Board b;
    EXPECT_FALSE(engine::FromJson("{\"score\": ", b));
    EXPECT_FALSE(engine::FromJson("", b));
}

TEST(Json, OrderedObjectsKeepInsertionOrderAndBadTextIsAnError) {
    engine::OrderedJson j;
    j["zeta"] = 1;
    j["alpha"] = 2;
    j["mid"] = engine::OrderedJson::parse(R"({"b":1,"a":2})");
    EXPECT_EQ(engine::DumpJson(j), R"({"zeta":1,"alpha":2,"mid":{"b":1,"a":2}})");
    auto parsed = engine::ParseJson(R"({"z": 1, "a": [true, null, 1.5, "x"]})");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(engine::DumpJson(*parsed), R"({"z":1,"a":[true,null,1.5,"x"]})");
    EXPECT_FALSE(engine::ParseJson("{'single': 1}"));
    EXPECT_FALSE(engine::ParseJson("[1,]"));
    // Broken UTF-8 in a string does not throw on output.
    engine::OrderedJson bad = std::string("a\xff");
    // The byte 0xFF cannot occur in UTF-8 and comes out as U+FFFD, the bytes EF BF BD.
    EXPECT_EQ(engine::DumpJson(bad), "\"a\xEF\xBF\xBD\"");
}
