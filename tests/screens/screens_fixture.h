#pragma once
// The game with the app manager and whatever screens a test builds in its first scene, the player's state
// loaded; optionally on stores kept in a folder, so that a second game in the same folder is a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/preference_store.h"
#include "engine/storage/preferences.h"
#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "kits/services.h"
#include "platform_services/vex_connector.h"
#include "screens/box_data.h"
#include "screens/talk_manager.h"
#include "tests/foundation/player_fixture.h"

namespace screenstest {

class ScreensGame : public testgame::Game {
  public:
    ScreensGame() = default;
    // Saves in `storeDir`, which outlives the game.
    explicit ScreensGame(const std::filesystem::path& storeDir) : Game(testgame::GameConfig(storeDir)) {
        auto encrypted = engine::SqlitePreferenceStore::Open(storeDir / "prefs.db", {});
        auto plain = engine::SqlitePreferenceStore::Open(storeDir / "prefs_plain.db", {});
        EXPECT_TRUE(encrypted && plain);
        if (encrypted && plain)
            engine().System<engine::Preferences>().Install(std::move(*encrypted), std::move(*plain));
    }

    // The app manager and `build` in the first scene, then the player's state read from the store.
    void Start(std::function<void()> build = {}) {
        StartWithAppManager(std::move(build));
        // The connector records the currency logs in place of the network.
        testgame::RecordCurrencyLogs(currencyLogs_);
        player().Load();
        stages().Load();
        // The first fade-out, which starts with the first frame, covers the screen and takes the pointer
        // until it has cleared.
        driver.StepFrames(2);
        driver.StepUntil([] { return !GameManager::instance()->IsFading(); }, 600);
    }

    PlayerData& player() { return *PlayerData::Instance(); }
    HerosData& heroes() { return *HerosData::Instance(); }
    StageData& stages() { return *StageData::Instance(); }
    BoxData& boxes() { return *BoxData::Instance(); }
    TalkEventData& talkTable() { return *TalkEventData::Instance(); }
    engine::PreferenceStore& store() { return engine::Prefs::Encrypted(); }
    const std::vector<kits::AnalyticsEvent>& events() {
        return kits::Services::Get().localPushAnalytics()->events();
    }
    const std::vector<testgame::CurrencyLog>& currencyLogs() const { return currencyLogs_; }
    void ClearLogs() {
        kits::Services::Get().localPushAnalytics()->ClearEvents();
        currencyLogs_.clear();
    }

    // Clicks the middle of a UI object and lets the click land.
    void Click(engine::GameObject* go) {
        ASSERT_NE(go, nullptr);
        const engine::Rect r = engine::GetRectTransform(go)->worldRect();
        driver.Click({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
    }
    void Click(std::string_view path) { Click(driver.Find(path)); }

    // Makes the hero owned with `amount` copies in hand, at `rank`.
    Inventory& Own(const std::string& key, int rank = 1, int copies = 0, int amount = 1) {
        Inventory* entry = InvenData::Find(key);
        if (!entry) {
            InvenData::Add(key, amount, "default");
            entry = InvenData::Find(key);
        }
        entry->amount = amount;
        entry->level = rank;
        entry->exp = copies;
        return *entry;
    }
    // Drops every hero of the inventory but the ones named.
    void KeepOnly(const std::vector<std::string>& keys) {
        auto& list = InvenData::inventories();
        std::erase_if(list, [&](const auto& e) {
            return std::find(keys.begin(), keys.end(), e->key) == keys.end() && e->tier >= 1 && e->tier <= 10;
        });
    }
    // A talk event of the test's own, in place of any rows the key had.
    void SetTalk(int key, const std::vector<std::pair<std::string, std::string>>& steps) {
        auto& db = talkTable().db;
        std::erase_if(db, [&](const STalkDBData& r) { return r.Key == key; });
        for (const auto& [func, arg] : steps)
            db.push_back({key, func, arg, "ko " + arg, "en " + arg, "es " + arg, "pt " + arg, "it " + arg,
                          "fr " + arg});
    }

  private:
    std::vector<testgame::CurrencyLog> currencyLogs_;
};

// The object's active state, false for none.
inline bool Shown(const engine::GameObject* go) {
    return go && go->activeSelf();
}
template <class T>
bool Shown(const engine::Ref<T>& ref) {
    if (!ref) return false;
    if constexpr (std::is_same_v<T, engine::GameObject>)
        return ref->activeSelf();
    else
        return ref->gameObject()->activeSelf();
}
template <class T>
std::string TextOf(const engine::Ref<T>& text) {
    return text ? text->text : std::string("<none>");
}

}  // namespace screenstest
