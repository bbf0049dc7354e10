/*
 * Breaks coloured text into lines of positioned pieces. LayoutText works in two passes: it first
 * cuts the spans into paragraphs of words and space runs, then fills lines from them, with its
 * local finish turning the collected atoms into a line. Widths come only from the measure
 * callback, so the rules do not depend on a font. ContainsHangul is a separate check on UTF-8 text
 * and shares only the character length helper.
 */
#include "engine/desktop/text_layout.h"

#include <cstdint>

namespace engine {

namespace {

// Reads the length from the high bits of the lead byte: 0xEA starts with 1110, so it opens a
// three-byte character. The result is at least 1, so loops stepping by it always advance.
size_t Utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;  // a stray byte counts alone
}

// A word or a run of spaces in one colour.
struct Atom {
    std::string text;
    // Index of the span the text came from, not a colour; finish looks the colour up.
    int color = 0;
};

}  // namespace

std::vector<TextLine> LayoutText(const std::vector<TextRun>& spans, int maxWidth,
                                 const MeasureText& measure) {
    // Split into lines at '\n', each line a list of words (atoms of one colour joined without spaces)
    // separated by space atoms.
    struct Word {
        std::vector<Atom> parts;
        bool space = false;
    };
    // Starts with one paragraph, so empty input still gives one empty line.
    std::vector<std::vector<Word>> paragraphs(1);
    for (size_t si = 0; si < spans.size(); ++si) {
        const std::string& t = spans[si].text;
        size_t i = 0;
        while (i < t.size()) {
            char ch = t[i];
            if (ch == '\n') {
                paragraphs.emplace_back();
                ++i;
                continue;
            }
            bool space = ch == ' ';
            size_t j = i;
            while (j < t.size() && t[j] != '\n' && (t[j] == ' ') == space)
                ++j;
            auto& words = paragraphs.back();
            // A word goes on across spans: "ab" in one colour and "cd" in the next make one word
            // of two parts, which wraps as a whole.
            if (words.empty() || words.back().space != space) words.push_back({{}, space});
            words.back().parts.push_back({t.substr(i, j - i), static_cast<int>(si)});
            i = j;
        }
    }

    auto wordWidth = [&](const Word& w) {
        int sum = 0;
        for (const Atom& a : w.parts)
            sum += measure(a.text);
        return sum;
    };

    std::vector<TextLine> lines;
    auto finish = [&](std::vector<Atom>& atoms) {
        while (!atoms.empty() && atoms.back().text.find_first_not_of(' ') == std::string::npos)
            atoms.pop_back();  // spaces before a wrap
        TextLine line;
        for (Atom& a : atoms) {
            if (!line.pieces.empty() && line.pieces.back().color == spans[a.color].color)
                line.pieces.back().text += a.text;
            else
                line.pieces.push_back({std::move(a.text), spans[a.color].color, 0, 0});
        }
        // Measured again after joining, since a font may give joined text another width than the
        // sum of its parts.
        int x = 0;
        for (TextPiece& p : line.pieces) {
            p.x = x;
            p.width = measure(p.text);
            x += p.width;
        }
        line.width = x;
        lines.push_back(std::move(line));
        atoms.clear();
    };

    for (auto& words : paragraphs) {
        std::vector<Atom> atoms;
        int width = 0;
        bool lineHasWord = false;
        for (Word& w : words) {
            if (w.space) {
                if (!lineHasWord) continue;  // no leading spaces on a wrapped line
                width += wordWidth(w);
                for (Atom& a : w.parts)
                    atoms.push_back(a);
                continue;
            }
            int ww = wordWidth(w);
            // With maxWidth 10 and 1 per character, "hello world!" stands at 6 after the space; 6
            // more would make 12, so "world!" starts a new line.
            if (maxWidth > 0 && lineHasWord && width + ww > maxWidth) {
                finish(atoms);
                width = 0;
                lineHasWord = false;
            }
            if (maxWidth > 0 && ww > maxWidth) {
                // Too wide for any line: break between characters.
                for (Atom& a : w.parts) {
                    size_t i = 0;
                    while (i < a.text.size()) {
                        size_t n = Utf8Length(static_cast<unsigned char>(a.text[i]));
                        std::string ch = a.text.substr(i, n);
                        int cw = measure(ch);
                        // Checking lineHasWord lets a line take its first character even when that
                        // alone is too wide, so no empty line comes out before it. A word of 10 at
                        // maxWidth 4 and 1 per character gives 4, 4 and 2, and the next word may
                        // follow on the last line.
                        if (lineHasWord && width + cw > maxWidth) {
                            finish(atoms);
                            width = 0;
                        }
                        if (!atoms.empty() && atoms.back().color == a.color)
                            atoms.back().text += ch;
                        else
                            atoms.push_back({ch, a.color});
                        width += cw;
                        lineHasWord = true;
                        i += n;
                    }
                }
                continue;
            }
            for (Atom& a : w.parts)
                atoms.push_back(a);
            width += ww;
            lineHasWord = true;
        }
        finish(atoms);
    }
    return lines;
}

bool ContainsHangul(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto lead = static_cast<unsigned char>(s[i]);
        size_t n = Utf8Length(lead);
        // The ranges tested below all take three bytes in UTF-8; a character cut off by the end of
        // the text is skipped. The bytes EA B0 80 give 0xA000 + 0xC00 + 0 = 0xAC00, the first
        // syllable.
        if (n == 3 && i + 2 < s.size()) {
            uint32_t cp = (static_cast<uint32_t>(lead & 0x0F) << 12) |
                          (static_cast<uint32_t>(static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
                          (static_cast<uint32_t>(static_cast<unsigned char>(s[i + 2]) & 0x3F));
            if ((cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0x1100 && cp <= 0x11FF) ||
                (cp >= 0x3130 && cp <= 0x318F))
                return true;
        }
        i += n;
    }
    return false;
}

}  // namespace engine
