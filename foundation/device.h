#pragma once
// The device as the game sees it: its language and its unique id. Tests and tools set them; otherwise
// they come from the environment and from the id file in the persistent data folder.
#include <string>

#include "engine/net/device_info.h"

class Device {
  public:
    static engine::SystemLanguage Language();
    static void SetLanguage(engine::SystemLanguage language);
    // Made once and kept in the persistent data folder; empty (and logged) when it cannot be kept.
    static std::string UniqueIdentifier();
    static void SetUniqueIdentifier(std::string id);
};
