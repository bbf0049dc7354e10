/*
 * Drives the overlay's small components: it finds sprites by name, words remaining times, reads
 * picture files, moves pressed buttons, keeps downloaded pictures and runs the player card. Both
 * button kinds follow one pattern, in which a press shifts the content and sets idPressed, and the
 * first release or exit shifts it back and clears the flag. Downloaded pictures sit in one map
 * reached through PerEngine, which ImageDownloader reads and fills. The card works as a state
 * machine: Update shows whatever its state asks for, while LoadingDone starts the coroutine that
 * fetches the photo and ends in READY.
 */
#include "platform_services/hvx_widgets.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "engine/core/log.h"
#include "engine/render/png.h"
#include "foundation/engine_local.h"
#include "platform_services/overlay_data.h"
#include "platform_services/overlay_kit.h"

namespace HalvexSDK {

namespace {

// The store behind GetImage and SetImage, reached through PerEngine so that both work on the same
// map. It shares ownership of its textures, so a caller's pointer stays valid whatever happens to
// the map.
struct PictureCache {
    // The transparent comparator lets find take a string_view directly; with plain std::less each
    // lookup would need a temporary string.
    std::map<std::string, std::shared_ptr<engine::Texture2D>, std::less<>> images;
};

// Shifts an object by dy from where it is now, so the shifts add up and a press must be undone by
// exactly the opposite amount. A null object is skipped, which lets callers pass an unset
// reference's get() unchecked.
void MoveY(engine::GameObject* go, float dy) {
    if (!go) return;
    engine::Transform* t = go->transform();
    engine::Vector3 p = t->position();
    p.y += dy;
    t->SetPosition(p);
}

}  // namespace

// ---------------------------------------------------------------- the base behaviour

void HVXSDKBehaviour::LoadFlagSpriteResources() {
    // The optional records that loading has taken place, apart from what it found: a folder
    // without sprites still sets it and is not searched again. The list belongs to this component,
    // so each instance loads its own.
    if (!_flagSprites) _flagSprites = SpritesInFolder(kFlagFolder);
}

// Compares short names exactly, case included, and scans from the front, so with duplicate names
// the earliest one decides.
std::optional<engine::Sprite> HVXSDKBehaviour::GetSpriteByName(std::string_view SPRNAME,
                                                               const std::vector<engine::Sprite>* SPRARRAY) {
    if (!SPRARRAY) return std::nullopt;
    // A match of zero width ends the search with nothing; a later sprite of the same name is not
    // tried.
    for (const engine::Sprite& s : *SPRARRAY)
        if (SpriteShortName(s) == SPRNAME)
            return s.size.x > 0 ? std::optional<engine::Sprite>(s) : std::nullopt;
    return std::nullopt;
}

std::string HVXSDKBehaviour::FormatSeconds(float secondsLeft) {
    return FormatSeconds(secondsLeft, GlobalDefine::UILanguage::English);
}

// Cuts the time to whole seconds and splits it into days and a clock of hours, minutes and
// seconds. A fraction below one second counts as no time left, so 0.9 gives "00:00:00", while 59
// seconds already has the day part, with 0 days and 00:00:59.
std::string HVXSDKBehaviour::FormatSeconds(float secondsLeft, GlobalDefine::UILanguage LANG) {
    // Whole seconds towards zero; nothing in a ranking period comes near the limits of 64 bits.
    const double cut = std::trunc(static_cast<double>(secondsLeft));
    // The test is written as !(cut > 0) so that NaN, which fails every comparison, also becomes 0.
    // The cap at 9.0e18 stays below the largest long long, because converting a floating value
    // outside the type's range is undefined.
    const long long t = !(cut > 0) ? 0 : cut >= 9.0e18 ? 9000000000000000000LL : static_cast<long long>(cut);
    if (t <= 0) return "00:00:00";
    // Each unit is the total divided by its length, less what the next larger unit holds. For
    // 200000 seconds: 200000 / 86400 is 2 days, 55 % 24 is 7 hours, 3333 % 60 is 33 minutes and
    // 200000 % 60 is 20 seconds, so the clock reads 07:33:20.
    const long long days = t / 86400, hours = t / 3600 % 24, minutes = t / 60 % 60, seconds = t % 60;
    return std::to_string(days) + " " + HalvexSDKData::Get().Texts(LANG).days + " " + TwoDigits(hours) + ":" +
           TwoDigits(minutes) + ":" + TwoDigits(seconds);
}

// Reads the whole file into memory and decodes it from there; the texture is handed out only after
// the decoder reports success, so a caller never gets a half-read picture.
std::shared_ptr<engine::Texture2D> HVXSDKBehaviour::LoadPNG(const std::filesystem::path& filePath) {
    std::error_code ec;
    // The overload with an error code reports a failed lookup as false instead of throwing, so a
    // bad path ends in null too.
    if (!std::filesystem::is_regular_file(filePath, ec)) return nullptr;
    std::ifstream in(filePath, std::ios::binary);
    // The extra parentheses around the first iterator keep this a variable; without them it would
    // be parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto texture = std::make_shared<engine::Texture2D>(2, 2);
    if (!engine::DecodePngInto(bytes, *texture)) return nullptr;
    return texture;
}

// ---------------------------------------------------------------- buttons

void ButtonWithText::SetBadgeCounter(int CNT) {
    // Counts of 0 and below are treated alike. The number is written only when it is above 0, so a
    // hidden badge keeps its last text until the next positive count replaces it.
    engine::GameObject* badge = _goBadgeBg.get();
    if (CNT > 0) {
        if (badge) badge->SetActive(true);
        if (engine::Text* t = _textBadgeCount.get()) t->text = std::to_string(CNT);
    } else if (badge) {
        badge->SetActive(false);
    }
}

// Tints whichever of the two images exist. The colour is not stored, so SetBackgroundDefault goes
// back to defaultColor and not to the tint before this one.
void ButtonWithText::SetBackgroundColor(engine::Color COL) {
    if (auto* image = GetComponent<engine::Image>()) image->color = COL;
    if (engine::GameObject* badge = _goBadgeBg.get())
        if (auto* image = badge->GetComponent<engine::Image>()) image->color = COL;
}

// Label and badge are moved separately, and either may be unset. Only the press handlers call
// this, with -5 and 5, so the two moves cancel out.
void ButtonWithText::Move(float dy) {
    if (engine::Text* t = _text.get()) MoveY(t->gameObject(), dy);
    MoveY(_goBadgeBg.get(), dy);
}

void ButtonWithText::OnPointerDown(engine::PointerEventData&) {
    // A second press before a release must not move the content again, as the release gives back
    // only one step.
    if (idPressed) return;
    Move(-5);
    idPressed = true;
}

void ButtonWithText::OnPointerUp(engine::PointerEventData&) {
    // Without a press in effect there is nothing to undo. This also covers a release that arrives
    // after the pointer has left the button, when OnPointerExit has already moved the content
    // back.
    if (!idPressed) return;
    Move(5);
    idPressed = false;
}

// Ends the press as a release does, so content does not stay sunk when the pointer is dragged off
// the button. Moving back onto it does not sink it again; that takes a new press.
void ButtonWithText::OnPointerExit(engine::PointerEventData&) {
    if (!idPressed) return;
    Move(5);
    idPressed = false;
}

void ButtonWithImage::Start() {
    // Makes the press depth follow the button's size: a height of 80 gives 8. Without a rect
    // transform the depth stays 0, and a press then sets the flag but moves nothing visibly.
    if (auto* rt = engine::GetRectTransform(gameObject())) _hight = 0.1f * rt->rect().height;
}

void ButtonWithImage::OnPointerDown(engine::PointerEventData&) {
    if (idPressed) return;
    // The depth is read again when the press ends, so _hight must not change while idPressed is
    // set, or the image would not return to its old place.
    MoveY(_goImage.get(), -_hight);
    idPressed = true;
}

void ButtonWithImage::OnPointerUp(engine::PointerEventData&) {
    if (!idPressed) return;
    MoveY(_goImage.get(), _hight);
    idPressed = false;
}

void ButtonWithImage::OnPointerExit(engine::PointerEventData&) {
    if (!idPressed) return;
    MoveY(_goImage.get(), _hight);
    idPressed = false;
}

// ---------------------------------------------------------------- pictures

std::shared_ptr<engine::Texture2D> ImageDownloader::GetImage(std::string_view URL) {
    // A lookup with find leaves the map as it is; an unknown address gives null and adds no entry.
    auto& images = PerEngine<PictureCache>().images;
    auto it = images.find(URL);
    return it == images.end() ? nullptr : it->second;
}

void ImageDownloader::SetImage(std::string_view URL, std::shared_ptr<engine::Texture2D> SPR) {
    auto& images = PerEngine<PictureCache>().images;
    // An address already present keeps its picture and the new one is dropped, so textures handed
    // out earlier stay the ones in the cache. The string for the key is built only when an entry
    // is really added.
    if (images.find(URL) == images.end()) images.emplace(std::string(URL), std::move(SPR));
}

// Cuts a disc out of a picture by testing each pixel's squared distance from the centre, which
// avoids a square root. The size of the result is the given width and height, and the source is
// left unchanged.
std::shared_ptr<engine::Texture2D> ImageDownloader::CalculateTexture(int width, int height, float RADIUS,
                                                                     float CENTERX, float CENTERY,
                                                                     const engine::Texture2D& SCRTEX) {
    auto out = std::make_shared<engine::Texture2D>(width, height);
    const float r2 = RADIUS * RADIUS;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float dx = static_cast<float>(x) - CENTERX, dy = static_cast<float>(y) - CENTERY;
            // The edge belongs to the disc: with radius 2 around (2, 2), pixel (4, 2) has 4 <= 4
            // and is copied, while (4, 3) has 5 and turns transparent. The comparison with the
            // source's size keeps GetPixel within the source when the result is larger.
            const bool inside = dx * dx + dy * dy <= r2 && x < SCRTEX.width() && y < SCRTEX.height();
            out->SetPixel(x, y, inside ? SCRTEX.GetPixel(x, y) : engine::Color::clear());
        }
    return out;
}

// ---------------------------------------------------------------- the player card

void PlayerProfileCard::Start() {
    // Keeps the photo object's image for Update, so imgProfilePhoto must be set before Start runs.
    // If it is not, _imgMy stays empty and the photo step is skipped.
    if (engine::GameObject* photo = imgProfilePhoto.get()) _imgMy = photo->GetComponent<engine::Image>();
}

// Brings the card's objects in line with state on every call, so other code only has to set the
// state and never touches the objects itself.
void PlayerProfileCard::Update() {
    // Calls SetActive only when the object's own flag differs, so repeated updates in one state do
    // not switch it again.
    auto show = [](const engine::Ref<engine::GameObject>& go, bool on) {
        if (engine::GameObject* o = go.get(); o && o->activeSelf() != on) o->SetActive(on);
    };
    switch (state) {
        case State::SEARCHING:
        case State::LOADING:
        case State::LOADING_IMAGE:
            show(imgLoading, true);
            show(imgProfileBG, false);
            show(imgProfilePhoto, false);
            // Each update in a loading state starts another short turn of -15 degrees; together
            // these keep the spinner going, and they stop being started once the state is READY.
            if (engine::GameObject* spin = imgLoading.get())
                engine::Tween::RotateBy(spin, {0, 0, -15},
                                        {.time = 0.01f, .ease = engine::Ease::EaseInElastic});
            break;
        case State::READY:
            show(imgLoading, false);
            show(imgProfileBG, true);
            // The photo's inactive flag marks the first update after loading, so the punch effect
            // plays once per change to READY. The loading states hide the photo again, which arms
            // it for the next time.
            if (engine::GameObject* photo = imgProfilePhoto.get(); photo && !photo->activeSelf()) {
                photo->SetActive(true);
                engine::Tween::PunchScale(photo, {0.4f, 0.4f, 0},
                                          {.time = 0.5f, .ease = engine::Ease::EaseOutBounce});
            }
            // The image gets a bare pointer, so _userPhoto has to keep the texture alive while it
            // is shown. Without a photo the image keeps the texture it already has.
            if (engine::Image* image = _imgMy.get(); image && _userPhoto) image->texture = _userPhoto.get();
            if (engine::Text* name = textUserName.get()) name->text = _playerName;
            break;
    }
}

// Starts the fetch and returns at once; the state changes only when the coroutine finishes, so
// until then the card shows what its current state asks for.
void PlayerProfileCard::LoadingDone() {
    StartCoroutine(SetImage(_playerPhotoUrl));
}

// Takes the address by value because a coroutine goes on after its caller has returned: the copy
// lives in the coroutine, and a later SetPlayerPhotoUrl does not affect a fetch under way.
engine::Routine PlayerProfileCard::SetImage(std::string url) {
    if (auto request = FetchPicture(url)) {
        co_await request->Wait();
        // A failed request leaves _userPhoto as it was, so an earlier photo remains.
        if (request->ok()) _userPhoto = request->texture();
    }
    // Reached with or without a picture, also when FetchPicture gives no request, so a failed
    // photo cannot leave the card spinning.
    state = State::READY;
}

// ---------------------------------------------------------------- countries

CountryData::CountryData(std::string ISO2, std::string SNAME, std::string, std::string, std::string,
                         std::string, std::string, std::string)
    : iso2(std::move(ISO2)), short_name(std::move(SNAME)) {}

void CountryCodeTable::Start() {
    // The order here becomes the order of _countryList. The codes are upper case, whereas the flag
    // files are named in lower case and GetSpriteByName matches exactly, so a code from this table
    // needs lowering before a flag lookup.
    static constexpr std::pair<const char*, const char*> kCountries[] = {
        {"AF", "Afghanistan"},
        {"AX", "Aland Islands"},
        {"AL", "Albania"},
        {"DZ", "Algeria"},
        {"AS", "American Samoa"},
        {"AD", "Andorra"},
        {"AO", "Angola"},
        {"AI", "Anguilla"},
        {"AQ", "Antarctica"},
        {"AG", "Antigua and Barbuda"},
        {"AR", "Argentina"},
        {"AM", "Armenia"},
        {"AW", "Aruba"},
        {"AU", "Australia"},
        {"AT", "Austria"},
        {"AZ", "Azerbaijan"},
        {"BS", "Bahamas"},
        {"BH", "Bahrain"},
        {"BD", "Bangladesh"},
        {"BB", "Barbados"},
        {"BY", "Belarus"},
        {"BE", "Belgium"},
        {"BZ", "Belize"},
        {"BJ", "Benin"},
        {"BM", "Bermuda"},
        {"BT", "Bhutan"},
        {"BO", "Bolivia"},
        {"BQ", "Bonaire, Sint Eustatius and Saba"},
        {"BA", "Bosnia and Herzegovina"},
        {"BW", "Botswana"},
        {"BV", "Bouvet Island"},
        {"BR", "Brazil"},
        {"IO", "British Indian Ocean Territory"},
        {"BN", "Brunei"},
        {"BG", "Bulgaria"},
        {"BF", "Burkina Faso"},
        {"BI", "Burundi"},
        {"KH", "Cambodia"},
        {"CM", "Cameroon"},
        {"CA", "Canada"},
        {"CV", "Cape Verde"},
        {"KY", "Cayman Islands"},
        {"CF", "Central African Republic"},
        {"TD", "Chad"},
        {"CL", "Chile"},
        {"CN", "China"},
        {"CX", "Christmas Island"},
        {"CC", "Cocos (Keeling) Islands"},
        {"CO", "Colombia"},
        {"KM", "Comoros"},
        {"CG", "Congo"},
        {"CK", "Cook Islands"},
        {"CR", "Costa Rica"},
        {"CI", "Cote d''ivoire (Ivory Coast)"},
        {"HR", "Croatia"},
        {"CU", "Cuba"},
        {"CW", "Curacao"},
        {"CY", "Cyprus"},
        {"CZ", "Czech Republic"},
        {"CD", "Democratic Republic of the Congo"},
        {"DK", "Denmark"},
        {"DJ", "Djibouti"},
        {"DM", "Dominica"},
        {"DO", "Dominican Republic"},
        {"EC", "Ecuador"},
        {"EG", "Egypt"},
        {"SV", "El Salvador"},
        {"GQ", "Equatorial Guinea"},
        {"ER", "Eritrea"},
        {"EE", "Estonia"},
        {"ET", "Ethiopia"},
        {"FK", "Falkland Islands (Malvinas)"},
        {"FO", "Faroe Islands"},
        {"FJ", "Fiji"},
        {"FI", "Finland"},
        {"FR", "France"},
        {"GF", "French Guiana"},
        {"PF", "French Polynesia"},
        {"TF", "French Southern Territories"},
        {"GA", "Gabon"},
        {"GM", "Gambia"},
        {"GE", "Georgia"},
        {"DE", "Germany"},
        {"GH", "Ghana"},
        {"GI", "Gibraltar"},
        {"GR", "Greece"},
        {"GL", "Greenland"},
        {"GD", "Grenada"},
        {"GP", "Guadeloupe"},
        {"GU", "Guam"},
        {"GT", "Guatemala"},
        {"GG", "Guernsey"},
        {"GN", "Guinea"},
        {"GW", "Guinea-Bissau"},
        {"GY", "Guyana"},
        {"HT", "Haiti"},
        {"HM", "Heard Island and McDonald Islands"},
        {"HN", "Honduras"},
        {"HK", "Hong Kong"},
        {"HU", "Hungary"},
        {"IS", "Iceland"},
        {"IN", "India"},
        {"ID", "Indonesia"},
        {"IR", "Iran"},
        {"IQ", "Iraq"},
        {"IE", "Ireland"},
        {"IM", "Isle of Man"},
        {"IL", "Israel"},
        {"IT", "Italy"},
        {"JM", "Jamaica"},
        {"JP", "Japan"},
        {"JE", "Jersey"},
        {"JO", "Jordan"},
        {"KZ", "Kazakhstan"},
        {"KE", "Kenya"},
        {"KI", "Kiribati"},
        {"XK", "Kosovo"},
        {"KW", "Kuwait"},
        {"KG", "Kyrgyzstan"},
        {"LA", "Laos"},
        {"LV", "Latvia"},
        {"LB", "Lebanon"},
        {"LS", "Lesotho"},
        {"LR", "Liberia"},
        {"LY", "Libya"},
        {"LI", "Liechtenstein"},
        {"LT", "Lithuania"},
        {"LU", "Luxembourg"},
        {"MO", "Macao"},
        {"MK", "Macedonia"},
        {"MG", "Madagascar"},
        {"MW", "Malawi"},
        {"MY", "Malaysia"},
        {"MV", "Maldives"},
        {"ML", "Mali"},
        {"MT", "Malta"},
        {"MH", "Marshall Islands"},
        {"MQ", "Martinique"},
        {"MR", "Mauritania"},
        {"MU", "Mauritius"},
        {"YT", "Mayotte"},
        {"MX", "Mexico"},
        {"FM", "Micronesia"},
        {"MD", "Moldava"},
        {"MC", "Monaco"},
        {"MN", "Mongolia"},
        {"ME", "Montenegro"},
        {"MS", "Montserrat"},
        {"MA", "Morocco"},
        {"MZ", "Mozambique"},
        {"MM", "Myanmar (Burma)"},
        {"NA", "Namibia"},
        {"NR", "Nauru"},
        {"NP", "Nepal"},
        {"NL", "Netherlands"},
        {"NC", "New Caledonia"},
        {"NZ", "New Zealand"},
        {"NI", "Nicaragua"},
        {"NE", "Niger"},
        {"NG", "Nigeria"},
        {"NU", "Niue"},
        {"NF", "Norfolk Island"},
        {"KP", "North Korea"},
        {"MP", "Northern Mariana Islands"},
        {"NO", "Norway"},
        {"OM", "Oman"},
        {"PK", "Pakistan"},
        {"PW", "Palau"},
        {"PS", "Palestine"},
        {"PA", "Panama"},
        {"PG", "Papua New Guinea"},
        {"PY", "Paraguay"},
        {"PE", "Peru"},
        {"PH", "Philippines"},
        {"PN", "Pitcairn"},
        {"PL", "Poland"},
        {"PT", "Portugal"},
        {"PR", "Puerto Rico"},
        {"QA", "Qatar"},
        {"RE", "Reunion"},
        {"RO", "Romania"},
        {"RU", "Russia"},
        {"RW", "Rwanda"},
        {"BL", "Saint Barthelemy"},
        {"SH", "Saint Helena"},
        {"KN", "Saint Kitts and Nevis"},
        {"LC", "Saint Lucia"},
        {"MF", "Saint Martin"},
        {"PM", "Saint Pierre and Miquelon"},
        {"VC", "Saint Vincent and the Grenadines"},
        {"WS", "Samoa"},
        {"SM", "San Marino"},
        {"ST", "Sao Tome and Principe"},
        {"SA", "Saudi Arabia"},
        {"SN", "Senegal"},
        {"RS", "Serbia"},
        {"SC", "Seychelles"},
        {"SL", "Sierra Leone"},
        {"SG", "Singapore"},
        {"SX", "Sint Maarten"},
        {"SK", "Slovakia"},
        {"SI", "Slovenia"},
        {"SB", "Solomon Islands"},
        {"SO", "Somalia"},
        {"ZA", "South Africa"},
        {"GS", "South Georgia and the South Sandwich Islands"},
        {"KR", "South Korea"},
        {"SS", "South Sudan"},
        {"ES", "Spain"},
        {"LK", "Sri Lanka"},
        {"SD", "Sudan"},
        {"SR", "Suriname"},
        {"SJ", "Svalbard and Jan Mayen"},
        {"SZ", "Swaziland"},
        {"SE", "Sweden"},
        {"CH", "Switzerland"},
        {"SY", "Syria"},
        {"TW", "Taiwan"},
        {"TJ", "Tajikistan"},
        {"TZ", "Tanzania"},
        {"TH", "Thailand"},
        {"TL", "Timor-Leste (East Timor)"},
        {"TG", "Togo"},
        {"TK", "Tokelau"},
        {"TO", "Tonga"},
        {"TT", "Trinidad and Tobago"},
        {"TN", "Tunisia"},
        {"TR", "Turkey"},
        {"TM", "Turkmenistan"},
        {"TC", "Turks and Caicos Islands"},
        {"TV", "Tuvalu"},
        {"UG", "Uganda"},
        {"UA", "Ukraine"},
        {"AE", "United Arab Emirates"},
        {"GB", "United Kingdom"},
        {"US", "United States"},
        {"UM", "United States Minor Outlying Islands"},
        {"UY", "Uruguay"},
        {"UZ", "Uzbekistan"},
        {"VU", "Vanuatu"},
        {"VA", "Vatican City"},
        {"VE", "Venezuela"},
        {"VN", "Vietnam"},
        {"VG", "Virgin Islands, British"},
        {"VI", "Virgin Islands, US"},
        {"WF", "Wallis and Futuna"},
        {"EH", "Western Sahara"},
        {"YE", "Yemen"},
        {"ZM", "Zambia"},
        {"ZW", "Zimbabwe"},
    };
    // Emptying the list first means that a repeated Start rebuilds it instead of doubling the
    // entries.
    _countryList.clear();
    _countryList.reserve(std::size(kCountries));
    for (const auto& [code, name] : kCountries) {
        CountryData c;
        // Only the code and short name are filled; the optional fields of each entry stay unset.
        c.setData(code, name);
        _countryList.push_back(std::move(c));
    }
}

}  // namespace HalvexSDK
