#pragma once
// The ranking window: one ranking of the platform-services server as a list of rows, the top three and the
// player's own row coloured, and the time left in the ranking period in its subtitle. A row shows the rank,
// the country flag, the name, a score that counts up, the level and a round profile photo.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform_services/ui_window.h"
#include "platform_services/vex_connector.h"

namespace HalvexSDK {

// The template the window copies for each row.
inline constexpr const char* kRankRowTemplate = "HVX_TableRowRank";

class TableRowRank : public engine::Component {
  public:
    engine::Ref<engine::GameObject> _imageRankBg, _imageBackground, _imageUserProfileIcon;
    engine::Ref<engine::Text> _textRank, _textUserName;
    engine::Ref<engine::GameObject> _imgCountry;
    engine::Ref<engine::Text> _textScore, _textLevel;
    engine::Sprite _imageUserProfileIconDefault;
    int64_t _myScore = 0;         // the score the row counts up to
    int64_t _myScoreCurrent = 0;  // the score shown
    std::string _unit = "P";

    // FLAG null: the flag stays as placed. A photo address of more than one character shows the cached
    // photo of that address, or downloads it.
    void SetRowData(std::string_view RANK, const engine::Sprite* FLAG, std::string_view USERNAME,
                    std::string_view SCORE, std::string_view UNIT, std::string_view LEVEL,
                    std::string_view PHOTO_URL);
    void SetRowData(std::string_view RANK, std::string_view USERNAME, std::string_view SCORE,
                    std::string_view LEVEL);
    void SetBackgroundColor(engine::Color COL);
    void SetRankBackgroundColor(engine::Color COL);
    float GetHeight() const;
    // The photo: cut round and cached for its address; a failed download keeps the row's placed photo and
    // caches nothing.
    engine::Routine SetImage(std::string URL);

    void Start() override;
    void Update() override;

  private:
    std::shared_ptr<engine::Texture2D> photo_;  // keeps the picture the photo image shows
};

class UIWindowRanking : public UIWindow {
  public:
    engine::Ref<engine::GameObject> _RankingScrollViewContent;
    engine::Ref<engine::ScrollRect> _RankScrollRect;
    engine::Ref<engine::GameObject> imgLoading;
    GlobalDefine::UILanguage _uiLanguage = GlobalDefine::UILanguage::English;
    std::string strLangRanking = "Ranking";
    std::string strLangTime = "Time";
    float rankRemainTime = 0;
    int _rankIndex = 0;
    int _rankRow = 20;
    bool _rankReload = false;
    std::string _rankKeyword = "Adventure";
    std::vector<engine::Ref<engine::GameObject>> _rowWorldTableListBuffer;
    std::vector<std::string> _rowWorldTableNameListBuffer;
    engine::Ref<engine::GameObject> GO_MyRank;
    engine::Ref<engine::RectTransform> rectComponent;
    float rankTimePassed = 0;
    float rotateSpeed = -200;

    UIWindowRanking();

    // The connector whose ranking events the window follows, owned by the window.
    void SetHalvex(VexConnector* HVX);
    static VexConnector* Halvex();
    void SetSDKUILanguage(GlobalDefine::UILanguage LANG);
    const std::string& RankingKeyword() const { return _rankKeyword; }
    void SetRankingKeyword(std::string keyword) { _rankKeyword = std::move(keyword); }
    // A new list for KEYWORD: the rows on screen go and the loading spinner shows until a reply fills it.
    void ShowMe(std::string_view KEYWORD);
    // Stops the loading spinner: no rows are coming (the server cannot be reached).
    void HideLoading();
    void ShowMe() override { UIWindow::ShowMe(); }

    void Halvex_OnMyRankInfo(VexDefine::Command, const std::string&, int, int) {}
    void Halvex_OnRankingList(VexDefine::Command COMMAND, const std::string& MY_LOCAL,
                              const std::vector<RankingData>& RANKINGLIST, int MY_RANK, int64_t MY_SCORE);
    void Halvex_OnRankingListAroundMe(VexDefine::Command COMMAND, const std::string& MY_LOCAL,
                                      const std::vector<RankingData>& RANKINGLIST, int MY_RANK,
                                      int64_t MY_SCORE);
    void Halvex_OnRankingRemainingTime(VexDefine::Command COMMAND, int64_t REMAINTIME);

    // Loads the flags; the backdrop stays as placed.
    void Start() override;
    void Update() override;

  private:
    // The around-me reply colours the row of MY_RANK, a ranking page the row of MY_RANK + 1.
    void Fill(const std::vector<RankingData>& list, int ownRank, bool page);
};

}  // namespace HalvexSDK
