// The overlay's windows drawn as the player sees them: headless through the software renderer, and once in
// a real window under Xvfb, each tab saved as a picture. Set OVERLAY_PICTURES to a folder to keep them.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/game_app.h"
#include "engine/desktop/desktop_window.h"
#include "engine/desktop/software_renderer.h"
#include "engine/render/png.h"
#include "foundation/app_manager.h"
#include "foundation/fade_image.h"
#include "foundation/foundation.h"
#include "screens/open_box.h"
#include "screens/setting_manager.h"
#include "tests/platform_services/overlay_fixture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using testoverlay::Overlay;

namespace {

// Content as the server sends it: every kind of Home row, a page of talk, a support conversation, a
// ranking and the time left in its period.
void FeedContent(const std::function<void(const std::string&)>& feed) {
    // Each call to `feed` hands over one complete reply, with "cmd" naming the kind and "result":0
    // in all of them. The caller chooses the way in, which lets the headless test and the windowed
    // tour share this content. The notices differ in type and in whether they have a link or an
    // image field.
    feed(R"({"cmd":"24","result":0,"notice_list":[
        {"notice_no":1,"notice_type":10,"contents":"Server maintenance on Sunday 03:00-05:00 (UTC). The arena is closed meanwhile."},
        {"notice_no":2,"notice_type":30,"contents":"Season 4 patch notes are out: new heroes and board spells.","link_url":"https://example.com/notes"},
        {"notice_no":3,"notice_type":20,"contents":"Weekend event: double soul stones!","image_url":"","link_url":"https://example.com/event"}]})");
    // One gift carries an item and the other has item_id 0 and count 0, so a row with a message
    // alone is drawn too. Its bold tags test markup in the message.
    feed(R"({"cmd":"27","result":0,"gift_list":[
        {"gift_no":11,"sender":"GM","item_id":7,"item_count":3,"message":"Welcome back, hero! Here are some crystals."},
        {"gift_no":12,"sender":"GM","item_id":0,"item_count":0,"message":"Thank you for playing <b>Hero Merge</b>."}]})");
    // The three mails cover a line break in plain text, an attached item, and a mail with a title
    // and a sender id.
    feed(R"({"cmd":"47","result":0,"mail_list":[
        {"mail_no":21,"mail_type":10,"sender_name":"Aria","message":"Good game yesterday!\nLet's team up again."},
        {"mail_no":22,"mail_type":20,"sender_name":"GM","message":"Compensation for the maintenance.","item_id":7,"item_count":50},
        {"mail_no":23,"mail_type":30,"sender_id":"U9","sender_name":"Borin","title":"Fight","message":"Come on!!"}]})");
    // Rows come newest first, from 205 down to 202. Number 203 has an empty user name and accented
    // letters, and 202 has a colour tag typed by a user, which is meant to show as plain text.
    feed(R"({"cmd":"51","result":0,"talk_list":[
        {"talk_no":205,"user_id":"U2","user_name":"Kaede","country":"jp","content":"Anyone found the tier 7 hero yet?","write_date":"2026-01-06 10:12:00"},
        {"talk_no":204,"user_id":"U1","user_name":"Mira","country":"kr","content":"Merge the twin archers early, they carry the idle run.","write_date":"2026-01-06 09:58:31"},
        {"talk_no":203,"user_id":"U3","user_name":"","country":"fr","content":"Salut tout le monde ! Le mode arène est génial.","write_date":"2026-01-06 09:40:02"},
        {"talk_no":202,"user_id":"U4","user_name":"Lukas","country":"de","content":"<color=red>not red</color> just text","write_date":"2026-01-06 09:31:47"}]})");
    // The newer row has gm_id and gm_name and is the support side; the older one has only the
    // user's name. Both have user_id U1, the user that the tests sign in.
    feed(R"({"cmd":"53","result":0,"cstalk_list":[
        {"no":3,"user_id":"U1","gm_id":"gm1","gm_name":"Support","message":"Thanks for the report! The crystals were added to your mailbox.","write_date":"2026-01-06 11:02:10","read_cnt":1},
        {"no":2,"user_id":"U1","user_name":"Mira","message":"My purchase of 300 crystals did not arrive.","write_date":"2026-01-06 10:41:55","read_cnt":1}]})");
    // Read as seconds, 266461 is 3 days, 2 hours, 1 minute and 1 second, so each unit of a
    // countdown has a value above zero.
    feed(R"({"cmd":"41","result":0,"remaining_time":266461})");
}

// Builds eight rows in rank order with ids U2 to U9. The scores fall from 5000000000 to
// 4135802477, all beyond a signed 32-bit integer, hence the LL constants. Rank 5, given as
// my_rank, is the row named Mira, the user name that the picture test sets.
void FeedRanking(Overlay& o) {
    engine::OrderedJson rows = engine::OrderedJson::array();
    const char* names[] = {"Kaede", "Borin", "Aria", "Lukas", "Mira", "Tomas", "Yuna", "Pedro"};
    const char* countries[] = {"jp", "de", "us", "fr", "kr", "br", "kr", "es"};
    for (int i = 0; i < 8; ++i)
        rows.push_back({{"rank", i + 1},
                        {"uniqid", "U" + std::to_string(i + 2)},
                        {"name", names[i]},
                        {"country", countries[i]},
                        {"level", 30 - i},
                        {"score", 5000000000LL - i * 123456789LL}});
    engine::OrderedJson reply = {{"cmd", "36"}, {"result", 0}, {"my_rank", 5}, {"rank_list", rows}};
    o.Feed(reply.dump());
}

class Pictures {
  public:
    // The engine gets a pointer to the member renderer_, so this object must stay alive and in
    // place while frames are drawn. With OVERLAY_PICTURES unset, folder_ stays empty and Shot
    // writes to the temporary folder.
    explicit Pictures(Overlay& o) : o_(o), renderer_(engine::SoftwareRendererConfig{GAME_CONTENT_DIR}) {
        o.game.engine().System<engine::Graphics>().SetRenderer(&renderer_);
        if (const char* keep = std::getenv("OVERLAY_PICTURES")) folder_ = keep;
    }
    // Draws the next frame and keeps it under `name`.
    std::unique_ptr<engine::Texture2D> Shot(const std::string& name) {
        // The order matters: the draw is requested, one frame is stepped to carry it out, and only
        // then is the finished picture copied out. Each shot therefore also moves the game on by
        // one frame.
        o_.game.engine().RequestDraw();
        o_.game.driver.StepFrames(1);
        auto picture = std::make_unique<engine::Texture2D>();
        renderer_.CaptureInto(*picture);
        const auto png = engine::EncodePng(*picture);
        // A folder named by OVERLAY_PICTURES must already exist, since opening a stream creates
        // the file but not the folder.
        const fs::path dir = folder_.empty() ? temp_.path() : fs::path(folder_);
        std::ofstream(dir / (name + ".png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        return picture;
    }

  private:
    // Held by reference, so the Overlay must be declared before the Pictures that uses it.
    Overlay& o_;
    engine::SoftwareRenderer renderer_;
    testsupport::TempDir temp_;
    std::string folder_;
};

// Distinct colours in a picture: a window that drew nothing has a handful.
size_t Colours(const std::unique_ptr<engine::Texture2D>& picture) {
    const engine::Texture2D& t = *picture;
    std::vector<uint32_t> seen;
    // Every seventh pixel in both directions is enough to tell a drawn window from a blank one: a
    // 720 by 1280 picture gives 103 × 183 = 18849 samples instead of 921600.
    for (int y = 0; y < t.height(); y += 7)
        for (int x = 0; x < t.width(); x += 7) {
            const engine::Color c = t.GetPixel(x, y);
            // Packs the colour into one integer with 8 bits a channel, so shades that differ by
            // less than that count as one. For example (1, 0.5, 0) becomes 255, 127, 0, or
            // 0xFF7F00.
            const uint32_t k = (uint32_t(c.r * 255) << 16) | (uint32_t(c.g * 255) << 8) | uint32_t(c.b * 255);
            if (std::find(seen.begin(), seen.end(), k) == seen.end()) seen.push_back(k);
        }
    return seen.size();
}

}  // namespace

TEST(OverlayPictures, EveryWindowAndTab) {
    Overlay o;
    o.settings->userName = "Mira";
    // Item 7 is the one carried by a gift and a mail in FeedContent, so this entry supplies the
    // name for it.
    o.settings->itemDataList = {{7, "Crystal"}};
    o.settings->sdkState = GlobalDefine::SDKState::HOME;
    Pictures pictures(o);
    o.Open();
    o.SignIn("U1");
    FeedContent([&](const std::string& j) { o.Feed(j); });
    // Lets the window settle before the picture is taken; a shot in the first frames could catch
    // it still moving.
    o.game.driver.StepSeconds(1);
    auto* main = o.main();
    EXPECT_GT(Colours(pictures.Shot("home")), 20u);
    // The limit is lower than for Home, as these tabs have less on them; nothing at all is fed for
    // the coupon tab.
    for (auto [state, name] :
         {std::pair{GlobalDefine::SDKState::TALK, "talk"}, std::pair{GlobalDefine::SDKState::QNA, "qna"},
          std::pair{GlobalDefine::SDKState::COUPON, "coupon"}}) {
        main->SetState(state);
        o.game.driver.StepFrames(2);
        EXPECT_GT(Colours(pictures.Shot(name)), 10u) << name;
    }
    main->SetState(GlobalDefine::SDKState::HOME);
    main->AddToast(HalvexSDK::ToastManager::State::CAUTION, "the coupon was already used", 2);
    // 0.8 seconds is past the toast's appearance and well short of the 2 passed to AddToast, so
    // the toast is still up in the picture.
    o.game.driver.StepSeconds(0.8);
    pictures.Shot("toast");

    o.canvas()->ShowSDKWindow(GlobalDefine::SDKState::RANKING);
    FeedRanking(o);
    o.game.driver.StepSeconds(1);
    EXPECT_GT(Colours(pictures.Shot("ranking")), 20u);

    // This reply brings up the update window over the ones already open. Its text has a line
    // break, so the picture shows a message of more than one line.
    o.Feed(
        R"({"cmd":"1","result":0,"version_code":99,"info":"Version 1.3 brings the spawn-lane duel.\nUpdate now to keep playing online.","update_url":"https://example.com/store","update_type":10})");
    o.game.driver.StepSeconds(1);
    pictures.Shot("update");
    // The three windows are closed one by one, and a second passes before the shot, so "closed"
    // shows the screen after they have gone.
    o.update()->ClosePressed();
    main->HideMe();
    o.ranking()->HideMe();
    o.game.driver.StepSeconds(1);
    pictures.Shot("closed");

    // The same content as mail 22 in FeedContent, built directly because the popup takes a
    // MailData and not a server reply.
    MailData mail;
    mail.mail_type = 20;
    mail.sender_name = "GM";
    mail.message = "Compensation for the maintenance.";
    mail.item_id = 7;
    mail.item_count = 50;
    // The popup is filled before it is shown: first the item list with the entry for item 7, then
    // the mail that refers to that item.
    o.popup()->setItemList({{7, 20, "Crystal"}});
    o.popup()->setMail(mail);
    o.popup()->showMe();
    o.game.driver.StepSeconds(0.5);
    pictures.Shot("popup");
    o.popup()->hideMe();
    // The designated initialisers set only the id and the name; the other members of UserData keep
    // their defaults.
    o.write()->setFriendList({UserData{.m_UniqID = "U2", .m_UserName = "Kaede"}});
    o.write()->setItemList({{7, 20, "Crystal"}});
    o.write()->showMe();
    o.game.driver.StepSeconds(0.5);
    pictures.Shot("write");
    o.write()->hideMe();

    // A gift taken over the main menu opens in the menu's reward popup, above the overlay.
    engine::SceneManager::LoadScene("MainMenuScene");
    o.game.driver.StepSeconds(1.5);
    // The overlay is opened anew in the main menu, and the gift list is fed again with a single
    // gift.
    o.Open();
    o.Feed(
        R"({"cmd":"27","result":0,"gift_list":[{"gift_no":11,"item_id":1001,"item_count":1,"message":"A box for you"}]})");
    o.game.driver.StepSeconds(0.7);
    // Index 0 is that single gift. DownloadItem is called on the row itself, and the reply with
    // the same gift_no 11 is what then completes the taking.
    o.main()->_GiftRowListBuffer[0]->GetComponent<HalvexSDK::TableRowGift>()->DownloadItem();
    o.Feed(R"({"cmd":"28","result":0,"gift_no":11})");
    o.game.driver.StepSeconds(1.5);
    EXPECT_TRUE(OpenBoxManager::isPlay());
    pictures.Shot("gift_reveal");
    // Fetched again, because the pointer from the start of the test belongs to the overlay as it
    // was before the scene change.
    main = o.main();

    // The game's language and the overlay's are separate settings, so both are switched before the
    // window is shown again.
    SettingManager::curLanguage() = engine::SystemLanguage::Korean;
    main->SetSDKUILanguage(GlobalDefine::UILanguage::Korean);
    main->SetState(GlobalDefine::SDKState::HOME);
    main->ShowMe();
    o.game.driver.StepSeconds(1);
    pictures.Shot("home_korean");
}

namespace {

// Plays the player at the window: opens the overlay once the first fade is over, clicks each tab with the
// mouse and presses F12 on it; SDL events pushed in one frame reach the game in the next.
class TabTour : public engine::Component {
  public:
    // Paths of the requests given to the sender that OpenOverlay installs. That sender only
    // records them; the replies come from Fill.
    std::vector<std::string> sent;

    void Update() override {
        // The steps are timed by frame number and not by seconds, so the tour runs the same at any
        // frame rate.
        const uint64_t f = engine::Time::frameCount();
        if (f == 2) {
            // The app manager's first fade has nothing to show here.
            if (FadeImage* fade = engine::FindObjectOfType<FadeImage>()) fade->Set(FADE::OFF);
            OpenOverlay();
        }
        // Three frames after OpenOverlay, as that loads the overlay's scene asynchronously. The
        // replies go in before any tab is clicked.
        if (f == 5) Fill();
        HalvexSDK::HVXSDKMain* main = Main();
        // Once the first fade has cleared the screen and the window has slid in: for each tab a click, then
        // F12 a few frames later.
        if (!main || engine::FindObjectOfType<FadeImage>() ||
            std::fabs(main->goUIWindow->transform()->position().x - HalvexSDK::UIWindow::ShownX()) > 0.5f)
            return;
        // Zero means that the tour hasn't begun: the first frame in which the window stands still
        // becomes the start of the first tab.
        if (next_ == 0) next_ = f;
        if (f < next_) return;
        // Frames since this tab's turn began. With next_ at 50, the press falls in frame 50, the
        // release in 51, F12 in 54, and frame 56 sets next_ to 57, so a tab takes seven frames.
        const uint64_t at = f - next_;
        // Tab 0 is Home, which the overlay opens on, so it gets F12 without a click. Press and
        // release go in separate frames, so the game sees the button held before it is let go.
        if (at == 0 && tab_ > 0) Mouse(SDL_MOUSEBUTTONDOWN, tab_);
        if (at == 1 && tab_ > 0) Mouse(SDL_MOUSEBUTTONUP, tab_);
        if (at == 4) Key(SDLK_F12);
        // The two frames after F12 let the key event reach the game and the picture be taken,
        // before the next click changes the tab or the loop quits after the fourth.
        if (at == 6) {
            next_ = f + 1;
            if (++tab_ == 4) engine::Application::Quit();
        }
    }

  private:
    // The frame in which the current tab's turn starts, or 0 before the tour has begun.
    uint64_t next_ = 0;
    // The tab whose turn it is, from 0 to 3 in the order of the array in Mouse; reaching 4 ends
    // the tour.
    uint64_t tab_ = 0;

    // Looked up anew on each call and null until the overlay's scene has loaded, so callers check
    // it before use.
    HalvexSDK::HVXSDKMain* Main() const { return engine::FindObjectOfType<HalvexSDK::HVXSDKMain>(); }

    void OpenOverlay() {
        VexConnector* con = VexConnector::Instance();
        // The root must be set before doInit, and the sender is replaced straight after it, so the
        // tour doesn't depend on a server.
        con->settings().rootDocument = testoverlay::kDeadRoot;
        con->doInit();
        // The lambda holds `this`, so this component has to live as long as the helper may send.
        con->Helper()->SetSender([this](const WWWHelper::Request& r) { sent.push_back(r.path); });
        auto* settings = engine::FindData<SDKUserSObj>();
        settings->sdkState = GlobalDefine::SDKState::HOME;
        settings->itemDataList = {{7, "Crystal"}};
        // Additive loading keeps the first scene, and with it this component, alive beside the
        // overlay.
        engine::SceneManager::LoadSceneAsync(HalvexSDK::kOverlayScene, engine::LoadSceneMode::Additive);
    }
    void Fill() {
        VexConnector* con = VexConnector::Instance();
        // Replies are passed straight to the connector's reply handler, as if they had come over
        // HTTP. The two that name user U1 go first, ahead of the content.
        auto feed = [con](const std::string& json) { con->OnHttpRequest(json); };
        feed(R"({"cmd":"8","result":0,"uniqid":"U1"})");
        feed(R"({"cmd":"9","result":0,"uniqid":"U1"})");
        FeedContent(feed);
    }
    // A press or release of the left button on the middle of tab k (Home, Talk, QnA, Coupon).
    void Mouse(uint32_t type, uint64_t k) {
        HalvexSDK::HVXSDKMain* main = Main();
        if (!main) return;
        const engine::Ref<engine::Button>* tabs[] = {&main->_buttonTabHome, &main->_buttonTabTalk,
                                                     &main->_buttonTabQnA, &main->_buttonTabCoupon};
        // The centre is in the game's 720 by 1280 layout, with y counted from the bottom.
        const engine::Vector2 p = engine::GetRectTransform((*tabs[k])->gameObject())->worldRect().center();
        int ww = 0, wh = 0;
        // SDL numbers windows from 1, so this is the first window made. Its real size is needed,
        // as it may differ from the layout's.
        if (SDL_Window* w = SDL_GetWindowFromID(1)) SDL_GetWindowSize(w, &ww, &wh);
        const engine::Viewport v = engine::FitViewport(ww, wh, 720, 1280);
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        // Turns layout units into window pixels inside the viewport, and flips y, since SDL counts
        // from the top. With a 360 by 640 viewport at the origin, the point (180, 1180) becomes x
        // = 180 × 360 / 720 = 90 and y = 100 × 640 / 1280 = 50.
        e.button.x = v.x + static_cast<int>(p.x * v.w / 720);
        e.button.y = v.y + static_cast<int>((1280 - p.y) * v.h / 1280);
        SDL_PushEvent(&e);
    }
    // Pushes the press and the release together, unlike Mouse, so one call is a whole key stroke.
    void Key(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
        SDL_Event up = e;
        up.type = SDL_KEYUP;
        SDL_PushEvent(&up);
    }
};

}  // namespace

TEST(OverlayWindow, EachTabInAWindowWithTheMouse) {
    testgame::Game game;
    TabTour* tour = nullptr;
    // The scene is built inside RunLoop, so `tour` is captured by reference and stays null until
    // then.
    game.driver.RegisterScene("First", [&tour](engine::Scene) {
        BuildAppManager();
        tour = engine::GameObject::Create("Tour")->AddComponent<TabTour>();
    });
    app::Options options;
    // The tour's four tabs take 28 frames once the window is in place; the rest of the 400 leaves
    // room for loading, the fade and the slide.
    options.frames = 400;
    ASSERT_EQ(app::RunLoop(game.engine(), options, "First"), 0);
    HalvexSDK::HVXSDKMain* main = engine::FindObjectOfType<HalvexSDK::HVXSDKMain>();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->HomeState, GlobalDefine::SDKState::COUPON);  // the last tab clicked
    // Both gifts of FeedContent have a row, so the replies fed in Fill reached the window.
    EXPECT_EQ(main->_GiftRowListBuffer.size(), 2u);

    const fs::path pictures = game.dir.path() / "pictures";
    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(pictures))
        shots.push_back(entry.path());
    // A directory iterator gives files in no fixed order. Sorting the paths puts the shots in the
    // order they were taken, which the index into `names` below relies on.
    std::sort(shots.begin(), shots.end());
    // Fatal on purpose: the loop uses the same index for `shots` and for the four names.
    ASSERT_EQ(shots.size(), 4u);
    const char* names[] = {"window_home", "window_talk", "window_qna", "window_coupon"};
    for (size_t i = 0; i < shots.size(); ++i) {
        std::ifstream in(shots[i], std::ios::binary);
        // The extra parentheses round the first argument keep this from being parsed as a function
        // declaration.
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto picture = engine::DecodePng(bytes);
        ASSERT_TRUE(picture) << shots[i];
        EXPECT_EQ(picture->width(), 720);
        EXPECT_GT(Colours(picture), 10u) << names[i];
        // Existing pictures are overwritten, so a second run into the same folder doesn't fail at
        // the copy.
        if (const char* keep = std::getenv("OVERLAY_PICTURES"))
            fs::copy_file(shots[i], fs::path(keep) / (std::string(names[i]) + ".png"),
                          fs::copy_options::overwrite_existing);
    }
}
