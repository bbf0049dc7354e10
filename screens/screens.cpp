#include "screens/screens.h"

#include "foundation/game_hooks.h"
#include "foundation/game_manager.h"
#include "screens/box_data.h"
#include "screens/open_box.h"
#include "screens/screen_entries.h"
#include "screens/shop_data.h"
#include "screens/talk_manager.h"

void RegisterScreens(engine::Engine& e) {
    e.RegisterDataLoader([](engine::Engine& engine) {
        LoadBoxData(engine);
        LoadTalkEventData(engine);
        LoadShopData(engine);
    });
    GameHooks& hooks = GameHooks::Of(e);
    hooks.talkPlaying = [] { return TalkManager::isPlay(); };
    hooks.talkCompleted = [](int event) { return TalkManager::Instance()->IsCompleted(event); };
    hooks.doTalkEvent = [](int event, bool force) { return TalkManager::Instance()->DoEvent(event, force); };
    hooks.boxRevealPlaying = [] { return OpenBoxManager::isPlay(); };
    hooks.fillAppManager = [](GameManager& manager) {
        manager.boxData = BoxData::Instance();
        if (manager.boxData) manager.boxData->SetDB();
    };
    hooks.openSpellShop = [](ShopManager* shop) {
        if (shop) shop->Open(ShopType::Spell);
    };
}
