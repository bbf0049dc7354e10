#pragma once
// The rows of the overlay's lists, each on a copy of its template: a notice, a gift and a mail of the Home
// list, a message of the support conversation and a post of the talk board. A row shows one server record,
// sizes itself from its text and reports its buttons with the record and its own object, so the window
// can log the action and take the row away.
//
// Texts of players and of the server are shown as written: their markup is never read.
#include <string>

#include "engine/ui/ui.h"
#include "platform_services/vex_event.h"
#include "platform_services/vex_records.h"

namespace HalvexSDK {

class URLImageLoader;

// The height band of a row's text by its length in UTF-16 units: 220 above 280, 190 from 241, 150 from
// 201, 120 from 161, 110 from 121, 90 from 81, 70 from 51; 50 at 50 or less (70 for mails).
float TextBand(int length, bool mail);
// A row's height, keeping its width.
void SetRowHeight(engine::GameObject* row, float height);

class TableRowNotice : public engine::Component,
                       public engine::IPointerDownHandler,
                       public engine::IPointerUpHandler {
  public:
    engine::Ref<engine::GameObject> _imageBackground, _imageLoaderAttached, _imageLinkAttached,
        _imageContentText;
    engine::Ref<engine::Text> _textContent;
    engine::Ref<engine::GameObject> textImage;
    engine::Ref<engine::Button> buttonDelete, buttonLink;
    NoticeInfoData _noticeInfoData;
    VexEvent<const NoticeInfoData&> OnClicked;
    VexEvent<const NoticeInfoData&, engine::GameObject*> OnDelete;
    VexEvent<const NoticeInfoData&> OnLink;
    engine::Ref<URLImageLoader> _noticeURLImageLoader;

    const NoticeInfoData& NoticeData() const { return _noticeInfoData; }
    void SetNoticeData(const NoticeInfoData& data);
    void GotoLink() { OnLink.Raise(_noticeInfoData); }
    void DeleteMe() { OnDelete.Raise(_noticeInfoData, gameObject()); }
    float GetHeight() const;
    void SetBackgroundColor(engine::Color COL);

    void Start() override;
    void OnPointerDown(engine::PointerEventData&) override {}
    // A tap that was not a drag.
    void OnPointerUp(engine::PointerEventData& e) override;
};

class TableRowGift : public engine::Component {
  public:
    engine::Ref<engine::GameObject> _imageNumberBg, _imageBackground, _imageGifttype;
    engine::Ref<engine::Text> _textNumber, _textTitle, _textItem;
    engine::Sprite _giftTypeMessage, _giftTypeMessageItem;
    engine::Ref<engine::Button> buttonDownload;
    GiftItemData _giftData;
    VexEvent<const GiftItemData&> OnClicked;
    VexEvent<const GiftItemData&, engine::GameObject*> OnDlownload;

    const GiftItemData& GiftData() const { return _giftData; }
    void SetGiftData(const GiftItemData& data);
    void SetRowData(int NUM, std::string_view TITLE);
    void SetGiftItemText(std::string_view ITEM);
    void DownloadItem() { OnDlownload.Raise(_giftData, gameObject()); }
    float GetHeight() const;
    void SetBackgroundColor(engine::Color COL);
    void SetRankBackgroundColor(engine::Color COL);

    void Start() override;
};

class TableRowMail : public engine::Component {
  public:
    engine::Ref<engine::GameObject> _imageIconBg, _imageBackground, _imageMailtype, _GOBody, _GOFoot;
    engine::Ref<engine::Text> _textNumber, _textContent, _textItem;
    engine::Sprite _mailTypeMessage, _mailTypeMessageItem;
    engine::Ref<engine::Button> buttonDownload, buttonCheck, buttonMatch;
    MailData _mailData;
    VexEvent<const MailData&> OnClicked;
    VexEvent<const MailData&, engine::GameObject*> OnDownload, OnCheck, OnMatch;

    const MailData& GetMailData() const { return _mailData; }
    void SetMailData(const MailData& data);
    void setRowData(int NUM, std::string_view TITLE);
    void setMailItemText(std::string_view ITEM);
    void downloadItem() { OnDownload.Raise(_mailData, gameObject()); }
    void checkMail() { OnCheck.Raise(_mailData, gameObject()); }
    void playMatch() { OnMatch.Raise(_mailData, gameObject()); }
    float getHeight() const;
    void SetBackgroundColor(engine::Color COL);
    void setRankBackgroundColor(engine::Color COL);

    void Start() override;
};

class TableRowCSTalk : public engine::Component {
  public:
    engine::Ref<engine::GameObject> _imageNumberBg, _imageBackground, _imageGifttype, _imageCountry;
    engine::Ref<engine::Text> _textNumber, _textTitle, _textName, _textTime;
    engine::Sprite _giftTypeMessage, _giftTypeMessageItem;
    GiftItemData _giftData;
    CSTalkData _talkData;
    engine::Ref<engine::RectTransform> _rtForm;

    const CSTalkData& Talk() const { return _talkData; }
    void SetTalk(const CSTalkData& data);
    void SetReadCount(int CNT);
    float GetHeight() const;
    void SetBackgroundColor(engine::Color COL);
    void SetRankBackgroundColor(engine::Color COL);

    void Update() override;
};

class TableRowTalk : public engine::Component {
  public:
    engine::Ref<engine::GameObject> _imageNumberBg, _imageBackground, _imageGifttype;
    engine::Ref<engine::Text> _textNumber, _textTitle, _textName, _textTime;
    engine::Ref<engine::GameObject> _imageCountry;
    engine::Sprite _giftTypeMessage, _giftTypeMessageItem;
    GiftItemData _giftData;
    TalkData _talkData;
    engine::Ref<engine::RectTransform> _rtForm;

    const TalkData& Talk() const { return _talkData; }
    void SetTalk(const TalkData& data);
    // No sprite hides the flag.
    void SetFlagSprite(const engine::Sprite* SPR);
    float GetHeight() const;
    void SetBackgroundColor(engine::Color COL);

    void Update() override;
};

// An empty row.
class TableRowHome : public engine::Component {};

}  // namespace HalvexSDK
