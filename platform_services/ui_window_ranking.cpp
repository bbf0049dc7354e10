/*
 * Shows a server ranking as rows and keeps the window's countdown and spinner moving.
 * ShowMe(KEYWORD) empties the list and resets the counters; the replies subscribed to in SetHalvex
 * then reach Fill, which makes one row per new rank and hands the record to the row's SetRowData.
 * A row writes its texts at once, counts its score up in Update and takes its photo from the
 * shared cache or from a coroutine. While _rankIndex is 0, the next reply starts a fresh list;
 * otherwise it adds to the rows already there.
 */
#include "platform_services/ui_window_ranking.h"

#include <charconv>

#include "engine/codec/format.h"
#include "engine/core/log.h"
#include "foundation/engine_local.h"
#include "platform_services/overlay_data.h"
#include "platform_services/overlay_kit.h"

namespace HalvexSDK {

namespace {

struct RankingState {
    engine::Ref<VexConnector> halvex;
};

engine::Color Rgba(int r, int g, int b, int a) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

// Gives null for an empty reference or an object without an Image, which is why the callers test
// the result.
engine::Image* ImageOf(const engine::Ref<engine::GameObject>& go) {
    engine::GameObject* o = go.get();
    return o ? o->GetComponent<engine::Image>() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- a row

void TableRowRank::Start() {
    // Kept so that SetImage can put the placed picture back when no photo comes.
    if (engine::Image* photo = ImageOf(_imageUserProfileIcon)) _imageUserProfileIconDefault = photo->sprite;
}

void TableRowRank::SetRowData(std::string_view RANK, const engine::Sprite* FLAG, std::string_view USERNAME,
                              std::string_view SCORE, std::string_view UNIT, std::string_view LEVEL,
                              std::string_view PHOTO_URL) {
    if (engine::Text* t = _textRank.get()) t->text = std::string(RANK);
    if (FLAG)
        if (engine::Image* flag = ImageOf(_imgCountry)) flag->sprite = *FLAG;
    if (engine::Text* t = _textUserName.get()) t->text = std::string(USERNAME);
    // Scores are 64-bit on the server; a text that is no whole number counts as 0.
    int64_t score = 0;
    // from_chars stops at the first character that does not fit and still reports success, so the
    // next line also asks that the whole text was read: "12a" counts as 0, not 12, and so does an
    // empty text.
    auto [end, ec] = std::from_chars(SCORE.data(), SCORE.data() + SCORE.size(), score);
    _myScore = ec == std::errc() && end == SCORE.data() + SCORE.size() ? score : 0;
    if (engine::Text* t = _textScore.get()) t->text = "0" + std::string(UNIT);
    _unit = std::string(UNIT);
    if (engine::Text* t = _textLevel.get()) t->text = std::string(LEVEL);
    if (Utf16Length(PHOTO_URL) <= 1) return;
    if (auto cached = ImageDownloader::GetImage(PHOTO_URL)) {
        // The image holds only a plain pointer, so the row keeps its own share of the texture
        // while it shows it.
        photo_ = cached;
        if (engine::Image* photo = ImageOf(_imageUserProfileIcon)) photo->texture = cached.get();
        return;
    }
    // The address is copied into a string because the coroutine can go on after this call has
    // returned, when the caller's view may be gone.
    StartCoroutine(SetImage(std::string(PHOTO_URL)));
}

void TableRowRank::SetRowData(std::string_view RANK, std::string_view USERNAME, std::string_view SCORE,
                              std::string_view LEVEL) {
    if (engine::Text* t = _textRank.get()) t->text = std::string(RANK);
    if (engine::Text* t = _textUserName.get()) t->text = std::string(USERNAME);
    if (engine::Text* t = _textScore.get()) t->text = std::string(SCORE);
    if (engine::Text* t = _textLevel.get()) t->text = std::string(LEVEL);
}

void TableRowRank::SetBackgroundColor(engine::Color COL) {
    if (engine::Image* image = ImageOf(_imageBackground)) image->color = COL;
}

void TableRowRank::SetRankBackgroundColor(engine::Color COL) {
    if (engine::Image* image = ImageOf(_imageRankBg)) image->color = COL;
}

float TableRowRank::GetHeight() const {
    engine::GameObject* bg = _imageBackground.get();
    engine::RectTransform* rt = bg ? engine::GetRectTransform(bg) : nullptr;
    return rt ? rt->rect().height : 0.0f;
}

// Moves the shown score one step per call, with a step that shrinks with the distance d, so it
// never overshoots. From 0 to 250 it goes 100, 200, then 210 to 240 in tens, then 241 to 250 in
// ones: 16 calls in all.
void TableRowRank::Update() {
    if (_myScoreCurrent < _myScore) {
        const int64_t d = _myScore - _myScoreCurrent;
        _myScoreCurrent += d > 100000  ? 100000
                           : d > 10000 ? 10000
                           : d > 1000  ? 1000
                           : d > 100   ? 100
                           : d > 10    ? 10
                                       : 1;
    }
    if (engine::Text* t = _textScore.get()) t->text = engine::FormatNumber(_myScoreCurrent, "#,#") + _unit;
}

engine::Routine TableRowRank::SetImage(std::string URL) {
    std::shared_ptr<engine::Texture2D> texture;
    if (auto request = FetchPicture(URL)) {
        co_await request->Wait();
        if (request->ok())
            texture = request->texture();
        else
            engine::Log::Info("ranking: no photo from " + URL + ": " + request->errorMessage());
    }
    engine::Image* photo = ImageOf(_imageUserProfileIcon);
    if (!texture) {
        if (photo) {
            photo->texture = nullptr;
            photo->sprite = _imageUserProfileIconDefault;
        }
        co_return;
    }
    const int w = texture->width(), h = texture->height();
    auto round = ImageDownloader::CalculateTexture(w, h, 46, static_cast<float>(w / 2),
                                                   static_cast<float>(h / 2), *texture);
    // photo_ takes its share before the image gets the plain pointer. The cache gets the round
    // picture, not the download, so a later row with the same address finds it ready in
    // SetRowData.
    photo_ = round;
    if (photo) photo->texture = round.get();
    ImageDownloader::SetImage(URL, round);
}

// ---------------------------------------------------------------- the window

UIWindowRanking::UIWindowRanking() {
    mainWindowType = WindowType::RANK;
}

// A null connector is stored as well but hooks nothing; otherwise each event reaches its Halvex_
// method through a lambda added with this window as the owner.
void UIWindowRanking::SetHalvex(VexConnector* HVX) {
    PerEngine<RankingState>().halvex = HVX;
    if (!HVX) return;
    HVX->OnMyRankInfo.Add(this, [this](VexDefine::Command c, const std::string& k, int s, int r) {
        Halvex_OnMyRankInfo(c, k, s, r);
    });
    HVX->OnRankingList.Add(
        this, [this](VexDefine::Command c, const std::string& l, const std::vector<RankingData>& list,
                     int rank, int64_t score) { Halvex_OnRankingList(c, l, list, rank, score); });
    HVX->OnRankingListAroundMe.Add(
        this, [this](VexDefine::Command c, const std::string& l, const std::vector<RankingData>& list,
                     int rank, int64_t score) { Halvex_OnRankingListAroundMe(c, l, list, rank, score); });
    HVX->OnRankingRemainingTime.Add(
        this, [this](VexDefine::Command c, int64_t t) { Halvex_OnRankingRemainingTime(c, t); });
}

VexConnector* UIWindowRanking::Halvex() {
    return PerEngine<RankingState>().halvex.get();
}

void UIWindowRanking::SetSDKUILanguage(GlobalDefine::UILanguage LANG) {
    _uiLanguage = LANG;
    const HVXTexts& texts = HalvexSDKData::Get().Texts(LANG);
    strLangRanking = texts.strLangRanking;
    strLangTime = texts.strLangTime;
    SetTitle(strLangRanking);
}

// _rankIndex must go back to 0 here, because Fill takes that as the sign to forget the old ranks.
// The rows are destroyed through their list, so this has to happen before the list is cleared.
void UIWindowRanking::ShowMe(std::string_view KEYWORD) {
    _rankIndex = 0;
    _rankRow = 19;
    _rankReload = true;
    _rankKeyword = std::string(KEYWORD);
    for (auto& row : _rowWorldTableListBuffer)
        if (engine::GameObject* go = row.get()) engine::Engine::Get().Destroy(go);
    _rowWorldTableListBuffer.clear();
    if (engine::GameObject* spinner = imgLoading.get()) spinner->SetActive(true);
    UIWindow::ShowMe();
}

void UIWindowRanking::HideLoading() {
    if (engine::GameObject* spinner = imgLoading.get()) spinner->SetActive(false);
}

void UIWindowRanking::Halvex_OnRankingRemainingTime(VexDefine::Command, int64_t REMAINTIME) {
    rankRemainTime = static_cast<float>(REMAINTIME);
}

void UIWindowRanking::Halvex_OnRankingListAroundMe(VexDefine::Command, const std::string&,
                                                   const std::vector<RankingData>& RANKINGLIST, int MY_RANK,
                                                   int64_t) {
    Fill(RANKINGLIST, MY_RANK, false);
}

void UIWindowRanking::Halvex_OnRankingList(VexDefine::Command, const std::string&,
                                           const std::vector<RankingData>& RANKINGLIST, int MY_RANK,
                                           int64_t) {
    // The page reply names the player's zero-based position.
    Fill(RANKINGLIST, MY_RANK + 1, true);
}

// Turns one reply into rows for both kinds of list. ownRank has to be on the same scale as
// record.rank, which is why the page handler adds 1 first. The spinner stops before anything else,
// so even an empty reply ends the loading state.
void UIWindowRanking::Fill(const std::vector<RankingData>& list, int ownRank, bool page) {
    HideLoading();
    if (_rankIndex == 0) {
        // Without this, the ranks of the list shown before would count as duplicates below, and
        // new rows with the same ranks would be dropped.
        _rowWorldTableNameListBuffer.clear();
        _rowWorldTableListBuffer.clear();
        if (engine::GameObject* mine = GO_MyRank.get()) engine::Engine::Get().Destroy(mine);
    }
    // Counts the records received, not the rows made: one skipped below as a duplicate is
    // included.
    _rankIndex += static_cast<int>(list.size());
    if (list.empty() && !page) return;
    engine::GameObject* content = _RankingScrollViewContent.get();
    for (const RankingData& record : list) {
        engine::GameObject* go = engine::Instantiate(kRankRowTemplate, content);
        if (!go) break;
        go->transform()->SetLocalScale({1, 1, 1});
        const std::string rank = std::to_string(record.rank);
        // The rank is the key: one already listed keeps its first row, so overlapping replies do
        // not show it twice, and the copy just made is thrown away.
        if (std::find(_rowWorldTableNameListBuffer.begin(), _rowWorldTableNameListBuffer.end(), rank) !=
            _rowWorldTableNameListBuffer.end()) {
            engine::Engine::Get().Destroy(go);
            continue;
        }
        _rowWorldTableNameListBuffer.push_back(rank);
        _rowWorldTableListBuffer.emplace_back(go);
        auto* row = go->GetComponent<TableRowRank>();
        if (!row) continue;
        const std::string& name = record.name.empty() ? record.uniqid : record.name;
        switch (record.rank) {
            case 1:
                row->SetBackgroundColor(Rgba(255, 0, 0, 55));
                row->SetRankBackgroundColor(Rgba(255, 0, 0, 255));
                break;
            case 2:
                row->SetBackgroundColor(Rgba(255, 131, 0, 55));
                row->SetRankBackgroundColor(Rgba(255, 131, 0, 255));
                break;
            case 3:
                row->SetBackgroundColor(Rgba(255, 222, 0, 55));
                row->SetRankBackgroundColor(Rgba(255, 222, 0, 255));
                break;
            default:
                row->SetBackgroundColor(Rgba(255, 255, 255, 1));
                break;
        }
        const std::optional<engine::Sprite> flag = FlagSprite(record.country);
        row->SetRowData(rank, flag ? &*flag : nullptr, name, std::to_string(record.score), "",
                        "Lv:" + std::to_string(record.level), record.photo_url);
        // Painted after the colours of the top three so that it wins: an own row at rank 2 is
        // green, not orange.
        if (record.rank == ownRank) {
            row->SetBackgroundColor(Rgba(40, 181, 0, 155));
            row->SetRankBackgroundColor(Rgba(40, 181, 0, 255));
        }
    }
    // Sets the flag only while another batch would stay under 100. With _rankRow at 19, 80 records
    // give 99 and set it; 81 give 100 and leave it as it is.
    if (page && _rankIndex + _rankRow < 100) _rankReload = true;
}

void UIWindowRanking::Start() {
    LoadFlagSpriteResources();
}

void UIWindowRanking::Update() {
    UIWindow::Update();
    const float dt = engine::Time::deltaTime();
    // rankRemainTime stays at the value last received while rankTimePassed grows by each frame's
    // time, and the subtitle shows the difference: 3600 with 15 passed gives 3585.
    if (rankRemainTime > 0) {
        rankTimePassed += dt;
        SetSubTitle(strLangTime + " : " + FormatSeconds(rankRemainTime - rankTimePassed, _uiLanguage));
    }
    if (engine::GameObject* spinner = imgLoading.get(); spinner && spinner->activeInHierarchy()) {
        // Looked up on the first frame the spinner is visible, then kept. With dt at 0.02 and
        // rotateSpeed at -200, z turns by -4 per frame.
        if (!rectComponent) rectComponent = engine::GetRectTransform(spinner);
        if (engine::RectTransform* rt = rectComponent.get()) {
            engine::Vector3 e = rt->localEulerAngles();
            e.z += rotateSpeed * dt;
            rt->SetLocalEulerAngles(e);
        }
    }
}

}  // namespace HalvexSDK
