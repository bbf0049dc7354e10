/*
 * Keeps a list of options and a chosen index, mirrors the choice in the caption, and builds the
 * open list from scratch on each Show. Show puts a blocker and a list of items under the root
 * canvas, and their click handlers call back into the drop-down to set the value and close.
 * Because those objects live outside the drop-down's own hierarchy, Hide has to destroy them
 * explicitly, also when the drop-down is disabled or destroyed.
 */
#include "engine/ui/ui_dropdown.h"

#include "engine/core/engine.h"
#include "engine/ui/ui_canvas.h"

namespace engine {

namespace {

// Clicks on the open list's parts.
class DropdownPart : public Component, public IPointerClickHandler {
  public:
    Ref<Dropdown> owner;
    int index = -1;  // -1: the blocker
    void OnPointerClick(PointerEventData&) override {
        Dropdown* d = owner.get();
        if (!d) return;
        // The value is set before the list closes, so listeners of onValueChanged run while it is
        // still open. The blocker skips this and only closes.
        if (index >= 0) d->SetValue(index);
        d->Hide();
    }
};

}  // namespace

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const std::string& t : texts)
        options_.push_back({t, {}});
    // The index is left alone and no event is sent; filling an empty drop-down makes option 0
    // appear in the caption.
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<OptionData>& options) {
    options_.insert(options_.end(), options.begin(), options.end());
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options_.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::Set(int v, bool notify) {
    const int n = static_cast<int>(options_.size());
    // With 3 options, 7 becomes 2 and -1 becomes 0. The comparison below uses the clamped value,
    // so asking for 7 while 2 is chosen changes nothing and notifies nobody.
    v = n == 0 ? 0 : Mathf::Clamp(v, 0, n - 1);
    if (v == value_) return;
    value_ = v;
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(value_);
}

void Dropdown::SetValue(int v) {
    Set(v, true);
}

void Dropdown::SetValueWithoutNotify(int v) {
    Set(v, false);
}

void Dropdown::RefreshShownValue() {
    const bool has = value_ >= 0 && value_ < static_cast<int>(options_.size());
    if (Text* t = captionText.get())
        t->text = has ? options_[static_cast<size_t>(value_)].text : std::string();
    if (Image* i = captionImage.get()) {
        i->sprite = has ? options_[static_cast<size_t>(value_)].image : Sprite{};
        // An option without a picture hides the caption image instead of drawing an empty one.
        i->SetEnabled(!i->sprite.empty());
    }
}

void Dropdown::OnPointerClick(PointerEventData&) {
    if (!IsInteractable()) return;
    if (isExpanded())
        Hide();
    else
        Show();
}

void Dropdown::Show() {
    if (isExpanded() || !isActiveAndEnabled() || options_.empty()) return;
    Canvas* canvas = Canvas::RootCanvasOf(gameObject());
    RectTransform* own = GetRectTransform(gameObject());
    if (!canvas || !own) return;
    GameObject* root = canvas->gameObject();
    const Rect rootRect = GetRectTransform(root)->worldRect();
    const Rect mine = own->worldRect();
    const float h = itemHeight > 0.0f ? itemHeight : mine.height;
    const float listHeight = h * static_cast<float>(options_.size());

    // The blocker covers the canvas behind the list, so that a click elsewhere closes it and reaches
    // nothing else; both are the canvas's last children, above everything in it.
    GameObject* blocker = CreateUIObject("Blocker", root);
    auto* brt = GetRectTransform(blocker);
    brt->SetAnchors({0, 0}, {1, 1});
    brt->SetSizeDelta({0, 0});
    brt->SetAnchoredPosition({0, 0});
    // Fully transparent, yet still an image, so the blocker has something for a click to hit.
    blocker->AddComponent<Image>()->color = Color::clear();
    auto* bp = blocker->AddComponent<DropdownPart>();
    bp->owner = this;
    blocker_ = blocker;

    GameObject* list = CreateUIObject("Dropdown List", root);
    auto* lrt = GetRectTransform(list);
    lrt->SetAnchors({0, 0}, {0, 0});
    // Below the drop-down, or above it when the canvas ends first.
    const bool below = mine.yMin() - listHeight >= rootRect.yMin();
    // The pivot is the edge that touches the drop-down, so the list grows away from it. With 4
    // items of 40 the list is 160 high; if the drop-down's bottom is at 100 on a canvas starting
    // at 0, 100 - 160 is below 0 and the list opens upwards from yMax.
    lrt->SetPivot({0, below ? 1.0f : 0.0f});
    lrt->SetSizeDelta({mine.width, listHeight});
    lrt->SetPosition({mine.xMin(), below ? mine.yMin() : mine.yMax(), 0});
    list->AddComponent<Image>()->sprite = Sprite(listSprite);
    for (size_t i = 0; i < options_.size(); ++i) {
        GameObject* item = CreateUIObject("Item " + std::to_string(i) + ": " + options_[i].text, list);
        auto* irt = GetRectTransform(item);
        irt->SetAnchors({0, 1}, {1, 1});
        irt->SetPivot({0.5f, 1});
        irt->SetSizeDelta({0, h});
        // Items hang from the list's top edge: at height 40, item 2 sits at -80.
        irt->SetAnchoredPosition({0, -h * static_cast<float>(i)});
        auto* bg = item->AddComponent<Image>();
        bg->sprite = Sprite(itemSprite);
        if (static_cast<int>(i) == value_) bg->color = selectedItemColor;
        auto* part = item->AddComponent<DropdownPart>();
        part->owner = this;
        part->index = static_cast<int>(i);
        GameObject* label = CreateUIObject("Item Label", item);
        auto* trt = GetRectTransform(label);
        trt->SetAnchors({0, 0}, {1, 1});
        trt->SetSizeDelta({0, 0});
        trt->SetAnchoredPosition({0, 0});
        auto* text = label->AddComponent<Text>();
        text->text = options_[i].text;
        text->fontSize = itemFontSize;
        text->alignment = TextAlign::MiddleLeft;
        // The label takes no hits, leaving the click to the item behind it, which carries the
        // DropdownPart.
        text->raycastTarget = false;
    }
    list_ = list;
}

void Dropdown::Hide() {
    if (GameObject* l = list_.get()) Destroy(l);
    if (GameObject* b = blocker_.get()) Destroy(b);
    // Cleared at once, so isExpanded() is false on return and a repeated Hide does nothing.
    list_ = nullptr;
    blocker_ = nullptr;
}

}  // namespace engine
