/*
 * Runs two windows that open and close by scaling: one shows the details of a notice, a mail or a
 * gift, the other composes a mail. Each setter of the detail popup stores a copy of its record,
 * lays out the body and buttons for it and notes the kind in a state field. The confirm buttons
 * later use that state to choose which event carries which record. The compose window keeps its
 * friend and item lists in the same order as its dropdowns, so a selected index leads back to the
 * record. It checks the input before it raises its event and closes.
 */
#include "platform_services/ui_window_popup.h"

#include <charconv>

#include "foundation/game_manager.h"
#include "platform_services/overlay_kit.h"
#include "platform_services/ui_window.h"

namespace HalvexSDK {

namespace {

// These helpers skip an empty reference, so a window layout may leave out parts it does not use.
void Show(const engine::Ref<engine::GameObject>& go, bool on) {
    if (engine::GameObject* o = go.get()) o->SetActive(on);
}

// Hides the button's whole object, label included, instead of merely making it unclickable.
void Show(const engine::Ref<engine::Button>& b, bool on) {
    if (engine::Button* button = b.get()) button->gameObject()->SetActive(on);
}

void SetText(const engine::Ref<engine::Text>& t, const std::string& s) {
    if (engine::Text* text = t.get()) text->text = s;
}

// The grow and shrink both windows share.
void Grow(engine::GameObject* self, const engine::Ref<engine::GameObject>& backdrop,
          const engine::Ref<engine::GameObject>& panel) {
    // The parts are activated before they are scaled, because a scale tween on an inactive object
    // would show nothing. The backdrop gets its full size with a time of 0, while the panel takes
    // 0.1 seconds.
    Show(backdrop, true);
    Show(panel, true);
    self->SetActive(true);
    if (engine::GameObject* b = backdrop.get())
        engine::Tween::ScaleTo(b, {1, 1, 1}, {.time = 0, .ease = engine::Ease::EaseOutBounce});
    if (engine::GameObject* p = panel.get())
        engine::Tween::ScaleTo(p, {1, 1, 1}, {.time = 0.1f, .ease = engine::Ease::EaseOutBounce});
}

// Shrinks width and height to zero but keeps the depth scale at 1. The window's own object is left
// active.
void Shrink(const engine::Ref<engine::GameObject>& backdrop, const engine::Ref<engine::GameObject>& panel) {
    if (engine::GameObject* b = backdrop.get())
        engine::Tween::ScaleTo(b, {0, 0, 1}, {.time = 0.1f, .ease = engine::Ease::EaseOutBounce});
    if (engine::GameObject* p = panel.get())
        engine::Tween::ScaleTo(
            p, {0, 0, 1},
            {.time = 0.1f, .ease = engine::Ease::EaseOutBounce, .onCompleteMessage = "hidePanels"});
}

}  // namespace

// ---------------------------------------------------------------- the detail popup

UIWindowPopup::UIWindowPopup() {
    // The back key and other messages reach these methods by name, so "hideMe" must match the
    // string that Update passes.
    RegisterMessage("showMe", &UIWindowPopup::showMe);
    RegisterMessage("hideMe", &UIWindowPopup::hideMe);
    RegisterMessage("OkPressed", &UIWindowPopup::OkPressed);
    RegisterMessage("OpenLink", &UIWindowPopup::OpenLink);
    RegisterMessage("CheckItem", &UIWindowPopup::CheckItem);
}

// Looked up on each call and null when the object or its component is absent, so callers test the
// result.
URLImageLoader* UIWindowPopup::Loader() const {
    engine::GameObject* go = urlImageLoader.get();
    return go ? go->GetComponent<URLImageLoader>() : nullptr;
}

// Moves only the top edge of the text area, measured from its anchor: 0 lets the text reach the
// anchor, a negative value lowers it. A banner 200 high is cleared with -200.
void UIWindowPopup::SetMessageTop(float top) {
    engine::GameObject* area = textImage.get();
    if (engine::RectTransform* rt = area ? engine::GetRectTransform(area) : nullptr)
        rt->SetOffsetMax({rt->offsetMax().x, top});
}

// Looks the item up in arrayListItem, which must be filled before a mail or gift is set. Item 5
// with count 3 and info "Gold" gives "3 Gold"; an unknown id gives " --", with no count. If an id
// occurs twice, the last entry wins.
std::string UIWindowPopup::ItemText(int item_id, int item_count) const {
    std::string count, name = "--";
    for (const ShopItem& item : arrayListItem)
        if (item.item_id == item_id) {
            count = std::to_string(item_count);
            name = item.info;
        }
    return count + " " + name;
}

void UIWindowPopup::setNotice(const NoticeInfoData& NDATA) {
    Show(goBodyDefault, true);
    Show(goBodyMail, false);
    // The copy is what CheckItem and OpenLink use later, so the caller's record need not live on.
    noticeInfoData = NDATA;
    _state = GlobalDefine::SDKState::NOTICE;
    SetText(txtTitle, "Notice");
    URLImageLoader* loader = Loader();
    // Types 10 and 30 are text only and differ in the link button, which 30 shows. Type 20 adds
    // the banner and shows the link button only if there is a link. For other types the banner,
    // buttons and text stay as they were.
    switch (NDATA.notice_type) {
        case 30:
        case 10:
            Show(urlImageLoader, false);
            Show(buttonLink, NDATA.notice_type == 30);
            Show(buttonCheck, false);
            SetMessageTop(0);
            // The text goes through the loader even with the banner hidden, because the loader
            // holds the label it is written to.
            if (loader) loader->SetMessage(NDATA.contents);
            break;
        case 20: {
            Show(urlImageLoader, true);
            Show(buttonCheck, false);
            Show(buttonLink, !NDATA.link_url.empty());
            engine::GameObject* go = urlImageLoader.get();
            const engine::RectTransform* rt = go ? engine::GetRectTransform(go) : nullptr;
            // The text starts below the banner, so its top is lowered by the banner's height, or
            // by nothing if there is no banner.
            SetMessageTop(rt ? -rt->rect().height : 0);
            if (loader) {
                loader->SetBannerUrl(NDATA.image_url);
                loader->SetLinkUrl(NDATA.link_url);
                loader->SetMessage(NDATA.contents);
            }
            break;
        }
        default:
            break;
    }
}

void UIWindowPopup::setMail(const MailData& NDATA) {
    Show(goBodyDefault, false);
    Show(goBodyMail, true);
    mailData = NDATA;
    _state = GlobalDefine::SDKState::MAIL;
    SetText(txtTitle, "Mail");
    Show(urlImageLoader, false);
    SetMessageTop(0);
    // The sender's id stands in when the record carries no name.
    const std::string from = NDATA.sender_name.empty() ? NDATA.sender_id : NDATA.sender_name;
    // Type 20 offers the check button and type 10 does not. Another type leaves both buttons as
    // the previous record set them.
    if (NDATA.mail_type == 20) {
        Show(buttonLink, false);
        Show(buttonCheck, true);
    } else if (NDATA.mail_type == 10) {
        Show(buttonLink, false);
        Show(buttonCheck, false);
    }
    SetText(txtMailFrom, from);
    SetText(txtMailMessage, NDATA.message);
    SetText(txtMailItem, ItemText(NDATA.item_id, NDATA.item_count));
}

// Shares the mail body and its fields, so a gift replaces the mail shown there. The check button
// appears whatever the item or count.
void UIWindowPopup::setGift(const GiftItemData& NDATA) {
    Show(goBodyDefault, false);
    Show(goBodyMail, true);
    giftData = NDATA;
    _state = GlobalDefine::SDKState::GIFT;
    SetText(txtTitle, "Gift");
    Show(urlImageLoader, false);
    SetMessageTop(0);
    Show(buttonLink, false);
    Show(buttonCheck, true);
    if (URLImageLoader* loader = Loader()) loader->SetMessage(NDATA.message);
    SetText(txtMailFrom, NDATA.sender);
    SetText(txtMailMessage, NDATA.message);
    SetText(txtMailItem, ItemText(NDATA.item_id, NDATA.item_count));
}

void UIWindowPopup::setIcon(const engine::Sprite& ICON) {
    if (engine::Image* icon = imgIcon.get()) icon->sprite = ICON;
}

void UIWindowPopup::showMe() {
    shown_ = true;
    Grow(gameObject(), goBlurImage, goUIWindow);
}

// Clears the flag before the shrink has run, so the back key is released at once.
void UIWindowPopup::hideMe() {
    shown_ = false;
    Shrink(goBlurImage, goUIWindow);
}

// Reports the record of the last setter called and leaves the window open; OkPressed is the way to
// report and close. In a state other than these three nothing is raised.
void UIWindowPopup::CheckItem() {
    switch (_state) {
        case GlobalDefine::SDKState::NOTICE:
            OnNoticeOk.Raise(noticeInfoData);
            break;
        case GlobalDefine::SDKState::MAIL:
            OnMailOk.Raise(mailData);
            break;
        case GlobalDefine::SDKState::GIFT:
            OnGiftOk.Raise(giftData);
            break;
        default:
            break;
    }
}

// Hides before raising, so a listener that shows the popup again, for instance with the next
// record, is not closed by this call.
void UIWindowPopup::OkPressed() {
    hideMe();
    CheckItem();
}

// Mails and gifts have no link. The state test keeps the link of an earlier notice from opening
// while one of them is shown.
void UIWindowPopup::OpenLink() {
    if (_state == GlobalDefine::SDKState::NOTICE) OpenURL(noticeInfoData.link_url);
}

void UIWindowPopup::Start() {
    if (engine::Button* b = buttonOk.get()) b->onClick.AddListener([this] { OkPressed(); });
    if (engine::Button* b = buttonLink.get()) b->onClick.AddListener([this] { OpenLink(); });
    if (engine::Button* b = buttonCheck.get()) b->onClick.AddListener([this] { CheckItem(); });
}

// The back key closes the popup without raising an event, unlike the OK button.
void UIWindowPopup::Update() {
    if (shown_) GameManager::UpdateBackKey(gameObject(), "hideMe");
}

// ---------------------------------------------------------------- the mail-compose window

UIWindowWrite::UIWindowWrite() {
    RegisterMessage("showMe", &UIWindowWrite::showMe);
    RegisterMessage("hideMe", &UIWindowWrite::hideMe);
    RegisterMessage("OkPressed", &UIWindowWrite::OkPressed);
    RegisterMessage("OkClose", &UIWindowWrite::OkClose);
}

// Null when the object or its input field is absent; readers then take the text as empty and
// writers skip it.
engine::InputField* UIWindowWrite::Field(const engine::Ref<engine::GameObject>& go) const {
    engine::GameObject* o = go.get();
    return o ? o->GetComponent<engine::InputField>() : nullptr;
}

// Names are added in list order, so a dropdown index is also an index into arrayListFriend. The
// recipient field is set to the first friend here, or emptied for an empty list, so that it agrees
// with the new options.
void UIWindowWrite::setFriendList(std::vector<UserData> ArrayListFRIENDS) {
    arrayListFriend = std::move(ArrayListFRIENDS);
    std::vector<std::string> names;
    for (const UserData& f : arrayListFriend)
        names.push_back(f.m_UserName);
    if (engine::Dropdown* d = dropdownFriends.get()) {
        d->ClearOptions();
        d->AddOptions(names);
    }
    if (engine::InputField* to = Field(goWriteTo))
        to->SetText(arrayListFriend.empty() ? std::string() : arrayListFriend.front().m_UserName);
}

// The same pairing as for friends: OkPressed uses the dropdown index to find the item id in this
// list.
void UIWindowWrite::setItemList(std::vector<ShopItem> arrayListITEM) {
    arrayListItem = std::move(arrayListITEM);
    std::vector<std::string> infos;
    for (const ShopItem& item : arrayListItem)
        infos.push_back(item.info);
    if (engine::Dropdown* d = dropdownItem.get()) {
        d->ClearOptions();
        d->AddOptions(infos);
    }
}

// The argument is ignored and the index read from the dropdown itself. A negative index counts as
// 0, and one past the list empties the field.
void UIWindowWrite::DropdownValueChanged(int) {
    engine::Dropdown* d = dropdownFriends.get();
    const size_t at = d ? static_cast<size_t>(std::max(0, d->value())) : 0;
    if (engine::InputField* to = Field(goWriteTo))
        to->SetText(at < arrayListFriend.size() ? arrayListFriend[at].m_UserName : std::string());
}

void UIWindowWrite::OkPressed() {
    engine::InputField* countField = Field(goWriteItemCnt);
    engine::InputField* messageField = Field(goWriteMsg);
    const std::string countText = countField ? countField->text() : std::string();
    int count = 0;
    auto [end, ec] = std::from_chars(countText.data(), countText.data() + countText.size(), count);
    // The whole text must be a number that fits an int: "12" passes, while "", "12a", " 5" and
    // "99999999999" are refused. A refusal leaves the window open and raises nothing.
    if (countText.empty() || ec != std::errc() || end != countText.data() + countText.size()) return;
    const std::string message = messageField ? messageField->text() : std::string();
    // At least 11 UTF-16 units are needed: "Hello you!" has 10 and is refused, "Hello there" has
    // 11 and passes. A character outside the basic plane counts as two.
    if (Utf16Length(message) <= 10) return;
    const engine::Dropdown* items = dropdownItem.get();
    const engine::Dropdown* friends = dropdownFriends.get();
    const size_t itemAt = items ? static_cast<size_t>(std::max(0, items->value())) : 0;
    const size_t friendAt = friends ? static_cast<size_t>(std::max(0, friends->value())) : 0;
    MailData mail;
    // The count decides the type: 0 gives 10 and 3 gives 20. The selected item's id is stored in
    // both cases.
    mail.mail_type = count <= 0 ? 10 : 20;
    mail.message = message;
    mail.item_id = itemAt < arrayListItem.size() ? arrayListItem[itemAt].item_id : 0;
    mail.item_count = count;
    // The recipient comes from the dropdown choice; text typed into the goWriteTo field has no
    // effect on it. With no matching friend it is an empty string.
    const std::string to =
        friendAt < arrayListFriend.size() ? arrayListFriend[friendAt].m_UniqID : std::string();
    // The event is raised while the window is still shown, and the window closes afterwards
    // whatever the listener did.
    OnMailWriteOk.Raise(to, mail);
    hideMe();
}

void UIWindowWrite::showMe() {
    shown_ = true;
    Grow(gameObject(), goBlurImage, goUIWindow);
}

// The input fields are not cleared, so a draft is still there when the window is shown again.
void UIWindowWrite::hideMe() {
    shown_ = false;
    Shrink(goBlurImage, goUIWindow);
}

// The friend dropdown needs a listener to keep the recipient field in step; the item dropdown has
// none because OkPressed reads it directly.
void UIWindowWrite::Start() {
    if (engine::Button* b = buttonOk.get()) b->onClick.AddListener([this] { OkPressed(); });
    if (engine::Button* b = buttonClose.get()) b->onClick.AddListener([this] { hideMe(); });
    if (engine::Dropdown* d = dropdownFriends.get())
        d->onValueChanged.AddListener([this](int v) { DropdownValueChanged(v); });
}

void UIWindowWrite::Update() {
    if (shown_) GameManager::UpdateBackKey(gameObject(), "hideMe");
}

}  // namespace HalvexSDK
