/*
 * Fills the list rows for notices, gifts, mails, support messages and talk posts, and sizes them
 * to their text. A setter stores a copy of the record, writes its fields to the widgets and
 * derives the row's height from the text's UTF-16 length. Notices, gifts and mails add a stepped
 * text band to a fixed base and allow extra for line breaks; support and talk rows use one formula
 * on length alone. Widget references are looked up at the time of use and passed over when null,
 * so a row may lack some of its parts.
 */
#include "platform_services/table_rows.h"

#include "platform_services/overlay_kit.h"
#include "platform_services/ui_window.h"

namespace HalvexSDK {

namespace {

// Measures the object's present rect, not the height last asked for; a missing object or
// RectTransform gives 0.
float HeightOf(const engine::Ref<engine::GameObject>& go) {
    engine::GameObject* o = go.get();
    engine::RectTransform* rt = o ? engine::GetRectTransform(o) : nullptr;
    return rt ? rt->rect().height : 0.0f;
}

void Tint(const engine::Ref<engine::GameObject>& go, engine::Color c) {
    if (engine::GameObject* o = go.get())
        if (auto* image = o->GetComponent<engine::Image>()) image->color = c;
}

void Show(const engine::Ref<engine::GameObject>& go, bool on) {
    if (engine::GameObject* o = go.get()) o->SetActive(on);
}

void Show(const engine::Ref<engine::Button>& b, bool on) {
    if (engine::Button* button = b.get()) button->gameObject()->SetActive(on);
}

void SetText(const engine::Ref<engine::Text>& t, std::string_view s) {
    if (engine::Text* text = t.get()) text->text = std::string(s);
}

int FontOf(const engine::Ref<engine::Text>& t) {
    engine::Text* text = t.get();
    return text ? text->fontSize : 0;
}

// The Start methods pass lambdas that capture the row's bare this pointer, so a listener must not
// be invoked after its row is gone.
void Bind(const engine::Ref<engine::Button>& b, std::function<void()> fn) {
    if (engine::Button* button = b.get()) button->onClick.AddListener(std::move(fn));
}

// Support and talk rows: half the text's length plus 70, or 190 from 242 characters on.
float ConversationHeight(int length) {
    // The division is on integers, so 101 characters give 50 + 70 = 120. At 241 the sum is 120 +
    // 70 = 190, which meets the fixed height without a jump.
    return length < 242 ? static_cast<float>(length / 2 + 70) : 190.0f;
}

}  // namespace

// The tests run from the longest text down and the first match wins, so their order matters. The
// limits are exclusive: 50 characters give 50, 51 give 70 and 281 give 220. Mail has a floor of
// 70, so a short mail gets the same band as one of 80 characters.
float TextBand(int n, bool mail) {
    if (n > 280) return 220;
    if (n > 240) return 190;
    if (n > 200) return 150;
    if (n > 160) return 120;
    if (n > 120) return 110;
    if (n > 80) return 90;
    if (n > 50) return 70;
    return mail ? 70 : 50;
}

void SetRowHeight(engine::GameObject* row, float height) {
    if (engine::RectTransform* rt = engine::GetRectTransform(row))
        rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, height);
}

// ---------------------------------------------------------------- notices

void TableRowNotice::Start() {
    Bind(buttonDelete, [this] { DeleteMe(); });
    Bind(buttonLink, [this] { GotoLink(); });
}

// A release that ends a drag is not a click, so dragging across a row does not raise OnClicked.
// The event carries the stored copy, so SetNoticeData has to run first.
void TableRowNotice::OnPointerUp(engine::PointerEventData& e) {
    if (!e.dragging) OnClicked.Raise(_noticeInfoData);
}

// The row's height is a base chosen by type plus the text band. A one-line banner notice of 100
// characters gets 285 + 90 = 375; the same text as type 10 gets 45 + 90 = 135.
void TableRowNotice::SetNoticeData(const NoticeInfoData& data) {
    _noticeInfoData = data;
    engine::Text* content = _textContent.get();
    if (content) content->text = data.contents;
    // Looked up before the switch because the banner case below uses the loader.
    if (engine::GameObject* holder = _imageLoaderAttached.get())
        _noticeURLImageLoader = holder->GetComponent<URLImageLoader>();
    float base = 45;
    switch (data.notice_type) {
        case 30:  // a link: the marker stands left of the text
            Show(_imageLoaderAttached, false);
            Show(_imageLinkAttached, true);
            // Only the left inset moves, to clear the marker; the bottom offset is passed back
            // unchanged.
            if (engine::RectTransform* rt = content ? content->rectTransform() : nullptr)
                rt->SetOffsetMin({90, rt->offsetMin().y});
            break;
        case 20:  // a banner picture, and a link when there is one
            Show(_imageLoaderAttached, true);
            Show(_imageLinkAttached, !data.link_url.empty());
            if (URLImageLoader* loader = _noticeURLImageLoader.get()) {
                loader->SetBannerUrl(data.image_url);
                loader->SetLinkUrl(data.link_url);
            }
            // The picture takes 240 more than the plain base of 45.
            base = 285;
            break;
        case 10:
            Show(_imageLoaderAttached, false);
            Show(_imageLinkAttached, false);
            break;
        // An unknown type keeps the visibility the row already has and the base of 45.
        default:
            break;
    }
    float band = TextBand(Utf16Length(data.contents), false);
    // From two lines on, the full line count is added, not just the extra lines: three lines at
    // font size 20 add 60.
    if (const int lines = LineCount(data.contents); lines >= 2)
        band += static_cast<float>(lines * FontOf(_textContent));
    SetRowHeight(gameObject(), base + band);
    // The text box gets the band without the base, which stays free for the rest of the row.
    if (engine::RectTransform* rt = content ? content->rectTransform() : nullptr)
        rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, band);
}

float TableRowNotice::GetHeight() const {
    return HeightOf(_imageBackground);
}

void TableRowNotice::SetBackgroundColor(engine::Color COL) {
    Tint(_imageBackground, COL);
}

// ---------------------------------------------------------------- gifts

void TableRowGift::Start() {
    Bind(buttonDownload, [this] { DownloadItem(); });
}

void TableRowGift::SetGiftData(const GiftItemData& data) {
    _giftData = data;
    SetText(_textTitle, data.message);
    // A count of zero or less selects the plain message sprite; one or more selects the sprite for
    // a message with an item.
    if (engine::GameObject* icon = _imageGifttype.get())
        if (auto* image = icon->GetComponent<engine::Image>())
            image->sprite = data.item_count <= 0 ? _giftTypeMessage : _giftTypeMessageItem;
    float band = TextBand(Utf16Length(data.message), false);
    // Adds one font height however many lines there are, unlike notices and mails. A two-line
    // message of 60 characters at font size 24 gives 70 + 24, and 139 with the 45 below.
    if (LineCount(data.message) >= 2) band += static_cast<float>(FontOf(_textTitle));
    SetRowHeight(gameObject(), band + 45);
}

// Writes the same title widget as SetGiftData, so the later call wins, and the row's height is not
// worked out again.
void TableRowGift::SetRowData(int NUM, std::string_view TITLE) {
    SetText(_textNumber, std::to_string(NUM));
    SetText(_textTitle, TITLE);
}

void TableRowGift::SetGiftItemText(std::string_view ITEM) {
    SetText(_textItem, ITEM);
}

float TableRowGift::GetHeight() const {
    return HeightOf(_imageBackground);
}

void TableRowGift::SetBackgroundColor(engine::Color COL) {
    Tint(_imageBackground, COL);
}

void TableRowGift::SetRankBackgroundColor(engine::Color COL) {
    Tint(_imageNumberBg, COL);
}

// ---------------------------------------------------------------- mails

void TableRowMail::Start() {
    Bind(buttonDownload, [this] { downloadItem(); });
    Bind(buttonCheck, [this] { checkMail(); });
    Bind(buttonMatch, [this] { playMatch(); });
}

// The type decides which button and foot are shown, and with them the base height. A one-line mail
// of 30 characters gets 10 + 70 = 80 as type 10, and 45 + 70 = 115 as type 20.
void TableRowMail::SetMailData(const MailData& data) {
    _mailData = data;
    SetText(_textContent, data.message);
    float base = 45;
    // Extends the body downwards when the foot is hidden. The shift is relative to the present
    // offset: a bottom of 40 becomes 10, and the left side stays.
    auto lowerBody = [this] {
        if (engine::GameObject* body = _GOBody.get())
            if (engine::RectTransform* rt = engine::GetRectTransform(body))
                rt->SetOffsetMin({rt->offsetMin().x, rt->offsetMin().y - 30});
    };
    // Types 10 and 30 share one layout and differ only in the button shown.
    switch (data.mail_type) {
        case 10:  // a message: acknowledged
        case 30:  // a match request: answered
            Show(buttonDownload, false);
            Show(buttonCheck, data.mail_type == 10);
            Show(buttonMatch, data.mail_type == 30);
            Show(_GOFoot, false);
            lowerBody();
            base = 10;
            break;
        case 20:  // an item to take
            Show(buttonDownload, true);
            Show(buttonCheck, false);
            Show(buttonMatch, false);
            Show(_GOFoot, true);
            break;
        // Other types leave the buttons and foot as they are and keep the base of 45.
        default:
            break;
    }
    float band = TextBand(Utf16Length(data.message), true);
    if (const int lines = LineCount(data.message); lines >= 2)
        band += static_cast<float>(lines * FontOf(_textContent));
    SetRowHeight(gameObject(), base + band);
}

// Shares the content widget with SetMailData, so the later call decides the text; the height is
// left alone.
void TableRowMail::setRowData(int NUM, std::string_view TITLE) {
    SetText(_textNumber, std::to_string(NUM));
    SetText(_textContent, TITLE);
}

void TableRowMail::setMailItemText(std::string_view ITEM) {
    SetText(_textItem, ITEM);
}

float TableRowMail::getHeight() const {
    return HeightOf(_imageBackground);
}

void TableRowMail::SetBackgroundColor(engine::Color COL) {
    Tint(_imageBackground, COL);
}

void TableRowMail::setRankBackgroundColor(engine::Color COL) {
    Tint(_imageIconBg, COL);
}

// ---------------------------------------------------------------- support messages

void TableRowCSTalk::Update() {
    // Caches the transform once; SetTalk does the same for itself, so it does not depend on an
    // Update having run.
    if (!_rtForm) _rtForm = engine::GetRectTransform(gameObject());
}

void TableRowCSTalk::SetTalk(const CSTalkData& data) {
    _talkData = data;
    SetText(_textNumber, std::to_string(data.read_cnt));
    SetText(_textTitle, data.message);
    // With a count of zero the number's background is hidden, though the text is still written.
    Show(_imageNumberBg, data.read_cnt != 0);
    if (!_rtForm) _rtForm = engine::GetRectTransform(gameObject());
    // Length alone sets the height here, and line breaks add nothing: 100 characters give 120.
    if (engine::RectTransform* rt = _rtForm.get())
        rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical,
                                      ConversationHeight(Utf16Length(data.message)));
    // The game master's name comes first, then the user's name, and the user id when both are
    // empty.
    SetText(_textName, !data.gm_name.empty()     ? data.gm_name
                       : !data.user_name.empty() ? data.user_name
                                                 : data.user_id);
    SetText(_textTime, data.write_date);
}

void TableRowCSTalk::SetReadCount(int CNT) {
    _talkData.read_cnt = CNT;
    Show(_imageNumberBg, CNT != 0);
}

float TableRowCSTalk::GetHeight() const {
    return HeightOf(_imageBackground);
}

void TableRowCSTalk::SetBackgroundColor(engine::Color COL) {
    Tint(_imageBackground, COL);
}

void TableRowCSTalk::SetRankBackgroundColor(engine::Color COL) {
    Tint(_imageNumberBg, COL);
}

// ---------------------------------------------------------------- talk posts

void TableRowTalk::Update() {
    if (!_rtForm) _rtForm = engine::GetRectTransform(gameObject());
}

void TableRowTalk::SetTalk(const TalkData& data) {
    _talkData = data;
    // The number shown here is the post's own talk_no, not a read count as in support rows.
    SetText(_textNumber, std::to_string(data.talk_no));
    SetText(_textTitle, data.content);
    if (!_rtForm) _rtForm = engine::GetRectTransform(gameObject());
    if (engine::RectTransform* rt = _rtForm.get())
        rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical,
                                      ConversationHeight(Utf16Length(data.content)));
    // An empty user name falls back to the user id, so the author can still be told apart.
    SetText(_textName, data.user_name.empty() ? data.user_id : data.user_name);
    SetText(_textTime, data.write_date);
}

// A null sprite means there is no flag to show and hides the image. The row reads through the
// pointer during the call and does not store it.
void TableRowTalk::SetFlagSprite(const engine::Sprite* SPR) {
    engine::GameObject* flag = _imageCountry.get();
    if (!flag) return;
    if (!SPR) {
        flag->SetActive(false);
        return;
    }
    // An earlier call with null may have hidden the flag, so it is switched on again before the
    // sprite is set.
    flag->SetActive(true);
    if (auto* image = flag->GetComponent<engine::Image>()) image->sprite = *SPR;
}

float TableRowTalk::GetHeight() const {
    return HeightOf(_imageBackground);
}

void TableRowTalk::SetBackgroundColor(engine::Color COL) {
    Tint(_imageBackground, COL);
}

}  // namespace HalvexSDK
