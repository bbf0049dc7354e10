/*
 * Turns the UI system's list of visible elements into indented text. Both DumpUI versions walk
 * that list in order, drop elements whose rect lies outside their clip, and let Line describe the
 * rest by probing each component's type. Numbers, colours and strings go through small formatters
 * that keep the output short and each element on one line.
 */
#include "engine/ui/ui_dump.h"

#include <cmath>
#include <cstdio>

#include "engine/ui/ui_button.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_dropdown.h"
#include "engine/ui/ui_graphics.h"
#include "engine/ui/ui_input_field.h"
#include "engine/ui/ui_list_view.h"
#include "engine/ui/ui_scroll.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {

std::string Num(float v) {
    if (std::fabs(v - std::round(v)) < 0.005f) return std::to_string(static_cast<long long>(std::lround(v)));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    std::string s = buf;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    return s;
}

std::string ColorText(const Color& c) {
    std::string out = "(";
    for (float v : {c.r, c.g, c.b, c.a}) {
        // A size above 1 means something already follows the opening bracket, so the comma comes
        // only between values, as in (1,0.5,0,1).
        if (out.size() > 1) out += ',';
        out += Num(v);
    }
    return out + ")";
}

// Escapes line breaks and quotes, so a multi-line text can't split an element's line.
std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n')
            out += "\\n";
        else if (c == '"')
            out += "\\\"";
        else
            out += c;
    }
    return out + "\"";
}

// Collects two strings in one pass over the components: kinds, joined with "+" in component order,
// and details, printed after the rect. Default values such as a white colour or an alpha of 1 are
// left out.
std::string Line(const UISystem::Element& e, int depth) {
    const GameObject* go = e.go;
    std::string kinds, details;
    auto kind = [&](const char* k) {
        if (!kinds.empty()) kinds += '+';
        kinds += k;
    };
    for (const auto& owned : go->components()) {
        const Component* c = owned.get();
        if (c->IsDestroying()) continue;
        if (dynamic_cast<const Canvas*>(c)) kind("Canvas");
        // Disabled images and texts are not reported, so an object with nothing else to show falls
        // back to "Rect".
        if (auto* img = dynamic_cast<const Image*>(c); img && img->enabled()) {
            kind("Image");
            if (const Texture2D* t = img->texture.get())
                details += " texture=" + std::to_string(t->width()) + "x" + std::to_string(t->height());
            else if (!img->sprite.empty())
                details += " sprite=" + img->sprite.name;
            if (img->type == Image::Type::Filled) details += " fill=" + Num(img->fillAmount());
            if (img->color != Color::white()) details += " color=" + ColorText(img->color);
        }
        if (auto* txt = dynamic_cast<const Text*>(c); txt && txt->enabled()) {
            kind("Text");
            details += " text=" + Quoted(txt->plainText());
            if (txt->color != Color::white()) details += " color=" + ColorText(txt->color);
        }
        if (auto* f = dynamic_cast<const InputField*>(c)) {
            kind("InputField");
            if (f->isFocused()) details += " focused";
        } else if (auto* d = dynamic_cast<const Dropdown*>(c)) {
            kind("Dropdown");
            details += " value=" + std::to_string(d->value());
        } else if (auto* b = dynamic_cast<const Scrollbar*>(c)) {
            kind("Scrollbar");
            details += " value=" + Num(b->value()) + " size=" + Num(b->size());
        } else if (dynamic_cast<const Button*>(c)) {
            kind("Button");
        }
        // Asks IsInteractable() rather than the flag, so a button switched off by a canvas group
        // above it is marked too.
        if (auto* s = dynamic_cast<const Selectable*>(c); s && !s->IsInteractable())
            details += " interactable=false";
        if (auto* s = dynamic_cast<const ScrollRect*>(c)) {
            kind("ScrollRect");
            Vector2 p = s->normalizedPosition();
            details += " pos=(" + Num(p.x) + "," + Num(p.y) + ")";
        }
        if (dynamic_cast<const ListView*>(c)) kind("ListView");
    }
    if (kinds.empty()) kinds = "Rect";
    if (e.alpha != 1.0f) details += " alpha=" + Num(e.alpha);
    std::string rect;
    if (const RectTransform* rt = GetRectTransform(go)) {
        Rect r = rt->worldRect();
        rect = " [" + Num(r.x) + "," + Num(r.y) + " " + Num(r.width) + "x" + Num(r.height) + "]";
    }
    return std::string(static_cast<size_t>(depth) * 2, ' ') + kinds + " " + Quoted(go->name()) + rect +
           details + "\n";
}

bool ClippedAway(const UISystem::Element& e) {
    // Elements without a clip, or without a rect to test, are kept.
    if (!e.clipped) return false;
    const RectTransform* rt = GetRectTransform(e.go);
    return rt && !rt->worldRect().Overlaps(e.clip);
}

}  // namespace

std::string DumpUI() {
    std::string out;
    for (const UISystem::Element& e : UISystem::Get().VisibleElements())
        if (!ClippedAway(e)) out += Line(e, e.depth);
    return out;
}

std::string DumpUI(const GameObject* root) {
    std::string out;
    int base = -1;
    for (const UISystem::Element& e : UISystem::Get().VisibleElements()) {
        // Relies on descendants following their parent directly in the list. If root has depth 2,
        // entries of depth 3 and more belong to it, and the next one at 2 or less ends the dump.
        if (base >= 0 && e.depth <= base) break;
        if (base < 0) {
            if (e.go != root) continue;
            // Set before the clip test, so children are still dumped when root itself is clipped
            // away. If root never appears in the list, the result is empty.
            base = e.depth;
        }
        if (!ClippedAway(e)) out += Line(e, e.depth - base);
    }
    return out;
}

}  // namespace engine
