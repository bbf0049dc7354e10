#pragma once
// The player's arena friends: records keyed by arena id, saved at once after every change of membership
// or nickname (pending requests are saved, never loaded again), and the friend window that lists them in
// a recycling list: add by id, challenge by mail, remove, and a friendly duel with a friend who is online
// and not playing.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/codec/json_record.h"
#include "engine/core/component.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_input_field.h"
#include "engine/ui/ui_list_view.h"
#include "foundation/singletons.h"

class HerosDecManager;
class PlayerData;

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

class FriendData : public SingletonScriptableObject<FriendData> {
  public:
    static constexpr const char* kSaveKey = "FriendsList";
    static constexpr const char* kContentFile = "friends.json";

    // The content of friends.json.
    struct Settings {
        int maxFriend = 30;
        static constexpr auto Fields() {
            return std::tuple{engine::Field("maxFriend", &Settings::maxFriend)};
        }
    };

    int maxFriend = 30;
    std::vector<Friend> friends;  // in order of addition

    FriendData() = default;
    explicit FriendData(const Settings& settings) : maxFriend(settings.maxFriend) {}

    bool IsFull() const { return static_cast<int>(friends.size()) >= maxFriend; }
    Friend* Find(std::string_view uniqID);
    // The first friend of exactly this arena id, or null.
    Friend* FindByArenaID(std::string_view arenaID);
    // A pending record for a new id while the list has room; saved.
    void AddByArenaID(std::string_view arenaID);
    // The record becomes active under this id and nickname, or an active one is added while the list has
    // room; saved either way. A full list without the id changes nothing.
    void SetActive(std::string_view arenaID, std::string_view nickName);
    void RemoveByArenaID(std::string_view arenaID);
    // The presence of a friend the list holds; false (and nothing) for another id. Not saved.
    bool SetArenaState(std::string_view arenaID, bool isOnline, bool isRoom, std::string_view room);
    // The chat's status numbers: 2 online, 6 playing in the room `message`, any other offline.
    void SetArenaState(std::string_view arenaID, int status, std::string_view message);
    void SetArenaNickName(std::string_view arenaID, std::string_view nickName);
    void ResetArenaStateAll();
    // Every record, as an array of each record's indented JSON text.
    void SaveList() const;
    // The active records saved; a text that cannot be read is kept aside in the store.
    void LoadList();
};

// friends.json into the data objects; stops the start when its cap is not a positive number.
void LoadFriendData(engine::Engine& e);

// A friend's row state: -1 pending, 0 offline, 1 online, 2 playing.
int FriendState(const Friend& f);

// The duel challenge sent by mail to the typed id.
struct ChallengeMail {
    std::string senderID;
    std::string senderName;
    std::string receiver;  // the typed id without its first letter
    std::string title = "Fight";
    std::string message = "Come on!!";
    int itemID = 900;
    int itemCount = 1;
};

class FriendCellView : public engine::ListViewCell {
  public:
    using SelectedDelegate = std::function<void(FriendCellView*)>;
    using FriendRemoveDelegate = std::function<void(FriendCellView*)>;
    using FriendMatchDelegate = std::function<void(FriendCellView*)>;

    SelectedDelegate selected;
    FriendRemoveDelegate removed;
    FriendMatchDelegate matched;
    engine::Ref<engine::Text> idText;
    engine::Ref<engine::Text> nickNameText;
    engine::Ref<engine::GameObject> onlineUI;
    engine::Ref<engine::GameObject> onlinePlayingUI;
    engine::Ref<engine::Image> profileImage;
    engine::Ref<engine::Image> stateIcon;
    engine::Ref<engine::Text> stateText;
    std::vector<std::string> stateSprites;  // states 0, 1, 2
    engine::Ref<engine::GameObject> menuUI;
    engine::Ref<engine::GameObject> selectUI;
    engine::Ref<engine::GameObject> removeOKUI;
    engine::Ref<engine::GameObject> battleLockUI;
    engine::Ref<engine::GameObject> waitUI;
    bool isRemove = false;  // the remove confirmation is open

    FriendCellView();
    // The friend's arena id (the row object's name).
    const std::string& arenaID() const;
    void SetData(const Friend& f, std::string_view selectedFriendID);
    void OnSelected();
    void OnRemoved();
    void OnRemovedOK();
    void OnMatched();
    void OnMatching(bool isPlay);
};

class ArenaFriendList : public engine::Component, public engine::IListViewDelegate {
  public:
    static constexpr float kSelectedSize = 150;
    static constexpr float kCellSize = 70;

    PlayerData* playerData = nullptr;
    FriendData* friendData = nullptr;
    engine::Ref<engine::Text> myIDText;
    engine::Ref<engine::InputField> findFriendIDText;
    engine::Ref<engine::Text> countText;
    engine::Ref<engine::GameObject> addFriendUI;
    std::string selectedFriendID;
    HerosDecManager* herosDec = nullptr;
    std::string str;
    engine::Ref<engine::ListView> scroller;
    engine::Ease scrollerTweenType = engine::Ease::EaseOutQuad;
    float scrollerTweenTime = 0.3f;
    // Builds one row under the list's content; set by the builder.
    std::function<engine::GameObject*(engine::GameObject*)> buildCell;

    // The scene's window, or null; never makes one.
    static ArenaFriendList* Instance();
    // Where the challenge goes; the platform connector by default.
    static std::function<void(const ChallengeMail&)>& mailSender();

    ArenaFriendList();
    void Start() override;
    void Update() override;

    // Redraws while the window shows.
    void Refresh();
    void RefreshScroller();
    void DoClose();
    void AddFriend();
    void DoFindFrienlyArena();
    void SetSelectCell(int index);
    void Unselected();
    void CellViewSelected(FriendCellView* row);
    void RemoveFriend(FriendCellView* row);
    void PlayMatch(FriendCellView* row);

    int GetNumberOfCells(engine::ListView& list) override;
    float GetCellViewSize(engine::ListView& list, int dataIndex) override;
    engine::ListViewCell* GetCellView(engine::ListView& list, int dataIndex, int cellIndex) override;

  private:
    std::string TypedID() const;
    Friend* FriendOf(FriendCellView* row) const;
    bool started_ = false;
};

// The friend window under `parent`, hidden until shown.
engine::GameObject* BuildFriendWindow(engine::GameObject* parent);
