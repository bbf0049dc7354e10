#pragma once
// Two players of the whole game on one chat hub, arena ids "S11" and "S22" (nicknames "Vaelkin11" and
// "Vaelkin22", the game's own for players not signed in to the games service), waiting in a
// lobby with the app manager and its banner; chat peers that no engine runs stand for further players.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "arena/friend_data.h"
#include "arena/photon_chat_manager.h"
#include "engine/storage/preferences.h"
#include "foundation/app_manager.h"
#include "foundation/player_data.h"
#include "foundation/top_popup_manager.h"
#include "kits/scripted_peer.h"
#include "kits/services.h"
#include "tests/support/duel/duel_scene.h"

namespace friendtest {

using testsupport::Driver;
using Lines = std::vector<std::string>;

inline engine::PreferenceStore& Prefs() {
    return engine::Prefs::Encrypted();
}

inline PhotonChatManager& Chat() {
    return *PhotonChatManager::Instance();
}

inline FriendData& Friends() {
    return *FriendData::Instance();
}

inline std::string Scene() {
    return engine::SceneManager::GetActiveScene().name();
}

// A record as a line: "absent", or "pending"/"active" with the nickname and presence.
inline std::string Describe(const Friend* f) {
    if (!f) return "absent";
    std::string line = f->isActive ? "active" : "pending";
    if (!f->nickName.empty()) line += " '" + f->nickName + "'";
    if (f->isOnline) line += f->isRoom ? " playing " + f->room : " online";
    return line;
}

// The banner's messages since it was last cleared: the one showing, then those waiting.
inline Lines Toasts() {
    Lines out;
    TopPopupManager* banner = TopPopupManager::Instance();
    if (!banner) return out;
    if (banner->context && !banner->context->text.empty()) out.push_back(banner->context->text);
    out.insert(out.end(), banner->buffers.begin(), banner->buffers.end());
    return out;
}

inline void ClearToasts() {
    if (TopPopupManager* banner = TopPopupManager::Instance()) {
        banner->buffers.clear();
        if (banner->context) banner->context->text.clear();
    }
}

// The row the window's list shows for that arena id, or null.
inline FriendCellView* RowOf(ArenaFriendList& list, const std::string& id) {
    for (engine::ListViewCell* cell : list.scroller->activeCells())
        if (auto* row = dynamic_cast<FriendCellView*>(cell); row && row->gameObject()->name() == id)
            return row;
    return nullptr;
}

inline bool Shows(const engine::Ref<engine::GameObject>& popup) {
    return popup && popup->activeSelf();
}

struct FriendsGame {
    static constexpr const char* kLobby = "FriendsLobby";
    static void SetUp(Driver& d) {
        testsupport::SetUpDuelGame(d);
        d.RegisterScene(kLobby, [](engine::Scene) {
            BuildAppManager();
            BuildTopBanner();
        });
    }
    testsupport::DuelPair pair{SetUp};

    template <class F>
    decltype(auto) A(F&& f) {
        return pair.In(pair.a(), std::forward<F>(f));
    }
    template <class F>
    decltype(auto) B(F&& f) {
        return pair.In(pair.b(), std::forward<F>(f));
    }

    FriendsGame() {
        pair.Start(kLobby);
        Setup(pair.a(), "11");
        Setup(pair.b(), "22");
    }
    void Setup(Driver& d, const char* id) {
        pair.In(d, [id] {
            PlayerData::Instance()->SetUserID(id);
            PlayerData::Instance()->SetTicket(5);
            Prefs().SetBool("IsPractics", false);
        });
    }
    // The run's chat manager made on `d` (as the first menu makes it), connected.
    bool ConnectChat(Driver& d) {
        pair.In(d, [] { BuildChatManager(); });
        return pair.StepUntil(
            [&] { return pair.In(d, [] { return PhotonChatManager::Instance() && Chat().isConnected; }); });
    }
    bool ConnectBoth() { return ConnectChat(pair.a()) && ConnectChat(pair.b()); }

    // A chat user on the hub, of the game's chat application, connected.
    kits::ScriptedPeer& Peer(const char* id) {
        const std::string app = A([] { return kits::Services::Get().realtime().settings().appIdChat; });
        peers.push_back(std::make_unique<kits::ScriptedPeer>(pair.hub, id, id, app));
        peers.back()->ChatConnect();
        return *peers.back();
    }
    std::vector<std::unique_ptr<kits::ScriptedPeer>> peers;

    // The private chat texts `sender` sent to `target`, in order.
    Lines ChatFromTo(std::string_view sender, std::string_view target) const {
        Lines out;
        for (const kits::OutboxEntry& e : pair.hub->outbox())
            if (e.what == kits::OutboxEntry::What::PrivateMessage && e.sender == sender && e.name == target &&
                !e.args.empty())
                out.push_back(e.args[0].AsString());
        return out;
    }
};

}  // namespace friendtest
