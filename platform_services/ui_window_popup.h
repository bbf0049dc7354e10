#pragma once
// Two windows the overlay scene holds for a host that wires them; nothing in the overlay opens them: the
// detail popup of one notice, mail or gift, and the mail-compose window. Both grow from the middle when
// shown and shrink away when hidden, and the back key hides them.
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/ui.h"
#include "foundation/global_define.h"
#include "platform_services/vex_connector.h"
#include "platform_services/vex_event.h"
#include "platform_services/vex_records.h"

namespace HalvexSDK {

class URLImageLoader;

class UIWindowPopup : public engine::Component {
  public:
    GlobalDefine::SDKState _state = GlobalDefine::SDKState::HOME;
    engine::Ref<engine::Text> txtTitle;
    engine::Ref<engine::Button> buttonOk, buttonLink, buttonCheck;
    engine::Ref<engine::GameObject> goUIWindow, goBlurImage, goBodyDefault, goBodyMail, goBodyMailBottom;
    engine::Ref<engine::Text> txtMailFrom, txtMailMessage, txtMailItem;
    engine::Ref<engine::Image> imgIcon;
    engine::Ref<engine::GameObject> urlImageLoader;  // carries a URLImageLoader
    engine::Ref<engine::GameObject> textImage;       // the message area
    VexEvent<const NoticeInfoData&> OnNoticeOk;
    VexEvent<const MailData&> OnMailOk;
    VexEvent<const GiftItemData&> OnGiftOk;
    NoticeInfoData noticeInfoData;
    MailData mailData;
    GiftItemData giftData;
    std::vector<ShopItem> arrayListItem;

    UIWindowPopup();
    void setNotice(const NoticeInfoData& NDATA);
    void setMail(const MailData& NDATA);
    void setGift(const GiftItemData& NDATA);
    void setIcon(const engine::Sprite& ICON);
    void setItemList(std::vector<ShopItem> arrayListITEM) { arrayListItem = std::move(arrayListITEM); }
    void showMe();
    void hideMe();
    bool isShown() const { return shown_; }
    void OkPressed();
    void OpenLink();
    void CheckItem();

    void Start() override;
    void Update() override;

  private:
    URLImageLoader* Loader() const;
    // Count, a space and the item's name by the last entry of the list that matches; " --" without one.
    std::string ItemText(int item_id, int item_count) const;
    void SetMessageTop(float top);
    bool shown_ = false;
};

class UIWindowWrite : public engine::Component {
  public:
    engine::Ref<engine::Button> buttonOk, buttonClose;
    engine::Ref<engine::GameObject> goUIWindow, goBlurImage;
    engine::Ref<engine::Dropdown> dropdownFriends, dropdownItem;
    engine::Ref<engine::GameObject> goWriteTo, goWriteMsg, goWriteItemCnt;  // each carries an input field
    VexEvent<const std::string&, const MailData&> OnMailWriteOk;
    std::vector<UserData> arrayListFriend;
    std::vector<ShopItem> arrayListItem;

    UIWindowWrite();
    void setFriendList(std::vector<UserData> ArrayListFRIENDS);
    void setItemList(std::vector<ShopItem> arrayListITEM);
    void showMe();
    void hideMe();
    bool isShown() const { return shown_; }
    // Sends nothing while the message has 10 characters or fewer, or the count is no whole number.
    void OkPressed();
    void OkClose() { hideMe(); }
    void DropdownValueChanged(int change);

    void Start() override;
    void Update() override;

  private:
    engine::InputField* Field(const engine::Ref<engine::GameObject>& go) const;
    bool shown_ = false;
};

}  // namespace HalvexSDK
