#include "platform_services/halvex_rank_manager.h"

void HalvexRankManager::SetScore(std::string_view scoreKeyword, int score, int rankLevel) {
    SDKUserSObj* settings = sdk ? sdk : engine::FindData<SDKUserSObj>();
    if (!settings) return;
    settings->RankingKeyword = std::string(scoreKeyword);
    settings->RankPoint = score;
    settings->RankLevel = rankLevel;
    settings->RankPhotoURL = photoURL;
}
