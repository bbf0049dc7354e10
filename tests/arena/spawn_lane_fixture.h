#pragma once
// Two players in the spawn-lane duel, reached through its test entry: each engine has its own player id
// and squad, goes to the waiting room with the entry on, and the master takes both to "SpawnBattleScene".
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "app/register_game.h"
#include "arena/spawn_battle_manager.h"
#include "board/block_manager.h"
#include "combat/camera_manager.h"
#include "combat/hero_controll.h"
#include "foundation/app_manager.h"
#include "foundation/device.h"
#include "foundation/game_hooks.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "kits/local_hub.h"
#include "kits/services.h"
#include "tests/support/battle/battle_field.h"
#include "tests/support/duel/duel_scene.h"
#include "tests/support/duel_pair.h"

namespace lanetest {

inline constexpr const char* kLobby = "TestLaneLobby";
inline constexpr int kSquadDec = kSpawnLaneSquad;

// How often each engine's duel took the advert banner down.
inline std::map<engine::Engine*, int>& BannerHides() {
    static std::map<engine::Engine*, int> hides;
    return hides;
}

inline void SetUpLaneGame(testsupport::Driver& d) {
    RegisterGame(d.engine());
    Hook<void()>& hide = GameHooks::Of(d.engine()).hideBanner;
    BannerHides()[&d.engine()] = 0;
    hide = [engine = &d.engine(), shown = hide]() mutable {
        ++BannerHides()[engine];
        if (shown) shown();
    };
    Device::SetLanguage(engine::SystemLanguage::English);
    d.RegisterScene(kLobby, [](engine::Scene) { BuildAppManager(); });
}

inline SpawnBattleManager* Lane() {
    return SpawnBattleManager::instance();
}

inline StageData& Stage() {
    return *StageData::Instance();
}

inline bool InPlay() {
    return Lane() && Lane()->battleState == BattleState::Play;
}

// The spawn events in the hub's outbox (of that sender when one is given).
inline int SpawnEvents(const kits::LocalHub& hub, std::string_view sender = {}) {
    int n = 0;
    for (const kits::OutboxEntry& e : hub.outbox())
        if (e.what == kits::OutboxEntry::What::Event && e.name == "1" &&
            (sender.empty() || e.sender == sender))
            ++n;
    return n;
}

// The remote calls of that name in the hub's outbox, with their arguments.
inline std::vector<kits::NetArray> Calls(const kits::LocalHub& hub, std::string_view name) {
    std::vector<kits::NetArray> calls;
    for (const kits::OutboxEntry& e : hub.outbox())
        if (e.what == kits::OutboxEntry::What::Rpc && e.name == name) calls.push_back(e.args);
    return calls;
}

// The active camera of the camera manager, by CameraFocus index; -1 for none.
inline int ActiveCamera() {
    CameraManager* cameras = Lane() ? Lane()->cameraManager.get() : nullptr;
    if (!cameras) return -1;
    for (size_t i = 0; i < cameras->cameras.size(); ++i)
        if (engine::VirtualCamera* view = cameras->cameras[i].get(); view && view->priority == 20)
            return static_cast<int>(i);
    return -1;
}

// The squad's hero `key` on own cell `index`, its figure (tile value n shows the squad's slot n - 1).
inline HeroControll* Place(int index, std::string_view key) {
    for (size_t slot = 1; slot < std::size(testsupport::kDuelSquad); ++slot)
        if (testsupport::kDuelSquad[slot] == key) {
            BlockManager* board = BlockManager::instance();
            board->SetNumber(index, static_cast<int>(slot), 1);
            return board->Cell(index)->hero.get();
        }
    return nullptr;
}

// A screen point over own cell `index`.
inline engine::Vector2 CellOnScreen(int index) {
    BlockManager* board = BlockManager::instance();
    return Lane()->blockCamera->WorldToScreenPoint(board->Cell(index)->transform()->position()).xy();
}

struct LaneDuel {
    testsupport::DuelPair pair{SetUpLaneGame};
    bool ready = false;

    template <class F>
    decltype(auto) A(F&& f) {
        return pair.In(pair.a(), std::forward<F>(f));
    }
    template <class F>
    decltype(auto) B(F&& f) {
        return pair.In(pair.b(), std::forward<F>(f));
    }

    // Both players in play (their castles and towers placed), the outbox emptied; with `untilPlay` false,
    // only as far as both are in the waiting room's match.
    explicit LaneDuel(bool untilPlay = true) {
        pair.Start(kLobby);
        ready = pair.StepUntil([&] {
            return A([] { return testsupport::PoolsLoaded(); }) &&
                   B([] { return testsupport::PoolsLoaded(); });
        });
        int id = 1001;
        for (testsupport::Driver* d : {&pair.a(), &pair.b()})
            pair.In(*d, [&] {
                PlayerData& player = *PlayerData::Instance();
                player.SetUserID(std::to_string(id++));
                player.selectedHeroDecIndex = -1;  // as the menu's hero list leaves it: the entry selects
                for (size_t slot = 1; slot < std::size(testsupport::kDuelSquad); ++slot)
                    player.SetDecSlot(kSquadDec, static_cast<int>(slot) - 1, testsupport::kDuelSquad[slot],
                                      1);
            });
        A([] { EnterSpawnLane(); });
        ready = ready && pair.StepUntil([&] { return pair.realtimeA().InRoom(); }, 600);
        B([] { EnterSpawnLane(); });
        if (!untilPlay) return;
        ready = ready && pair.StepUntil([&] { return A(InPlay) && B(InPlay); }, 1200);
        pair.hub->ClearOutbox();
    }
};

}  // namespace lanetest
