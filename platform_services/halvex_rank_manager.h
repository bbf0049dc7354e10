#pragma once
// The ranking facade of the platform-services client: posts a game mode's score to a server ranking.
// Scaffolding: its start-up copy of the ranking settings and the operations that open the ranking window come
// with the overlay.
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

    // Records the score in the shared settings and posts it (rank/setScore, period 20) with the player's
    // nickname, the profile photo address and the info text; the reply is not used.
    void SetScore(std::string_view keyword, int score, int rankLevel);
};
