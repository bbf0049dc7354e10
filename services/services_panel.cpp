/*
 * Builds and runs a panel of test buttons for the service adapters, with a text that shows their
 * state. Operations() is the single table of labels and functions, and BuildServicesPanel lays out
 * one button per entry, so a new entry needs no other change. A click goes through a checked
 * reference to the panel and then to the adapter, which is looked up at that moment. Update
 * rebuilds the summary from the adapters' own state, so the buttons do not have to report anything
 * back.
 */
#include "services/services_panel.h"

#include <sstream>

#include "engine/storage/settings.h"
#include "foundation/game_manager.h"
#include "kits/services.h"
#include "services/ad_manager.h"
#include "services/facebook_manager.h"
#include "services/gift_data.h"
#include "services/gpg_manager.h"
#include "services/notification_manager.h"
#include "services/screen_capture.h"
#include "services/ui_parts.h"

namespace {

// All sizes are in canvas units, which are the screen's pixels here.
constexpr float kMargin = 16;
constexpr float kButtonHeight = 52;
constexpr float kGap = 8;
constexpr float kToggleHeight = 34;

const char* YesNo(bool b) {
    return b ? "yes" : "no";
}

}  // namespace

ServicesPanel::ServicesPanel() {
    // "Video for panel" passes the panel's own object to the advert adapter, so the message has to
    // be handled by a component on that object.
    RegisterMessage("BuySuccess", std::function<void()>([this] { ++videosPaid; }));
}

const std::vector<ServicesPanel::Operation>& ServicesPanel::Operations() {
    // Built once, at the first call, and kept for the run, so references to it stay valid. The
    // lambdas capture nothing, which lets them convert to the plain function pointer in Operation;
    // what they need of the panel comes as the argument.
    static const std::vector<Operation> kOperations = {
        {"Sign in",
         [](ServicesPanel&) {
             if (GPGManager* g = GPGManager::instance()) g->GoogleLogin();
         }},
        {"Sign out",
         [](ServicesPanel&) {
             if (GPGManager* g = GPGManager::instance()) g->GoogleLogout();
         }},
        {"Post score",
         [](ServicesPanel& p) {
             // The score is raised inside the check, so presses without a games service do not
             // count: the first post sends 1, the next 2.
             if (GPGManager* g = GPGManager::instance())
                 g->PostLeaderboard(engine::Settings::Get().GetString("leaderboardBestStageId"),
                                    ++p.scorePosted);
         }},
        {"Leaderboard",
         [](ServicesPanel&) {
             if (GPGManager* g = GPGManager::instance()) g->ShowLeaderboard();
         }},
        {"Cloud save",
         [](ServicesPanel&) {
             if (GPGManager* g = GPGManager::instance()) g->SaveCloud();
         }},
        {"Cloud load",
         [](ServicesPanel&) {
             if (GPGManager* g = GPGManager::instance()) g->ShowSelectUI(false);
         }},
        {"Save to list",
         [](ServicesPanel&) {
             if (GPGManager* g = GPGManager::instance()) g->ShowSelectUI(true);
         }},
        {"Social login",
         [](ServicesPanel& p) {
             // The panel's object goes along as the login's interface object, in the place where
             // the game's hook passes its own.
             if (FacebookManager* f = FacebookManager::instance()) f->Login(p.gameObject());
         }},
        {"Social logout",
         [](ServicesPanel&) {
             if (FacebookManager* f = FacebookManager::instance()) f->Logout();
         }},
        {"Share link",
         [](ServicesPanel&) {
             if (FacebookManager* f = FacebookManager::instance()) f->Share();
         }},
        {"Feed share",
         [](ServicesPanel& p) {
             if (AndroidScreenShareManager* share = p.share.get()) share->ShareScreenShareToFacebook();
         }},
        {"Friends",
         [](ServicesPanel&) {
             if (FacebookManager* f = FacebookManager::instance()) f->GetFriends();
         }},
        {"Video for panel", [](ServicesPanel& p) { ADManager::Instance()->ShowRewardVideo(p.gameObject()); }},
        {"Video for gold", [](ServicesPanel&) { ADManager::Instance()->ShowRewardVideo("Gold", 100); }},
        {"Interstitial", [](ServicesPanel&) { ADManager::Instance()->ShowInterstitial(); }},
        {"Banner on", [](ServicesPanel&) { ADManager::Instance()->ShowBanner(); }},
        {"Banner off", [](ServicesPanel&) { ADManager::Instance()->HideBanner(); }},
        {"Screenshot",
         [](ServicesPanel& p) {
             // The reference gives null once the component is gone, and the press then does
             // nothing.
             if (ScreenCaptureManager* capture = p.capture.get()) capture->PressBtnCapture();
         }},
        {"Share shot",
         [](ServicesPanel& p) {
             if (AndroidScreenShareManager* share = p.share.get()) share->ShareScreenShare();
         }},
        {"Notify in 60 s",
         [](ServicesPanel&) {
             // The id 0 is not used by the wrapper, so two presses schedule two notifications;
             // "Cancel notices" withdraws them together.
             if (NotificationManager* n = NotificationManager::instance())
                 n->SendNotification(0, engine::Settings::Get().GetString("appTitle"),
                                     "Your heroes are waiting.", 60);
         }},
        {"Cancel notices",
         [](ServicesPanel&) {
             if (NotificationManager* n = NotificationManager::instance()) n->CancelNotificationsAll();
         }},
        {"Photo post",
         [](ServicesPanel&) {
             // Started on the adapter and not on the panel: the adapter has an object of its own,
             // so hiding the panel does not touch the coroutine.
             if (FacebookManager* f = FacebookManager::instance()) f->StartCoroutine(f->ShareScreenShot());
         }},
        {"Platform services",
         [](ServicesPanel&) {
             if (GameManager* g = GameManager::instance()) g->OpenHalvex();
         }},
    };
    return kOperations;
}

void ServicesPanel::Update() {
    // Open, it is a window like any other: the back key hides it before it offers to quit.
    GameManager::UpdateBackKey(gameObject(), nullptr);
    // The back key is handled before this check, so it works even without a status text.
    engine::Text* text = status.get();
    if (!text) return;
    std::ostringstream out;
    if (const GPGManager* g = GPGManager::instance())
        out << "Games service: signed in " << YesNo(GPGManager::IsLogin()) << ", last sign-in "
            << g->loginState << ", cloud busy " << YesNo(g->isSaving) << "\n";
    else
        out << "Games service: none\n";
    if (const FacebookManager* f = FacebookManager::instance())
        out << "Social: logged in " << YesNo(FacebookManager::IsLogin()) << ", feed share "
            << f->feedShareState << ", friends " << f->friendList.size() << "\n";
    // Looks for an existing ADManager instead of going through Instance() as the buttons do; while
    // there is none, the line is left out.
    if (const auto* ads = engine::FindObjectOfType<ADManager>())
        out << "Adverts: video ready " << YesNo(ads->IsLoadRewardVideo()) << ", banner "
            << ads->bannerPixelWidth << " x " << ads->bannerPixelHeight << ", videos paid " << videosPaid
            << "\n";
    if (const GiftData* inbox = GiftData::Instance())
        out << "Inbox: " << inbox->gifts.size() << " gifts, " << inbox->messages.size() << " messages\n";
    if (const kits::LocalNotifications* n = kits::Services::Get().localNotifications())
        out << "Notifications scheduled: " << n->scheduled().size() << "\n";
    // Appears after the first successful save and shows the file's name without its folders.
    if (const ScreenCaptureManager* shots = capture.get(); shots && !shots->lastFile().empty())
        out << "Screenshot: " << shots->lastFile().filename().string() << "\n";
    // The whole text is replaced on each update, so a line whose source has gone disappears with
    // it.
    text->text = out.str();
}

// On a 720 x 1280 screen the panel ends 50 below the top, at 1230, and the toggle stands from 1238
// to 1272, which leaves a gap of 8 between them. The capture and share components go on the
// canvas, and the panel reaches them through its references.
ServicesPanel* BuildServicesPanel(engine::GameObject* canvas) {
    const auto width = static_cast<float>(engine::Screen::width());
    const auto height = static_cast<float>(engine::Screen::height());
    engine::GameObject* root = engine::CreateUIObject("ServicesPanel", canvas);
    engine::RectTransform* rt = engine::GetRectTransform(root);
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetOffsetMin({kMargin, 0});
    rt->SetOffsetMax({-kMargin, -kToggleHeight - 2 * kGap});
    root->AddComponent<engine::Image>()->sprite = engine::Sprite("panel_services");
    auto* panel = root->AddComponent<ServicesPanel>();
    panel->capture = canvas->AddComponent<ScreenCaptureManager>();
    panel->share = canvas->AddComponent<AndroidScreenShareManager>();
    auto* area = root->AddComponent<AdArea>();
    area->canvasWidth = width;  // the canvas's units are the screen's pixels

    const auto& operations = ServicesPanel::Operations();
    // The panel's inner width less three gaps (left, middle, right), halved: for a width of 720 it
    // is (720 - 32 - 24) / 2 = 332.
    const float columnWidth = (width - 2 * kMargin - 3 * kGap) / 2;
    // Rounded up so that an odd last button gets a row: 23 operations give 12 rows.
    const int rows = static_cast<int>((operations.size() + 1) / 2);
    for (size_t i = 0; i < operations.size(); ++i) {
        // Positions count from the bottom, so the row is turned round to put the first operations
        // on top. With 12 rows, button 0 is in row 11 at y = 8 + 11 * 60 = 668, and button 22 is
        // in row 0 at y = 8.
        const int row = rows - 1 - static_cast<int>(i / 2);
        const float x = kGap + static_cast<float>(i % 2) * (columnWidth + kGap);
        const float y = kGap + static_cast<float>(row) * (kButtonHeight + kGap);
        engine::Button* button =
            ui_parts::Button("Button", root, {x, y, columnWidth, kButtonHeight}, operations[i].label);
        // The listener holds a checked reference and a copy of the function pointer, so a click
        // after the panel is gone does nothing.
        engine::Ref<ServicesPanel> owner(panel);
        button->onClick.AddListener([owner, run = operations[i].run] {
            if (ServicesPanel* p = owner.get()) run(*p);
        });
    }
    // The upper edge of the buttons plus one gap: 8 + 12 * 60 = 728 for 12 rows. The status box
    // takes what remains above, so more operations leave less room for the text.
    const float statusBottom = kGap + static_cast<float>(rows) * (kButtonHeight + kGap);
    engine::GameObject* statusBox = engine::CreateUIObject("Status", root);
    engine::RectTransform* srt = engine::GetRectTransform(statusBox);
    srt->SetAnchors({0, 0}, {1, 1});
    srt->SetOffsetMin({kGap, statusBottom});
    srt->SetOffsetMax({-kGap, -kGap});
    // Empty until the first Update of the opened panel fills it.
    panel->status = ui_parts::Label(statusBox, "", 20, engine::TextAlign::UpperLeft);

    // Closed at first: the menu stays usable under it.
    engine::Button* toggle = ui_parts::Button(
        "ServicesButton", canvas, {kGap, height - kToggleHeight - kGap, 200, kToggleHeight}, "Services");
    // The toggle hangs on the canvas, outside the panel; as a child of the panel it would be
    // hidden with it and could not open it again.
    engine::Ref<engine::GameObject> shown(root);
    toggle->onClick.AddListener([shown] {
        if (engine::GameObject* p = shown.get()) p->SetActive(!p->activeSelf());
    });
    root->SetActive(false);
    return panel;
}

void AddServicesToMainMenu() {
    // The canvas carries all that is built, so the returned panel need not be kept.
    BuildServicesPanel(engine::CreateCanvas("ServicesCanvas", 10));
}
