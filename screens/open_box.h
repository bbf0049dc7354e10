#pragma once
// The box reveal screen and the common reward popup. Scaffolding: the reveal's playing flag and the
// popup's entry point; granting, the reveal and its cards come with the box screens.
#include <string_view>

#include "engine/core/engine.h"
#include "foundation/singletons.h"

class OpenBoxManager : public engine::Component {
  public:
    // True while the box reveal screen is enabled.
    static bool& isPlay();
};

class OpenBoxUI : public MonoSingleton<OpenBoxUI> {
  public:
    // Grants `itemCount` of an item with `info` as the reason, or opens it as a box when the key is a box.
    void OpenItem(std::string_view itemKey, int itemCount, std::string_view info);
};
