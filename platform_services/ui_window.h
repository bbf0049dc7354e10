#pragma once
// The overlay's window kit: the base window (title, subtitle, message and link, colour theme, modal
// backdrop, slide in and out, OK and close events), the new-version prompt, the toast that drops in from
// the top, and the banner picture loaded from an address.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/routine.h"
#include "engine/ui/ui.h"
#include "platform_services/hvx_widgets.h"
#include "platform_services/vex_event.h"
#include "platform_services/vex_records.h"

namespace HalvexSDK {

class URLImageLoader;

class UIWindow : public HVXSDKBehaviour {
  public:
    enum class Thema { BLUE = 0, GOLD = 1, GREEN = 2, RED = 3, PAPER = 4 };
    enum class Mode { MODAL = 0, MODALESS = 1 };
    enum class WindowType {
        SDKHOME = 0,
        INIT = 1,
        EXIT = 2,
        UPDATE = 3,
        CREDIT = 4,
        NOTICE = 5,
        GIFT = 6,
        RANK = 7,
        SHOP = 8,
        POBOX = 9,
        SETTING = 10
    };

    engine::Ref<engine::Text> txtTitle, txtSubTitle, txtMessage;
    std::vector<engine::Sprite> sprBackground;    // one panel sprite per theme, in theme order
    engine::Ref<engine::GameObject> goUIWindow;   // the panel that slides
    engine::Ref<engine::GameObject> goBlurImage;  // the dimming backdrop
    engine::Ref<engine::Button> buttonClose, buttonOk;
    Thema mainThema = Thema::BLUE;
    Mode mainMode = Mode::MODAL;
    WindowType mainWindowType = WindowType::INIT;
    std::string strLinkUrl;
    VexEvent<WindowType> OnClose;
    VexEvent<WindowType, const std::string&> OnOk;

    UIWindow();

    std::string Title() const;
    void SetTitle(std::string_view title);
    std::string SubTitle() const;
    void SetSubTitle(std::string_view text);
    std::string Message() const;
    void SetMessage(std::string_view text);
    const std::string& LinkUrl() const { return strLinkUrl; }
    void SetLinkUrl(std::string url) { strLinkUrl = std::move(url); }

    // Activates the window and slides its panel in; it counts as shown (and takes the back key) until
    // HideMe.
    virtual void ShowMe();
    void ShowMe(std::string_view strTitle);
    // Slides the panel out; the object stays active.
    void HideMe();
    bool isShown() const { return shown_; }
    // Raises OnOk with the window type and link; the listener decides what happens to the window.
    void OkPressed();
    void ClosePressed();
    void HideCloseButton();

    void OnEnable() override;
    // The modal backdrop shows, a modeless one hides; windows with a start step of their own keep the
    // backdrop as placed.
    void Start() override;
    void Update() override;

    // Where the panel rests when shown and when slid out (canvas pixels).
    static float ShownX();
    static float HiddenX();
    // Puts the panel out of sight at once, as the window is before it is first shown.
    void PlaceHidden();

  protected:
    // The method the back key calls on a shown window.
    virtual const char* BackKeyMethod() const { return "ClosePressed"; }

  private:
    bool shown_ = false;
    bool themed_ = false;
};

class UIWindowUpdate : public UIWindow {
  public:
    engine::Ref<URLImageLoader> _updateURLImageLoader;
    std::string strLangUpdate = "Download new version";
    // The banner shown when the version names none: the platform-services image host ("platformImageHost")
    // followed by "img/", the app's id and "/exitwin_s.png".
    static std::string DefaultBannerUrl(int appId);

    UIWindowUpdate();
    // Message, banner and link of the version; a forced update (update type 20) takes the close button away.
    void SetVersionData(const VersionControlData& VCD);
    void ShowMe(GlobalDefine::UILanguage LANG);
    using UIWindow::ShowMe;
    bool forced() const { return forced_; }

    void Start() override {}

  protected:
    // A forced update ignores the back key.
    const char* BackKeyMethod() const override { return forced_ ? "IgnoreBackKey" : "ClosePressed"; }

  private:
    bool forced_ = false;
};

// A short coloured message that drops in from the top edge and leaves after its duration; its object goes
// once it has left.
class ToastManager : public engine::Component {
  public:
    enum class State { INFO = 0, CAUTION = 1, ERROR = 2 };

    engine::Ref<engine::Image> _imgBackground;
    engine::Ref<engine::Text> _textMessage;
    float _duration = 3;

    // A copy of the toast template `templ` on `parent`, pinned to its top left edges, with the message.
    static ToastManager* Show(engine::GameObject* parent, std::string_view templ, State ST,
                              std::string_view MSG, float DURATION);
    void setMessage(State ST, std::string_view MSG, float DURATION);
    void setBackgroundColor(engine::Color COL);
    void destroyMe();
    bool leaving() const { return leaving_; }

    void Start() override;
    void Update() override;

  private:
    bool leaving_ = false;
};

// A banner picture loaded from an address, with a turning spinner while it loads; a click on the banner
// opens its link.
class URLImageLoader : public engine::Component {
  public:
    enum class State { LOADING = 0, READY = 1 };

    State state = State::LOADING;
    engine::Ref<engine::GameObject> imgLoading;  // the spinner
    engine::Ref<engine::GameObject> imgBanner;   // carries an image and a button
    engine::Ref<engine::Text> textMessage;
    std::shared_ptr<engine::Texture2D> _sprDownload;
    engine::Ref<engine::Image> _imgMy;
    engine::Ref<engine::Button> _imgButton;
    std::string _bannerUrl, _linkUrl, _message;
    bool isLoading = false;

    const std::string& BannerUrl() const { return _bannerUrl; }
    void SetBannerUrl(std::string url) { _bannerUrl = std::move(url); }
    const std::string& LinkUrl() const { return _linkUrl; }
    void SetLinkUrl(std::string url) { _linkUrl = std::move(url); }
    const std::string& Message() const { return _message; }
    void SetMessage(std::string_view message);
    const std::shared_ptr<engine::Texture2D>& SpriteDownload() const { return _sprDownload; }
    void SetSpriteDownload(std::shared_ptr<engine::Texture2D> sprite);

    // The download: a failure (or an address that is not http(s), or a picture that is too large) leaves
    // the spinner turning and tries nothing again.
    engine::Routine SetImage(std::string url);
    static std::shared_ptr<engine::Texture2D> CalculateTexture(int HEIGHT, int WIDTH, float RADIUS,
                                                               float CENTERX, float CENTERY,
                                                               const engine::Texture2D& SCRTEX);

    void Start() override;
    void Update() override;
};

}  // namespace HalvexSDK
