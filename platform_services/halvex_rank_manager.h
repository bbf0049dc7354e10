#pragma once
// The ranking facade of the platform-services client. Scaffolding: it records a score in the shared
// settings; posting it to the server comes with the platform-services client.
#include <string>
#include <string_view>

#include "foundation/singletons.h"
#include "platform_services/sdk_user_sobj.h"

class HalvexRankManager : public MonoSingleton<HalvexRankManager> {
  public:
    SDKUserSObj* sdk = nullptr;  // scene setting; the loaded settings object when unset
    std::string keyword;
    int upper = 0;
    int count = 0;
    std::string photoURL;
    std::string info;

    void SetScore(std::string_view keyword, int score, int rankLevel);
};
