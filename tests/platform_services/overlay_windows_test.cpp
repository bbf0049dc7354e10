// The window kit: slides, OK and close events, the update prompt and its forced form, toasts, the banner
// loader, the popup and the compose window a host drives, and the back key.
#include <gtest/gtest.h>

#include "tests/platform_services/overlay_fixture.h"

using namespace HalvexSDK;
using testoverlay::Overlay;

// One prompt is taken through both forms. Type 10 can be closed and is shown, answered and hidden,
// while type 20 loses its close button. The two listeners write into one list, so the final
// comparison checks order as well as content.
TEST(OverlayWindows, UpdatePromptEventsAndTheForcedForm) {
    Overlay o;
    // The app id ends up in the path of the default banner, img/7/, so it is set before the window
    // kit opens.
    o.settings->appId = 7;
    o.Open();
    UIWindowUpdate* prompt = o.update();
    // The prompt alone, without the main window's handlers.
    prompt->OnOk.RemoveOwner(o.main());
    prompt->OnClose.RemoveOwner(o.main());
    std::vector<std::string> events;
    prompt->OnClose.Add([&](UIWindow::WindowType t) { events.push_back("close " + std::to_string(int(t))); });
    prompt->OnOk.Add([&](UIWindow::WindowType t, const std::string& link) {
        events.push_back("ok " + std::to_string(int(t)) + " " + link);
    });
    // The slide moves along x only. The starting height is kept so that a slide that also shifted
    // y would show up.
    const float panelY = prompt->goUIWindow->transform()->position().y;
    EXPECT_FLOAT_EQ(prompt->goUIWindow->transform()->position().x, UIWindow::HiddenX());

    VersionControlData version;
    version.info = "<b>new</b> heroes";
    version.update_url = "https://example.com/store";
    version.update_type = 10;
    prompt->SetVersionData(version);
    // No image_url has been set yet, so the loader gets a picture built from the app id. The
    // second SetVersionData below gives one, and that replaces it.
    EXPECT_EQ(prompt->_updateURLImageLoader->BannerUrl(), "http://127.0.0.1:8630/files/img/7/exitwin_s.png");
    EXPECT_EQ(prompt->Message(), "<b>new</b> heroes");
    // With rich text off, the tags in the message are shown as plain characters and cannot style
    // the prompt.
    EXPECT_FALSE(prompt->txtMessage->richText);
    prompt->ShowMe(GlobalDefine::UILanguage::Portuguese);
    EXPECT_EQ(prompt->Title(), "Baixe nova versão");
    // The slide has to be over within 0.7 s, because the position is compared with its end point
    // and not with a point on the way.
    o.game.driver.StepSeconds(0.7);
    EXPECT_FLOAT_EQ(prompt->goUIWindow->transform()->position().x, UIWindow::ShownX());
    EXPECT_FLOAT_EQ(prompt->goUIWindow->transform()->position().y, panelY);

    prompt->OkPressed();
    EXPECT_TRUE(prompt->isShown());  // the listener decides
    prompt->ClosePressed();
    EXPECT_FALSE(prompt->isShown());
    o.game.driver.StepSeconds(0.7);
    EXPECT_FLOAT_EQ(prompt->goUIWindow->transform()->position().x, UIWindow::HiddenX());
    // A closed window is only moved out of sight. Its object stays active, so a test for
    // activeSelf() does not tell whether it is shown.
    EXPECT_TRUE(prompt->gameObject()->activeSelf());
    // OK carries the update_url of the version data, and both events carry the window type, here
    // 3. Closing after OK adds one close event and no second OK.
    EXPECT_EQ(events, (std::vector<std::string>{"ok 3 https://example.com/store", "close 3"}));

    version.update_type = 20;
    version.image_url = "https://example.com/b.png";
    prompt->SetVersionData(version);
    EXPECT_EQ(prompt->_updateURLImageLoader->BannerUrl(), "https://example.com/b.png");
    EXPECT_FALSE(prompt->buttonClose->gameObject()->activeSelf());
}

TEST(OverlayWindows, TheBackKeyClosesWindowsExceptAForcedUpdate) {
    Overlay o;
    o.Open();
    HVXSDKMain* main = o.main();
    main->ShowMe();
    o.game.driver.StepFrames(2);
    o.game.driver.PressBack();
    EXPECT_FALSE(main->isShown());

    UIWindowUpdate* prompt = o.update();
    VersionControlData forced;  // update type 20 by default
    prompt->SetVersionData(forced);
    prompt->ShowMe();
    o.game.driver.StepFrames(2);
    o.game.driver.PressBack();
    EXPECT_TRUE(prompt->isShown());

    UIWindowPopup* popup = o.popup();
    // The popup opens while the forced prompt is still up. The back key must still close the
    // popup, so a window that refuses the key does not block the others.
    popup->showMe();
    o.game.driver.StepFrames(2);
    o.game.driver.PressBack();
    EXPECT_FALSE(popup->isShown());
    o.game.driver.StepFrames(10);
    // The popup leaves by shrinking to scale 0, not by sliding, and is done within ten frames.
    // Like the prompt, it keeps its object active.
    EXPECT_EQ(popup->goUIWindow->transform()->localScale().x, 0);
    EXPECT_TRUE(popup->gameObject()->activeSelf());
}

TEST(OverlayWindows, ToastsTakeTheirColourStayTheirTimeAndGo) {
    Overlay o;
    o.Open();
    HVXSDKMain* main = o.main();
    // Colour channels run from 0 to 1, so 171 of 255 is about 0.67. All three states share the
    // alpha 200 / 255, about 0.78.
    const struct {
        ToastManager::State state;
        engine::Color colour;
    } cases[] = {{ToastManager::State::INFO, {0, 171 / 255.0f, 1, 200 / 255.0f}},
                 {ToastManager::State::CAUTION, {1, 163 / 255.0f, 0, 200 / 255.0f}},
                 {ToastManager::State::ERROR, {1, 0, 0, 200 / 255.0f}}};
    for (const auto& c : cases) {
        main->AddToast(c.state, "<color=red>msg</color>", 2);
        auto toasts = engine::FindObjectsOfType<ToastManager>();
        // back() on an empty vector is undefined, so the test has to stop here if no toast was
        // made.
        ASSERT_FALSE(toasts.empty());
        // No frame runs between the cases, so earlier toasts are still there. The newest is
        // expected at the end of the search result, and the colour check fails if that order
        // changes.
        ToastManager* toast = toasts.back();
        EXPECT_EQ(toast->_imgBackground->color, c.colour);
        EXPECT_FALSE(toast->_textMessage->richText);
        EXPECT_EQ(toast->gameObject()->parentObject(), main->gameObject());
    }
    // The toast is destroyed before the test ends. A Ref turns false then, where a raw pointer
    // would dangle.
    engine::Ref<ToastManager> last(engine::FindObjectsOfType<ToastManager>().back());
    // The toast was given 2 s. At 1.9 s it still stays, at 2.1 s it is leaving, and at 2.8 s its
    // way out is over and the object is gone.
    o.game.driver.StepSeconds(1.9);
    EXPECT_FALSE(last->leaving());
    o.game.driver.StepSeconds(0.2);
    EXPECT_TRUE(last->leaving());
    o.game.driver.StepSeconds(0.7);
    EXPECT_FALSE(last);  // gone once it has left
}

TEST(OverlayWindows, PopupAndComposeWindowForAHost) {
    Overlay o;
    o.Open();
    UIWindowPopup* popup = o.popup();
    // Both entries carry the numbers 7 and 20 on purpose, to show which name wins when a mail
    // matches more than one.
    popup->setItemList({{7, 20, "Crystal"}, {7, 20, "Gem"}});
    std::vector<int> oks;
    popup->OnMailOk.Add([&](const MailData& m) { oks.push_back(m.mail_no); });
    MailData mail;
    mail.mail_no = 5;
    mail.mail_type = 10;
    mail.item_id = 3;
    mail.sender_id = "U4";
    popup->setMail(mail);
    // Type 10 with item 3 matches nothing in the list, so the text is a placeholder without a
    // count, and the check button stays hidden.
    EXPECT_EQ(popup->txtMailItem->text, " --");
    EXPECT_EQ(popup->txtMailFrom->text, "U4");
    EXPECT_FALSE(popup->buttonLink->gameObject()->activeSelf());
    EXPECT_FALSE(popup->buttonCheck->gameObject()->activeSelf());
    mail.mail_type = 20;
    mail.item_id = 7;
    mail.item_count = 9;
    popup->setMail(mail);
    EXPECT_EQ(popup->txtMailItem->text, "9 Gem");  // the last match
    EXPECT_TRUE(popup->buttonCheck->gameObject()->activeSelf());
    popup->CheckItem();
    popup->OkPressed();
    // CheckItem() and OkPressed() raise the same event, so a host gets the mail number 5 twice and
    // has to cope with the repeat.
    EXPECT_EQ(oks, (std::vector<int>{5, 5}));
    NoticeInfoData notice;
    notice.notice_type = 30;
    notice.link_url = "https://example.com/n";
    popup->setNotice(notice);
    popup->OpenLink();
    EXPECT_EQ(o.opened, (std::vector<std::string>{"https://example.com/n"}));

    UIWindowWrite* write = o.write();
    UserData friendRecord;
    friendRecord.m_UniqID = "U8";
    friendRecord.m_UserName = "Kaede";
    // The field shows the name of the only friend, Kaede, but the event further down delivers the
    // id U8. The name is for display only.
    write->setFriendList({friendRecord});
    write->setItemList({{7, 20, "Crystal"}});
    std::vector<std::pair<std::string, MailData>> sent;
    write->OnMailWriteOk.Add([&](const std::string& to, const MailData& m) { sent.emplace_back(to, m); });
    auto* message = write->goWriteMsg->GetComponent<engine::InputField>();
    auto* count = write->goWriteItemCnt->GetComponent<engine::InputField>();
    EXPECT_EQ(write->goWriteTo->GetComponent<engine::InputField>()->text(), "Kaede");
    write->showMe();
    // Ten characters are too few and eleven are enough. A refused message raises no event and
    // leaves the window open.
    message->SetText("0123456789");
    count->SetText("0");
    write->OkPressed();
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(write->isShown());
    message->SetText("0123456789A");
    // The message is long enough now, so it is the count that stops the sending: "x" is not a
    // number.
    count->SetText("x");
    write->OkPressed();
    EXPECT_TRUE(sent.empty());
    // A count of 0 is valid and means a mail without an item, sent as type 10. The count of 3
    // below turns it into type 20 with item 7.
    count->SetText("0");
    write->OkPressed();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "U8");
    EXPECT_EQ(sent[0].second.mail_type, 10);
    EXPECT_FALSE(write->isShown());
    // The window has closed but keeps its fields, so the message from before is sent again with
    // the new count.
    count->SetText("3");
    write->OkPressed();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].second.mail_type, 20);
    EXPECT_EQ(sent[1].second.item_id, 7);
    EXPECT_EQ(sent[1].second.item_count, 3);
}

TEST(OverlayWindows, BannerLoaderKeepsItsSpinnerWhenNoPictureComes) {
    Overlay o;
    o.Open();
    auto* holder = engine::GameObject::Create("Loader");
    auto* loader = holder->AddComponent<URLImageLoader>();
    loader->imgLoading = engine::GameObject::Create("Spin", holder);
    loader->imgBanner = engine::GameObject::Create("Banner", holder);
    loader->SetBannerUrl("file:///etc/passwd");  // never fetched
    o.game.driver.StepFrames(5);
    EXPECT_TRUE(loader->isLoading);
    EXPECT_EQ(loader->state, URLImageLoader::State::LOADING);
    EXPECT_TRUE(loader->imgLoading->activeSelf());
    EXPECT_FALSE(loader->imgBanner->activeSelf());
    // Handing over a texture directly stands for a finished download. The next frame swaps the
    // spinner for the banner.
    loader->SetSpriteDownload(std::make_shared<engine::Texture2D>(4, 4));
    o.game.driver.StepFrames(1);
    EXPECT_FALSE(loader->imgLoading->activeSelf());
    EXPECT_TRUE(loader->imgBanner->activeSelf());
}
