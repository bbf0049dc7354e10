/*
 * Keeps the arena friend list and shows it in a window. FriendData holds the records, finds them
 * by arena id and saves the list when members or names change, while online and room states live
 * in memory only. ArenaFriendList is the list view's delegate: it builds the rows, fills them from
 * the records and gives them callbacks for select, remove and match. A row knows its friend only
 * by its object name, so each callback looks the record up again. Changes made by the chat manager
 * reach the window through a flag polled in Update.
 */
#include "arena/friend_data.h"

#include <algorithm>
#include <cctype>

#include "arena/photon_chat_manager.h"
#include "engine/core/engine.h"
#include "engine/storage/preferences.h"
#include "foundation/content.h"
#include "foundation/game_manager.h"
#include "foundation/json_helper.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "foundation/ui_parts.h"
#include "foundation/unreadable_value.h"
#include "kits/services.h"
#include "modes/mode_widgets.h"
#include "platform_services/vex_connector.h"
#include "screens/heros_dec.h"

namespace {

using mode_widgets::Show;

engine::PreferenceStore& Store() {
    return engine::Prefs::Encrypted();
}

void Sfx(void (SoundManager::*play)()) {
    if (SoundManager* sound = SoundManager::instance()) (sound->*play)();
}

// The characters go through unsigned char because isspace and toupper are undefined for negative
// values, which plain char can hold for non-ASCII bytes.
std::string Trimmed(std::string_view text) {
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && space(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && space(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return std::string(text);
}

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

constexpr engine::Color kGrey{0.55f, 0.55f, 0.55f, 1};

}  // namespace

// ---------------------------------------------------------------- the list

Friend* FriendData::Find(std::string_view uniqID) {
    for (Friend& f : friends)
        if (f.uniqID == uniqID) return &f;
    return nullptr;
}

// The pointer goes into the vector, so adding or removing a friend can invalidate it; use it
// before the list changes and copy what is needed later.
Friend* FriendData::FindByArenaID(std::string_view arenaID) {
    for (Friend& f : friends)
        if (f.arenaID == arenaID) return &f;
    return nullptr;
}

void FriendData::AddByArenaID(std::string_view arenaID) {
    // A known id or a full list is skipped silently; the caller gets no sign of it.
    if (FindByArenaID(arenaID) || IsFull()) return;
    Friend added;
    added.arenaID = std::string(arenaID);
    friends.push_back(std::move(added));
    SaveList();
}

// Marks a friendship as accepted. An id not on the list yet is added as active, so no earlier
// request from this side is needed. With a full list, only entries already on it can be updated,
// and nothing is saved for a new one.
void FriendData::SetActive(std::string_view arenaID, std::string_view nickName) {
    if (Friend* f = FindByArenaID(arenaID)) {
        f->isActive = true;
        f->arenaID = std::string(arenaID);
        f->nickName = std::string(nickName);
    } else if (!IsFull()) {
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

void FriendData::RemoveByArenaID(std::string_view arenaID) {
    auto it =
        std::find_if(friends.begin(), friends.end(), [&](const Friend& f) { return f.arenaID == arenaID; });
    if (it == friends.end()) return;
    friends.erase(it);
    SaveList();
}

// Presence is not saved, as it is only true for the moment. The result is false when the id is not
// on the list.
bool FriendData::SetArenaState(std::string_view arenaID, bool isOnline, bool isRoom, std::string_view room) {
    Friend* f = FindByArenaID(arenaID);
    if (!f) return false;
    f->isOnline = isOnline;
    f->isRoom = isRoom;
    f->room = std::string(room);
    return true;
}

// Turns a chat status number into presence: 2 is online without a room, 6 is online with the
// message as room name, and any other value counts as offline. The room is cleared except for 6,
// so an old room name does not linger.
void FriendData::SetArenaState(std::string_view arenaID, int status, std::string_view message) {
    if (status == 2)
        SetArenaState(arenaID, true, false, "");
    else if (status == 6)
        SetArenaState(arenaID, true, true, message);
    else
        SetArenaState(arenaID, false, false, "");
}

void FriendData::SetArenaNickName(std::string_view arenaID, std::string_view nickName) {
    Friend* f = FindByArenaID(arenaID);
    if (!f) return;
    f->nickName = std::string(nickName);
    SaveList();
}

void FriendData::ResetArenaStateAll() {
    for (Friend& f : friends) {
        f.isOnline = false;
        f.isRoom = false;
        f.room.clear();
    }
}

// Each friend is written as its own JSON text, and the list is saved as an array of those strings.
// LoadList has to undo both layers in the same order. A failed write is only logged; the list in
// memory stays as changed.
void FriendData::SaveList() const {
    std::vector<std::string> items;
    items.reserve(friends.size());
    for (const Friend& f : friends)
        items.push_back(engine::ToJson(f, true));
    if (!Store().SetString(kSaveKey, JsonHelper::ToJson(items, true)))
        engine::Log::Error("could not save \"" + std::string(kSaveKey) + "\" in the preference store");
}

// Replaces the list in memory with the saved one. No saved text gives an empty list. A record that
// cannot be read is skipped and the others are kept, so one bad entry does not cost the whole
// list.
void FriendData::LoadList() {
    friends.clear();
    const std::string text = Store().GetString(kSaveKey, "");
    if (text.empty()) return;
    const auto records = JsonHelper::FromJson<std::string>(text);
    bool unreadable = !records;
    for (size_t i = 0; records && i < records->size(); ++i) {
        Friend record;
        if (!engine::FromJson((*records)[i], record)) {
            unreadable = true;
            continue;
        }
        // A request that was not answered before now is forgotten.
        if (record.isActive) friends.push_back(std::move(record));
    }
    // The original text is passed on as read, because the next SaveList writes only the records
    // that could be loaded.
    if (unreadable) KeepUnreadable(kSaveKey, text);
}

void LoadFriendData(engine::Engine& e) {
    const auto settings = ReadContentRecord<FriendData::Settings>(FriendData::kContentFile);
    // A limit below 1 would make the list full from the start, so it is refused while loading.
    if (settings.maxFriend < 1)
        ThrowContentError(FriendData::kContentFile, "needs a \"maxFriend\" of at least 1");
    e.data().Emplace<FriendData>(settings);
}

// The order of the tests matters: an unanswered request is -1 whatever its presence says. The room
// name, not isRoom, separates 1 from 2, so a friend with status 6 and an empty message counts as
// 1, online and free.
int FriendState(const Friend& f) {
    if (!f.isActive) return -1;
    if (!f.isOnline) return 0;
    return f.room.empty() ? 1 : 2;
}

// ---------------------------------------------------------------- a row

FriendCellView::FriendCellView() {
    RegisterMessage("OnSelected", &FriendCellView::OnSelected);
    RegisterMessage("OnRemoved", &FriendCellView::OnRemoved);
    RegisterMessage("OnRemovedOK", &FriendCellView::OnRemovedOK);
    RegisterMessage("OnMatched", &FriendCellView::OnMatched);
}

// The object's name doubles as the row's key. SetData writes it, and renaming the object elsewhere
// would cut the row off from its friend.
const std::string& FriendCellView::arenaID() const {
    return gameObject()->name();
}

// Rewrites the whole row, so a row used before for another friend keeps none of its looks. States
// 1 and 2 are drawn lit, the others grey.
void FriendCellView::SetData(const Friend& f, std::string_view selectedFriendID) {
    const int state = FriendState(f);
    const bool lit = state == 1 || state == 2;
    if (engine::Image* image = profileImage.get()) image->color = lit ? engine::Color::white() : kGrey;
    gameObject()->SetName(f.arenaID);
    if (engine::Text* t = idText.get()) {
        t->text = f.arenaID;
        t->color = lit ? engine::Color::yellow() : kGrey;
    }
    if (engine::Text* t = nickNameText.get()) {
        t->text = f.nickName;
        t->color = lit ? engine::Color::white() : kGrey;
        t->gameObject()->SetActive(!f.nickName.empty());
    }
    Show(onlineUI, state == 1);
    Show(onlinePlayingUI, state == 2);
    // An unanswered request (-1) shares icon and text with offline (0), though its icon is hidden.
    // State 2 gives sprite 2 and text row 223. A state beyond the sprite list leaves the icon's
    // picture unchanged.
    const size_t sprite = static_cast<size_t>(std::max(state, 0));
    if (engine::Image* icon = stateIcon.get()) {
        if (sprite < stateSprites.size()) icon->sprite = engine::Sprite(stateSprites[sprite]);
        icon->gameObject()->SetActive(f.isActive);
    }
    if (engine::Text* t = stateText.get()) t->text = mode_widgets::Row(221 + std::max(state, 0));
    Show(waitUI, !f.isActive);
    const bool isSelected = !selectedFriendID.empty() && selectedFriendID == f.arenaID;
    Show(menuUI, isSelected);
    Show(selectUI, isSelected);
    Show(removeOKUI, isRemove);
    // A match can be started only with a friend in state 1; offline, playing and waiting ones show
    // the lock.
    Show(battleLockUI, state != 1);
}

void FriendCellView::OnSelected() {
    // Cleared before the callback, because the callback reloads the list and SetData shows the
    // removal question from this flag.
    isRemove = false;
    if (selected) selected(this);
}

// First of two steps: it only shows the question. The friend is removed when OnRemovedOK follows;
// selecting or matching withdraws the mark.
void FriendCellView::OnRemoved() {
    isRemove = true;
    Show(removeOKUI, true);
}

void FriendCellView::OnRemovedOK() {
    isRemove = false;
    if (removed) removed(this);
}

void FriendCellView::OnMatched() {
    isRemove = false;
    if (matched) matched(this);
}

// The answer from a yes/no choice: only a yes goes on to the match, but either one withdraws a
// pending removal.
void FriendCellView::OnMatching(bool isPlay) {
    isRemove = false;
    if (isPlay && matched) matched(this);
}

// ---------------------------------------------------------------- the window

ArenaFriendList* ArenaFriendList::Instance() {
    return engine::FindObjectOfType<ArenaFriendList>();
}

// Returns a reference to a sender kept per engine, so it can be replaced. The default goes through
// VexConnector; an empty function turns the mail off, since the caller tests it first.
std::function<void(const ChallengeMail&)>& ArenaFriendList::mailSender() {
    struct Sender {
        std::function<void(const ChallengeMail&)> send = [](const ChallengeMail& m) {
            VexConnector::Instance()->SendMail(m.senderID, m.senderName, m.receiver, m.title, m.message,
                                               m.itemID, m.itemCount);
        };
    };
    return PerEngine<Sender>().send;
}

ArenaFriendList::ArenaFriendList() {
    RegisterMessage("DoClose", &ArenaFriendList::DoClose);
    RegisterMessage("AddFriend", &ArenaFriendList::AddFriend);
    RegisterMessage("DoFindFrienlyArena", &ArenaFriendList::DoFindFrienlyArena);
    RegisterMessage("Unselected", &ArenaFriendList::Unselected);
}

void ArenaFriendList::Start() {
    if (!playerData) playerData = PlayerData::Instance();
    if (!friendData) friendData = FriendData::Instance();
    if (friendData) friendData->LoadList();
    selectedFriendID.clear();
    if (engine::ListView* list = scroller.get()) list->SetDelegate(this);
    // Must be set before the first RefreshScroller, which does nothing until then; the delegate is
    // in place by this point.
    started_ = true;
    RefreshScroller();
}

// Polls every frame, so the id, the count and the add field follow changes without a notice. The
// add field is hidden when the list is full.
void ArenaFriendList::Update() {
    GameManager::UpdateBackKey(gameObject(), "DoClose");
    if (engine::Text* t = myIDText.get()) t->text = playerData ? playerData->PhotonUserID() : std::string();
    const int count = friendData ? static_cast<int>(friendData->friends.size()) : 0;
    const int max = friendData ? friendData->maxFriend : 0;
    Show(addFriendUI, count < max);
    str = std::to_string(count) + "/" + std::to_string(max);
    if (engine::Text* t = countText.get()) t->text = str;
    if (PhotonChatManager* chat = PhotonChatManager::Instance(); chat && chat->isChagedFriendList) {
        // Lowered before the refresh, so a change reported during it raises the flag again and is
        // drawn on the next frame.
        chat->isChagedFriendList = false;
        Refresh();
    }
}

void ArenaFriendList::Refresh() {
    if (gameObject()->activeInHierarchy()) RefreshScroller();
}

void ArenaFriendList::RefreshScroller() {
    engine::ListView* list = scroller.get();
    if (!started_ || !list || !list->gameObject()->activeInHierarchy()) return;
    // ReloadData is followed by putting the old position back, so a refresh does not move the list
    // under the player.
    const float at = list->scrollPosition();
    list->ReloadData();
    list->SetScrollPosition(at);
}

void ArenaFriendList::DoClose() {
    Sfx(&SoundManager::PlayClose);
    gameObject()->SetActive(false);
}

std::string ArenaFriendList::TypedID() const {
    return findFriendIDText ? Trimmed(findFriendIDText->text()) : std::string();
}

void ArenaFriendList::AddFriend() {
    // Trimmed and put in upper case so that "  ab12 " and "AB12" are the same friend; the lookup
    // itself compares exactly.
    const std::string id = Upper(TypedID());
    if (id.empty() || !playerData || !friendData) return;
    // The own id, with or without its prefix, in any case.
    if (id == Upper(playerData->PhotonUserID()) || id == Upper(playerData->UserID())) return;
    // An id already on the list is not invited again, whether it has been accepted or is still
    // waiting.
    if (!friendData->FindByArenaID(id)) {
        friendData->AddByArenaID(id);
        if (PhotonChatManager* chat = PhotonChatManager::Instance())
            chat->InviteFriend(id, playerData->NickName());
    }
    Refresh();
}

void ArenaFriendList::DoFindFrienlyArena() {
    const std::string id = Upper(TypedID());
    if (id.empty() || !playerData || !friendData) return;
    if (id == Upper(playerData->PhotonUserID()) || id == Upper(playerData->UserID())) return;
    friendData->AddByArenaID(id);
    ChallengeMail mail;
    mail.senderID = playerData->UserID();
    mail.senderName = playerData->NickName();
    // The mail goes to the id without its first character: "X123" becomes "123". The id is not
    // empty here, so substr(1) cannot throw; a single character gives an empty receiver.
    mail.receiver = id.substr(1);
    if (auto& send = mailSender()) send(mail);
}

void ArenaFriendList::SetSelectCell(int index) {
    if (engine::ListView* list = scroller.get())
        list->JumpToDataIndex(index, 0.1f, 0.0f, scrollerTweenType, scrollerTweenTime);
}

void ArenaFriendList::Unselected() {
    selectedFriendID.clear();
    RefreshScroller();
}

// Null when the row's friend has left the list since the row was drawn; the handlers below then do
// nothing.
Friend* ArenaFriendList::FriendOf(FriendCellView* row) const {
    return row && friendData ? friendData->FindByArenaID(row->arenaID()) : nullptr;
}

void ArenaFriendList::CellViewSelected(FriendCellView* row) {
    const Friend* f = FriendOf(row);
    if (!f) return;
    // Selecting the chosen row again closes it. The reload is needed because GetCellViewSize gives
    // the selected row another height.
    selectedFriendID = selectedFriendID == f->arenaID ? std::string() : f->arenaID;
    RefreshScroller();
}

void ArenaFriendList::RemoveFriend(FriendCellView* row) {
    const Friend* f = FriendOf(row);
    if (!f) return;
    // Copied first: erasing the record destroys the string f points to, and the chat manager still
    // needs the id.
    const std::string id = f->arenaID;
    friendData->RemoveByArenaID(id);
    if (PhotonChatManager* chat = PhotonChatManager::Instance()) chat->RemoveFriend(id);
    selectedFriendID.clear();
    RefreshScroller();
}

// Starts a friendly battle if the selected hero deck has its slots filled as IsActiveSlotAll asks;
// otherwise it closes the window and opens the deck screen.
void ArenaFriendList::PlayMatch(FriendCellView* row) {
    const Friend* f = FriendOf(row);
    if (!f) return;
    const std::string id = f->arenaID;
    selectedFriendID.clear();
    RefreshScroller();
    Sfx(&SoundManager::PlayOpen);
    if (playerData && playerData->IsActiveSlotAll(playerData->selectedHeroDecIndex)) {
        // The mark and the friend's id are stored before the room scene is requested, so they are
        // in place when it loads.
        Store().SetBool("IsFriendlyBattle", true);
        Store().SetString("FriendlyBattleMatchingFriendID", id);
        GameManager::LoadScene("RoomScene");
        kits::Services::Get().pushAnalytics().LogEvent("MainMenu", "BattleMenu", "FriendlyStart");
        return;
    }
    gameObject()->SetActive(false);
    if (!herosDec) herosDec = engine::FindObjectOfType<HerosDecManager>();
    if (herosDec) herosDec->OpenInfo(StageMode::ArenaBattle);
}

int ArenaFriendList::GetNumberOfCells(engine::ListView&) {
    return friendData ? static_cast<int>(friendData->friends.size()) : 0;
}

// An index outside the list gets the normal height, so a query made after the list shrank reads no
// missing record.
float ArenaFriendList::GetCellViewSize(engine::ListView&, int dataIndex) {
    if (!friendData || dataIndex < 0 || static_cast<size_t>(dataIndex) >= friendData->friends.size())
        return kCellSize;
    const Friend& f = friendData->friends[static_cast<size_t>(dataIndex)];
    return !selectedFriendID.empty() && f.arenaID == selectedFriendID ? kSelectedSize : kCellSize;
}

engine::ListViewCell* ArenaFriendList::GetCellView(engine::ListView& list, int dataIndex, int) {
    if (!buildCell || !friendData || dataIndex < 0 ||
        static_cast<size_t>(dataIndex) >= friendData->friends.size())
        return nullptr;
    // The list hands back a row for this name, with buildCell as the way to make one. A cell of
    // another type gives null instead of being filled wrongly.
    auto* row = dynamic_cast<FriendCellView*>(list.GetCellView("FriendCell", buildCell));
    if (!row) return nullptr;
    row->SetData(friendData->friends[static_cast<size_t>(dataIndex)], selectedFriendID);
    // Set on every request, since the row may have served before. The callbacks hold this window's
    // pointer, so rows must not call them after the window is gone.
    row->selected = [this](FriendCellView* r) { CellViewSelected(r); };
    row->removed = [this](FriendCellView* r) { RemoveFriend(r); };
    row->matched = [this](FriendCellView* r) { PlayMatch(r); };
    return row;
}
