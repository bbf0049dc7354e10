// The main window: the Home list and its row actions, tabs and texts, the talk board's paging and posts,
// the support conversation's badge and read marks, coupon entry and the update prompt.
#include <gtest/gtest.h>

#include "platform_services/hvx_setting.h"
#include "screens/setting_manager.h"
#include "tests/platform_services/overlay_fixture.h"

using namespace HalvexSDK;
using Command = VexDefine::Command;
using S = GlobalDefine::SDKState;
using testoverlay::Overlay;

namespace {

// Reads the rows from the scroll content's children, top to bottom, so a test sees the order the
// player sees. The row buffers hold one kind each and can't show how gifts, notices and mails are
// mixed.
std::vector<std::string> HomeRows(HVXSDKMain* main) {
    std::vector<std::string> out;
    for (engine::Transform* child : main->_HomeScrollViewContent->transform()->children()) {
        engine::GameObject* go = child->gameObject();
        // A removed row can still hang under the content while it is being destroyed; counting it
        // would report a row that is already gone.
        if (go->IsDestroying()) continue;
        if (auto* g = go->GetComponent<TableRowGift>())
            out.push_back("gift " + std::to_string(g->GiftData().gift_no));
        if (auto* n = go->GetComponent<TableRowNotice>())
            out.push_back("notice " + std::to_string(n->NoticeData().notice_no));
        if (auto* m = go->GetComponent<TableRowMail>())
            out.push_back("mail " + std::to_string(m->GetMailData().mail_no));
    }
    return out;
}

// A hidden badge counts as 0 whatever text it still holds. A shown one must hold a number, since
// std::stoi throws on anything else.
int Badge(const engine::Ref<engine::Button>& b) {
    auto* t = b->GetComponent<ButtonWithText>();
    return t->_goBadgeBg->activeSelf() ? std::stoi(t->_textBadgeCount->text) : 0;
}

// The index counts within one kind's buffer, not within the Home list: notice 2 is index 1 here
// although it is the fourth Home row. at() throws when the row is missing, so the test fails there
// instead of reading past the end.
template <class Row>
Row* RowOf(const std::vector<engine::Ref<engine::GameObject>>& buffer, size_t i) {
    return buffer.at(i)->GetComponent<Row>();
}

}  // namespace

TEST(OverlayMainWindow, HomeListOrderBadgesAndNoticeHiding) {
    Overlay o;
    // Id 7 is listed twice and id 99 not at all, so the gift rows below show which duplicate wins
    // and what an unknown id displays.
    o.settings->itemDataList = {{7, "Gem"}, {7, "Crystal"}};
    o.Open();
    HVXSDKMain* main = o.main();
    o.Feed(R"({"cmd":"24","result":0,"notice_list":[{"notice_no":1},{"notice_no":2},{"notice_no":3}]})");
    o.Feed(R"({"cmd":"27","result":0,"gift_list":[{"gift_no":11,"item_id":7,"item_count":3,"message":"a"},
        {"gift_no":12,"item_id":99,"item_count":1,"message":"b"}]})");
    o.Feed(R"({"cmd":"47","result":0,"mail_list":[{"mail_no":21,"mail_type":10}]})");
    // The replies came as notices, gifts, mails, yet gifts stand first: the order goes by kind,
    // not by arrival, and within a kind by the server's list.
    EXPECT_EQ(HomeRows(main), (std::vector<std::string>{"gift 11", "gift 12", "notice 1", "notice 2",
                                                        "notice 3", "mail 21"}));
    // 2 gifts + 3 notices + 1 mail = 6, and the popup's Home button has to agree with the tab.
    EXPECT_EQ(Badge(main->_buttonTabHome), 6);
    EXPECT_EQ(Badge(main->_buttonHomePopupSDKHome), 6);
    auto* gift = RowOf<TableRowGift>(main->_GiftRowListBuffer, 0);
    // The number is the row's place among the gifts, counted from 1, not its gift_no 11.
    EXPECT_EQ(gift->_textNumber->text, "1");
    EXPECT_EQ(gift->_textItem->text, "Crystal x 3");  // the last entry that matches
    EXPECT_EQ(RowOf<TableRowGift>(main->_GiftRowListBuffer, 1)->_textNumber->text, "2");
    EXPECT_EQ(RowOf<TableRowGift>(main->_GiftRowListBuffer, 1)->_textItem->text, "");  // no such item

    // Drops what opening the window sent, so the single 26 expected below can come from the delete
    // button alone.
    o.game.driver.StepFrames(1);
    o.TakeCommands();
    RowOf<TableRowNotice>(main->_NoticeRowListBuffer, 1)->buttonDelete->onClick.Invoke();
    EXPECT_EQ(o.LastBody(Command::SETNOTICELOG)["notice_no"], "2");
    EXPECT_EQ(o.LastBody(Command::SETNOTICELOG)["hold_type"], "20");  // hidden by the player
    EXPECT_EQ(o.TakeCommands(), (std::vector<int>{26}));
    // The badges fall from 6 to 5 at once: no reply to the hide request has been fed.
    EXPECT_EQ(Badge(main->_buttonTabHome), 5);
    EXPECT_EQ(Badge(main->_buttonHomePopupSDKHome), 5);
    auto toasts = main->gameObject()->GetComponentsInChildren<ToastManager>();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0]->_textMessage->text, "Notice has hidden for 7 days.");
    o.game.driver.StepFrames(1);
    EXPECT_EQ(HomeRows(main),
              (std::vector<std::string>{"gift 11", "gift 12", "notice 1", "notice 3", "mail 21"}));

    // An empty list takes its rows away and updates the badges too.
    o.Feed(R"({"cmd":"27","result":0,"gift_list":[]})");
    // 0 gifts + 2 notices still shown + 1 mail = 3.
    EXPECT_EQ(Badge(main->_buttonTabHome), 3);
}

// A row action removes its row and sends a log; the reward is held back until a reply with result
// 0 names the same number. The two listeners below record what reaches the game, so each step can
// be checked against what had been confirmed by then.
TEST(OverlayMainWindow, RowActionsHandOnOnlyWhatTheServerConfirmed) {
    Overlay o;
    o.Open();
    HVXSDKMain* main = o.main();
    std::vector<std::string> handed;
    // Written as gift_no:item_id x item_count and the message, so gift 11 becomes "11:7x3 a".
    main->OnDownloadGiftItem.Add([&](const GiftItemData& g) {
        handed.push_back(std::to_string(g.gift_no) + ":" + std::to_string(g.item_id) + "x" +
                         std::to_string(g.item_count) + " " + g.message);
    });
    std::vector<std::string> matches;
    main->OnMailMatchRequest.Add(
        [&](const MatchRequestData& m) { matches.push_back(m.sender_id + " " + m.title); });
    o.Feed(R"({"cmd":"27","result":0,"gift_list":[{"gift_no":11,"item_id":7,"item_count":3,"message":"a"},
        {"gift_no":12,"item_id":8,"item_count":1,"message":"b"}]})");
    o.Feed(
        R"({"cmd":"47","result":0,"mail_list":[{"mail_no":21,"mail_type":20,"item_id":9,"item_count":2,"message":"m"},
        {"mail_no":22,"mail_type":30,"sender_id":"U9","title":"Fight"},{"mail_no":23,"mail_type":10}]})");
    o.game.driver.StepFrames(1);
    o.TakeCommands();

    RowOf<TableRowGift>(main->_GiftRowListBuffer, 0)->DownloadItem();
    RowOf<TableRowGift>(main->_GiftRowListBuffer, 0)->DownloadItem();  // the second row, now first
    // Both rows are gone before any reply, while nothing has been handed on: the row follows the
    // player's action, the reward follows the server.
    EXPECT_EQ(main->_GiftRowListBuffer.size(), 0u);
    EXPECT_TRUE(handed.empty());
    o.Feed(R"({"cmd":"28","result":0,"gift_no":11})");
    o.Feed(R"({"cmd":"28","result":0,"gift_no":11})");  // a repeated confirmation hands on nothing more
    o.Feed(R"({"cmd":"28","result":-2,"result_message":"the gift was already received","gift_no":12})");
    // Three replies leave one entry: the first confirms gift 11, the second repeats it, and the
    // third refuses gift 12, which shows the server's text instead of giving the item.
    EXPECT_EQ(handed, (std::vector<std::string>{"11:7x3 a"}));
    EXPECT_EQ(engine::FindObjectsOfType<ToastManager>().back()->_textMessage->text,
              "the gift was already received");

    // Each action takes its row away, so index 0 means mail 21, then 22, then 23: an item, a match
    // request and a plain message.
    RowOf<TableRowMail>(main->_MailRowListBuffer, 0)->downloadItem();
    RowOf<TableRowMail>(main->_MailRowListBuffer, 0)->playMatch();
    RowOf<TableRowMail>(main->_MailRowListBuffer, 0)->checkMail();
    // Nothing was taken from the sent list since the rows were built, so it holds the logs of both
    // gifts (28) and of the three mails (49), in the order of the calls.
    EXPECT_EQ(o.TakeCommands(), (std::vector<int>{28, 28, 49, 49, 49}));
    // The match request reaches its listener without a server reply, unlike an item.
    EXPECT_EQ(matches, (std::vector<std::string>{"U9 Fight"}));  // checked, and the game starts nothing
    // Still the gift alone: the item of mail 21 waits for its own confirmation.
    EXPECT_EQ(handed.size(), 1u);
    o.Feed(R"({"cmd":"49","result":0,"mail_no":21})");
    // A mail's item goes through the same event as a gift but with gift_no 0, so a listener can't
    // find the mail's number 21 there.
    EXPECT_EQ(handed.back(), "0:9x2 m");
    // The refused gift 12 does not come back as a row, so nothing is left to count.
    EXPECT_EQ(Badge(main->_buttonTabHome), 0);
}

TEST(OverlayMainWindow, TabsTextsAndTheQnAReadMarks) {
    Overlay o;
    o.Open();
    HVXSDKMain* main = o.main();
    // The window is already open here, so the change has to rewrite texts that are on show.
    main->SetSDKUILanguage(GlobalDefine::UILanguage::Spanish);
    EXPECT_EQ(main->_buttonTabTalk->GetComponent<ButtonWithText>()->_text->text, "Hablar");
    EXPECT_EQ(main->_CouponCheck->text, "Cheque");
    // Both languages show the English texts. The loop also leaves the window in English, which the
    // titles compared below rely on.
    for (auto language : {GlobalDefine::UILanguage::Japanese, GlobalDefine::UILanguage::Italia}) {
        main->SetSDKUILanguage(language);
        EXPECT_EQ(main->strLangHome, "Home : Notice, Gift, Mail");
        EXPECT_EQ(main->_CouponHowto->text,
                  "Coupon code can be found in our Facebook, Twitter and other sites.");
    }

    const engine::Color red(1, 0, 0, 1);
    // The table points at the window's own references, so one loop can check tab, panel and title
    // together. HOME stands last so that the states tried after it start from the Home panel.
    const struct {
        S state;
        const engine::Ref<engine::Button>* tab;
        const engine::Ref<engine::GameObject>* panel;
        const char* title;
    } screens[] = {{S::TALK, &main->_buttonTabTalk, &main->_PanelTalk, "Talk"},
                   {S::COUPON, &main->_buttonTabCoupon, &main->_PanelCoupon, "Coupon"},
                   {S::QNA, &main->_buttonTabQnA, &main->_PanelQnA, "Q&A"},
                   {S::HOME, &main->_buttonTabHome, &main->_PanelHome, "Home : Notice, Gift, Mail"}};
    for (const auto& s : screens) {
        main->SetState(s.state);
        EXPECT_EQ(main->Title(), s.title);
        EXPECT_EQ((*s.tab)->GetComponent<engine::Image>()->color, red);
        // Adds up the active panels: a total of 1 proves that the panel of the state before was
        // hidden, which checking the new panel alone would miss.
        int shown = 0;
        for (auto* p : {&main->_PanelHome, &main->_PanelTalk, &main->_PanelQnA, &main->_PanelCoupon})
            shown += (*p)->activeSelf();
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE((*s.panel)->activeSelf());
    }
    // These states have no tab of their own: the state is kept in HomeState, the Home panel and
    // title show, and no tab is red, not even Home's.
    for (S other : {S::NOTICE, S::MAIL, S::GIFT, S::SHOP, S::RANKING, S::SETTING, S::INFO}) {
        main->SetState(other);
        EXPECT_EQ(main->HomeState, other);
        EXPECT_TRUE(main->_PanelHome->activeSelf());
        EXPECT_EQ(main->Title(), "Home : Notice, Gift, Mail");
        for (auto* b :
             {&main->_buttonTabHome, &main->_buttonTabTalk, &main->_buttonTabQnA, &main->_buttonTabCoupon})
            EXPECT_NE((*b)->GetComponent<engine::Image>()->color, red);
    }

    // Two questions of the player (one not yet read by the operator) and one unread answer.
    o.Feed(R"({"cmd":"53","result":0,"cstalk_list":[{"no":3,"gm_id":"gm","read_cnt":1},
        {"no":2,"read_cnt":1},{"no":1,"read_cnt":0}]})");
    // Only entry 3 counts, as it has a gm_id and read_cnt 1. Entry 2 has read_cnt 1 too, but it is
    // the player's own question, so a badge that looked at read_cnt alone would say 2.
    EXPECT_EQ(Badge(main->_buttonTabQnA), 1);
    o.TakeCommands();
    main->SetState(S::QNA);
    // Entering the tab sends one read mark, and it carries the number of the unread answer.
    EXPECT_EQ(o.LastBody(Command::CSREAD)["no"], "3");
    EXPECT_EQ(o.LastBody(Command::CSREAD)["category"], "qna");
    EXPECT_EQ(o.TakeCommands(), (std::vector<int>{55}));
    // The row's unread sign goes off with the request, before any reply to it.
    EXPECT_FALSE(RowOf<TableRowCSTalk>(main->_CSTalkRowListBuffer, 0)->_imageNumberBg->activeSelf());
    o.Feed(R"({"cmd":"53","result":0,"cstalk_list":[{"no":3,"gm_id":"gm","read_cnt":1}]})");
    main->SetState(S::QNA);  // already shown: nothing is marked again
    // Covers both steps above: neither a list that arrives while the tab is open nor setting the
    // same state again sends a read mark.
    EXPECT_TRUE(o.TakeCommands().empty());
}

TEST(OverlayMainWindow, TalkPagesPostsAndTheOwnTemplate) {
    Overlay o;
    o.Open();
    HVXSDKMain* main = o.main();
    // Has to be set before a page is fed: rows are told apart by comparing their user_id with it.
    main->userId = "U1";
    // Feeds a talk reply of count rows numbered from first. The first row is the player's and the
    // rest are another user's, so each page holds both templates.
    auto page = [&](int first, int count) {
        engine::OrderedJson list = engine::OrderedJson::array();
        for (int i = 0; i < count; ++i)
            list.push_back({{"talk_no", first + i}, {"user_id", i == 0 ? "U1" : "U2"}, {"content", "hello"}});
        o.Feed(engine::OrderedJson{{"cmd", "51"}, {"result", 0}, {"talk_list", list}}.dump());
    };
    page(1, 20);
    // The index counts the rows loaded so far and is the range_min of the next request.
    EXPECT_EQ(main->_talkIndex, 20);
    EXPECT_TRUE(main->_talkReload);
    EXPECT_EQ(main->_TalkRowListBuffer.size(), 20u);
    EXPECT_EQ(main->_TalkRowListBuffer[0]->GetComponent<TableRowTalk>()->_textName->text, "U1");
    EXPECT_EQ(main->_TalkRowListBuffer[0]->name(), kTalkRowMyTemplate);
    EXPECT_EQ(main->_TalkRowListBuffer[1]->name(), kTalkRowTemplate);

    std::vector<std::pair<std::string, std::string>> asked;
    o.TakeCommands();
    main->TalkScrollRectCallBack({0, 0.5f});  // not past the end
    EXPECT_TRUE(o.sent.empty());

    // The player pulls the list up past its end: the next page is asked for.
    main->SetState(S::TALK);
    o.game.driver.StepSeconds(0.7);
    // The drag starts 40 units above the list's lower edge, in the middle, so the press lands
    // inside the list.
    const engine::Rect list = engine::GetRectTransform(main->_TalkScrollRect->gameObject())->worldRect();
    engine::Vector2 at{list.center().x, list.yMin() + 40};
    o.game.driver.PressPointer(at);
    o.game.driver.StepFrames(1);
    // Moves up 60 units a frame until a request goes out. The limit of 200 above the list ends the
    // loop if none does, and the size check after it then fails instead of the test hanging.
    while (at.y < list.yMax() + 200 && o.sent.empty()) {
        at.y += 60;
        o.game.driver.MovePointer(at);
        o.game.driver.StepFrames(1);
    }
    o.game.driver.ReleasePointer(at);
    o.game.driver.StepFrames(1);
    ASSERT_EQ(o.sent.size(), 1u);
    auto first = o.LastBody(Command::TALKLIST);
    asked.emplace_back(first["range_min"].get<std::string>(), first["range_max"].get<std::string>());
    o.sent.clear();
    page(20, 10);

    // Starts 30, 40 ... 180 make 16 pages of 10, each answered before the next is asked for. With
    // the dragged request, asked ends up with 17 ranges.
    for (int start = 30; start < 190; start += 10) {
        main->TalkScrollRectCallBack({0, -0.1f});
        main->TalkScrollRectCallBack({0, -0.2f});  // one request until its reply
        ASSERT_EQ(o.sent.size(), 1u) << start;
        auto body = o.LastBody(Command::TALKLIST);
        asked.emplace_back(body["range_min"].get<std::string>(), body["range_max"].get<std::string>());
        o.sent.clear();
        page(start, 10);
    }
    EXPECT_EQ(asked.front(), (std::pair<std::string, std::string>{"20", "30"}));
    EXPECT_EQ(asked.back(), (std::pair<std::string, std::string>{"180", "190"}));
    // 20 rows from the first page + 17 pages of 10 = 190. The last page was full as well, so it is
    // not a short page that ends the paging here.
    EXPECT_EQ(main->_talkIndex, 190);
    EXPECT_FALSE(main->_talkReload);
    main->TalkScrollRectCallBack({0, -0.1f});
    EXPECT_TRUE(o.sent.empty());

    // A post reloads the first page; a refused page leaves the paging stopped until the next post.
    auto* input = main->_TalkInputField.get();
    // Five characters are too few: nothing is sent, yet the field is emptied. Six are enough.
    o.Type(input, "12345");
    main->PostTalk();
    EXPECT_TRUE(o.sent.empty());
    EXPECT_EQ(input->text(), "");
    o.Type(input, "123456");
    main->PostTalk();
    auto post = o.LastBody(Command::TALKPOST);
    EXPECT_EQ(post["type"], "30");
    EXPECT_EQ(post["title"], "talk");
    EXPECT_EQ(post["security"], "111");
    EXPECT_EQ(post["content"], "123456");
    o.sent.clear();
    // Even a refused post sets the index back to 0 and asks for the first page again, now with 10
    // rows.
    o.Feed(R"({"cmd":"52","result":-1,"result_message":"no"})");
    EXPECT_EQ(main->_talkIndex, 0);
    auto reload = o.LastBody(Command::TALKLIST);
    EXPECT_EQ(reload["range_min"], "0");
    EXPECT_EQ(reload["range_max"], "10");
    o.Feed(R"({"cmd":"51","result":-1})");
    main->TalkScrollRectCallBack({0, -0.1f});
    EXPECT_EQ(o.TakeCommands(), (std::vector<int>{51}));  // only the reload itself
}

TEST(OverlayMainWindow, SupportQuestionsAreSentAndReloadTheConversation) {
    Overlay o;
    o.Open();
    HVXSDKMain* main = o.main();
    main->userId = "U1";
    main->userName = "Mira";
    o.TakeCommands();
    // Five characters are refused here without a request, as on the talk board.
    o.Type(main->_CSTalkInputField.get(), "short");
    main->PostCSTalk();
    EXPECT_TRUE(o.sent.empty());
    o.Type(main->_CSTalkInputField.get(), "Where are my crystals?");
    main->PostCSTalk();
    auto body = o.LastBody(Command::CSPOST);
    EXPECT_EQ(body["category"], "qna");
    EXPECT_EQ(body["user_name"], "Mira");
    EXPECT_EQ(body["message"], "Where are my crystals?");
    // The confirmation itself asks for the conversation again, from its start and with 20 entries
    // where the talk board asks for 10.
    o.Feed(R"({"cmd":"54","result":0})");
    auto list = o.LastBody(Command::CSLIST);
    EXPECT_EQ(list["range_min"], "0");
    EXPECT_EQ(list["range_max"], "20");
}

TEST(OverlayMainWindow, CouponCodesAndResults) {
    Overlay o;
    o.Open();
    HVXSDKMain* main = o.main();
    std::vector<std::string> handed;
    main->OnDownloadGiftItem.Add([&](const GiftItemData& g) {
        handed.push_back(std::to_string(g.gift_no) + ":" + std::to_string(g.item_id) + "x" +
                         std::to_string(g.item_count) + " " + g.message);
    });
    // Several toasts can be alive at once, so the last one found is taken as the newest.
    auto lastToast = [] { return engine::FindObjectsOfType<ToastManager>().back()->_textMessage->text; };
    auto* code = main->_CouponCodeInputField.get();
    o.TakeCommands();
    // An empty code and one that is too short have texts of their own, and neither reaches the
    // server. Three characters are refused; the four of "abcd" below pass.
    for (auto [typed, toast] : {std::pair{"", "Please insert any Coupon Code."},
                                {"abc", "Coupon Code must be longer then 3 characters."}}) {
        o.Type(code, typed);
        main->VerifyCouponCode();
        EXPECT_EQ(lastToast(), toast);
        EXPECT_TRUE(o.sent.empty());
    }
    o.Type(code, "abcd");
    main->VerifyCouponCode();
    EXPECT_EQ(o.LastBody(Command::COUPONVERIFY)["coupon_num"], "abcd");
    o.TakeCommands();

    o.Feed(
        R"({"cmd":"30","result":0,"result_message":"redeemed","reward":{"coupon_no":5,"item_id":"12","item_count":3,"message":"gift"}})");
    // A redeemed coupon replaces the typed code, sends its log and shows the server's text at
    // once; only the reward waits.
    EXPECT_EQ(code->text(), "Check coupon code.");
    EXPECT_EQ(o.LastBody(Command::SETCOUPONLOG)["coupon_no"], "5");
    EXPECT_EQ(lastToast(), "redeemed");
    EXPECT_TRUE(handed.empty());  // handed on once the server has the coupon's log
    o.Feed(R"({"cmd":"31","result":0,"coupon_no":5})");
    // The item arrives with gift_no 0, not with the coupon's number 5, and the item_id sent as the
    // text "12" is read as a number.
    EXPECT_EQ(handed, (std::vector<std::string>{"0:12x3 gift"}));
    o.TakeCommands();

    // Typed again so that the last check can tell whether a reply touched the field: neither a
    // refusal nor a success without a reward does, and neither sends a log.
    o.Type(code, "abcd");
    o.Feed(R"({"cmd":"30","result":-2,"result_message":"the coupon was already used"})");
    o.Feed(R"({"cmd":"30","result":0,"result_message":"nothing to give"})");
    EXPECT_EQ(handed.size(), 1u);
    EXPECT_TRUE(o.sent.empty());
    EXPECT_EQ(lastToast(), "nothing to give");
    EXPECT_EQ(code->text(), "abcd");
}

TEST(OverlayMainWindow, TheUpdatePromptShowsForANewerVersionUntilDismissed) {
    Overlay o;
    o.settings->appVCode = 10;
    // Both the overlay's language and the game's are set to French before the window opens, so the
    // French title below does not show which of the two the prompt reads.
    o.settings->uILanguage = GlobalDefine::UILanguage::French;
    SettingManager::curLanguage() = engine::SystemLanguage::French;
    o.Open();
    UIWindowUpdate* prompt = o.update();
    // The same version as the installed 10 is not newer, so no prompt.
    o.Feed(R"({"cmd":"1","result":0,"version_code":10})");
    EXPECT_FALSE(prompt->isShown());
    o.Feed(
        R"({"cmd":"1","result":0,"version_code":11,"update_url":"https://example.com/store","update_type":10})");
    EXPECT_TRUE(prompt->isShown());
    EXPECT_EQ(prompt->Title(), "Téléchargez la nouvelle version");
    prompt->OkPressed();
    EXPECT_FALSE(prompt->isShown());
    EXPECT_EQ(o.opened, (std::vector<std::string>{"https://example.com/store"}));
    EXPECT_FALSE(GlobalSetting::sysUpdateCanceled());  // OK does not dismiss it
    // Since OK left the cancel flag unset, the same version 11 prompts again.
    o.Feed(R"({"cmd":"1","result":0,"version_code":11,"update_type":10})");
    EXPECT_TRUE(prompt->isShown());
    prompt->ClosePressed();
    EXPECT_TRUE(GlobalSetting::sysUpdateCanceled());
    // Version 12 is newer than the one dismissed and still does not prompt: the flag covers later
    // versions too, not just 11.
    o.Feed(R"({"cmd":"1","result":0,"version_code":12,"update_type":10})");
    EXPECT_FALSE(prompt->isShown());
}
