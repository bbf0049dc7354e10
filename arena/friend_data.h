#pragma once
// The friend list, as far as the matchmaking uses it: the lookup by arena id, a friend marked active once a
// friendly duel brings the two together, and the presence the service reports. The window that shows it
// redraws on Refresh.
#include <string>
#include <string_view>
#include <vector>

#include "engine/codec/json_record.h"
#include "engine/core/component.h"

struct Friend {
    bool isActive = false;
    std::string nickName;
    std::string uniqID;
    std::string arenaID;
    bool isOnline = false;
    bool isRoom = false;
    std::string room;

    static constexpr auto Fields() {
        return std::tuple{
            engine::Field("isActive", &Friend::isActive), engine::Field("nickName", &Friend::nickName),
            engine::Field("uniqID", &Friend::uniqID),     engine::Field("arenaID", &Friend::arenaID),
            engine::Field("isOnline", &Friend::isOnline), engine::Field("isRoom", &Friend::isRoom),
            engine::Field("room", &Friend::room)};
    }
};

// Scaffolding: the friends issue completes this (adding, removing, loading and the status form of the
// presence).
class FriendData {
  public:
    static constexpr const char* kSaveKey = "FriendsList";

    int maxFriend = 30;
    std::vector<Friend> friends;  // in order of addition

    // The current engine's list.
    static FriendData* Instance();

    // The first friend of exactly this arena id, or null.
    Friend* FindByArenaID(std::string_view arenaID);
    // The record becomes active under this id and nickname, or an active one is added while the list has
    // room; saved either way. A full list without the id changes nothing.
    void SetActive(std::string_view arenaID, std::string_view nickName);
    // The presence of a friend the list holds; false (and nothing) for another id. Not saved.
    bool SetArenaState(std::string_view arenaID, bool isOnline, bool isRoom, std::string_view room);
    // Every record, as an array of each record's indented JSON text.
    void SaveList() const;
};

// Scaffolding: the friends issue completes this (its rows, selection and buttons).
class ArenaFriendList : public engine::Component {
  public:
    // The scene's window, or null.
    static ArenaFriendList* Instance();
    // Redraws while the window shows.
    void Refresh();
    void RefreshScroller();
};

// The friend window under `parent`, hidden until shown.
engine::GameObject* BuildFriendWindow(engine::GameObject* parent);
