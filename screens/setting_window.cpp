// The settings window's widgets, laid out for the 720 x 1280 reference screen.
#include "foundation/localization.h"
#include "foundation/ui_parts.h"
#include "screens/setting_manager.h"

namespace {

using namespace ui_parts;
using engine::GameObject;
using engine::Vector2;

// Positions count from the centre, so the panel's own edges lie at x = -330 and 330 and at y =
// -530 and 530.
constexpr Vector2 kPanelSize{660, 1060};
// The panel's bottom edge comes to 50 - 530 = -480 while the screen ends at -640, which leaves 160
// units free.
constexpr float kPanelY = 50;  // clear of the advert banner at the bottom
constexpr Vector2 kSwitchSize{180, 70};
constexpr float kLeft = -300;  // where the row captions begin

// The fixed texts are looked up by their English words whenever the window is refreshed.
class FixedTexts {
  public:
    // Holds a plain pointer, so the LocalText must outlive this helper; BuildSettingWindow uses
    // the helper only while building.
    explicit FixedTexts(LocalText* texts) : texts_(texts) {}

    // The English words are the lookup key, so they must match the text table's wording. The text
    // is returned so that a call can wrap the creation of a label.
    engine::Text* Add(engine::Text* text, const char* english) {
        texts_->locals.push_back({text, 0, english, false});
        return text;
    }
    // A caption from the left edge of the row at `y`.
    void Caption(GameObject* panel, const char* name, const char* english, float y) {
        // A box is placed by its centre: 320 wide at -300 + 160 = -140, it begins exactly at
        // kLeft.
        GameObject* box = Box(name, panel, {kLeft + 160, y}, {320, 60});
        Add(Label(box, english, 30, engine::TextAlign::MiddleLeft), english);
    }
    engine::Button* Button(std::string name, GameObject* parent, Vector2 at, Vector2 size, std::string sprite,
                           GameObject* target, std::string method, const char* english, int fontSize = 26) {
        // The namespace is spelled out because the plain name would find this member function
        // instead.
        engine::Button* button = ui_parts::Button(std::move(name), parent, at, size, std::move(sprite),
                                                  target, std::move(method), english, fontSize);
        // The button's label is a child object, so it is fetched from there to be registered for
        // translation.
        Add(button->gameObject()->GetComponentInChildren<engine::Text>(), english);
        return button;
    }

  private:
    LocalText* texts_;
};

// A switch whose "off" mark covers it while the sound is muted; the whole switch takes the tap.
GameObject* Switch(FixedTexts& texts, GameObject* panel, const char* name, float y, GameObject* target,
                   const char* method) {
    // The button always reads "ON"; the mark returned below hides that caption while muted, and
    // the manager's Refresh shows or hides it.
    engine::Button* button =
        texts.Button(name, panel, {200, y}, kSwitchSize, "button_green", target, method, "ON", 28);
    GameObject* off = Cover("Off", button->gameObject());
    Picture(off, "button_gray");
    texts.Add(ChildLabel(off, "OFF", 28), "OFF");
    return off;
}

}  // namespace

// The manager sits on the root and everything visible sits under the window. Buttons name the root
// as their target because the manager receives the messages there.
SettingManager* BuildSettingWindow(int sortingOrder) {
    GameObject* root = Canvas("SettingCanvas", sortingOrder);
    auto* manager = root->AddComponent<SettingManager>();
    GameObject* window = Cover("Window", root);
    window->AddComponent<engine::Image>()->color = engine::Color(0, 0, 0, 0.65f);  // takes the taps under it
    // The manager hides the window, never the root, so its Update and routines go on while the
    // settings are closed.
    manager->canvas = window;
    auto* local = window->AddComponent<LocalText>();
    // Handed over here because the manager's Start searches only its own object, the root, and
    // this component is on the window.
    manager->localText = local;
    FixedTexts texts(local);

    GameObject* panel = Box("Panel", window, {0, kPanelY}, kPanelSize);
    Picture(panel, "panel_talk", true);
    texts.Add(Label(Box("Title", panel, {0, 470}, {420, 70}), "Settings", 44), "Settings");
    // The plain Button is used where there are no words to translate, as here and for the two
    // arrows.
    Button("CloseButton", panel, {280, 475}, {70, 70}, "btn_close", root, "Close");

    texts.Caption(panel, "SoundCaption", "Sound Effects", 375);
    // The caption and its switch share one y; the next row lies 85 units lower.
    manager->soundOff = Switch(texts, panel, "SoundButton", 375, root, "DoSoundOn");
    texts.Caption(panel, "MusicCaption", "Music", 290);
    manager->musicOff = Switch(texts, panel, "MusicButton", 290, root, "DoMusicOn");

    texts.Caption(panel, "LanguageCaption", "Language", 205);
    Button("PrevButton", panel, {-230, 130}, {80, 70}, "button_blue", root, "SelectLanguagePrev", "<", 34);
    GameObject* language = Box("Language", panel, {-70, 130}, {230, 70});
    Picture(language, "panel_list");
    // Left out of the translated texts: Refresh writes the language's own name here, which must
    // not be looked up.
    manager->langText = Label(language, "", 30);
    Button("NextButton", panel, {90, 130}, {80, 70}, "button_blue", root, "SelectLanguageNext", ">", 34);
    // Kept by the manager, which shows it only while the pick differs from the language in use.
    manager->langOKBtn = texts
                             .Button("LanguageOK", panel, {240, 130}, {150, 70}, "button_orange", root,
                                     "SelectLanguageOK", "Apply")
                             ->gameObject();

    texts.Caption(panel, "NameCaption", "Name", 45);
    // Centred at 90 and 420 wide, the box ends at x = 300, mirroring the captions' start at -300.
    // Refresh fills in the text.
    manager->userNameText =
        Label(Box("UserName", panel, {90, 45}, {420, 60}), "", 28, engine::TextAlign::MiddleRight);
    texts.Caption(panel, "IdCaption", "ID", -20);
    manager->userIDText =
        Label(Box("UserID", panel, {90, -20}, {420, 60}), "", 28, engine::TextAlign::MiddleRight);

    manager->goggleIcon = Box("GoogleIcon", panel, {-265, -150}, {70, 70});
    Picture(manager->goggleIcon.get(), "icon_google");
    // Takes the same place as the Google icon; Refresh shows one and hides the other.
    manager->gamecenterIcon = Box("GameCenterIcon", panel, {-265, -150}, {70, 70});
    Picture(manager->gamecenterIcon.get(), "icon_gamecenter");
    // Centred at 40 and 540 wide, it begins at x = -230, where the icon ends. The buttons inside
    // are placed from this box's centre.
    GameObject* cloud = Box("CloudUI", panel, {40, -150}, {540, 170});
    manager->cloudUI = cloud;
    texts.Button("LoginButton", cloud, {-180, 45}, {170, 70}, "button_blue", root, "CloudLogin", "Sign In");
    // Kept because Update shows it only while signed in; the sign-in button needs no reference and
    // stays visible.
    manager->cloudLogOut =
        texts
            .Button("LogoutButton", cloud, {0, 45}, {170, 70}, "button_gray", root, "CloudLogout", "Sign Out")
            ->gameObject();
    texts.Button("RankingButton", cloud, {180, 45}, {170, 70}, "button_blue", root, "ShowRankingWindow",
                 "Leaderboard", 24);
    texts.Button("SaveButton", cloud, {-120, -45}, {230, 70}, "button_green", root, "SaveCloud", "Save");
    texts.Button("LoadButton", cloud, {120, -45}, {230, 70}, "button_green", root, "LoadCloud", "Load");

    GameObject* picture = Box("ProfilePicture", panel, {-255, -310}, {90, 90});
    // The stock icon stands here until WaitProfilePicture brings the player's picture.
    manager->profilePicture = Picture(picture, "icon_profile");
    texts.Button("FacebookConnect", panel, {-40, -310}, {260, 80}, "button_blue", root, "FacebookConnect",
                 "Connect");
    // Kept because RefreshFacebook hides it while nobody is connected.
    manager->facebookDisconnect = texts
                                      .Button("FacebookDisconnect", panel, {200, -310}, {200, 80},
                                              "button_gray", root, "FacebookDisconnect", "Disconnect", 24)
                                      ->gameObject();

    texts.Button("PrivacyButton", panel, {-150, -435}, {290, 80}, "button_blue", root, "ShowPrivacyPolicy",
                 "Privacy Policy", 24);
    texts.Button("ShareButton", panel, {150, -435}, {290, 80}, "button_orange", root, "DoScreenShare",
                 "Share");

    // Built last, as a cover over the whole window. It is a child of the window, so it cannot be
    // seen while the window is closed.
    GameObject* wait = Cover("WaitUI", window);
    wait->AddComponent<engine::Image>()->color = engine::Color(0, 0, 0, 0.75f);
    texts.Add(ChildLabel(wait, "Please wait...", 36), "Please wait...");
    manager->waitUI = wait;
    wait->SetActive(false);
    // Only the window is switched off. The root stays active, so the manager's Start can apply the
    // saved mutes even if the player never opens the settings.
    window->SetActive(false);
    return manager;
}
