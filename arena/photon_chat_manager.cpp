/*
 * Keeps the player's chat connection and runs the friend protocol over it, as private text
 * messages that begin with '>'. The client reports to the manager as its listener; an incoming
 * line passes from OnPrivateMessage to HandleProtocol, which updates FriendData, shows or hides
 * the two request popups and sends answers. The popups' buttons and the back key return as named
 * messages and reply to the player whose request was stored. One instance per engine owns the
 * connection, and friends must be loaded before connecting, because OnConnected announces them.
 * Typed lines and backslash commands enter by a separate path.
 */
#include "arena/photon_chat_manager.h"

#include <charconv>

#include "arena/chat_protocol.h"
#include "arena/friend_data.h"
#include "arena/photon_launcher.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/storage/preferences.h"
#include "foundation/engine_local.h"
#include "foundation/game_manager.h"
#include "foundation/player_data.h"
#include "foundation/ref_widgets.h"
#include "foundation/sound_manager.h"
#include "foundation/top_popup_manager.h"
#include "foundation/ui_parts.h"
#include "kits/services.h"
#include "modes/mode_widgets.h"

namespace {

using ref_widgets::SetText;

// Kept per engine through PerEngine instead of in a plain static, so two engines in one process do
// not share a manager.
struct ChatState {
    engine::Ref<PhotonChatManager> instance;
};

kits::Chat& Client() {
    return kits::Services::Get().chat();
}

std::string ActiveSceneName() {
    return engine::SceneManager::GetActiveScene().name();
}

// The command line's lists: split at spaces and commas, empty pieces left out.
std::vector<std::string> Names(std::string_view text) {
    std::vector<std::string> names;
    // Two separators in a row give an empty piece: "a, b" splits into "a", "" and "b", and the
    // middle one is dropped.
    for (std::string& w : SplitAll(text, " ,"))
        if (!w.empty()) names.push_back(std::move(w));
    return names;
}

// Takes the sound as a member pointer so the check for a missing sound manager is made in one
// place.
void Sfx(void (SoundManager::*play)()) {
    if (SoundManager* sound = SoundManager::instance()) (sound->*play)();
}

std::string TextOf(const engine::Ref<engine::Text>& text) {
    return text ? text->text : std::string();
}

bool Shows(const engine::Ref<engine::GameObject>& obj) {
    return obj && obj->activeSelf();
}

}  // namespace

// Searches the scene while no manager is recorded, so it can find one whose Awake has not run yet.
// The result is null when the scene has none.
PhotonChatManager* PhotonChatManager::Instance() {
    ChatState& state = PerEngine<ChatState>();
    if (!state.instance) state.instance = engine::FindObjectOfType<PhotonChatManager>();
    return state.instance.get();
}

// These names are the ones BuildChatManager gives its buttons and Update gives the back key;
// renaming one means changing it there too.
PhotonChatManager::PhotonChatManager() {
    RegisterMessage("DoAddFriend", &PhotonChatManager::DoAddFriend);
    RegisterMessage("DoCancelFriend", &PhotonChatManager::DoCancelFriend);
    RegisterMessage("DoBattleFriendOK", &PhotonChatManager::DoBattleFriendOK);
    RegisterMessage("DoBattleFriendNO", &PhotonChatManager::DoBattleFriendNO);
}

// The first manager wins. A second one destroys its own object and returns before SetListener, so
// the client keeps reporting to the live one.
void PhotonChatManager::Awake() {
    ChatState& state = PerEngine<ChatState>();
    if (state.instance && state.instance.get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    state.instance = this;
    if (isDontDestory) engine::DontDestroyOnLoad(gameObject());
    Client().SetListener(this, this);
    // Taken now so that the first Update does not mistake the starting focus for a change and call
    // Reconnect.
    hadFocus_ = engine::Engine::Get().focused();
}

// Friends are loaded before Connect, since OnConnected goes through the list. Without an app id or
// a user name no connection is made here; a later focus change tries again through Reconnect.
void PhotonChatManager::Start() {
    if (Instance() != this) return;
    UserName = WholeArenaId();
    if (!friendData) friendData = FriendData::Instance();
    if (friendData) friendData->LoadList();
    chatAppSettings = kits::Services::Get().realtime().settings();
    if (!chatAppSettings.appIdChat.empty() && !UserName.empty()) Connect();
    HideInvite();
}

// A quit request ends the frame's work after disconnecting. Losing focus and gaining it both call
// Reconnect, which does nothing unless the client is fully disconnected. If both popups show, the
// back key goes to the battle request first.
void PhotonChatManager::Update() {
    if (Instance() != this) return;
    engine::Engine& e = engine::Engine::Get();
    if (e.quitRequested()) {
        Client().Disconnect();
        return;
    }
    if (e.focused() != hadFocus_) {
        hadFocus_ = e.focused();
        Reconnect();
    }
    if (isService) Client().Service();
    // The back key declines a request on show, as its button does.
    if (Shows(battleFriendUI))
        GameManager::UpdateBackKey(gameObject(), "DoBattleFriendNO");
    else if (Shows(inviteFriendUI))
        GameManager::UpdateBackKey(gameObject(), "DoCancelFriend");
}

// Compares with the record directly, because Instance() would search the scene if the record were
// empty. A duplicate being torn down must not cut the live manager's connection.
void PhotonChatManager::OnDisable() {
    if (PerEngine<ChatState>().instance.get() == this) Client().Disconnect();
}

void PhotonChatManager::OnDestroy() {
    ChatState& state = PerEngine<ChatState>();
    if (state.instance.get() != this) return;
    // Cleared so that the next Instance() call searches afresh for a successor.
    state.instance = nullptr;
    Client().Disconnect();
}

// An id equal to photonMaskID counts as no id yet and gives an empty string, which both Start and
// Reconnect take as a reason not to connect.
std::string PhotonChatManager::WholeArenaId() const {
    PlayerData* player = PlayerData::Instance();
    if (!player) return {};
    std::string id = player->PhotonUserID();
    return id == player->photonMaskID ? std::string() : id;
}

// ---------------------------------------------------------------- connection

void PhotonChatManager::Connect() {
    // Zero until OnConnected sets Online, so a status from an earlier connection is not carried
    // over.
    onlineStatus = 0;
    Client().Connect(chatAppSettings.appIdChat, chatAppSettings.chatAppVersion, UserName);
}

// Acts in the Disconnected state alone, so an attempt under way is not started twice. Settings and
// name are fetched again only while empty; a name once found is kept.
void PhotonChatManager::Reconnect() {
    if (Client().State() != kits::ChatState::Disconnected) return;
    if (chatAppSettings.appIdChat.empty()) chatAppSettings = kits::Services::Get().realtime().settings();
    // The server's id may have come since the start.
    if (UserName.empty()) UserName = WholeArenaId();
    if (!chatAppSettings.appIdChat.empty() && !UserName.empty()) Connect();
}

// Goes back to plain Online with no message, even if the player was marked Playing before the
// connection dropped. Code that needs another status has to call SetStatus again after this.
void PhotonChatManager::OnConnected() {
    isConnected = true;
    onlineStatus = kits::ChatUserStatus::Online;
    onlineStatusMessage.reset();
    Client().SetOnlineStatus(kits::ChatUserStatus::Online);
    AddFriends();
}

void PhotonChatManager::OnDisconnected() {
    isConnected = false;
}

// While the client cannot chat the call is dropped, not queued, and onlineStatus keeps its old
// value. An absent message takes the overload without one, while an empty string is still sent as
// a message.
void PhotonChatManager::SetStatus(int status, std::optional<std::string> message) {
    if (!Client().CanChat()) return;
    onlineStatus = status;
    onlineStatusMessage = message;
    if (message)
        Client().SetOnlineStatus(status, kits::NetValue(*message));
    else
        Client().SetOnlineStatus(status);
}

// Silently drops the message when the client cannot chat; callers get no sign of it. The overload
// with a single argument is something else: it handles a typed line.
void PhotonChatManager::SendChatMessage(std::string_view targetID, std::string_view message) {
    if (Client().CanChat()) Client().SendPrivateMessage(targetID, kits::NetValue(std::string(message)));
}

// ---------------------------------------------------------------- friends

std::vector<std::string> PhotonChatManager::ActiveFriendIds() const {
    // Pending friends are left out, as is the player's own id, so neither is asked for a status or
    // registered with the client.
    std::vector<std::string> ids;
    if (!friendData) return ids;
    for (const Friend& f : friendData->friends)
        if (f.isActive && f.arenaID != UserName) ids.push_back(f.arenaID);
    return ids;
}

// Call this after the friend list changes, not before, since it rebuilds friendsLUT from the
// records. Every call sends one >GetStatus to each active friend, then registers the whole set
// with the client.
void PhotonChatManager::AddFriends() {
    friendsLUT = ActiveFriendIds();
    for (const std::string& id : friendsLUT)
        SendChatMessage(id, ">GetStatus");
    if (!friendsLUT.empty() && Client().CanChat()) Client().AddFriends(friendsLUT);
    isChagedFriendList = true;
}

void PhotonChatManager::GetFriendsStatus() {
    for (const std::string& id : ActiveFriendIds())
        SendChatMessage(id, ">GetStatus");
}

// The text carries just the nickname; the receiver takes the id from the message's sender. The
// nickname comes last because the rest of the line is read as one field.
void PhotonChatManager::InviteFriend(std::string_view friendID, std::string_view playerNickName) {
    SendChatMessage(friendID, ">Invite " + std::string(playerNickName));
}

void PhotonChatManager::RemoveFriend(std::string_view friendID) {
    SendChatMessage(friendID, ">RemoveFriend");
}

void PhotonChatManager::BattleFriend(std::string_view friendID, std::string_view playerNickName,
                                     std::string_view roomName) {
    SendChatMessage(friendID, BattleLine(playerNickName, roomName));
}

void PhotonChatManager::CancelBattleFriend(std::string_view friendID) {
    SendChatMessage(friendID, ">BattleCancel");
}

// A message that is missing or not text is passed on as an empty string. That covers the array
// sent by the typed \state command.
void PhotonChatManager::OnStatusUpdate(const std::string& user, int status, bool gotMessage,
                                       const kits::NetValue& message) {
    const std::string* text = gotMessage ? message.Get<std::string>() : nullptr;
    if (friendData) friendData->SetArenaState(user, status, text ? *text : std::string());
    isChagedFriendList = true;
}

// ---------------------------------------------------------------- the popups

void PhotonChatManager::HideInvite() {
    mode_widgets::Show(inviteFriendUI, false);
}

void PhotonChatManager::HideBattle() {
    mode_widgets::Show(battleFriendUI, false);
}

// SetActive comes before AddFriends so the new friend is already among the ids asked and
// registered. The id is read back from the popup's text, where >Invite put it.
void PhotonChatManager::DoAddFriend() {
    const std::string id = TextOf(inviteFriendIDText);
    if (friendData && !id.empty()) friendData->SetActive(id, TextOf(inviteFriendNickText));
    AddFriends();
    HideInvite();
    Sfx(&SoundManager::PlayFlip);
    PlayerData* player = PlayerData::Instance();
    if (!id.empty()) SendChatMessage(id, ">InviteOK " + (player ? player->NickName() : std::string()));
}

// Leaves the friend list alone. At the other end >InviteNO leads to FriendGone, which removes the
// pending record there.
void PhotonChatManager::DoCancelFriend() {
    HideInvite();
    Sfx(&SoundManager::PlayClose);
    const std::string id = TextOf(inviteFriendIDText);
    if (!id.empty()) SendChatMessage(id, ">InviteNO");
}

void PhotonChatManager::DoBattleFriendOK() {
    HideBattle();
    // Stored before either path below, so the room name is already in place when a scene load or a
    // room exit leads on to joining.
    engine::Prefs::Encrypted().SetString("FriendlyBattleRoomName", battleFriendRoomName);
    if (ActiveSceneName() != "RoomScene") {
        GameManager::LoadSceneAsync("RoomScene");
        SendChatMessage(battleFriendID, ">BattleOK");
        return;
    }
    // Already waiting in a room: leaving it brings the matchmaking back to join the friend's.
    kits::Realtime& rt = kits::Services::Get().realtime();
    if (rt.IsConnected() && rt.InRoom()) rt.LeaveRoom(true);
}

// Reached from the button and the back key. The challenger's manager answers >BattleNO by leaving
// its waiting room.
void PhotonChatManager::DoBattleFriendNO() {
    HideBattle();
    SendChatMessage(battleFriendID, ">BattleNO");
}

void PhotonChatManager::Toast(int row) {
    if (TopPopupManager* banner = TopPopupManager::Instance())
        banner->Popup(mode_widgets::Row(row), kToastSeconds);
}

// ---------------------------------------------------------------- the protocol

void PhotonChatManager::OnPrivateMessage(const std::string& sender, const kits::NetValue& message,
                                         const std::string& channelName) {
    // Ordinary chat, empty texts and non-text payloads such as the test bytes stop here; just text
    // starting with '>' is protocol. The channel is noted before handling because DropChannel
    // works on it.
    const std::string* text = message.Get<std::string>();
    if (!text || text->empty() || text->front() != '>') return;
    channel_ = channelName;
    HandleProtocol(sender, *text);
}

// Removes the channel of the latest protocol message, so it makes sense only while that message is
// being handled.
void PhotonChatManager::DropChannel() {
    Client().RemovePrivateChannel(channel_);
}

// Serves both a refused invite and a removal by the other side. The record goes first, so that
// AddFriends no longer includes the sender.
void PhotonChatManager::FriendGone(const std::string& sender) {
    DropChannel();
    if (friendData) friendData->RemoveByArenaID(sender);
    AddFriends();
    isChagedFriendList = true;
    HideInvite();
    Toast(kRowFriendGone);
}

// An invite in full: A sends ">Invite Ann" and B's popup opens. On acceptance B stores A as
// active, asks A's status and sends ">InviteOK Bob". A still holds B as pending, so its record
// turns active and AddFriends then asks B's status in return. Lines lacking a field they need are
// ignored.
void PhotonChatManager::HandleProtocol(const std::string& sender, const std::string& text) {
    const ChatProtocolLine line = ParseChatProtocolLine(text);
    const std::string& word = line.word;
    // The fields; a nickname is the rest of the line, so spaces in it survive.
    const std::optional<std::string>& rest = line.rest;
    if (sender == UserName) {
        // The copy of an own message: only the channel of a finished challenge goes.
        if (word == ">BattleOK" || word == ">BattleCancel") DropChannel();
        return;
    }
    // Finds pending records as well as active ones, and is null for a stranger. It points into the
    // friend list, so do not use it after a call that adds or removes records.
    Friend* known = friendData ? friendData->FindByArenaID(sender) : nullptr;
    if (word == ">GetStatus") {
        if (known) {
            // Status and nickname go out together, so a friend who asks also learns of a changed
            // name.
            SendChatMessage(sender, StatusLine(onlineStatus, onlineStatusMessage.value_or(std::string())));
            PlayerData* player = PlayerData::Instance();
            SendChatMessage(sender, ">NickName " + (player ? player->NickName() : std::string()));
        } else {
            // The asker has this player listed but is not in the list here. Answering
            // >RemoveFriend makes the asker's side delete its record, and an open invite from the
            // same player is withdrawn.
            DropChannel();
            AddFriends();
            if (Shows(inviteFriendUI) && TextOf(inviteFriendIDText) == sender) HideInvite();
            SendChatMessage(sender, ">RemoveFriend");
        }
        isChagedFriendList = true;
    } else if (word == ">Status") {
        if (!line.status) return;
        if (friendData) friendData->SetArenaState(sender, *line.status, line.statusMessage);
        isChagedFriendList = true;
    } else if (word == ">NickName") {
        if (!rest) return;
        if (friendData) friendData->SetArenaNickName(sender, *rest);
        isChagedFriendList = true;
    } else if (word == ">Invite") {
        if (!rest) return;
        SetText(inviteFriendIDText, sender);
        SetText(inviteFriendNickText, *rest);
        mode_widgets::Show(inviteFriendUI, true);
    } else if (word == ">InviteOK") {
        // Only the answer to an own request counts.
        if (!rest || !known || known->isActive) return;
        DropChannel();
        // friendData needs no check here: `known` came out of it and is not null at this point.
        friendData->SetActive(sender, *rest);
        AddFriends();
        isChagedFriendList = true;
        HideInvite();
        Toast(kRowInviteAccepted);
    } else if (word == ">InviteNO" || word == ">RemoveFriend") {
        FriendGone(sender);
    } else if (word == ">Battle") {
        if (!line.battleRoomName) return;
        // A player already in a game refuses without being asked.
        if (onlineStatus == kits::ChatUserStatus::Playing) {
            HideBattle();
            SendChatMessage(sender, ">BattleNO");
            return;
        }
        // A copy of the record, so later changes to the list do not touch it. A challenger who is
        // not a friend is allowed and leaves it empty.
        PhotonLauncher::friendlyFriend() = known ? std::optional<Friend>(*known) : std::nullopt;
        battleFriendID = sender;
        SetText(battleFriendNickText, *line.battleNickName);
        battleFriendRoomName = *line.battleRoomName;
        mode_widgets::Show(battleFriendUI, true);
    } else if (word == ">BattleOK") {
        DropChannel();
        HideBattle();
    } else if (word == ">BattleNO") {
        DropChannel();
        // Only a player waiting in the friendly room made for this sender gives the wait up.
        PhotonLauncher* launcher = engine::FindObjectOfType<PhotonLauncher>();
        // The waiting room is named host, colon, guest: with UserName "A1" and sender "B2" it must
        // be "A1:B2". A refusal from anyone else, or one that arrives after the player has left
        // RoomScene, changes nothing more.
        if (ActiveSceneName() != "RoomScene" || !launcher || !launcher->isFriendlyBattle ||
            launcher->friendlyRoomName != UserName + ":" + sender)
            return;
        // This drops the game connection that holds the room; the chat stays connected.
        kits::Services::Get().realtime().Disconnect();
        HideBattle();
        Toast(kRowBattleRefused);
    } else if (word == ">BattleCancel") {
        DropChannel();
        // A cancel counts only if its sender's request is the one on show, so a late cancel cannot
        // close another player's challenge.
        if (!Shows(battleFriendUI) || battleFriendID != sender) return;
        HideBattle();
        Toast(kRowBattleRefused);
    }
}

// ---------------------------------------------------------------- the typed command line

void PhotonChatManager::ShowChannel(std::string_view channelName) {
    // Ignores an empty name or a channel not subscribed to, so the selection stays where it was.
    // Otherwise exactly the toggle with this name is left active.
    if (channelName.empty()) return;
    const bool subscribed =
        Client().PublicChannels().contains(channelName) || Client().PrivateChannels().contains(channelName);
    if (!subscribed) return;
    selectedChannelName = std::string(channelName);
    for (auto& [name, toggle] : channelToggles)
        if (engine::GameObject* t = toggle.get()) t->SetActive(name == channelName);
}

void PhotonChatManager::SendChatMessage(std::string_view inputLine) {
    if (inputLine.empty()) return;
    kits::Chat& chat = Client();
    if (inputLine == "test") {
        // The block is rebuilt only when its size differs from TestLength. Clamping at 0 matters
        // because a negative length cast to size_t would become enormous.
        if (static_cast<int>(testBytes.size()) != TestLength)
            testBytes = engine::Bytes(static_cast<size_t>(std::max(TestLength, 0)));
        chat.SendPrivateMessage(UserName, kits::NetValue(testBytes), true);
    }
    const auto& privates = chat.PrivateChannels();
    const bool isPrivate = privates.contains(selectedChannelName);
    std::string target;
    if (isPrivate) {
        // The partner is what follows the first colon: "me:you" gives "you".
        const size_t colon = selectedChannelName.find(':');
        if (colon != std::string::npos) target = selectedChannelName.substr(colon + 1);
    }
    if (inputLine.front() == '\\') {
        const size_t space = inputLine.find(' ');
        // "\msg bob hi there" splits into the word "\msg" and the argument "bob hi there"; a
        // command without a space gets an empty argument.
        const std::string_view argument =
            space == std::string_view::npos ? std::string_view() : inputLine.substr(space + 1);
        RunCommand(inputLine.substr(0, space), argument);
        return;
    }
    if (isPrivate)
        chat.SendPrivateMessage(target, kits::NetValue(std::string(inputLine)));
    else
        chat.PublishMessage(selectedChannelName, kits::NetValue(std::string(inputLine)));
}

// Words it does not know do nothing, as do commands whose arguments are missing.
void PhotonChatManager::RunCommand(std::string_view word, std::string_view argument) {
    kits::Chat& chat = Client();
    if (word == "\\state") {
        const std::vector<std::string> parts = Names(argument);
        const std::optional<int> status = parts.empty() ? std::nullopt : WholeNumber(parts[0]);
        if (!status) return;
        // The message is an array with a fixed first entry and at most one typed word: "\state 2
        // away now" sends status 2 with "i am state 0" and "away".
        kits::NetArray messages{kits::NetValue("i am state 0")};
        if (parts.size() > 1) messages.emplace_back(parts[1]);
        chat.SetOnlineStatus(*status, kits::NetValue(std::move(messages)));
    } else if (word == "\\subscribe" || word == "\\s") {
        if (std::vector<std::string> names = Names(argument); !names.empty()) chat.Subscribe(names);
    } else if (word == "\\unsubscribe" || word == "\\u") {
        if (std::vector<std::string> names = Names(argument); !names.empty()) chat.Unsubscribe(names);
    } else if (word == "\\clear") {
        // A private channel is removed altogether, while a public one just loses its messages and
        // stays subscribed.
        if (chat.PrivateChannels().contains(selectedChannelName))
            chat.RemovePrivateChannel(selectedChannelName);
        else if (kits::ChatChannel* channel = chat.PublicChannel(selectedChannelName))
            channel->ClearMessages();
    } else if (word == "\\msg") {
        // Splits at the first space alone, so "bob hi there" goes to "bob" as "hi there" with its
        // inner space kept.
        const size_t space = argument.find(' ');
        if (space == std::string_view::npos) return;
        const std::string_view target = argument.substr(0, space);
        const std::string_view body = argument.substr(space + 1);
        if (target.empty() || body.empty()) return;
        chat.SendPrivateMessage(target, kits::NetValue(std::string(body)));
    } else if (word == "\\join" || word == "\\j") {
        // Just the first word counts; without a space find gives npos and substr takes the whole
        // argument.
        const std::string name(argument.substr(0, argument.find(' ')));
        if (name.empty()) return;
        if (channelToggles.contains(name))
            ShowChannel(name);
        else
            chat.Subscribe({name});
    }
}

// ---------------------------------------------------------------- the manager's own canvas

PhotonChatManager* BuildChatManager() {
    // Safe to call repeatedly: a manager already in the scene is returned and nothing is built.
    if (PhotonChatManager* live = PhotonChatManager::Instance()) return live;
    using namespace ui_parts;
    using mode_widgets::Caption;
    using mode_widgets::Word;
    // Over every screen, under the app manager's popups, fade and banner.
    engine::GameObject* root = Canvas("PhotonChatManager", PhotonChatManager::kCanvasOrder);
    auto* chat = root->AddComponent<PhotonChatManager>();

    engine::GameObject* invite = Cover("InviteFriendUI", root);
    Picture(invite, "panel_shade", true);
    engine::GameObject* panel = Box("Panel", invite, {0, 0}, {600, 380});
    Picture(panel, "panel_talk");
    Caption(panel, "Title", {0, 130}, {560, 50}, Word("Friend request"), 34);
    // These two texts also store the request: DoAddFriend and DoCancelFriend read them back, so
    // they must hold the bare nickname and id with no label added.
    chat->inviteFriendNickText = Caption(panel, "NickName", {0, 60}, {560, 50}, "", 32);
    chat->inviteFriendIDText = Caption(panel, "ArenaID", {0, 10}, {560, 40}, "", 24);
    Button("OKButton", panel, {-130, -120}, {220, 90}, "button_orange", root, "DoAddFriend", Word("Accept"),
           30);
    Button("NOButton", panel, {130, -120}, {220, 90}, "button_gray", root, "DoCancelFriend", Word("Refuse"),
           30);
    chat->inviteFriendUI = invite;
    invite->SetActive(false);

    engine::GameObject* battle = Cover("BattleFriendUI", root);
    Picture(battle, "panel_shade", true);
    panel = Box("Panel", battle, {0, 0}, {600, 340});
    Picture(panel, "panel_talk");
    Caption(panel, "Title", {0, 110}, {560, 50}, Word("Friendly battle"), 34);
    // Display only, unlike the invite's texts: the challenger's id and room name live in
    // battleFriendID and battleFriendRoomName.
    chat->battleFriendNickText = Caption(panel, "NickName", {0, 40}, {560, 50}, "", 32);
    Button("OKButton", panel, {-130, -100}, {220, 90}, "button_orange", root, "DoBattleFriendOK",
           Word("Accept"), 30);
    Button("NOButton", panel, {130, -100}, {220, 90}, "button_gray", root, "DoBattleFriendNO", Word("Refuse"),
           30);
    chat->battleFriendUI = battle;
    battle->SetActive(false);
    return chat;
}
