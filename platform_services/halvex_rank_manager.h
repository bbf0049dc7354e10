#pragma once
// The ranking facade of the game: posts a game mode's score to a server ranking and opens the ranking
// window around the player. Without a ranking window of its own it opens the overlay on the ranking.
#include <string>
#include <string_view>

#include "foundation/sdk_user_sobj.h"
#include "foundation/singletons.h"
#include "platform_services/ui_window_ranking.h"

class HalvexRankManager : public MonoSingleton<HalvexRankManager> {
  public:
    SDKUserSObj* sdk = nullptr;  // scene setting; the loaded settings object when unset
    engine::Ref<HalvexSDK::UIWindowRanking> HVXSDKWindowRanking;
    std::string keyword;
    int upper = 0;
    int count = 0;
    std::string photoURL;
    std::string info;

    static VexConnector* HalvexCon();

    // Copies the ranking keyword and range into the shared settings.
    void Start() override;
    // Records the score in the shared settings and posts it (rank/setScore, period 20) with the player's
    // nickname, the profile photo address and the info text; the reply is not used.
    void SetScore(std::string_view keyword, int score, int rankLevel);
    // Asks for the rows around the player and shows them (with the "open" sound).
    void Show() { ShowAroundMe(keyword, upper, count); }
    void ShowAroundMe() { ShowAroundMe(keyword, upper, count); }
    void Show(std::string_view showKeyword, int showUpper, int showCount) {
        ShowAroundMe(showKeyword, showUpper, showCount);
    }
    void ShowAroundMe(std::string_view showKeyword, int showUpper, int showCount);

  private:
    SDKUserSObj* Settings() const;
};
