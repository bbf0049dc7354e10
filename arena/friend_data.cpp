#include "arena/friend_data.h"

#include "engine/core/engine.h"
#include "engine/storage/preferences.h"
#include "foundation/engine_local.h"
#include "foundation/json_helper.h"

FriendData* FriendData::Instance() {
    return &PerEngine<FriendData>();
}

Friend* FriendData::FindByArenaID(std::string_view arenaID) {
    for (Friend& f : friends)
        if (f.arenaID == arenaID) return &f;
    return nullptr;
}

void FriendData::SetActive(std::string_view arenaID, std::string_view nickName) {
    if (Friend* f = FindByArenaID(arenaID)) {
        f->isActive = true;
        f->arenaID = std::string(arenaID);
        f->nickName = std::string(nickName);
    } else if (static_cast<int>(friends.size()) < maxFriend) {
        Friend added;
        added.isActive = true;
        added.arenaID = std::string(arenaID);
        added.nickName = std::string(nickName);
        friends.push_back(std::move(added));
    } else {
        return;
    }
    SaveList();
}

bool FriendData::SetArenaState(std::string_view arenaID, bool isOnline, bool isRoom, std::string_view room) {
    Friend* f = FindByArenaID(arenaID);
    if (!f) return false;
    f->isOnline = isOnline;
    f->isRoom = isRoom;
    f->room = std::string(room);
    return true;
}

void FriendData::SaveList() const {
    std::vector<std::string> items;
    items.reserve(friends.size());
    for (const Friend& f : friends)
        items.push_back(engine::ToJson(f, true));
    engine::Prefs::Encrypted().SetString(kSaveKey, JsonHelper::ToJson(items, true));
}

ArenaFriendList* ArenaFriendList::Instance() {
    return engine::FindObjectOfType<ArenaFriendList>();
}

void ArenaFriendList::Refresh() {
    if (gameObject()->activeInHierarchy()) RefreshScroller();
}

void ArenaFriendList::RefreshScroller() {}

// Scaffolding: the friends issue builds the window's rows and controls; until then it is the bare window.
engine::GameObject* BuildFriendWindow(engine::GameObject* parent) {
    engine::GameObject* window = engine::GameObject::Create("ArenaFriendList");
    if (parent) window->transform()->SetParent(parent->transform(), false);
    window->AddComponent<ArenaFriendList>();
    window->SetActive(false);
    return window;
}
