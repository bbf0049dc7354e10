#pragma once
// The box reveal screen and the common reward popup. Scaffolding: the reveal's playing flag and the
// popup's granting; the reveal, the opening of boxes and the reward cards come with the box screens.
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
    // Grants `itemCount` of an item at once with `info` as the reason ("Gem" is taken as "Cristal"), or
    // opens it as a box when the box table has the key.
    void OpenItem(std::string_view itemKey, int itemCount, std::string_view info);
    // The box of that unique id, `itemCount` times over; nothing for an id no row has.
    void Open(int uniqID, int itemCount);
};
