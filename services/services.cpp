/*
 * Connects the game's lower libraries to the service adapters without making them depend on each
 * other. RegisterServices fills GameHooks with small functions that look their adapter up at the
 * moment of the call, so they can be set before any adapter exists. It also registers a loader
 * that configures the in-process kits from the settings and creates the gift inbox.
 * BuildServiceAdapters later makes the adapters that the hooks find.
 */
#include "services/services.h"

#include "engine/storage/settings.h"
#include "foundation/content.h"
#include "foundation/game_hooks.h"
#include "kits/services.h"
#include "services/ad_manager.h"
#include "services/facebook_manager.h"
#include "services/firebase_manager.h"
#include "services/gift_data.h"
#include "services/gpg_manager.h"
#include "services/notification_manager.h"

void RegisterServices(engine::Engine& e) {
    GameHooks& hooks = GameHooks::Of(e);
    hooks.makeAds = [] { ADManager::Instance(); };
    // The advert hooks use Instance() without a null check, so they rely on it giving an object;
    // the games and social hooks accept a missing adapter.
    hooks.showBanner = [] { ADManager::Instance()->ShowBanner(); };
    hooks.hideBanner = [] { ADManager::Instance()->HideBanner(); };
    hooks.rewardVideoLoaded = [] { return ADManager::Instance()->IsLoadRewardVideo(); };
    hooks.showRewardVideo = [](engine::GameObject* shop) {
        return ADManager::Instance()->ShowRewardVideo(shop);
    };
    hooks.gamesSignedIn = [] { return GPGManager::IsLogin(); };
    hooks.gamesUserName = [] { return GPGManager::userName(); };
    hooks.cloudSave = [] {
        if (GPGManager* games = GPGManager::instance()) games->SaveCloud();
    };
    hooks.gamesServicePresent = [] { return GPGManager::instance() != nullptr; };
    // A missing games service counts as not saving, so a caller that waits for the end of a save
    // is not held up.
    hooks.cloudSaving = [] {
        const GPGManager* games = GPGManager::instance();
        return games && games->isSaving;
    };
    hooks.gamesSignIn = [] {
        if (GPGManager* games = GPGManager::instance()) games->GoogleLogin();
    };
    hooks.gamesSignOut = [] {
        if (GPGManager* games = GPGManager::instance()) games->GoogleLogout();
    };
    // The argument false asks for the list to load from; the services panel passes true to save.
    hooks.cloudLoadList = [] {
        if (GPGManager* games = GPGManager::instance()) games->ShowSelectUI(false);
    };
    hooks.showLeaderboard = [] {
        if (GPGManager* games = GPGManager::instance()) games->ShowLeaderboard();
    };
    // Answers false both for a missing adapter and for a login that reports false.
    hooks.socialLogin = [](engine::GameObject* ui) {
        FacebookManager* social = FacebookManager::instance();
        return social && social->Login(ui);
    };
    hooks.socialLogout = [] {
        if (FacebookManager* social = FacebookManager::instance()) social->Logout();
    };
    hooks.socialSignedIn = [] { return FacebookManager::IsLogin(); };
    hooks.socialPicture = []() -> std::shared_ptr<engine::Texture2D> {
        FacebookManager* social = FacebookManager::instance();
        return social ? social->GetPrifileSprite() : nullptr;
    };
    // Runs when the engine loads its data, not here, and captures nothing: it works on the engine
    // it is given.
    e.RegisterDataLoader([](engine::Engine& engine) {
        auto local = kits::LocalServicesSettings::FromSettings(engine::Settings::Get().json());
        // ThrowContentError must not return, since the next line reads the value; the same holds
        // for the realtime settings.
        if (!local) ThrowContentError("settings.json", local.error().message);
        kits::Services::Of(engine).UseLocal(*local);
        auto realtime = kits::RealtimeSettings::FromSettings(engine::Settings::Get().json());
        if (!realtime) ThrowContentError("settings.json", realtime.error().message);
        kits::Services::Of(engine).SetRealtimeSettings(*realtime);
        engine.data().Emplace<GiftData>();
    });
}

void BuildServiceAdapters(bool withGamesService) {
    if (withGamesService) BuildGamesServiceAdapter();
    BuildPushAdapter();
    BuildSocialAdapter();
    BuildAdvertAdapter();
    BuildNotificationWrapper();
}
