#pragma once
// A drop-down: shows the chosen option in its caption; a click opens a list of the options on top of its
// canvas, with a blocker behind it, and a click on an option chooses it (a click elsewhere closes it).
#include <string>
#include <vector>

#include "engine/animation/sprite.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_graphics.h"

namespace engine {

class Dropdown : public Selectable, public IPointerClickHandler {
  public:
    struct OptionData {
        std::string text;
        Sprite image;
    };

    Ref<Text> captionText;
    Ref<Image> captionImage;
    UIEvent<int> onValueChanged;
    // The open list's look: sprites of the list and its items, item height (0: the drop-down's own),
    // the items' font size and the tint of the chosen item.
    std::string listSprite = "DropdownList";
    std::string itemSprite = "DropdownItem";
    float itemHeight = 0.0f;
    int itemFontSize = 24;
    Color selectedItemColor = Color(0.8f, 0.9f, 1.0f, 1.0f);

    const std::vector<OptionData>& options() const { return options_; }
    void AddOptions(const std::vector<std::string>& texts);
    void AddOptions(const std::vector<OptionData>& options);
    void ClearOptions();

    int value() const { return value_; }
    // Clamped to the options (0 when there are none); listeners hear a change.
    void SetValue(int v);
    void SetValueWithoutNotify(int v);
    void RefreshShownValue();

    void Show();
    void Hide();
    bool isExpanded() const { return static_cast<bool>(list_); }
    GameObject* list() const { return list_.get(); }

    void OnPointerClick(PointerEventData& e) override;
    void Awake() override { RefreshShownValue(); }
    void OnDisable() override { Hide(); }
    void OnDestroy() override { Hide(); }

  private:
    void Set(int v, bool notify);
    std::vector<OptionData> options_;
    int value_ = 0;
    Ref<GameObject> list_, blocker_;
};

}  // namespace engine
