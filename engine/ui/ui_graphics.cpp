/*
 * Turns images and texts into draw commands and parses the colour tags a text may carry. Both
 * kinds start from PlacedCommand, which takes place, size, flips and rotation from the rect
 * transform, then add their own content and append the command to the draw list. A text command
 * keeps its tags. ParseColorTags splits such a text into coloured runs, and StripColorTags joins
 * the same runs without their colours, so the two agree on what counts as a tag.
 */
#include "engine/ui/ui_graphics.h"

#include <cmath>
#include <cstdlib>

namespace engine {

// The transform's position is where the pivot sits, so the rect's corner lies pivot times size
// before it. A width of 100 at scale 2 with pivot 0.25 and position x 300 gives a width of 200 and
// a left edge at 250. Without a rect transform only kind, colour, clip and label are filled in.
DrawCommand Graphic::PlacedCommand(DrawKind kind, float alpha, const Rect& clip) const {
    DrawCommand cmd;
    cmd.kind = kind;
    cmd.color = color;
    cmd.color.a *= alpha;
    cmd.clip = clip;
    cmd.label = gameObject()->name();
    RectTransform* rt = rectTransform();
    if (!rt) return cmd;
    const Rect r = rt->rect();
    const Vector3 s = rt->lossyScale();
    const Vector3 origin = rt->position();
    const Vector2 size{r.width * std::fabs(s.x), r.height * std::fabs(s.y)};
    Vector2 pivot = rt->pivot();
    cmd.flipX = s.x < 0.0f;
    cmd.flipY = s.y < 0.0f;
    // The size has lost its sign, so the pivot is mirrored to keep the rect in place. With scale
    // -1, width 100 and pivot 0.25 the rect reaches 75 to the left of its position and 25 to the
    // right, which is pivot 0.75.
    if (cmd.flipX) pivot.x = 1.0f - pivot.x;
    if (cmd.flipY) pivot.y = 1.0f - pivot.y;
    cmd.rect = {origin.x - pivot.x * size.x, origin.y - pivot.y * size.y, size.x, size.y};
    cmd.pivot = pivot;
    float z = rt->eulerAngles().z;
    // Gives the same turn as a small signed angle: 350 becomes -10.
    if (z > 180.0f) z -= 360.0f;
    cmd.rotationDeg = z;
    return cmd;
}

void Image::SetFillAmount(float amount) {
    // NaN is tested first, because comparisons with it are false and a clamp built on them need
    // not catch it.
    fillAmount_ = std::isnan(amount) ? 0.0f : Mathf::Clamp01(amount);
}

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    // With neither a texture nor a sprite the rect keeps its size.
    if (Texture2D* t = texture.get())
        rt->SetSizeDelta({static_cast<float>(t->width()), static_cast<float>(t->height())});
    else if (!sprite.empty())
        rt->SetSizeDelta(sprite.size);
}

void Image::Populate(DrawList& out, float alpha, const Rect& clip) const {
    DrawCommand cmd = PlacedCommand(DrawKind::Quad, alpha, clip);
    cmd.sprite = sprite.name;
    if (!label.empty()) cmd.label = label;
    cmd.texture = texture;
    // A Simple image leaves the command's fill fields at their defaults, whatever fillAmount_
    // holds.
    if (type == Type::Filled) {
        cmd.fill = fillMethod;
        cmd.fillAmount = fillAmount_;
        cmd.fillOrigin = fillOrigin;
        cmd.fillClockwise = fillClockwise;
    }
    out.commands.push_back(std::move(cmd));
}

std::string Text::plainText() const {
    return richText ? StripColorTags(text) : text;
}

void Text::Populate(DrawList& out, float alpha, const Rect& clip) const {
    if (text.empty()) return;
    DrawCommand cmd = PlacedCommand(DrawKind::Text, alpha, clip);
    // A text scaled away (a window shrunk to nothing) is not drawn: nothing would wrap or clip it.
    if (const RectTransform* rt = rectTransform()) {
        const Vector3 s = rt->lossyScale();
        if (s.x == 0.0f || s.y == 0.0f) return;
    }
    cmd.text = text;
    cmd.fontSize = fontSize;
    cmd.align = alignment;
    cmd.richText = richText;
    out.commands.push_back(std::move(cmd));
}

// ---------------------------------------------------------------- colour tags

namespace {

// Returns -1 for anything but a hex digit, which makes ParseHtmlColor refuse the whole value.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Folds ASCII letters only, so the result does not depend on the locale.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The colour of an opening tag "<color=...>" at the start of `s`, and the tag's length.
bool OpeningTag(std::string_view s, Color* color, size_t* length) {
    constexpr std::string_view kOpen = "<color=";
    if (s.size() < kOpen.size() || !EqualsNoCase(s.substr(0, kOpen.size()), kOpen)) return false;
    size_t end = s.find('>', kOpen.size());
    if (end == std::string_view::npos) return false;
    std::string_view value = s.substr(kOpen.size(), end - kOpen.size());
    // One matching pair of quotes is dropped. The length test keeps a lone quote from counting as
    // both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    // The outputs are written only once the value has parsed; on false the caller keeps the
    // characters as text.
    if (!ParseHtmlColor(value, color)) return false;
    *length = end + 1;
    return true;
}

// The length of a bold or italic tag at the start of `s`, or 0.
size_t StyleTag(std::string_view s) {
    for (std::string_view tag : {"<b>", "</b>", "<i>", "</i>"})
        if (s.size() >= tag.size() && EqualsNoCase(s.substr(0, tag.size()), tag)) return tag.size();
    return 0;
}

bool ClosingTag(std::string_view s) {
    constexpr std::string_view kClose = "</color>";
    return s.size() >= kClose.size() && EqualsNoCase(s.substr(0, kClose.size()), kClose);
}

}  // namespace

bool ParseHtmlColor(std::string_view s, Color* out) {
    if (!s.empty() && s[0] == '#') {
        std::string_view hex = s.substr(1);
        if (hex.size() != 6 && hex.size() != 8) return false;
        // Alpha starts at 1, so six digits give an opaque colour. The value #ff8000 gives 1,
        // 128/255 (about 0.502) and 0. The length test above makes every pair complete.
        float ch[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < hex.size(); i += 2) {
            int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
            if (hi < 0 || lo < 0) return false;
            ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        *out = Color(ch[0], ch[1], ch[2], ch[3]);
        return true;
    }
    struct Named {
        std::string_view name;
        Color color;
    };
    static const Named kNames[] = {
        {"red", Color::red()},
        {"green", Color(0, 0.5f, 0, 1)},
        {"blue", Color::blue()},
        {"white", Color::white()},
        {"black", Color::black()},
        {"yellow", Color(1, 1, 0, 1)},
        {"cyan", Color(0, 1, 1, 1)},
        {"magenta", Color(1, 0, 1, 1)},
        {"grey", Color(0.5f, 0.5f, 0.5f, 1)},
        {"gray", Color(0.5f, 0.5f, 0.5f, 1)},
        {"orange", Color(1, 0.647f, 0, 1)},
        {"clear", Color::clear()},
    };
    for (const Named& n : kNames)
        if (EqualsNoCase(s, n.name)) {
            *out = n.color;
            return true;
        }
    return false;
}

// Keeps a stack of open colours with the base at the bottom; the top colours the characters being
// gathered. With a white base, an "a", a red opening tag, "b", a closing tag and "c" give three
// runs: white, red, white.
std::vector<TextRun> ParseColorTags(std::string_view text, Color base) {
    std::vector<TextRun> runs;
    std::vector<Color> stack{base};
    std::string current;
    auto flush = [&] {
        if (current.empty()) return;
        // Text in the colour of the run before joins that run, so an empty tag pair does not split
        // a text in two.
        if (!runs.empty() && runs.back().color == stack.back())
            runs.back().text += current;
        else
            runs.push_back({current, stack.back()});
        current.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            Color c;
            size_t len = 0;
            if (OpeningTag(text.substr(i), &c, &len)) {
                // The flush has to come before the push, as it colours the gathered text with the
                // top of the stack.
                flush();
                c.a *= base.a;  // a fading text fades its coloured runs too
                stack.push_back(c);
                i += len;
                continue;
            }
            if (size_t style = StyleTag(text.substr(i))) {
                i += style;  // bold and italic are not drawn differently; the tags never show
                continue;
            }
            // The base is never popped: a closing tag with no open colour falls through and stays
            // in the text.
            if (ClosingTag(text.substr(i)) && stack.size() > 1) {
                flush();
                stack.pop_back();
                // Eight is the length of the closing tag just matched.
                i += 8;
                continue;
            }
        }
        // Bytes are copied singly, yet UTF-8 sequences stay whole, because no byte inside one
        // equals an ASCII '<'.
        current += text[i++];
    }
    flush();
    return runs;
}

std::string StripColorTags(std::string_view text) {
    std::string out;
    // Only the run texts are used, so the base colour passed here has no effect. Bold and italic
    // tags go too.
    for (const TextRun& r : ParseColorTags(text, Color::white()))
        out += r.text;
    return out;
}

}  // namespace engine
