#pragma once
// Coloured runs of text (engine::ParseColorTags) broken into lines, apart from any font library so the
// rules can be tested with a fake measure.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/ui_graphics.h"

namespace engine {

struct TextPiece {
    std::string text;
    Color color;
    int x = 0;  // from the start of the line
    int width = 0;
};

struct TextLine {
    std::vector<TextPiece> pieces;
    int width = 0;
};

// Width in pixels of a run of UTF-8 text in the font being laid out.
using MeasureText = std::function<int(std::string_view)>;

// Lines of the spans: breaks at '\n', wraps between words so a line stays within maxWidth (a word wider
// than that is broken between characters); maxWidth <= 0 wraps nothing. Neighbouring text of one colour
// shares a piece; spaces where a line wraps are dropped.
std::vector<TextLine> LayoutText(const std::vector<TextRun>& spans, int maxWidth, const MeasureText& measure);

// True when the text holds a Hangul letter (syllables or jamo).
bool ContainsHangul(std::string_view utf8);

}  // namespace engine
