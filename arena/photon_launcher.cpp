/*
 * Brings a player through connecting and matching into a duel room. Start leads to Connect, and
 * from there the service's notices drive the work: reaching the master server starts
 * ConnectRoutine, which picks one of three ways into a room, and the failure notices choose what
 * follows. Three members steer this: isFriendlyBattle parts the friendly path from the ranked one,
 * isRoom marks a room asked for or held, and invitedRoom_ tells a failed challenge join from other
 * failures. The second player's entry makes the master load the duel, while a cancel or a lost
 * connection ends in the main menu.
 */
#include "arena/photon_launcher.h"

#include "arena/photon_chat_manager.h"
#include "arena/photon_manager.h"
#include "board/block_manager.h"
#include "engine/storage/preferences.h"
#include "foundation/engine_local.h"
#include "foundation/game_manager.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "foundation/top_popup_manager.h"
#include "kits/chat.h"
#include "kits/services.h"
#include "modes/mode_widgets.h"

namespace {

kits::Realtime& Service() {
    return kits::Services::Get().realtime();
}

using mode_widgets::Row;
using mode_widgets::Show;
using mode_widgets::Word;

void Banner(const std::string& message, float seconds) {
    if (TopPopupManager* banner = TopPopupManager::Instance()) banner->Popup(message, seconds);
}

void SetChatStatus(int status, std::optional<std::string> message) {
    if (PhotonChatManager* chat = PhotonChatManager::Instance()) chat->SetStatus(status, std::move(message));
}

// Every "{n}" of `format` replaced by the n-th value.
std::string Fill(std::string format, const std::vector<std::string>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string mark = "{" + std::to_string(i) + "}";
        // The search resumes behind the inserted value, so a value that itself contains the mark
        // is not replaced again and the loop ends. "<{0}>" with the value "Kim" gives "<Kim>".
        for (size_t at = format.find(mark); at != std::string::npos;
             at = format.find(mark, at + values[i].size()))
            format.replace(at, mark.size(), values[i]);
    }
    return format;
}

// The rank is also listed for the lobby because JoinRoom filters random rooms by it: ranked rooms
// carry 1, friendly ones 0. User ids are published since OnJoinedRoom passes the opponent's id to
// the friend data. The player time-to-live of 30000 ms keeps a dropped player's place for 30
// seconds, the window in which Reconnect can rejoin.
kits::RoomOptions DuelRoom(int rank, int maxPlayers) {
    kits::RoomOptions o;
    o.maxPlayers = maxPlayers;
    o.customRoomProperties = {{"Rank", rank}};
    o.customRoomPropertiesForLobby = {"Rank"};
    o.publishUserId = true;
    o.cleanupCacheOnLeave = false;
    o.playerTtl = PhotonLauncher::kPlayerTtlMs;
    return o;
}

// Held per engine and not in the component, so the chosen friend does not depend on one launcher's
// lifetime.
struct LauncherState {
    std::optional<Friend> friendlyFriend;
};

}  // namespace

std::optional<Friend>& PhotonLauncher::friendlyFriend() {
    return PerEngine<LauncherState>().friendlyFriend;
}

PhotonLauncher::PhotonLauncher() {
    // Update hands this same string to the back-key handler, so the two spellings must stay equal.
    RegisterMessage("DisconnectAndRecharge", &PhotonLauncher::DisconnectAndRecharge);
}

std::string PhotonLauncher::StatsLine(int players, int playersInRooms, int rooms) {
    // The order of the values is the order of the marks: 12 players, 8 of them in rooms, and 4
    // rooms give "Player (12/8), Rooms (4)".
    return Fill(kStatsFormat,
                {std::to_string(players), std::to_string(playersInRooms), std::to_string(rooms)});
}

void PhotonLauncher::Awake() {
    // With scene sync on, the other client follows the scene the master loads, which is why only
    // the master calls LoadArena.
    Service().SetAutomaticallySyncScene(true);
    GameManager* manager = GameManager::instance();
    if (!playerData)
        playerData = manager && manager->playerData ? manager->playerData : PlayerData::Instance();
    // As with the player data, a pointer already set is kept, then the game manager's is taken,
    // and the singleton is the last resort.
    if (!stageData) stageData = manager && manager->stageData ? manager->stageData : StageData::Instance();
    if (!friendData) friendData = FriendData::Instance();
    // CancelRoutine writes this flag back, so the mode outlasts a cancelled wait.
    isFriendlyBattle = engine::Prefs::Encrypted().GetBool("IsFriendlyBattle", false);
}

void PhotonLauncher::Start() {
    Service().SetOfflineMode(false);
    Show(connectUI, false);
    if (isConnect) {
        Show(connectUI, true);
        Connect(sceneName);
    }
    // Stays hidden until OnJoinedRoom has a friend's nickname to put in it.
    if (engine::Text* other = otherText.get()) other->gameObject()->SetActive(false);
    if (PhotonChatManager* chat = PhotonChatManager::Instance()) chat->Reconnect();
}

void PhotonLauncher::Update() {
    // The back key cancels the wait, as the cancel button does.
    GameManager::UpdateBackKey(gameObject(), "DisconnectAndRecharge");
    kits::Realtime& rt = Service();
    if (engine::Text* info = infoText.get())
        info->text = StatsLine(rt.CountOfPlayers(), rt.CountOfPlayersInRooms(), rt.CountOfRooms());
}

void PhotonLauncher::SetConnectText(const std::string& text) {
    if (engine::Text* line = connectText.get()) line->text = text;
}

// ---------------------------------------------------------------- connecting

void PhotonLauncher::Connect(const std::string& scene) {
    if (stageData) stageData->StartScene(scene);
    kits::Realtime& rt = Service();
    const std::string userId = playerData ? playerData->PhotonUserID() : std::string();
    // The arena id is the prefix and the player's id; the prefix alone is no one yet.
    if (!playerData || userId == playerData->photonMaskID) {
        Banner(Word("No player id yet. Try again in a moment."), kJoinFailedSeconds);
        GameManager::LoadSceneAsync("MainMenuScene");
        return;
    }
    rt.SetUserId(userId);
    rt.SetNickName(playerData->NickName());
    // Set before the routine may read it.
    isConnecting = true;
    Show(connectUI, true);
    SetConnectText(Row(170));
    // A client that is already connected gets no new master-server notice from this call, so the
    // routine is started here. Otherwise OnConnectedToMaster starts it.
    if (rt.IsConnected()) {
        StartConnectRoutine();
    } else {
        rt.SetAppVersion(gameVersion);
        // A connection refused at once ends as a lost one does.
        if (!rt.Connect()) OnDisconnected(kits::DisconnectCause::InvalidSettings);
    }
}

void PhotonLauncher::StartScene() {
    GameManager::LoadScene(sceneName);
}

// Rejoins the room whose name OnJoinedRoom stored in the stage data, or reconnects first when the
// link is down. The result tells whether the attempt got under way, not that the room was entered;
// that comes later as a notice. Without stage data a connected client has no room name and gets
// false.
bool PhotonLauncher::Reconnect() {
    kits::Realtime& rt = Service();
    if (rt.IsConnected()) {
        isConnecting = stageData && rt.RejoinRoom(stageData->roomName);
    } else {
        rt.SetAppVersion(gameVersion);
        isConnecting = rt.ReconnectAndRejoin();
    }
    if (isConnecting) {
        Show(connectUI, true);
        SetConnectText(Row(170));
    }
    return isConnecting;
}

void PhotonLauncher::StartConnectRoutine() {
    // Leaving a room brings the client back to the master server; a routine under way goes on alone.
    if (routineRunning_) return;
    StartCoroutine(ConnectRoutine());
}

// The order of the branches is a priority: an accepted challenge wins over the friendly mode, and
// that over a random ranked room.
engine::Routine PhotonLauncher::ConnectRoutine() {
    routineRunning_ = true;
    engine::PreferenceStore& prefs = engine::Prefs::Encrypted();
    kits::Realtime& rt = Service();
    const std::string invited = prefs.GetString("FriendlyBattleRoomName", "");
    if (!invited.empty()) {
        if (rt.InRoom()) rt.LeaveRoom();
        // A join by name has to go through the master server, and leaving a room takes some frames
        // to get back there. The notice sent on arrival calls StartConnectRoutine again, which
        // routineRunning_ turns away while this loop waits.
        while (!(rt.State() == kits::ClientState::ConnectedToMaster && rt.IsConnectedAndReady()))
            co_await engine::NextFrame();
        // The stored invitation is used up before the join, so a later visit does not follow it
        // again. invitedRoom_ carries the name on for JoinByNameFailed.
        prefs.DeleteKey("FriendlyBattleRoomName");
        invitedRoom_ = invited;
        rt.JoinRoom(invited);
    } else if (isFriendlyBattle) {
        isRoom = false;
        CreateRoomFriendly(prefs.GetString("FriendlyBattleMatchingFriendID", ""));
    } else if (isConnecting) {
        JoinRoom();
    }
    routineRunning_ = false;
}

// ---------------------------------------------------------------- rooms

void PhotonLauncher::JoinRoom() {
    // The filter matches the rank that CreateRoom gives its rooms. When no room fits,
    // OnJoinRandomFailed makes one.
    Service().JoinRandomRoom({{"Rank", 1}}, maxPlayersPerRoom);
}

void PhotonLauncher::CreateRoom() {
    Service().CreateRoom("", DuelRoom(1, maxPlayersPerRoom));
}

// Sets isRoom at once, before the service answers, so Matching and FindFriends do nothing
// meanwhile. Being invisible and of rank 0 keeps the room out of random matching; the friend gets
// in by the name sent over chat.
void PhotonLauncher::CreateRoomFriendly(const std::string& friendID) {
    isRoom = true;
    kits::RoomOptions options = DuelRoom(0, maxPlayersPerRoom);
    options.isVisible = false;
    Friend* found = friendData ? friendData->FindByArenaID(friendID) : nullptr;
    // A copy, so it stays valid whatever happens to the friend list; an unknown id clears the
    // friend of an earlier duel.
    friendlyFriend() = found ? std::optional<Friend>(*found) : std::nullopt;
    // Player "A1" challenging "B2" gets the room "A1:B2". Chat messages are split at single
    // spaces, so the name must not contain one.
    friendlyRoomName = (playerData ? playerData->PhotonUserID() : std::string()) + ":" + friendID;
    kits::Realtime& rt = Service();
    rt.CreateRoom(friendlyRoomName, options);
    if (PhotonChatManager* chat = PhotonChatManager::Instance())
        chat->BattleFriend(friendID, rt.NickName(), friendlyRoomName);
}

void PhotonLauncher::LoadArena() {
    // Set before loading, so that another entry notice cannot start the load twice.
    arenaLoaded_ = true;
    LoadArenaForRoom(stageData, friendData);
}

// Runs on room list updates, but not once a room is asked for or held. The own id is left out, and
// the answer arrives in OnFriendListUpdate.
void PhotonLauncher::FindFriends() {
    if (isRoom || !friendData || friendData->friends.empty()) return;
    const std::string own = playerData ? playerData->PhotonUserID() : std::string();
    friendsLUT.clear();
    for (const Friend& f : friendData->friends)
        if (f.arenaID != own) friendsLUT.push_back(f.arenaID);
    if (friendsLUT.empty()) {
        SetConnectText("No Friends Found");
        return;
    }
    Service().FindFriends(friendsLUT);
    SetConnectText("Finding Friends...");
}

void PhotonLauncher::JoinToFriendRoom() {
    isRoom = true;
    Service().JoinRoom(friendlyRoomName);
}

void PhotonLauncher::Matching(const std::string& friendID) {
    if (!isRoom) CreateRoomFriendly(friendID);
}

// ---------------------------------------------------------------- leaving

void PhotonLauncher::DisconnectAndRecharge() {
    if (cancelling_) return;
    cancelling_ = true;
    StartCoroutine(CancelRoutine());
}

// The challenged friend is told first, while this side is still in its room. The preferences are
// written before the final wait, so they are in place when the menu loads, about 1.2 seconds after
// the cancel.
engine::Routine PhotonLauncher::CancelRoutine() {
    co_await engine::WaitForSeconds(0.2f);
    if (isFriendlyBattle && isRoom)
        if (const std::optional<Friend>& f = friendlyFriend(); f)
            if (PhotonChatManager* chat = PhotonChatManager::Instance()) chat->CancelBattleFriend(f->arenaID);
    engine::PreferenceStore& prefs = engine::Prefs::Encrypted();
    prefs.SetBool("IsArena", true);
    prefs.SetBool("IsFriendlyBattle", isFriendlyBattle);
    Show(waitUI, true);
    co_await engine::WaitForSeconds(1.0f);
    LeaveForMainMenu();
}

void PhotonLauncher::LeaveForMainMenu() {
    kits::Realtime& rt = Service();
    if (rt.State() == kits::ClientState::Disconnected) {
        isRoom = false;
        GameManager::LoadSceneAsync("MainMenuScene");
    } else {
        rt.Disconnect();
    }
}

// ---------------------------------------------------------------- service notices

void PhotonLauncher::OnConnectedToMaster() {
    SetConnectText(Row(171));
    StartConnectRoutine();
}

// The common end of a refused connection, a lost one and a cancel, which is why the cause is not
// looked at.
void PhotonLauncher::OnDisconnected(kits::DisconnectCause /*cause*/) {
    isRoom = false;
    GameManager::LoadSceneAsync("MainMenuScene");
}

void PhotonLauncher::OnJoinRandomFailed(kits::RoomError /*code*/, const std::string& /*message*/) {
    CreateRoom();
}

void PhotonLauncher::OnJoinRoomFailed(kits::RoomError /*code*/, const std::string& /*message*/) {
    JoinByNameFailed();
}

// A room that could not be made is handled as one that could not be joined.
void PhotonLauncher::OnCreateRoomFailed(kits::RoomError /*code*/, const std::string& /*message*/) {
    JoinByNameFailed();
}

void PhotonLauncher::JoinByNameFailed() {
    // The room of an accepted challenge is gone: back to the menu, never into a ranked duel instead.
    if (!invitedRoom_.empty()) {
        invitedRoom_.clear();
        engine::Prefs::Encrypted().DeleteKey("FriendlyBattleRoomName");
        Banner(kJoinFailedText, kJoinFailedSeconds);
        LeaveForMainMenu();
        return;
    }
    // A friendly host stays connected and only frees isRoom, so Matching can make a room again. A
    // ranked player goes back to the random search, which creates a room if none is found.
    if (isFriendlyBattle) {
        isRoom = false;
    } else if (isConnecting) {
        JoinRoom();
    }
}

void PhotonLauncher::OnCreatedRoom() {
    if (const kits::RealtimeRoom* room = Service().CurrentRoom())
        SetChatStatus(kits::ChatUserStatus::Playing, room->name);
}

// Runs for the maker of a room as well as for a joiner. The maker counts 1 player and returns
// early with the board still running; the joiner counts 2, stops the board and records the
// opponent.
void PhotonLauncher::OnJoinedRoom() {
    kits::Realtime& rt = Service();
    const kits::RealtimeRoom* room = rt.CurrentRoom();
    if (!room) return;
    // The challenge join has succeeded, so a later failure must not be taken for it.
    invitedRoom_.clear();
    isRoom = true;
    SetChatStatus(kits::ChatUserStatus::Playing, room->name);
    if (connectText) {
        SetConnectText(Row(172));
        const std::optional<Friend>& f = friendlyFriend();
        if (engine::Text* other = otherText.get()) {
            other->gameObject()->SetActive(isFriendlyBattle && f.has_value());
            if (isFriendlyBattle && f) other->text = Fill("<{0}>", {f->nickName});
        }
    }
    // Reconnect rejoins by this name.
    if (stageData) stageData->roomName = room->name;
    if (room->PlayerCount() <= 1) return;  // alone: the board runs on while the player waits
    if (BlockManager* board = blockManager.get()) board->OnStopAll();
    for (const kits::PlayerRef& p : rt.PlayerListOthers()) {
        if (!p) continue;
        if (stageData) stageData->otherPlayer = p;
        if (isFriendlyBattle && friendData) friendData->SetActive(p->userId, p->nickName);
    }
}

// The duel scene loads once a room, when its second player comes in.
void PhotonLauncher::OnPlayerEnteredRoom(const kits::PlayerRef& /*player*/) {
    if (Service().IsMasterClient() && !arenaLoaded_) LoadArena();
}

void PhotonLauncher::OnLeftRoom() {
    isRoom = false;
    // Passing no message takes the room's name out of the presence, so friends no longer see the
    // player in that room.
    if (PhotonChatManager* chat = PhotonChatManager::Instance(); chat && chat->isConnected)
        chat->SetStatus(kits::ChatUserStatus::Online, std::nullopt);
}

void PhotonLauncher::OnRoomListUpdate(const std::vector<kits::RoomInfo>& /*rooms*/) {
    FindFriends();
}

void PhotonLauncher::OnFriendListUpdate(const std::vector<kits::FriendInfo>& friends) {
    if (!isFriendlyBattle) return;
    if (friends.empty()) {
        SetConnectText("No Friends Found");
    } else if (friendData) {
        for (const kits::FriendInfo& f : friends)
            if (f.isInRoom) friendData->SetArenaState(f.userId, f.isOnline, f.isInRoom, f.room);
    }
    // Reached for an empty answer too, so the list on screen is refreshed either way.
    if (ArenaFriendList* list = ArenaFriendList::Instance()) list->Refresh();
}
