/*
 * Follows text through its two stages: ParseColorTags splits tagged text into coloured runs, and
 * LayoutText breaks those runs into lines of positioned pieces, using a width function supplied by
 * the caller. A fixed-width measure replaces a real font, so the expected breaks and positions can
 * be worked out by hand. A separate check covers the detection of Hangul in UTF-8 text.
 */
#include <gtest/gtest.h>

#include "engine/desktop/text_layout.h"

using engine::Color;
using engine::ContainsHangul;
using engine::LayoutText;
using engine::ParseColorTags;
using engine::TextRun;

namespace {

// Half alpha makes fading visible: a tag's alpha is multiplied by the base alpha, so 0x80 gives
// 128/255 * 0.5, about 0.25, while a tag without alpha gives 0.5.
const Color kBase(0.5f, 0.5f, 0.5f, 0.5f);

// Ten pixels a byte: widths are easy to reason about.
int TenPerByte(std::string_view s) {
    return static_cast<int>(s.size()) * 10;
}

// Joins the pieces of each line, dropping colour and position, so that wrapping can be compared as
// plain strings.
std::vector<std::string> LineTexts(const std::vector<engine::TextLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) {
        std::string s;
        for (const auto& p : l.pieces)
            s += p.text;
        out.push_back(s);
    }
    return out;
}

}  // namespace

// Colours nest: closing the inner tag brings back the outer colour for "z", not the base. Bold and
// italic tags are removed without splitting the run, and empty text gives no runs at all.
TEST(RichText, TagsColourTheirRunsAndFadeWithTheText) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, Color>> spans;
    } cases[] = {
        {"plain", {{"plain", kBase}}},
        {"a<color=#FF0000>b</color>c", {{"a", kBase}, {"b", Color(1, 0, 0, 0.5f)}, {"c", kBase}}},
        {"<color=#00FF0080>x<color=#0000FF>y</color>z</color>",
         {{"x", Color(0, 1, 0, 128 / 255.0f * 0.5f)},
          {"y", Color(0, 0, 1, 0.5f)},
          {"z", Color(0, 1, 0, 128 / 255.0f * 0.5f)}}},
        {"<b>bold</b> and <i>it</i>", {{"bold and it", kBase}}},
        {"<color=red>r</color>", {{"r", Color(1, 0, 0, 0.5f)}}},
        // Not well formed: kept as text.
        {"<color=#12345>x", {{"<color=#12345>x", kBase}}},
        {"a < b > c", {{"a < b > c", kBase}}},
        {"open <color=#FF0000>never closed", {{"open ", kBase}, {"never closed", Color(1, 0, 0, 0.5f)}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        std::vector<TextRun> got = ParseColorTags(c.text, kBase);
        // Fatal, because the loop below indexes the expected spans by the size of the result.
        ASSERT_EQ(got.size(), c.spans.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.spans[i].first) << c.text;
            EXPECT_NEAR(got[i].color.r, c.spans[i].second.r, 1e-6) << c.text;
            EXPECT_NEAR(got[i].color.g, c.spans[i].second.g, 1e-6) << c.text;
            EXPECT_NEAR(got[i].color.b, c.spans[i].second.b, 1e-6) << c.text;
            EXPECT_NEAR(got[i].color.a, c.spans[i].second.a, 1e-6) << c.text;
        }
    }
}

// Width 0 turns wrapping off. "one two" measures 70, so it just fits at 70 and splits at 60.
// Newlines always break, an empty line between two of them is kept, and leading spaces are
// dropped.
TEST(RichText, WrapsBetweenWordsWithinTheWidth) {
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"one two three", 0, {"one two three"}},
        {"one two three", 80, {"one two", "three"}},
        {"one two three", 70, {"one two", "three"}},
        {"one two three", 60, {"one", "two", "three"}},
        {"first\nsecond line", 200, {"first", "second line"}},
        {"a\n\nb", 200, {"a", "", "b"}},
        {"abcdefghij", 40, {"abcd", "efgh", "ij"}},  // a word wider than the line breaks between characters
        {"  lead", 200, {"lead"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineTexts(LayoutText(ParseColorTags(c.text, kBase), c.width, TenPerByte)), c.lines)
            << c.text << " @" << c.width;
}

TEST(RichText, PiecesKeepColoursAndPositions) {
    // A colour change is no place to break: "cd" and "ef" form one word across two runs. "ab cdef"
    // is 7 bytes, exactly 70, with "cd" starting after 3 bytes at 30 and "ef" after 5 at 50.
    auto lines = LayoutText(ParseColorTags("ab <color=#FF0000>cd</color>ef gh", kBase), 70, TenPerByte);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[0].pieces.size(), 3u);
    EXPECT_EQ(lines[0].pieces[0].text, "ab ");
    EXPECT_EQ(lines[0].pieces[1].text, "cd");
    EXPECT_EQ(lines[0].pieces[1].x, 30);
    EXPECT_EQ(lines[0].pieces[1].color.r, 1.0f);
    EXPECT_EQ(lines[0].pieces[2].text, "ef");
    EXPECT_EQ(lines[0].pieces[2].x, 50);
    EXPECT_EQ(lines[0].width, 70);
    EXPECT_EQ(lines[1].pieces[0].text, "gh");  // the space before the wrap is dropped
}

TEST(RichText, FindsHangul) {
    EXPECT_TRUE(ContainsHangul("영웅"));
    EXPECT_TRUE(ContainsHangul("Lv. 5 전사"));
    EXPECT_TRUE(ContainsHangul("ㄱ"));  // compatibility jamo
    EXPECT_FALSE(ContainsHangul("Hero 123"));
    // Being outside ASCII is not enough: kanji and Greek must not count.
    EXPECT_FALSE(ContainsHangul("日本語 Ελληνικά"));
    // 0xEA opens a three-byte UTF-8 sequence, so the scan must cope with the text ending before
    // the other two bytes.
    EXPECT_FALSE(ContainsHangul("\xEA"));  // cut short
}
