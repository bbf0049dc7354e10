#pragma once
// Small shared components: back-key registration of windows, the closer of a scene loaded on top, the
// version label, and two components without behaviour.
#include <optional>
#include <string>

#include "engine/ui/ui.h"
#include "foundation/singletons.h"

// Every frame while its object is active: the back key hides the window it sits on.
class PopupBackKey : public engine::Component {
  public:
    void Update() override;
};

// Every frame while its object is active: the back key invokes `function` on `targetObject`, or hides it
// when there is no function.
class PopupBackButton : public engine::Component {
  public:
    engine::Ref<engine::GameObject> targetObject;
    std::optional<std::string> function;
    void Update() override;
};

// Closes a scene loaded on top of the others (the platform-services overlay); bound by name.
class SceneClose : public engine::Component {
  public:
    std::string sceneName;
    SceneClose();
    void DoUnloadScene();
};

// "Ver <version> (<build number>)" every frame.
class VersionProperty : public engine::Component {
  public:
    engine::Ref<engine::Text> Text;
    void Update() override;
};

class FadeUI : public MonoSingleton<FadeUI> {
  public:
    void Start() override {}
    void Update() override {}
};

class UIManager : public engine::Component {
  public:
    void Update() override {}
};
