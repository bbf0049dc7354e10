#pragma once
// The overlay's small building blocks: the base of its components (country flags, sprite lookup by name,
// remaining-time texts, picture files), buttons with a label and badge or an image that sink when pressed,
// the picture cache by address with the disc cut of profile photos, and a player card.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/routine.h"
#include "engine/render/texture.h"
#include "engine/ui/ui.h"
#include "foundation/global_define.h"

namespace HalvexSDK {

// Where the flags are: data/sprites/HalvexSDKFlags/flags, one PNG per country code the server's records
// carry (lower case, as the server keeps them).
inline constexpr const char* kFlagFolder = "HalvexSDKFlags/flags";

class HVXSDKBehaviour : public engine::Component {
  public:
    // Unset until LoadFlagSpriteResources.
    std::optional<std::vector<engine::Sprite>> _flagSprites;

    // Loads the flag sprites once.
    void LoadFlagSpriteResources();
    // The first sprite whose own name is exactly SPRNAME when it is wider than 0, else nothing; an unset
    // array counts as empty.
    static std::optional<engine::Sprite> GetSpriteByName(std::string_view SPRNAME,
                                                         const std::vector<engine::Sprite>* SPRARRAY);
    std::optional<engine::Sprite> FlagSprite(std::string_view country) const {
        return GetSpriteByName(country, _flagSprites ? &*_flagSprites : nullptr);
    }

    // Remaining time: "1 Days 01:01:01" (the day form for any positive time, also below one day), and
    // "00:00:00" for a time of 0 or less. The day word follows the language (English for languages
    // without texts of their own).
    static std::string FormatSeconds(float secondsLeft);
    static std::string FormatSeconds(float secondsLeft, GlobalDefine::UILanguage LANG);
    // A picture file as a texture, or null for a missing file or one that is not a PNG.
    static std::shared_ptr<engine::Texture2D> LoadPNG(const std::filesystem::path& filePath);
};

// A button's label, badge counter and tint, and the press offset of its label and badge.
class ButtonWithText : public engine::Component,
                       public engine::IPointerDownHandler,
                       public engine::IPointerUpHandler,
                       public engine::IPointerExitHandler {
  public:
    engine::Ref<engine::Text> _text;
    engine::Ref<engine::GameObject> _goBadgeBg;
    engine::Ref<engine::Text> _textBadgeCount;
    engine::Color defaultColor = engine::Color::white();
    bool idPressed = false;

    // Shown with the number above 0, hidden otherwise.
    void SetBadgeCounter(int CNT);
    // The button's own image and the badge background's image.
    void SetBackgroundColor(engine::Color COL);
    void SetBackgroundDefault() { SetBackgroundColor(defaultColor); }

    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;

  private:
    void Move(float dy);
};

class ButtonWithImage : public engine::Component,
                        public engine::IPointerDownHandler,
                        public engine::IPointerUpHandler,
                        public engine::IPointerExitHandler {
  public:
    engine::Ref<engine::GameObject> _goImage;
    bool idPressed = false;
    float _hight = 0;  // a tenth of the button's height, taken before the first frame

    void Start() override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;
};

// Downloaded pictures by address for the run; the first picture stored for an address stays.
class ImageDownloader {
  public:
    static std::shared_ptr<engine::Texture2D> GetImage(std::string_view URL);
    static void SetImage(std::string_view URL, std::shared_ptr<engine::Texture2D> SPR);
    // A new texture of the source's size holding the source's pixels inside the circle of RADIUS around
    // (CENTERX, CENTERY) and transparent pixels outside it.
    static std::shared_ptr<engine::Texture2D> CalculateTexture(int width, int height, float RADIUS,
                                                               float CENTERX, float CENTERY,
                                                               const engine::Texture2D& SCRTEX);
};

// A player's card with a photo loaded by address; nothing in the game makes one.
class PlayerProfileCard : public engine::Component {
  public:
    enum class State { SEARCHING = 0, LOADING = 1, LOADING_IMAGE = 2, READY = 3 };
    enum class ButtonState { HIDE = 0, NORMAL = 1, SHOW = 2 };

    engine::Ref<engine::GameObject> imgLoading, imgProfileBG, imgProfilePhoto;
    engine::Ref<engine::Text> textUserName;
    State state = State::SEARCHING;
    ButtonState butStartState = ButtonState::NORMAL;
    bool _playerIsMaster = false;
    std::string _playerName, _playerPhotoUrl;
    std::shared_ptr<engine::Texture2D> _userPhoto;
    engine::Ref<engine::Image> _imgMy;

    ButtonState ButtonStartState() const { return butStartState; }
    void SetButtonStartState(ButtonState s) { butStartState = s; }
    bool PlayerIsMaster() const { return _playerIsMaster; }
    void SetPlayerIsMaster(bool m) { _playerIsMaster = m; }
    const std::string& PlayerName() const { return _playerName; }
    void SetPlayerName(std::string n) { _playerName = std::move(n); }
    const std::string& PlayerPhotoUrl() const { return _playerPhotoUrl; }
    void SetPlayerPhotoUrl(std::string u) { _playerPhotoUrl = std::move(u); }
    State PlayerState() const { return state; }
    void SetPlayerState(State s) { state = s; }

    void Start() override;
    void Update() override;
    void LoadingDone();
    engine::Routine SetImage(std::string url);
    std::shared_ptr<engine::Texture2D> GetUserPhoto() const { return _userPhoto; }
};

struct CountryData {
    std::string iso2, short_name;
    std::optional<std::string> long_name, iso3, numcode, un_member, calling_code, cctld;
    CountryData() = default;
    // Keeps only the code and the short name.
    CountryData(std::string ISO2, std::string SNAME, std::string LNAME, std::string ISO3, std::string NUM,
                std::string UN, std::string CALL, std::string TLD);
    void setData(std::string ISO2, std::string SNAME) {
        iso2 = std::move(ISO2);
        short_name = std::move(SNAME);
    }
};

// The countries by English name; built at start, read by nothing.
class CountryCodeTable : public engine::Component {
  public:
    std::vector<CountryData> _countryList;
    void Start() override;
};

}  // namespace HalvexSDK
