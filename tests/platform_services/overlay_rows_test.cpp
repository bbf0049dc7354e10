// The list rows: their heights from their text, the buttons each kind shows, the name fallbacks and what a
// tap or a drag raises.
#include <gtest/gtest.h>

#include "platform_services/hvx_sdk_main.h"
#include "platform_services/table_rows.h"
#include "platform_services/ui_window_ranking.h"
#include "tests/foundation/game_fixture.h"

using namespace HalvexSDK;

namespace {

// Each test builds its own Rows, so the game and canvas start fresh. Make puts a row made from its
// template under that canvas, the test fills it, and Height reads back what the row did to its own
// rectangle.
struct Rows {
    Rows() {
        game.StartWithAppManager();
        canvas = engine::CreateCanvas("Rows");
    }
    template <class Row>
    Row* Make(const char* templateName) {
        // The template name and Row must belong together: GetComponent looks for the Row type on
        // the object the template produced, and the tests use the pointer unchecked.
        engine::GameObject* go = engine::Instantiate(templateName, canvas);
        return go->GetComponent<Row>();
    }
    static float Height(engine::Component* row) {
        return engine::GetRectTransform(row->gameObject())->rect().height;
    }

    testgame::Game game;
    engine::GameObject* canvas = nullptr;
};

// Pads the text with the letter a until it is n bytes long. A given start counts towards n, so
// Chars(60, "line one\n") is those 9 bytes plus 51 letters.
std::string Chars(int n, std::string text = {}) {
    while (static_cast<int>(text.size()) < n)
        text += 'a';
    return text;
}

}  // namespace

TEST(OverlayRows, GiftAndNoticeHeightsFollowTheirText) {
    Rows r;
    // One letter more, 51 against 50, adds 20 to the height, which equals the font size set below.
    // The text with a line break ends at 135, 40 above the shortest.
    const struct {
        std::string message;
        float height;
    } gifts[] = {{Chars(50), 95}, {Chars(51), 115}, {Chars(281), 265}, {Chars(60, "line one\n"), 135}};
    for (const auto& c : gifts) {
        auto* row = r.Make<TableRowGift>(kGiftRowTemplate);
        // Set before the data goes in, so the expected heights do not hang on the font size stored
        // in the template.
        row->_textTitle->fontSize = 20;
        GiftItemData gift;
        gift.message = c.message;
        gift.item_count = 1;
        row->SetGiftData(gift);
        EXPECT_EQ(Rows::Height(row), c.height) << c.message.size();
        // The height the row reports has to agree with the height its rectangle really has.
        EXPECT_EQ(row->GetHeight(), c.height);
    }

    auto* banner = r.Make<TableRowNotice>(kNoticeRowTemplate);
    NoticeInfoData notice;
    notice.notice_type = 20;
    notice.contents = Chars(40);
    notice.image_url = "https://example.com/banner.png";
    banner->SetNoticeData(notice);
    EXPECT_EQ(Rows::Height(banner), 335);
    EXPECT_EQ(banner->_textContent->rectTransform()->rect().height, 50);
    EXPECT_TRUE(banner->_imageLoaderAttached->activeSelf());
    EXPECT_FALSE(banner->_imageLinkAttached->activeSelf());  // no link address

    auto* link = r.Make<TableRowNotice>(kNoticeRowTemplate);
    // The image address from the banner is still in the notice here. The picture must stay hidden
    // all the same, so the type decides and not the address alone.
    notice.notice_type = 30;
    notice.link_url = "https://example.com/notes";
    link->SetNoticeData(notice);
    EXPECT_EQ(Rows::Height(link), 95);
    EXPECT_FALSE(link->_imageLoaderAttached->activeSelf());
    EXPECT_TRUE(link->_imageLinkAttached->activeSelf());
    EXPECT_EQ(link->_textContent->rectTransform()->offsetMin().x, 90);
}

TEST(OverlayRows, MailTypesChooseTheirButtonsFootAndBase) {
    Rows r;
    // The last case has the type of the second and only 10 bytes of text, but two line breaks make
    // it 140 high instead of 100: breaks count, not just length.
    const struct {
        int type;
        std::string message;
        float height;
        bool download, check, match, foot;
    } cases[] = {{20, Chars(100), 135, true, false, false, true},
                 {10, Chars(100), 100, false, true, false, false},
                 {30, Chars(100), 100, false, false, true, false},
                 {10, "ab\ncd\nefgh", 10 + 70 + 60, false, true, false, false}};
    for (const auto& c : cases) {
        auto* row = r.Make<TableRowMail>(kMailRowTemplate);
        row->_textContent->fontSize = 20;
        // Read before SetMailData, because that call may move the body's lower edge.
        const float bodyBottom = engine::GetRectTransform(row->_GOBody.get())->offsetMin().y;
        MailData mail;
        mail.mail_type = c.type;
        mail.message = c.message;
        row->SetMailData(mail);
        EXPECT_EQ(Rows::Height(row), c.height) << c.type;
        EXPECT_EQ(row->buttonDownload->gameObject()->activeSelf(), c.download) << c.type;
        EXPECT_EQ(row->buttonCheck->gameObject()->activeSelf(), c.check) << c.type;
        EXPECT_EQ(row->buttonMatch->gameObject()->activeSelf(), c.match) << c.type;
        EXPECT_EQ(row->_GOFoot->activeSelf(), c.foot) << c.type;
        // Without a foot the body reaches 30 further down; with one its lower edge stays where the
        // template had it.
        EXPECT_EQ(engine::GetRectTransform(row->_GOBody.get())->offsetMin().y,
                  bodyBottom - (c.foot ? 0 : 30));
    }
}

TEST(OverlayRows, ConversationRowsAndTheirNames) {
    Rows r;
    // Both kinds of conversation row have to give the same height for the same length.
    for (auto [length, height] : {std::pair{7, 73.0f}, {241, 190.0f}, {242, 190.0f}, {10, 75.0f}}) {
        auto* support = r.Make<TableRowCSTalk>(kCSTalkRowTemplate);
        CSTalkData message;
        message.message = Chars(length);
        support->SetTalk(message);
        EXPECT_EQ(Rows::Height(support), height) << length;
        auto* talk = r.Make<TableRowTalk>(kTalkRowTemplate);
        TalkData post;
        post.content = Chars(length);
        talk->SetTalk(post);
        EXPECT_EQ(Rows::Height(talk), height) << length;
    }
    // A Korean text counts its letters, not its bytes.
    auto* korean = r.Make<TableRowCSTalk>(kCSTalkRowTemplate);
    CSTalkData hangul;
    // In UTF-8 this is 31 bytes, ten syllables of three bytes and a space. The expected 75 is what
    // 10 plain letters give above.
    hangul.message = "안녕하세요 반갑습니다";  // 11 letters
    korean->SetTalk(hangul);
    EXPECT_EQ(Rows::Height(korean), 75);

    // The same data is refilled with one more name each time while the earlier ones stay set,
    // which proves the order: gm_name wins over user_name, and user_name over user_id.
    auto* answer = r.Make<TableRowCSTalk>(kCSTalkRowTemplate);
    CSTalkData data;
    data.user_id = "U7";
    data.read_cnt = 2;
    answer->SetTalk(data);
    EXPECT_EQ(answer->_textName->text, "U7");
    EXPECT_TRUE(answer->_imageNumberBg->activeSelf());
    data.user_name = "Mira";
    answer->SetTalk(data);
    EXPECT_EQ(answer->_textName->text, "Mira");
    data.gm_name = "Support";
    answer->SetTalk(data);
    EXPECT_EQ(answer->_textName->text, "Support");
    // A count of zero hides the mark and is stored in the row's own talk data.
    answer->SetReadCount(0);
    EXPECT_FALSE(answer->_imageNumberBg->activeSelf());
    EXPECT_EQ(answer->Talk().read_cnt, 0);
    EXPECT_EQ(answer->_textNumber->text, "2");  // the number stays as written

    auto* talk = r.Make<TableRowTalk>(kTalkRowTemplate);
    TalkData post;
    post.talk_no = 12;
    post.user_id = "U3";
    talk->SetTalk(post);
    EXPECT_EQ(talk->_textName->text, "U3");
    EXPECT_EQ(talk->_textNumber->text, "12");
    talk->SetFlagSprite(nullptr);
    EXPECT_FALSE(talk->_imageCountry->activeSelf());
}

TEST(OverlayRows, ATapOnANoticeRaisesItsEventADragNothing) {
    Rows r;
    auto* row = r.Make<TableRowNotice>(kNoticeRowTemplate);
    NoticeInfoData notice;
    notice.notice_no = 4;
    row->SetNoticeData(notice);
    int clicked = 0, deleted = 0;
    // Adds up notice numbers instead of counting calls, so the 4 below means one event with the
    // right notice; a second event would make it 8.
    row->OnClicked.Add([&](const NoticeInfoData& d) { clicked += d.notice_no; });
    // Counts only if the event hands over this row's own object.
    row->OnDelete.Add(
        [&](const NoticeInfoData&, engine::GameObject* go) { deleted += go == row->gameObject(); });
    engine::PointerEventData e;
    row->OnPointerUp(e);
    e.dragging = true;
    row->OnPointerUp(e);
    EXPECT_EQ(clicked, 4);
    // A frame runs first, so that what the row sets up at its first frame is in place before the
    // button is invoked.
    r.game.driver.StepFrames(1);
    row->buttonDelete->onClick.Invoke();
    EXPECT_EQ(deleted, 1);
}
