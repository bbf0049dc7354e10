/*
 * Posts scores to a ranking and shows the rows around the player. The shared settings object
 * carries the keyword and range to the overlay, whose canvas reads them when it asks for its own
 * ranking. Start fills them from the scene's values, SetScore replaces the keyword with the one
 * just posted, and ShowAroundMe either uses this scene's window or sends the request through the
 * settings to the overlay scene.
 */
#include "platform_services/halvex_rank_manager.h"

#include "foundation/game_manager.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "platform_services/vex_connector.h"
#include "services/facebook_manager.h"

namespace {

struct RankState {
    engine::Ref<VexConnector> con;
};

constexpr const char* kOverlayScene = "HalvexSDK_Home";

}  // namespace

VexConnector* HalvexRankManager::HalvexCon() {
    return PerEngine<RankState>().con.get();
}

SDKUserSObj* HalvexRankManager::Settings() const {
    return sdk ? sdk : engine::FindData<SDKUserSObj>();
}

void HalvexRankManager::Start() {
    PerEngine<RankState>().con = VexConnector::Instance();
    // A facade made by the accessor has no ranking of its own: it leaves the shared one as it is, so a score
    // posted from a scene without one does not empty the overlay's ranking.
    SDKUserSObj* settings = keyword.empty() ? nullptr : Settings();
    if (settings) {
        settings->RankingKeyword = keyword;
        settings->RankingRangeUpper = upper;
        settings->RankingRangeCount = count;
    }
    const FacebookManager* social = FacebookManager::instance();
    // Read once, so SetScore sends the picture address known at this point; it is empty when there
    // is no FacebookManager.
    photoURL = social ? social->userPictureURL : std::string();
}

void HalvexRankManager::SetScore(std::string_view scoreKeyword, int score, int rankLevel) {
    if (SDKUserSObj* settings = Settings()) {
        // The range is left alone: an overlay opened later shows this keyword with the range set
        // before.
        settings->RankingKeyword = std::string(scoreKeyword);
        settings->RankPoint = score;
        settings->RankLevel = rankLevel;
        settings->RankPhotoURL = photoURL;
    }
    std::string nickname;
    // Without player data the score still goes out, with an empty nickname.
    if (PlayerData* player = PlayerData::Instance()) nickname = player->NickName();
    VexConnector::Instance()->SetScore(20, std::string(scoreKeyword), score, rankLevel, nickname, photoURL,
                                       info);
}

void HalvexRankManager::ShowAroundMe(std::string_view showKeyword, int showUpper, int showCount) {
    HalvexSDK::UIWindowRanking* window = HVXSDKWindowRanking.get();
    if (!window) {
        // No ranking window in this scene: the overlay opens on the ranking instead.
        if (engine::SceneManager::GetSceneByName(kOverlayScene).IsValid()) return;
        if (GameManager* app = GameManager::instance())
            app->OpenHalvex();
        else
            engine::SceneManager::LoadSceneAsync(kOverlayScene, engine::LoadSceneMode::Additive);
        // HVXCanvas picks its window from sdkState in its Start and takes the keyword and range
        // for its request from here, so these must be set before that canvas starts.
        if (SDKUserSObj* settings = Settings()) {
            settings->sdkState = GlobalDefine::SDKState::RANKING;
            settings->RankingKeyword = std::string(showKeyword);
            settings->RankingRangeUpper = showUpper;
            settings->RankingRangeCount = showCount;
        }
        return;
    }
    // The rows arrive later as an event of the connector; the window opens without waiting for
    // them.
    VexConnector::Instance()->GetRankingListAroundMe("0", 20, std::string(showKeyword), showUpper, showCount);
    window->ShowMe(showKeyword);
    if (SoundManager* sound = SoundManager::instance()) sound->PlayOpen();
}
