#pragma once
// A two-button confirmation popup whose texts come from the string table; the app manager's quit popup
// is one. Its buttons are bound by method name ("OnOpen", "OnClose", "DoSelect", "Refresh").
#include "engine/animation/animator.h"
#include "engine/ui/ui.h"

class PopupManager : public engine::Component {
  public:
    PopupManager();

    engine::Ref<engine::GameObject> frameRect;  // the visible frame
    engine::Ref<engine::Animator> animator;     // its own when not set
    engine::Ref<engine::Text> titleText, contentText, okButtonText, noButtonText;
    int titleIndex = 0;
    int contentIndex = 0;
    bool isInit = false;

    void Start() override;
    void OnEnable() override;

    // Title (upper case), content and the two button texts from the string table.
    void Refresh();
    void OnOpen();
    void OnClose();
    void DoSelect() { Refresh(); }
};
