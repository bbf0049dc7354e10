#pragma once
// What the UI draws: images (a sprite or a run-time texture, tinted, optionally filled) and texts.
// A graphic is drawn, and hit by the pointer when it is a raycast target, inside its rect transform.
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/sprite.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/draw_list.h"
#include "engine/render/texture.h"
#include "engine/ui/ui_rect_transform.h"

namespace engine {

class Graphic : public Component {
  public:
    Color color = Color::white();  // alpha is kept: fades animate it
    bool raycastTarget = true;

    RectTransform* rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }
    // Adds this graphic's draw commands. `alpha` multiplies the colour's (canvas groups above), `clip` is
    // the screen rect it is clipped to (empty: none).
    virtual void Populate(DrawList& out, float alpha, const Rect& clip) const = 0;

  protected:
    // A command placed on the rect transform's world rect, with its rotation and flips.
    DrawCommand PlacedCommand(DrawKind kind, float alpha, const Rect& clip) const;
};

class Image : public Graphic {
  public:
    enum class Type { Simple, Filled };

    Sprite sprite;
    std::string label;       // written on a placeholder in place of the object's name
    Ref<Texture2D> texture;  // a run-time picture (download, capture); drawn instead of the sprite
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    bool fillClockwise = true;

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1; NaN reads as 0.
    void SetFillAmount(float amount);
    // The rect takes the sprite's size (the texture's when one is set).
    void SetNativeSize();

    void Populate(DrawList& out, float alpha, const Rect& clip) const override;

  private:
    float fillAmount_ = 1.0f;
};

class Text : public Graphic {
  public:
    // May hold colour tags (<color=#ff0000>red</color>, <color=yellow>..</color>) when `richText` is set.
    std::string text;
    int fontSize = 24;
    TextAlign alignment = TextAlign::UpperLeft;
    bool richText = true;

    // The text without its colour tags (or as is when `richText` is off).
    std::string plainText() const;
    // Text commands carry the text with its tags; renderers colour the runs with ParseColorTags.
    void Populate(DrawList& out, float alpha, const Rect& clip) const override;
};

// A run of text in one colour.
struct TextRun {
    std::string text;
    Color color;
    bool operator==(const TextRun&) const = default;
};
// Splits a text at its colour tags; `base` is the colour outside any tag, and its alpha scales the
// tags' colours. <b> and <i> tags are dropped; any other tag, or a colour tag that names no colour we
// know, stays in the text as written.
std::vector<TextRun> ParseColorTags(std::string_view text, Color base);
std::string StripColorTags(std::string_view text);
// "#rrggbb", "#rrggbbaa" or a colour name (red, green, blue, white, black, yellow, cyan, magenta, grey,
// gray, orange, clear).
bool ParseHtmlColor(std::string_view s, Color* out);

}  // namespace engine
