// The main window's talk board and support conversation.
#include "platform_services/hvx_sdk_main.h"
#include "platform_services/overlay_kit.h"

namespace HalvexSDK {

namespace {

constexpr int kTalkPostType = 30;
constexpr int kTalkSecurity = 111;
constexpr int kTalkPagesEnd = 200;  // paging stops once the next page would reach this
constexpr const char* kSupportCategory = "qna";

// Typed text as it goes to the server: valid UTF-8 (a broken sequence is dropped).
std::string AsUtf8(const std::string& text) {
    // A sequence is copied whole or not at all, so a character cut off at the end of the text
    // leaves no stray bytes.
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length: 0xE2 shifted right by four is 14, so three
        // bytes. A stray continuation byte or an impossible lead gives 0 and fails the check.
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = n > 0 && i + n <= text.size();
        for (size_t k = 1; ok && k < n; ++k)
            ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (ok) out.append(text, i, n);
        // A broken sequence advances by one byte only, so a good character right after a bad lead
        // byte is still kept.
        i += ok ? n : 1;
    }
    return out;
}

}  // namespace

// Each page replaces the rows on show, while _talkIndex runs on across pages as the start of the
// next request.
void HVXSDKMain::Halvex_OnTalkList(const std::vector<TalkData>& TALKLIST) {
    LoadFlagSpriteResources();
    Clear(_TalkRowListBuffer);
    engine::GameObject* content = _TalkScrollViewContent.get();
    for (const TalkData& post : TALKLIST) {
        // Counted before the checks on the content object and the new row, so the paging position
        // follows the posts received, not the rows built.
        ++_talkIndex;
        if (!content) continue;
        engine::GameObject* go =
            engine::Instantiate(post.user_id == userId ? _TableRowTalkMy : _TableRowTalk, content);
        if (!go) continue;
        go->transform()->SetLocalScale({1, 1, 1});
        if (auto* row = go->GetComponent<TableRowTalk>()) {
            row->SetTalk(post);
            // The sprite lives in this local, so the pointer passed on is good only during the
            // call; a country without a flag passes null.
            const std::optional<engine::Sprite> flag = FlagSprite(post.country);
            row->SetFlagSprite(flag ? &*flag : nullptr);
        }
        // Buffered even without a TableRowTalk component, so that Clear can still destroy the
        // object.
        _TalkRowListBuffer.emplace_back(go);
        _GOTalk = go;
    }
    // With 10 rows a page, index 180 gives 190 and allows another request; index 190 gives 200 and
    // paging ends.
    if (_talkIndex + _talkRow < kTalkPagesEnd) _talkReload = true;
}

// After a first page of 10 posts this asks for 10 to 20. Dropping the flag keeps further scroll
// events from repeating the request until the next list sets it again.
void HVXSDKMain::TalkScrollRectCallBack(engine::Vector2 value) {
    if (!(value.y < 0) || !_talkReload) return;
    if (VexConnector* hvx = Halvex()) hvx->GetTalkList(0, 0, _talkIndex, _talkIndex + _talkRow);
    _talkReload = false;
}

// Text that Utf16Length puts under 6 is not sent, and the field is emptied either way.
void HVXSDKMain::PostTalk() {
    engine::InputField* field = _TalkInputField.get();
    if (!field) return;
    const std::string text = field->text();
    if (Utf16Length(text) >= 6)
        if (VexConnector* hvx = Halvex())
            hvx->PostTalk(kTalkPostType, 0, 0, userName, "", "talk", AsUtf8(text), kTalkSecurity);
    field->SetText("");
}

// Whatever the result, the board starts again at the first page. Without the reset, the reloaded
// posts would be added to the old index and the next page would start too far on.
void HVXSDKMain::Halvex_OnTalkPostResult(bool, const std::string&) {
    _talkIndex = 0;
    Clear(_TalkRowListBuffer);
    if (VexConnector* hvx = Halvex()) hvx->GetTalkList(0, 0, 0, 10);
}

void HVXSDKMain::Halvex_OnCSTalkList(const std::vector<CSTalkData>& CSTALKLIST) {
    Clear(_CSTalkRowListBuffer);
    int unread = 0;
    engine::GameObject* content = _CSTalkScrollViewContent.get();
    for (const CSTalkData& message : CSTALKLIST) {
        // A message without a gm_id is the player's own and gets the My template.
        const bool mine = message.gm_id.empty();
        if (mine && message.read_cnt > 0) ++unread;
        if (!content) continue;
        engine::GameObject* go = engine::Instantiate(mine ? _TableRowCSTalkMy : _TableRowCSTalk, content);
        if (!go) continue;
        go->transform()->SetLocalScale({1, 1, 1});
        if (auto* row = go->GetComponent<TableRowCSTalk>()) row->SetTalk(message);
        _CSTalkRowListBuffer.emplace_back(go);
        _GOCSTalk = go;
    }
    if (ButtonWithText* tab = Tab(_buttonTabQnA)) tab->SetBadgeCounter(unread);
}

void HVXSDKMain::PostCSTalk() {
    engine::InputField* field = _CSTalkInputField.get();
    if (!field) return;
    const std::string text = field->text();
    if (Utf16Length(text) >= 6)
        if (VexConnector* hvx = Halvex())
            hvx->PostCSTalk(userId, userName, "", kSupportCategory, AsUtf8(text));
    field->SetText("");
}

// The conversation is fetched again after a failed post too, so the rows come from the server's
// list and not from the typed text.
void HVXSDKMain::Halvex_OnCSTalkPostResult(bool, const std::string&) {
    Clear(_CSTalkRowListBuffer);
    if (VexConnector* hvx = Halvex()) hvx->GetCSTalkList(kSupportCategory, 0, _cstalkRow);
}

void HVXSDKMain::SetQnAReadFromGM() {
    VexConnector* hvx = Halvex();
    for (const auto& ref : _CSTalkRowListBuffer) {
        engine::GameObject* go = ref.get();
        auto* row = go ? go->GetComponent<TableRowCSTalk>() : nullptr;
        if (!row || row->Talk().gm_id.empty() || row->Talk().read_cnt <= 0) continue;
        if (hvx) hvx->SetCSRead(kSupportCategory, row->Talk().no);
        // Zeroing the row's count makes the check above skip it next time, so one message is not
        // reported as read twice.
        row->SetReadCount(0);
    }
}

}  // namespace HalvexSDK
