// The overlay's small pieces: the shared settings from the device's locale, remaining-time texts, badges,
// press offsets, sprite lookup and flags, the picture cache and the disc cut, the country table.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/render/png.h"
#include "platform_services/hvx_widgets.h"
#include "platform_services/platform_services.h"
#include "tests/foundation/game_fixture.h"
#include "tests/support/ui_builder.h"

using UILanguage = GlobalDefine::UILanguage;
using HalvexSDK::HVXSDKBehaviour;

TEST(OverlaySettings, DeviceCountryAndLanguageComeFromTheLocaleUnlessTheFileSetsThem) {
    // An underscore and a hyphen both part language from country, and what follows a dot or an at
    // sign is dropped. A language alone leaves the country empty, and C and POSIX give neither.
    const struct {
        const char* locale;
        const char* country;
        const char* language;
    } cases[] = {{"ko_KR.UTF-8", "KR", "ko"}, {"pt-BR", "BR", "pt"}, {"fr", "", "fr"},
                 {"de_DE@euro", "DE", "de"},  {"C.UTF-8", "", ""},   {"POSIX", "", ""}};
    for (const auto& c : cases) {
        const DeviceLocale l = LocaleOf(c.locale);
        EXPECT_EQ(l.country, c.country) << c.locale;
        EXPECT_EQ(l.language, c.language) << c.locale;
    }
    // LC_ALL is set but empty, so it has to be passed over. LC_MESSAGES then comes before LANG,
    // which is why the answer is JP and not US.
    const char* env[][2] = {{"LC_ALL", ""}, {"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "en_US.UTF-8"}};
    // Stands in for the process environment, so the result does not depend on the machine; a name
    // outside the table gives null, like an unset variable.
    auto get = [&](const char* name) -> const char* {
        for (auto& e : env)
            if (std::string(e[0]) == name) return e[1];
        return nullptr;
    };
    EXPECT_EQ(DeviceLocaleFromEnvironment(get).country, "JP");

    const DeviceLocale korea{"KR", "ko"};
    SDKUserSettings fromLocale = ReadSDKUserSettings(engine::OrderedJson{{"appId", 3}}, korea);
    EXPECT_EQ(fromLocale.DeviceCountry, "KR");
    EXPECT_EQ(fromLocale.DeviceLanguage, "ko");
    EXPECT_EQ(fromLocale.appId, 3);
    // The file names no such value, so this is the default.
    EXPECT_EQ(fromLocale.RankingRangeCount, 15);
    // The same Korean locale is passed again, but both values in the file win over it.
    SDKUserSettings fromFile =
        ReadSDKUserSettings(engine::OrderedJson{{"DeviceCountry", "FR"}, {"DeviceLanguage", "fr"}}, korea);
    EXPECT_EQ(fromFile.DeviceCountry, "FR");
    EXPECT_EQ(fromFile.DeviceLanguage, "fr");
}

TEST(OverlayWidgets, RemainingTimeTexts) {
    testgame::Game game;
    game.LoadData();
    // 90061 is 86400 + 3600 + 60 + 1, so one day and 01:01:01. Fractions are cut, not rounded:
    // 59.9 shows 59. Zero and negative times give the bare clock without a day count, while 59.9
    // seconds still shows 0 days. Japanese and Italia fall back to the English word.
    const struct {
        float seconds;
        UILanguage language;
        const char* text;
    } cases[] = {{59.9f, UILanguage::English, "0 Days 00:00:59"},
                 {0, UILanguage::English, "00:00:00"},
                 {-5, UILanguage::English, "00:00:00"},
                 {-90061, UILanguage::Korean, "00:00:00"},
                 {86400, UILanguage::French, "1 Journées 00:00:00"},
                 {90061, UILanguage::English, "1 Days 01:01:01"},
                 {3661, UILanguage::Korean, "0 일 01:01:01"},
                 {3661, UILanguage::Spanish, "0 Dias 01:01:01"},
                 {3661, UILanguage::Japanese, "0 Days 01:01:01"},
                 {3661, UILanguage::Italia, "0 Days 01:01:01"},
                 {864000, UILanguage::Portuguese, "10 Dias 00:00:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(HVXSDKBehaviour::FormatSeconds(c.seconds, c.language), c.text) << c.seconds;
    // Without a language argument the text is the English one.
    EXPECT_EQ(HVXSDKBehaviour::FormatSeconds(59.9f), "0 Days 00:00:59");
}

TEST(OverlayWidgets, BadgesTintsAndPressOffsets) {
    testsupport::Driver d;
    engine::GameObject* canvas = engine::CreateCanvas("Canvas");
    engine::Button* button = testsupport::MakeButton("Tab", canvas, {100, 100, 200, 80}, nullptr);
    auto* tab = button->gameObject()->AddComponent<HalvexSDK::ButtonWithText>();
    tab->_text =
        testsupport::AddText(testsupport::UIBox("Label", button->gameObject(), {0, 0, 200, 80}), "Home");
    engine::GameObject* badge = testsupport::UIBox("Badge", button->gameObject(), {180, 60, 30, 30});
    testsupport::AddImage(badge);
    tab->_goBadgeBg = badge;
    // The count sits on the badge object itself, so hiding the badge hides the number with it.
    tab->_textBadgeCount = testsupport::AddText(badge, "");
    tab->defaultColor = engine::Color(0.2f, 0.3f, 0.5f, 1);

    tab->SetBadgeCounter(12);
    EXPECT_TRUE(badge->activeSelf());
    EXPECT_EQ(tab->_textBadgeCount->text, "12");
    for (int hidden : {0, -3}) {
        // Shows the badge again before each case, so that it is the count under test that hides it
        // and not the case before.
        tab->SetBadgeCounter(12);
        tab->SetBadgeCounter(hidden);
        EXPECT_FALSE(badge->activeSelf()) << hidden;
    }
    tab->SetBackgroundColor(engine::Color(1, 0, 0, 1));
    EXPECT_EQ(button->GetComponent<engine::Image>()->color, engine::Color(1, 0, 0, 1));
    // The tint has to reach the badge's picture as well as the button's.
    EXPECT_EQ(badge->GetComponent<engine::Image>()->color, engine::Color(1, 0, 0, 1));
    tab->SetBackgroundDefault();
    EXPECT_EQ(button->GetComponent<engine::Image>()->color, tab->defaultColor);

    // Two downs move the label once; an exit after the release moves nothing.
    engine::PointerEventData e;
    // The label's height goes y, y - 5, y - 5, y, y through the four calls below. The button must
    // therefore remember that it is pressed, and move only when that changes.
    const float y = tab->_text->transform()->position().y;
    tab->OnPointerDown(e);
    tab->OnPointerDown(e);
    EXPECT_FLOAT_EQ(tab->_text->transform()->position().y, y - 5);
    tab->OnPointerUp(e);
    tab->OnPointerExit(e);
    EXPECT_FLOAT_EQ(tab->_text->transform()->position().y, y);
    // A press that leaves the button and is released outside moves back once.
    tab->OnPointerDown(e);
    tab->OnPointerExit(e);
    tab->OnPointerUp(e);
    EXPECT_FLOAT_EQ(tab->_text->transform()->position().y, y);

    // The image button sinks by a tenth of its height, taken before its first frame.
    auto* imageButton = button->gameObject()->AddComponent<HalvexSDK::ButtonWithImage>();
    // Set before the first frame and then called directly, so only the image button's own handlers
    // move this object.
    imageButton->_goImage = badge;
    d.StepFrames(1);
    // The button is 80 high, and a tenth of that is 8. Without the frame above, the offset would
    // not have been taken yet.
    EXPECT_FLOAT_EQ(imageButton->_hight, 8);
    const float by = badge->transform()->position().y;
    imageButton->OnPointerDown(e);
    EXPECT_FLOAT_EQ(badge->transform()->position().y, by - 8);
    imageButton->OnPointerUp(e);
    EXPECT_FLOAT_EQ(badge->transform()->position().y, by);
}

TEST(OverlayWidgets, SpritesByNameFlagsAndTheCountryTable) {
    using engine::Sprite;
    // The names carry a folder, but the lookup goes by the part after the slash. The first kr has
    // no width, which ends the search with nothing although a usable kr follows. Case counts, so
    // JP finds nothing.
    const std::vector<Sprite> sprites = {Sprite("a/kr", {0, 20}), Sprite("a/kr", {60, 40}),
                                         Sprite("a/jp", {60, 40})};
    EXPECT_FALSE(HVXSDKBehaviour::GetSpriteByName("kr", &sprites));  // the first of the name has no width
    EXPECT_EQ(HVXSDKBehaviour::GetSpriteByName("jp", &sprites)->name, "a/jp");
    EXPECT_FALSE(HVXSDKBehaviour::GetSpriteByName("JP", &sprites));
    EXPECT_FALSE(HVXSDKBehaviour::GetSpriteByName("jp", nullptr));

    testsupport::Driver d;
    auto* holder = engine::GameObject::Create("Holder")->AddComponent<HVXSDKBehaviour>();
    // Finds nothing until the flags have been loaded by the call below.
    EXPECT_FALSE(holder->FlagSprite("kr"));
    holder->LoadFlagSpriteResources();
    const auto flag = holder->FlagSprite("kr");
    ASSERT_TRUE(flag);
    EXPECT_EQ(flag->name, "HalvexSDKFlags/flags/kr");
    EXPECT_EQ(flag->size, engine::Vector2(60, 40));
    // A code without a picture gives an empty result, so callers have to check it.
    EXPECT_FALSE(holder->FlagSprite("zz"));

    auto* table = engine::GameObject::Create("Countries")->AddComponent<HalvexSDK::CountryCodeTable>();
    // The table fills itself during its first frame, so it must not be read before this.
    d.StepFrames(1);
    ASSERT_EQ(table->_countryList.size(), 250u);
    EXPECT_EQ(table->_countryList.front().iso2, "AF");
    EXPECT_EQ(table->_countryList[1].short_name, "Aland Islands");
    EXPECT_EQ(table->_countryList.back().short_name, "Zimbabwe");
    // XK is a user-assigned code outside the official ISO 3166-1 list, so a table rebuilt from
    // that list alone would lose it and hold 249 entries.
    EXPECT_TRUE(std::any_of(table->_countryList.begin(), table->_countryList.end(),
                            [](const auto& c) { return c.iso2 == "XK" && c.short_name == "Kosovo"; }));
}

TEST(OverlayWidgets, PictureCacheAndDiscCut) {
    testsupport::Driver d;
    engine::Texture2D source(92, 92);
    for (int y = 0; y < 92; ++y)
        for (int x = 0; x < 92; ++x)
            source.SetPixel(x, y, engine::Color(0, 1, 0, 1));
    // Size 92 with radius and centre at 46. A corner is 46 across and 46 down from the centre, and
    // 2116 + 2116 is more than the squared radius of 2116, so it turns clear. Pixel (46, 0) lies
    // exactly 46 away and keeps its colour, so the rim belongs to the disc. At (91, 91) the sum is
    // 4050, again outside.
    auto cut = HalvexSDK::ImageDownloader::CalculateTexture(92, 92, 46, 46, 46, source);
    EXPECT_EQ(cut->width(), 92);
    EXPECT_EQ(cut->GetPixel(0, 0), engine::Color::clear());
    EXPECT_EQ(cut->GetPixel(46, 0), engine::Color(0, 1, 0, 1));
    EXPECT_EQ(cut->GetPixel(46, 46), engine::Color(0, 1, 0, 1));
    EXPECT_EQ(cut->GetPixel(91, 91), engine::Color::clear());

    auto first = std::make_shared<engine::Texture2D>(2, 2);
    auto second = std::make_shared<engine::Texture2D>(4, 4);
    // The cache is reached through static calls and shared by the whole process, so this address
    // must not have been stored by another test.
    EXPECT_FALSE(HalvexSDK::ImageDownloader::GetImage("https://example.com/a.png"));
    HalvexSDK::ImageDownloader::SetImage("https://example.com/a.png", first);
    // The first picture stored for an address stays; the second call changes nothing.
    HalvexSDK::ImageDownloader::SetImage("https://example.com/a.png", second);
    EXPECT_EQ(HalvexSDK::ImageDownloader::GetImage("https://example.com/a.png"), first);

    testsupport::TempDir dir;
    // A missing file gives an empty result, not an exception.
    EXPECT_FALSE(HVXSDKBehaviour::LoadPNG(dir / "missing.png"));
    const auto png = engine::EncodePng(source);
    // Binary mode keeps the bytes unchanged on every platform. The stream is a temporary, so the
    // file is closed at the end of this statement, before LoadPNG reads it.
    std::ofstream(dir / "p.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    auto loaded = HVXSDKBehaviour::LoadPNG(dir / "p.png");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->width(), 92);
}
