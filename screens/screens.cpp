/*
 * Connects the screens to the engine and to lower layers through callbacks registered once. The
 * data loader fills the box, talk and shop tables, then checks level rewards against the boxes.
 * The hooks let code that knows only GameHooks ask about talks and the reveal, or open the spell
 * shop. They look up their singletons when called, so registration needs no scene.
 */
#include "screens/screens.h"

#include "combat/effects.h"
#include "engine/animation/animation_system.h"
#include "engine/animation/particles.h"
#include "foundation/content.h"
#include "foundation/game_hooks.h"
#include "foundation/game_manager.h"
#include "foundation/level_data.h"
#include "screens/box_data.h"
#include "screens/open_box.h"
#include "screens/screen_entries.h"
#include "screens/shop_data.h"
#include "screens/talk_manager.h"
#include "screens/top_bar.h"

void RegisterScreens(engine::Engine& e) {
    e.RegisterDataLoader([](engine::Engine& engine) {
        LoadBoxData(engine);
        LoadTalkEventData(engine);
        LoadShopData(engine);
        const LevelData* levels = engine.data().FindFirst<LevelData>();
        const BoxData* boxes = engine.data().FindFirst<BoxData>();
        // The check needs both tables, so it follows LoadBoxData; if either is absent it is
        // skipped and loading goes on.
        if (levels && boxes) {
            const auto figure = engine.System<engine::AnimationSystem>().Skeleton("box");
            // A non-empty result is the error text, reported against levels.json.
            if (std::string wrong = CheckLevelRewards(levels->db, *boxes, figure.get()); !wrong.empty())
                ThrowContentError("levels.json", wrong);
        }
    });
    // The celebration effect's rain, from the effect pool.
    e.RegisterTemplate(ParticleUI::kEffect, [](engine::GameObject& root) {
        auto* p = root.AddComponent<engine::ParticleEffect>();
        p->sprite = "fx_blast_rainbow";
        p->duration = 1.0f;
        p->size = {1.6f, 1.6f};
        p->sortingOrder = 50;
        root.AddComponent<FXControll>();
    });
    GameHooks& hooks = GameHooks::Of(e);
    hooks.talkPlaying = [] { return TalkManager::isPlay(); };
    hooks.talkCompleted = [](int event) { return TalkManager::Instance()->IsCompleted(event); };
    hooks.doTalkEvent = [](int event, bool force) { return TalkManager::Instance()->DoEvent(event, force); };
    hooks.boxRevealPlaying = [] { return OpenBoxManager::isPlay(); };
    hooks.fillAppManager = [](GameManager& manager) {
        manager.boxData = BoxData::Instance();
        // Without a box table the manager keeps a null boxData and SetDB is not called.
        if (manager.boxData) manager.boxData->SetDB();
    };
    hooks.openSpellShop = [](ShopManager* shop) {
        if (shop) shop->Open(ShopType::Spell);
    };
}
