/*
 * Runs the shop window together with the hero detail and talk windows under a clock that tests set
 * and jump. The constructor builds the scene and then sets the zone, so a test picks its date with
 * SetNow before it opens the shop. Opening and closing step frames so the window can react.
 * Results are read back from the sections, the cards and the recorded analytics events, while
 * adverts are answered through the game hooks.
 */
#pragma once
// The shop window in a test scene, on a simulated clock set in local time of a zone; the advert service
// stood in for by the test.
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "foundation/game_hooks.h"
#include "foundation/ui_parts.h"
#include "screens/hero_info.h"
#include "screens/shop_item_card.h"
#include "screens/shop_manager.h"
#include "screens/shop_window.h"
#include "screens/skill_info.h"
#include "screens/talk_window.h"
#include "tests/screens/screens_fixture.h"

namespace shoptest {

constexpr const char* kUtc = "UTC0";
// POSIX counts west as positive, so CET-1 lies one hour ahead of UTC. Summer time adds a second
// hour until 03:00 on the last Sunday of October.
constexpr const char* kCentral = "CET-1CEST,M3.5.0,M10.5.0/3";  // summer time from the last Sunday of March

// The time of day defaults to zero, so a date alone means its midnight.
struct Local {
    int year, month, day, hour = 0, minute = 0, second = 0;
};

class ShopGame : public screenstest::ScreensGame {
  public:
    explicit ShopGame(const char* zone = kUtc) { Setup(zone); }
    ShopGame(const std::filesystem::path& storeDir, const char* zone) : ScreensGame(storeDir) { Setup(zone); }

    ShopManager& shop() { return *shop_; }
    // Sets the clock to a local time of the game's zone.
    void SetNow(const Local& t) {
        const int64_t local = engine::Clock::DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 +
                              t.minute * 60 + t.second;
        // The offset depends on the UTC time still being sought, so it is looked up twice. For
        // 01:30 on 29 March 2026 in kCentral the first lookup reads 01:30 as UTC and finds two
        // hours; the guess, 23:30 UTC, then gives the right one hour.
        const int64_t guess = local - zone_.OffsetAt(local);
        const int64_t utc = local - zone_.OffsetAt(guess);
        engine().clock().UseSimulatedClock(utc * 1000000);
    }
    void Jump(double seconds) { engine().clock().Jump(seconds); }
    void OpenShop(ShopType type = ShopType::Title) {
        shop().Open(type);
        driver.StepFrames(2);
    }
    void CloseShop() {
        shop().Close();
        driver.StepFrames(1);
    }
    bool SectionShown(ShopType type) { return screenstest::Shown(shop().Section(type)); }
    // The card of that object name in the section.
    ShopItemCard& Card(ShopType type, std::string_view name) {
        engine::Transform* t = shop().Section(type)->transform()->Find(name);
        EXPECT_NE(t, nullptr) << name;
        return *t->gameObject()->GetComponent<ShopItemCard>();
    }
    ShopItemCard& Daily(int i) { return *shop().dailyCards[static_cast<size_t>(i)]; }
    std::string Text(const engine::Ref<engine::Text>& t) { return screenstest::TextOf(t); }
    // The shop sections logged as opened, in order.
    std::vector<std::string> ShopsOpened() {
        std::vector<std::string> out;
        for (const kits::AnalyticsEvent& e : events())
            if (e.name == "MainMenu")
                for (const auto& p : e.parameters)
                    if (p.name == "Shop") out.push_back(std::get<std::string>(p.value));
        return out;
    }
    // Counts parameters named after the item, whatever value they carry.
    int Bought(std::string_view item) {
        int n = 0;
        for (const kits::AnalyticsEvent& e : events())
            if (e.name == "BuyItems")
                for (const auto& p : e.parameters)
                    if (p.name == item) ++n;
        return n;
    }

    std::vector<engine::GameObject*> videosAsked;
    // Answers both advert hooks; a request is recorded in videosAsked even when this is false.
    bool videoLoaded = true;

  private:
    void Setup(const char* zone) {
        Start([this] {
            shop_ = BuildShopWindow(ui_parts::Canvas("ShopTestCanvas", 0));
            BuildHeroInfoPopup(20);
            BuildTalkWindow(40);
        });
        zone_ = *engine::TimeZone::Parse(zone);
        engine().clock().SetTimeZone(zone_);
        GameHooks& hooks = GameHooks::Get();
        // The hooks keep a pointer to this fixture, so they may be called only while it lives.
        hooks.showRewardVideo = [this](engine::GameObject* go) {
            videosAsked.push_back(go);
            return videoLoaded;
        };
        hooks.rewardVideoLoaded = [this] { return videoLoaded; };
    }
    engine::TimeZone zone_ = engine::TimeZone::Utc();
    engine::Ref<ShopManager> shop_;
};

}  // namespace shoptest
