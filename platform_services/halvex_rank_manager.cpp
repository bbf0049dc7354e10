#include "platform_services/halvex_rank_manager.h"

#include "foundation/player_data.h"
#include "platform_services/vex_connector.h"

void HalvexRankManager::SetScore(std::string_view scoreKeyword, int score, int rankLevel) {
    SDKUserSObj* settings = sdk ? sdk : engine::FindData<SDKUserSObj>();
    if (settings) {
        settings->RankingKeyword = std::string(scoreKeyword);
        settings->RankPoint = score;
        settings->RankLevel = rankLevel;
        settings->RankPhotoURL = photoURL;
    }
    std::string nickname;
    if (PlayerData* player = PlayerData::Instance()) nickname = player->NickName();
    VexConnector::Instance()->SetScore(20, std::string(scoreKeyword), score, rankLevel, nickname, photoURL,
                                       info);
}
