#include "screens/screen_entries.h"

#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "kits/services.h"

void BoxInfoManager::Open(HeroControll*) {}
void BoxInfoManager::Open(std::string_view) {}
void ShopManager::Open(ShopType type) {
    if (SoundManager* sound = SoundManager::instance()) sound->PlayOpen();
    kits::Services::Get().pushAnalytics().LogEvent("MainMenu", "Shop", EnumName(type));
}

std::optional<DailyCreatureCard> ShopManager::GetDailyCreatureShopCard(std::string_view) {
    return std::nullopt;
}

bool ShopManager::IsPurchasedDailyCard(std::string_view) {
    return false;
}

void ShopManager::SuccessToPurchaseDailyCard(std::string_view) {}
