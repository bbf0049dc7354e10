/*
 * Drives the overlay's sliding windows, its toasts and its banner pictures. A window stays active
 * once opened: it is shown or hidden by tweening its panel between two x positions and scaling its
 * backdrop, while a flag decides whether it polls the back key. OK and close presses leave as
 * events carrying the window type, so the owner decides what follows. The update prompt fills such
 * a window from a version record and hands its picture address to a banner loader, which fetches
 * from its own frame update. A toast runs by itself, from its drop-in to its own destruction.
 */
#include "platform_services/ui_window.h"

#include "engine/storage/settings.h"
#include "foundation/game_manager.h"
#include "foundation/sdk_user_sobj.h"
#include "platform_services/overlay_data.h"
#include "platform_services/overlay_kit.h"

namespace HalvexSDK {

// ---------------------------------------------------------------- the base window

UIWindow::UIWindow() {
    // A lambda, because ShowMe is overloaded: it picks the version without arguments and still
    // reaches an override in a derived window.
    RegisterMessage("ShowMe", [this] { ShowMe(); });
    RegisterMessage("HideMe", &UIWindow::HideMe);
    RegisterMessage("OkPressed", &UIWindow::OkPressed);
    RegisterMessage("ClosePressed", &UIWindow::ClosePressed);
    // Does nothing on purpose: a forced update names this as its back key method, so the key has a
    // target that leaves the window open.
    RegisterMessage("IgnoreBackKey", [] {});
}

std::string UIWindow::Title() const {
    engine::Text* t = txtTitle.get();
    return t ? t->text : std::string();
}

void UIWindow::SetTitle(std::string_view title) {
    if (engine::Text* t = txtTitle.get()) t->text = std::string(title);
}

std::string UIWindow::SubTitle() const {
    engine::Text* t = txtSubTitle.get();
    return t ? t->text : std::string();
}

void UIWindow::SetSubTitle(std::string_view text) {
    if (engine::Text* t = txtSubTitle.get()) t->text = std::string(text);
}

std::string UIWindow::Message() const {
    engine::Text* t = txtMessage.get();
    return t ? t->text : std::string();
}

void UIWindow::SetMessage(std::string_view text) {
    if (engine::Text* t = txtMessage.get()) t->text = std::string(text);
}

float UIWindow::ShownX() {
    return static_cast<float>(engine::Screen::width() / 2);
}

// One and a half screen widths plus 100, so a centred panel up to a screen wide lies fully past
// the right edge. At width 1080 the panel rests at 540 when shown and at 1720 when hidden.
float UIWindow::HiddenX() {
    const int w = engine::Screen::width();
    return static_cast<float>(w + w / 2 + 100);
}

// Sets the positions directly, without a tween, so no slide is seen. The backdrop is hidden by
// scale and not deactivated, because ShowMe brings it back by scaling it up.
void UIWindow::PlaceHidden() {
    if (engine::GameObject* panel = goUIWindow.get()) {
        engine::Vector3 p = panel->transform()->position();
        panel->transform()->SetPosition({HiddenX(), p.y, 0});
    }
    if (engine::GameObject* backdrop = goBlurImage.get()) backdrop->transform()->SetLocalScale({0, 0, 1});
}

// The object is activated before the tweens are started on its parts. A backdrop that Start
// switched off for a modeless window stays off, since this changes only its scale.
void UIWindow::ShowMe() {
    gameObject()->SetActive(true);
    shown_ = true;
    if (engine::GameObject* backdrop = goBlurImage.get())
        engine::Tween::ScaleTo(backdrop, {1, 1, 1}, {.time = 0, .ease = engine::Ease::EaseOutBounce});
    if (engine::GameObject* panel = goUIWindow.get()) {
        const engine::Vector3 p = panel->transform()->position();
        engine::Tween::MoveTo(panel, {ShownX(), p.y, 0}, {.time = 0.6f});
    }
}

// The title is set last, so it replaces one that an override of ShowMe may have set.
void UIWindow::ShowMe(std::string_view strTitle) {
    ShowMe();
    SetTitle(strTitle);
}

// The flag drops at once, so the window stops taking the back key while its panel is still sliding
// out.
void UIWindow::HideMe() {
    shown_ = false;
    if (engine::GameObject* backdrop = goBlurImage.get())
        engine::Tween::ScaleTo(backdrop, {0, 0, 1}, {.time = 0.1f, .ease = engine::Ease::EaseOutBounce});
    if (engine::GameObject* panel = goUIWindow.get()) {
        const engine::Vector3 p = panel->transform()->position();
        engine::Tween::MoveTo(panel, {HiddenX(), p.y, 0}, {.time = 0.6f});
    }
}

void UIWindow::OkPressed() {
    OnOk.Raise(mainWindowType, strLinkUrl);
}

// Hides first, so a listener of OnClose already finds isShown false and may show the window again
// without this call undoing it.
void UIWindow::ClosePressed() {
    HideMe();
    OnClose.Raise(mainWindowType);
}

void UIWindow::HideCloseButton() {
    if (engine::Button* b = buttonClose.get()) b->gameObject()->SetActive(false);
}

// Applies the theme on the first enable only; mainThema and the sprites must be set before that.
// The flag is set ahead of the checks, so a missing sprite is not looked for again. GREEN has
// index 2 and needs a list of at least three sprites, otherwise the panel keeps its own.
void UIWindow::OnEnable() {
    if (themed_) return;
    themed_ = true;
    engine::GameObject* panel = goUIWindow.get();
    const size_t theme = static_cast<size_t>(mainThema);
    if (!panel || theme >= sprBackground.size() || sprBackground[theme].empty()) return;
    if (auto* image = panel->GetComponent<engine::Image>()) image->sprite = sprBackground[theme];
}

void UIWindow::Start() {
    if (engine::GameObject* backdrop = goBlurImage.get()) backdrop->SetActive(mainMode == Mode::MODAL);
}

// The method name is asked for on each frame, so a window that turns into a forced update changes
// its back key behaviour from the next poll.
void UIWindow::Update() {
    if (shown_) GameManager::UpdateBackKey(gameObject(), BackKeyMethod());
}

// ---------------------------------------------------------------- the new-version prompt

UIWindowUpdate::UIWindowUpdate() {
    mainWindowType = WindowType::UPDATE;
}

// The slash is added only when the host lacks one. An empty host stays empty, and app id 7 then
// gives the relative path "img/7/exitwin_s.png".
std::string UIWindowUpdate::DefaultBannerUrl(int appId) {
    std::string host = engine::Settings::Get().GetString("platformImageHost", "http://127.0.0.1:8630/files/");
    if (!host.empty() && host.back() != '/') host += '/';
    return host + "img/" + std::to_string(appId) + "/exitwin_s.png";
}

void UIWindowUpdate::SetVersionData(const VersionControlData& VCD) {
    SetMessage(VCD.info);
    strLinkUrl = VCD.update_url;
    // The loader reads its address when it starts the download, so this has to run before its
    // first update in the loading state. Without a settings object the app id counts as 0.
    if (URLImageLoader* loader = _updateURLImageLoader.get()) {
        const SDKUserSObj* settings = engine::FindData<SDKUserSObj>();
        loader->SetBannerUrl(VCD.image_url.empty() ? DefaultBannerUrl(settings ? settings->appId : 0)
                                                   : VCD.image_url);
    }
    // A later record of another type does not lift the forced state or bring the close button
    // back.
    if (VCD.update_type == 20) {
        forced_ = true;
        HideCloseButton();
    }
}

// The qualified call runs the base slide directly, without virtual dispatch.
void UIWindowUpdate::ShowMe(GlobalDefine::UILanguage LANG) {
    strLangUpdate = HalvexSDKData::Get().Texts(LANG).strLangUpdate;
    SetTitle(strLangUpdate);
    UIWindow::ShowMe();
}

// ---------------------------------------------------------------- the toast

void ToastManager::Start() {
    // The tween ends at the place the toast has at this moment, so the pinning done in Show must
    // come first.
    const engine::Vector3 p = transform()->position();
    engine::Tween::MoveFrom(gameObject(), {p.x, static_cast<float>(engine::Screen::height()) + 150, p.z},
                            {.time = 0.6f, .ease = engine::Ease::Spring});
}

// Returns null when the template cannot be instantiated and also when the copy carries no
// ToastManager.
ToastManager* ToastManager::Show(engine::GameObject* parent, std::string_view templ, State ST,
                                 std::string_view MSG, float DURATION) {
    engine::GameObject* toast = engine::Instantiate(std::string(templ), parent);
    if (!toast) return nullptr;
    toast->SetActive(true);
    if (engine::RectTransform* rt = engine::GetRectTransform(toast)) {
        // The size is read before pinning and passed back in, because each inset call sets
        // position and size together.
        const engine::Vector2 size = rt->rect().size();
        rt->SetInsetAndSizeFromParentEdge(engine::RectTransform::Edge::Left, 0, size.x);
        rt->SetInsetAndSizeFromParentEdge(engine::RectTransform::Edge::Top, 0, size.y);
    }
    auto* manager = toast->GetComponent<ToastManager>();
    if (manager) manager->setMessage(ST, MSG, DURATION);
    return manager;
}

void ToastManager::setMessage(State ST, std::string_view MSG, float DURATION) {
    switch (ST) {
        case State::INFO:
            setBackgroundColor(engine::Color(0, 171 / 255.0f, 1, 200 / 255.0f));
            break;
        case State::CAUTION:
            setBackgroundColor(engine::Color(1, 163 / 255.0f, 0, 200 / 255.0f));
            break;
        case State::ERROR:
            setBackgroundColor(engine::Color(1, 0, 0, 200 / 255.0f));
            break;
    }
    // Replaces the time left, so a new message on a waiting toast restarts its countdown. Once the
    // toast is leaving, a longer duration no longer holds it.
    _duration = DURATION;
    if (engine::Text* t = _textMessage.get()) t->text = std::string(MSG);
}

void ToastManager::setBackgroundColor(engine::Color COL) {
    if (engine::Image* image = _imgBackground.get()) image->color = COL;
}

void ToastManager::destroyMe() {
    engine::Engine::Get().Destroy(gameObject());
}

void ToastManager::Update() {
    _duration -= engine::Time::deltaTime();
    // A duration of exactly 0 still waits one more frame. The flag keeps the exit tween from being
    // started again on later frames, where the duration goes on falling.
    if (_duration >= 0 || leaving_) return;
    leaving_ = true;
    const engine::Vector3 p = transform()->position();
    // The 150 units of clearance are scaled to the canvas: at a scale of 0.5 the toast goes 75
    // above the top edge.
    const float top = static_cast<float>(engine::Screen::height()) + 150 * transform()->lossyScale().y;
    // The callback goes through a Ref and tests it, since the toast may be destroyed by other
    // means before the slide ends.
    engine::Ref<ToastManager> self(this);
    engine::Tween::MoveTo(gameObject(), {p.x, top, p.z},
                          {.time = 0.6f, .ease = engine::Ease::Spring, .onComplete = [self] {
                               if (ToastManager* t = self.get()) t->destroyMe();
                           }});
}

// ---------------------------------------------------------------- the banner picture

void URLImageLoader::SetMessage(std::string_view message) {
    _message = std::string(message);
    if (engine::Text* t = textMessage.get()) t->text = _message;
}

// The next update shows the picture. A null one also ends the loading state, leaving the banner
// with the image it has. A download already running still replaces the picture when it finishes.
void URLImageLoader::SetSpriteDownload(std::shared_ptr<engine::Texture2D> sprite) {
    _sprDownload = std::move(sprite);
    state = State::READY;
}

void URLImageLoader::Start() {
    if (engine::GameObject* banner = imgBanner.get()) {
        _imgMy = banner->GetComponent<engine::Image>();
        _imgButton = banner->GetComponent<engine::Button>();
    }
    if (engine::Button* button = _imgButton.get())
        button->onClick.AddListener([this] {
            // The link is read at the click, so it may be set or changed after Start; an empty one
            // makes the click do nothing.
            if (!_linkUrl.empty()) OpenURL(_linkUrl);
        });
}

void URLImageLoader::Update() {
    engine::GameObject* spinner = imgLoading.get();
    engine::GameObject* banner = imgBanner.get();
    if (state == State::READY) {
        if (spinner) spinner->SetActive(false);
        if (banner) banner->SetActive(true);
        // Assigned on each ready frame, so a picture exchanged later appears without another step.
        if (engine::Image* image = _imgMy.get(); image && _sprDownload) image->texture = _sprDownload.get();
        return;
    }
    if (spinner) {
        spinner->SetActive(true);
        engine::Tween::RotateBy(spinner, {0, 0, -15}, {.time = 0.01f, .ease = engine::Ease::EaseInElastic});
    }
    if (banner) banner->SetActive(false);
    // Starts one download, with the address held at this moment. The flag stays set after a
    // failure, which is why there is no second try, and a later SetBannerUrl does not start one.
    if (!isLoading && !_sprDownload) {
        isLoading = true;
        StartCoroutine(SetImage(_bannerUrl));
    }
}

// The address is taken by value because the coroutine outlives the call that started it. Each
// early exit leaves the state at LOADING, so the spinner stays; the picture is stored before READY
// is set, as Update relies on both.
engine::Routine URLImageLoader::SetImage(std::string url) {
    auto request = FetchPicture(url);
    if (!request) co_return;
    co_await request->Wait();
    if (!request->ok()) co_return;
    _sprDownload = request->texture();
    state = State::READY;
}

std::shared_ptr<engine::Texture2D> URLImageLoader::CalculateTexture(int HEIGHT, int WIDTH, float RADIUS,
                                                                    float CENTERX, float CENTERY,
                                                                    const engine::Texture2D& SCRTEX) {
    return ImageDownloader::CalculateTexture(HEIGHT, WIDTH, RADIUS, CENTERX, CENTERY, SCRTEX);
}

}  // namespace HalvexSDK
