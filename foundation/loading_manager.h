#pragma once
// The first scene's loader and the small component through which a scene's own data calls a method by
// name on its first frame (the first scene calls LoadingManager.DoLoading so).
#include <string>

#include "engine/core/engine.h"

class LoadingManager : public engine::Component {
  public:
    LoadingManager();
    // "TitleScene" in place of the open scenes, at once: no fade and no return of pooled objects.
    void DoLoading();
};

class InvokeOnStart : public engine::Component {
  public:
    engine::Ref<engine::GameObject> target;
    std::string method;
    void Start() override;
};
