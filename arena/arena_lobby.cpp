/*
 * Makes the arena's part of the main menu: the league card on the battle tab, the lobby with its
 * ladder of ranks, and the popup for a change of rank. The card opens the lobby, which leads to
 * the waiting room, a practice duel, the squad editor or the friend window. Menu and duel scenes
 * pass word to each other through flags in the encrypted preferences, which the reader clears so
 * that they act once. Ranks and points come from LevelData, where a row holds the points at which
 * its rank ends, so a rank begins at the row before it.
 */
#include "arena/arena_lobby.h"

#include <algorithm>

#include "arena/friend_data.h"
#include "engine/codec/format.h"
#include "engine/storage/preferences.h"
#include "foundation/game_hooks.h"
#include "foundation/game_manager.h"
#include "foundation/level_data.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "foundation/ui_parts.h"
#include "kits/services.h"
#include "modes/mode_widgets.h"
#include "screens/box_data.h"
#include "screens/heros_dec.h"
#include "screens/open_box.h"
#include "screens/screen_entries.h"
#include "screens/talk_manager.h"

namespace {

using engine::GameObject;
using mode_widgets::Caption;
using mode_widgets::Row;
using mode_widgets::Show;
using mode_widgets::Word;
using namespace ui_parts;

// The duel's controller has the same number in its own kArenaSquad. The two must agree, or the
// lobby would check one squad and the duel would play another.
constexpr int kArenaSquad = 2;
// The trophy names are rows 224 (rank 1) to 243 (rank 20).
constexpr int kTrophyNameRow = 223;
constexpr int kRankDownSfx = 49;
// Talk event: the arena squad is not complete.
constexpr int kSquadTalkEvent = 26;

engine::PreferenceStore& Store() {
    return engine::Prefs::Encrypted();
}

SoundManager* Sound() {
    return SoundManager::instance();
}

void LogBattleMenu(std::string_view value) {
    kits::Services::Get().pushAnalytics().LogEvent("MainMenu", "BattleMenu", value);
}

// Groups the thousands, so 12500 reads "12,500", and still prints a 0 for zero.
std::string Points(int value) {
    return engine::FormatNumber(value, "#,##0");
}

// The skin on the animation, and on the picture that shows it in the UI.
void SetTrophySkin(const engine::Ref<engine::SkeletonAnimation>& animation,
                   const engine::Ref<engine::Image>& image, const std::string& skin) {
    // A skin can be set only once the skeleton's data is there. The setup pose is applied after
    // it, because the slots would otherwise keep the old skin's pictures.
    if (engine::SkeletonAnimation* a = animation.get(); a && a->skeletonData()) {
        a->SetSkin(skin);
        a->SetToSetupPose();
    }
    if (engine::Image* i = image.get()) {
        i->sprite = engine::Sprite("trophy_" + skin);
        i->label = " ";  // the name stands below the trophy
    }
}

// Reads a flag the duel scenes leave and clears it, so that it is acted on once.
int TakeInt(const char* key) {
    const int value = Store().GetInt(key, 0);
    if (value > 0) Store().SetInt(key, 0);
    return value;
}

int SeasonLeft(const LevelData* levels) {
    // Zero, and not a negative time, once the season's end has passed or while there is no level
    // data: an end at 5000 seen at 5200 gives 0.
    return std::max(0, (levels ? levels->nextArenaRankTime : 0) - GameManager::GetCurrentTime());
}

}  // namespace

// ---------------------------------------------------------------- the rank popup

ArenaRankUp::ArenaRankUp() {
    // "Close" is called by name from the popup's OK button and, through Update, from the back key.
    RegisterMessage("Close", &ArenaRankUp::Close);
    RegisterMessage("PlaySoundUp", &ArenaRankUp::PlaySoundUp);
    RegisterMessage("PlaySoundDown", &ArenaRankUp::PlaySoundDown);
}

void ArenaRankUp::Update() {
    GameManager::UpdateBackKey(gameObject(), "Close");
}

void ArenaRankUp::Open(int rankUpLevel) {
    // A rise leads to rank 2 at least, since rank 1 has no lower rank to come from.
    if (rankUpLevel < 2) return;
    LevelData* levels = LevelData::Instance();
    const LevelDBData* row = levels ? levels->Find(rankUpLevel) : nullptr;
    if (!row) return;
    // Rank 5 takes its name from row 228, and the trophy it replaces takes rank 4's from row 227.
    if (engine::Text* t = trophyName.get()) t->text = Row(kTrophyNameRow + rankUpLevel);
    if (const LevelDBData* old = levels->Find(rankUpLevel - 1)) {
        SetTrophySkin(oldTrophyAnimation, oldTrophyImage, old->trophy);
        if (engine::Text* t = oldTrophyName.get()) t->text = Row(kTrophyNameRow - 1 + rankUpLevel);
    }
    std::string reward;
    int count = 0;
    // The reward is given only when this flag was left for it. The flag is cleared before the
    // reward is granted, so showing the same rise again pays nothing.
    if (Store().GetBool("ArenaLevelUpReward", false)) {
        Store().SetBool("ArenaLevelUpReward", false);
        reward = row->reward;
        count = row->rewardcount;
    }
    Open(row->trophy, reward, count);
}

// Grants the reward first, then fills the widgets and starts the animation. A count of zero means
// a rise without a reward: nothing is granted and the reward row is hidden.
void ArenaRankUp::Open(std::string_view rankName, std::string_view RewardName, int RewardCount) {
    SetTrophySkin(trophyAnimation, trophyImage, std::string(rankName));
    gameObject()->SetActive(true);
    rewardName = std::string(RewardName);
    rewardCount = RewardCount;
    // The reward is made safe now: a quit while the popup shows must not lose it.
    if (rewardCount > 0) {
        // "Gold" is an amount and is credited at once; another name is taken as the key of a box,
        // which waits among the reward boxes. Close makes the same distinction when it reveals the
        // reward.
        if (rewardName == "Gold") {
            OpenBoxUI::GrantItem(rewardName, rewardCount, "");
        } else if (BoxData* boxes = BoxData::Instance()) {
            boxes->AddRewardBox(rewardName);
            // The box is this popup's to reveal, when it closes.
            boxes->holdRewardBox = true;
        }
    }
    Show(rewardUI, rewardCount > 0);
    if (engine::Image* icon = rewardIcon.get(); icon && rewardCount > 0) {
        icon->sprite = engine::Sprite(rewardName == "Gold" ? std::string("icon_gold") : "box_" + rewardName);
        icon->label = " ";
    }
    if (engine::Text* t = rewardText.get()) {
        const BoxData* boxes = BoxData::Instance();
        const SBoxDB* box = boxes && rewardCount > 0 ? boxes->FindByKey(rewardName) : nullptr;
        // Shows the amount for gold and the box's name for a box; the text stays empty when there
        // is no reward or the key is unknown.
        t->text = rewardName == "Gold" ? Points(rewardCount) : box ? box->Name : std::string();
    }
    // The sound comes with the animation: the behaviour added in BuildRankPopup plays it when the
    // state is entered.
    if (engine::Animator* a = animator.get()) a->SetTrigger("RankUp");
}

// The mirror image of a rise: the old trophy is the one a rank higher. The top rank is refused,
// since no fall can end there. With 20 ranks, a fall to 19 shows rank 20's name, row 243, as the
// old one.
void ArenaRankUp::OpenDown(int rankDownLevel) {
    LevelData* levels = LevelData::Instance();
    if (!levels || rankDownLevel >= levels->maxArenaRankLevel) return;
    const LevelDBData* row = levels->Find(rankDownLevel);
    if (!row) return;
    if (engine::Text* t = trophyName.get()) t->text = Row(kTrophyNameRow + rankDownLevel);
    if (const LevelDBData* old = levels->Find(rankDownLevel + 1)) {
        SetTrophySkin(oldTrophyAnimation, oldTrophyImage, old->trophy);
        if (engine::Text* t = oldTrophyName.get()) t->text = Row(kTrophyNameRow + 1 + rankDownLevel);
    }
    SetTrophySkin(trophyAnimation, trophyImage, row->trophy);
    gameObject()->SetActive(true);
    // Clears what an earlier rise may have left, or Close would reveal that reward after a fall.
    rewardName.clear();
    rewardCount = 0;
    Show(rewardUI, false);
    if (engine::Animator* a = animator.get()) a->SetTrigger("RankDown");
}

void ArenaRankUp::OnDisable() {
    // Done here and not in Close, so that the hold ends however the popup is switched off. If it
    // stayed set, reward boxes would go on waiting.
    if (BoxData* boxes = BoxData::Instance()) boxes->holdRewardBox = false;
}

void ArenaRankUp::Close() {
    // Must come first: switching the popup off runs OnDisable, which lifts the hold on the reward
    // boxes before CheckRewardBox looks at them.
    gameObject()->SetActive(false);
    if (rewardCount > 0) {
        // The gold was credited in Open already, so what follows is its display.
        if (rewardName == "Gold") {
            if (OpenBoxUI* reveal = engine::FindObjectOfType<OpenBoxUI>())
                reveal->ShowItem(rewardName, rewardCount);
        } else if (BoxData* boxes = BoxData::Instance()) {
            boxes->CheckRewardBox();
        }
    }
    // A second Close then finds nothing to reveal.
    rewardCount = 0;
}

void ArenaRankUp::PlaySoundUp() {
    if (SoundManager* s = Sound()) s->PlayTada();
}

void ArenaRankUp::PlaySoundDown() {
    if (SoundManager* s = Sound()) s->PlaySfx(kRankDownSfx);
}

// ---------------------------------------------------------------- a ladder cell

void ArenaRankInfo::SetData(int level) {
    // The list can hand the same cell out again for another rank, so the parts are set to shown or
    // hidden here and do not rely on their former state.
    rankLevel = level;
    LevelData* levels = levelData ? levelData : LevelData::Instance();
    if (!levels) return;
    const int points = levels->ArenaRankPoint();
    const int current = levels->ArenaRankLevel();
    const int top = levels->maxArenaRankLevel;
    // The line leads up to the next rank, so the top rank has none.
    Show(line, rankLevel < top);
    Show(trophyLock, rankLevel > current);
    Show(trophyUI, true);
    Show(rewardPoint, false);
    const LevelDBData* row = levels->Find(rankLevel);
    // A rank begins where the row below it ends. Rank 1 has no such row and begins at 0.
    const LevelDBData* previous = rankLevel >= 2 ? levels->Find(rankLevel - 1) : nullptr;
    const int threshold = previous ? previous->rank : 0;
    if (GameObject* on = lineOn.get()) {
        on->SetActive(points >= threshold);
        // The lit line's length is the share of the rank's band already earned: in a band from 100
        // to 200, 150 points give 0.5. The same band gives 2.5 at 350 points, and a band of no
        // width keeps 1, which avoids a division by zero.
        float scale = 1.0f;
        // Ranks below the current one draw their line past full length, as the bands add up.
        if (points >= threshold && row && row->rank != threshold)
            scale = static_cast<float>(points - threshold) / static_cast<float>(row->rank - threshold);
        const engine::Vector3 s = on->transform()->localScale();
        on->transform()->SetLocalScale({s.x, scale, s.z});
    }
    // Rank 1 begins at 0 points and shows no threshold.
    Show(rankExpUI, threshold > 0);
    if (engine::Text* t = rankExpText.get()) t->text = Points(threshold);
    const std::string trophy = row ? row->trophy : std::string();
    // The open trophy and its dark locked copy lie on top of each other and get the same skin and
    // name; trophyLock decides whether the copy is seen.
    SetTrophySkin(trophyAnimation, trophyImage, trophy);
    SetTrophySkin(trophyLockAnimation, trophyLockImage, trophy);
    const std::string name = Row(kTrophyNameRow + rankLevel);
    if (engine::Text* t = trophyNameText.get()) t->text = name;
    if (engine::Text* t = trophyLockNameText.get()) t->text = name;
    Show(rewardGoldUI, false);
    Show(rewardBoxUI, false);
    // Goes by the highest rank ever reached and not by the current one, so a rank keeps its check
    // mark after a fall.
    Show(rewardCheckUI, levels->highArenaRank >= rankLevel);
    // The reward is an amount of gold or the key of a box. A key of one character or none counts
    // as no reward, and both pictures stay hidden.
    if (row && row->reward == "Gold") {
        Show(rewardGoldUI, true);
        if (engine::Text* t = rewardGold.get()) t->text = Points(row->rewardcount);
    } else if (row && row->reward.size() > 1) {
        Show(rewardBoxUI, true);
        if (engine::SkeletonAnimation* box = boxAnimation.get(); box && box->skeletonData()) {
            box->SetSkin(row->reward);
            box->SetToSetupPose();
        }
        if (engine::Image* i = boxImage.get()) {
            i->sprite = engine::Sprite("box_" + row->reward);
            const BoxData* boxes = BoxData::Instance();
            const SBoxDB* box = boxes ? boxes->FindByKey(row->reward) : nullptr;
            i->label = box ? box->Name : std::string(" ");
        }
    }
    Show(selectedFX, rankLevel == current);
}

// ---------------------------------------------------------------- the lobby

ArenaInfo::ArenaInfo() {
    RegisterMessage("DoStartBattle", &ArenaInfo::DoStartBattle);
    RegisterMessage("DoFriendlyBattle", &ArenaInfo::DoFriendlyBattle);
    RegisterMessage("DoOpenSquad", &ArenaInfo::DoOpenSquad);
    RegisterMessage("DoClose", &ArenaInfo::DoClose);
    RegisterMessage("ShowInfo", &ArenaInfo::ShowInfo);
}

void ArenaInfo::Awake() {
    playerData = PlayerData::Instance();
    levelData = LevelData::Instance();
}

void ArenaInfo::Start() {
    if (engine::ListView* list = scroller.get()) list->SetDelegate(this);
    // From here on OnEnable may refresh by itself, as the ladder now has its delegate.
    isInit = true;
    Refresh();
    // The window is first shown long after the menu is built, so its first showing starts it.
    CheckFirstVisit();
}

void ArenaInfo::OnEnable() {
    // Over whatever the menu put on its canvas after the arena's part; the friend window and the popup
    // over the lobby.
    transform()->SetAsLastSibling();
    // The order of these calls is the order of the layers: lobby, friend window, then the popup on
    // top.
    if (GameObject* friends = friendList.get()) friends->transform()->SetAsLastSibling();
    if (ArenaRankUp* popup = arenaRankUp.get()) popup->transform()->SetAsLastSibling();
    // On the first showing OnEnable comes before Start, which does the refresh itself.
    if (!isInit) return;
    Refresh();
    CheckFirstVisit();
}

void ArenaInfo::CheckFirstVisit() {
    // The squad editor opens by itself just once, and only for an incomplete arena squad. A
    // complete squad leaves the flag as it was, so the question is asked again at the next
    // showing.
    if (!Store().GetBool("ArenaIsFirst", true) || SquadComplete(kArenaSquad)) return;
    Store().SetBool("ArenaIsFirst", false);
    // Opened on the arena squad: the window alone would show whichever squad it showed last.
    if (HerosDecManager* editor = Editor()) editor->OpenInfo(StageMode::ArenaBattle);
    LogBattleMenu("OpenArena");
}

// The editor is searched for once and then kept. The search may find none, so the callers check
// the result.
HerosDecManager* ArenaInfo::Editor() {
    // The menu builds its squad editor after the arena's part.
    if (!herosDec) herosDec = engine::FindObjectOfType<HerosDecManager>();
    return herosDec.get();
}

void ArenaInfo::Update() {
    GameManager::UpdateBackKey(gameObject(), "DoClose");
    if (engine::Text* t = lastTimeText.get()) t->text = GameManager::GetTimeStringDay(SeasonLeft(levelData));
    Show(startButtonUI, SquadComplete(kArenaSquad) && playerData && playerData->Ticket() >= 1);
}

// Missing player data counts as an incomplete squad, which blocks the start.
bool ArenaInfo::SquadComplete(int decIndex) const {
    return playerData && playerData->IsActiveSlotAll(decIndex);
}

// Asks about the squad that is selected at the moment. Refresh selects the arena's, but a choice
// made elsewhere since then would count instead.
bool ArenaInfo::SelectedSquadComplete() const {
    return playerData && SquadComplete(playerData->selectedHeroDecIndex);
}

// Runs at each showing of the lobby. It selects the arena mode and squad again, which another
// screen may have changed, then scrolls the ladder and acts on the flags a duel has left.
void ArenaInfo::Refresh() {
    if (StageData* stage = StageData::Instance()) stage->mode = StageMode::ArenaBattle;
    if (playerData) playerData->selectedHeroDecIndex = kArenaSquad;
    if (!levelData) return;
    if (engine::Text* t = pointText.get()) t->text = Points(levelData->ArenaRankPoint());
    // The ladder starts with the top rank: of 20 ranks, rank 3 is at index 17. GetCellView turns
    // the index back the same way.
    SetSelectCell(maxRankLevel - levelData->ArenaRankLevel());
    // The new rank is already in the level data here, so the popup works out the old one itself,
    // one below after a rise and one above after a fall.
    if (TakeInt("ArenaLevelUp") > 0) {
        if (ArenaRankUp* popup = arenaRankUp.get()) {
            popup->gameObject()->SetActive(true);
            popup->Open(levelData->ArenaRankLevel());
        }
    }
    if (TakeInt("ArenaLevelDown") > 0) {
        if (ArenaRankUp* popup = arenaRankUp.get()) {
            popup->gameObject()->SetActive(true);
            popup->OpenDown(levelData->ArenaRankLevel());
        }
    }
    // After a friendly duel the player comes back to the friend window. The flag is then cleared,
    // so the next showing starts without it.
    Show(friendList, Store().GetBool("IsFriendlyBattle", false));
    Store().SetBool("IsFriendlyBattle", false);
}

void ArenaInfo::RefreshScroller() {
    if (engine::ListView* list = scroller.get()) {
        list->SetDelegate(this);
        list->ReloadData();
    }
}

void ArenaInfo::SetSelectCell(int index) {
    engine::ListView* list = scroller.get();
    if (!list) return;
    // The list is reloaded before the jump, so that it knows its rows when the target is worked
    // out.
    list->ReloadData();
    // The inner maximum keeps the upper bound at 0 when there are no ranks, since clamp needs its
    // bounds in order.
    list->JumpToDataIndex(std::clamp(index, 0, std::max(0, maxRankLevel - 1)), 0.1f, 0.0f, scrollerTweenType,
                          scrollerTweenTime);
}

void ArenaInfo::DoStartBattle() {
    // A flag left over from a friendly duel would make the controller treat this one as friendly
    // and take no ticket.
    Store().SetBool("IsFriendlyBattle", false);
    if (SoundManager* s = Sound()) s->PlayOpen();
    // The squad is checked before the ticket, so a player who lacks both is told about the squad
    // first.
    if (!SelectedSquadComplete()) {
        if (TalkManager* talk = engine::FindObjectOfType<TalkManager>()) talk->DoPopup(kSquadTalkEvent);
        return;
    }
    if (!playerData || playerData->Ticket() < 1) {
        // The menu's shop is its hidden shop tab; the lobby steps aside so that the ticket section shows.
        if (ShopManager* shop = engine::FindObjectOfType<ShopManager>(true)) {
            gameObject()->SetActive(false);
            Show(battleCanvas, true);
            shop->Open(ShopType::Ticket);
        }
        return;
    }
    GameHooks::Get().hideBanner();
    // Leads to the waiting room and not to the duel. The ticket is checked here but paid in the
    // controller's Start, so no ticket is taken at this point.
    GameManager::LoadScene("RoomScene");
    LogBattleMenu("ArenaStart");
}

// Asks for a full squad but for no ticket, as a friendly duel costs none. With gaps in the squad
// the editor opens in place of the friend window.
void ArenaInfo::DoFriendlyBattle() {
    if (SoundManager* s = Sound()) s->PlayOpen();
    if (SelectedSquadComplete()) {
        Show(friendList, true);
        return;
    }
    if (HerosDecManager* editor = Editor()) editor->Open(StageMode::ArenaBattle, 0, 0);
}

void ArenaInfo::DoOpenSquad() {
    if (SoundManager* s = Sound()) s->PlayOpen();
    if (HerosDecManager* editor = Editor()) editor->OpenInfo(StageMode::ArenaBattle);
}

void ArenaInfo::DoClose() {
    gameObject()->SetActive(false);
    // The league card hid the battle tab's panel on the way in; without it the tab would stand empty.
    Show(battleCanvas, true);
    if (SoundManager* s = Sound()) s->PlayClose();
}

void ArenaInfo::ShowInfo() {
    // The controller's Start reads this flag and clears it. A practice duel asks for neither a
    // full squad nor a ticket.
    Store().SetBool("IsPractics", true);
    GameManager::LoadScene("ArenaBattleScene");
}

int ArenaInfo::GetNumberOfCells(engine::ListView&) {
    return maxRankLevel;
}

float ArenaInfo::GetCellViewSize(engine::ListView&, int) {
    return kCellSize;
}

namespace {

// Makes an empty cell for the list; SetData fills it in later. Parts made later lie over earlier
// ones, which is why the frame comes before the trophy.
GameObject* BuildRankCell(GameObject* parent) {
    GameObject* root = Box("ArenaRankInfo", parent, {0, 0}, {640, ArenaInfo::kCellSize});
    auto* cell = root->AddComponent<ArenaRankInfo>();
    Picture(root, "panel_row");
    // As long as a cell is high and moved up by 100, the line reaches towards the next higher
    // rank's cell.
    GameObject* lineObject = Box("Line", root, {-250, 100}, {12, ArenaInfo::kCellSize});
    Picture(lineObject, "bar_progress_back");
    cell->line = lineObject;
    // A child of the line, so it disappears with it at the top rank.
    GameObject* on = Box("LineOn", lineObject, {0, 0}, {12, ArenaInfo::kCellSize});
    Picture(on, "bar_progress");
    cell->lineOn = on;

    // Behind the trophy: the frame of the player's rank.
    GameObject* fx = Box("SelectedFX", root, {0, 0}, {640, ArenaInfo::kCellSize});
    Picture(fx, "frame_selected");
    cell->selectedFX = fx;
    GameObject* trophy = Box("TrophyUI", root, {-150, 10}, {140, 140});
    cell->trophyUI = trophy;
    auto* anim = trophy->AddComponent<engine::SkeletonAnimation>();
    anim->skeletonName = "trophy";
    cell->trophyAnimation = anim;
    cell->trophyImage = Picture(trophy, "trophy_Trophy1");
    cell->trophyNameText =
        Caption(root, "TrophyName", {30, 40}, {260, 40}, "", 26, engine::TextAlign::MiddleLeft);

    // Lies exactly over the open trophy. Its name is its child, so one switch shows or hides both.
    GameObject* lock = Box("TrophyLock", root, {-150, 10}, {140, 140});
    cell->trophyLock = lock;
    auto* lockAnim = lock->AddComponent<engine::SkeletonAnimation>();
    lockAnim->skeletonName = "trophy";
    cell->trophyLockAnimation = lockAnim;
    cell->trophyLockImage = Picture(lock, "trophy_Trophy1");
    // The tint darkens the picture to about a third of its brightness, so no separate locked
    // pictures are needed.
    cell->trophyLockImage->color = engine::Color(0.3f, 0.3f, 0.3f, 1);
    cell->trophyLockNameText =
        Caption(lock, "TrophyLockName", {180, 30}, {260, 40}, "", 26, engine::TextAlign::MiddleLeft);

    GameObject* exp = Box("RankExpUI", root, {30, -20}, {200, 36});
    cell->rankExpUI = exp;
    cell->rankExpText = Label(exp, "", 22, engine::TextAlign::MiddleLeft);
    cell->rewardPoint = Box("RewardPoint", root, {200, 40}, {60, 30});

    GameObject* gold = Box("RewardGoldUI", root, {230, 0}, {140, 120});
    Picture(gold, "icon_gold");
    cell->rewardGoldUI = gold;
    cell->rewardGold = Caption(gold, "RewardGold", {0, -45}, {140, 30}, "", 22);
    // Takes the same place as the gold; SetData shows at most one of the two.
    GameObject* box = Box("RewardBoxUI", root, {230, 0}, {140, 120});
    cell->rewardBoxUI = box;
    auto* boxAnim = box->AddComponent<engine::SkeletonAnimation>();
    boxAnim->skeletonName = "box";
    cell->boxAnimation = boxAnim;
    cell->boxImage = Picture(box, "box_Box1");
    GameObject* check = Box("RewardCheckUI", root, {280, 40}, {48, 48});
    Picture(check, "icon_check");
    cell->rewardCheckUI = check;
    return root;
}

}  // namespace

engine::ListViewCell* ArenaInfo::GetCellView(engine::ListView& list, int dataIndex, int) {
    // The list makes a cell with BuildRankCell when it needs a new one. The cast gives null for a
    // cell of another type, and then no row is returned.
    auto* cell = dynamic_cast<ArenaRankInfo*>(list.GetCellView("ArenaRankInfo", BuildRankCell));
    if (!cell) return nullptr;
    // Set before SetData, which otherwise looks the level data up itself.
    cell->levelData = levelData;
    cell->gameObject()->SetName(
        "Rank" + std::to_string((levelData ? levelData->maxArenaRankLevel : maxRankLevel) - dataIndex));
    // Index 0 is the top rank: with 20 ranks, index 17 shows rank 3. Without level data the
    // lobby's own maximum is used.
    cell->SetData((levelData ? levelData->maxArenaRankLevel : maxRankLevel) - dataIndex);
    return cell;
}

// ---------------------------------------------------------------- the league card

LeagueInfo::LeagueInfo() {
    RegisterMessage("ShowInfo", &LeagueInfo::ShowInfo);
    RegisterMessage("DoStartBattle", &LeagueInfo::DoStartBattle);
}

void LeagueInfo::Awake() {
    playerData = PlayerData::Instance();
    levelData = LevelData::Instance();
    if (!levelData) return;
    // The stored rank is loaded before the lookups below ask for the current level.
    levelData->LoadRank();
    rankDB = levelData->FindByTrophy(levelData->GetTrophy(levelData->ArenaRankLevel()));
    nextDB = rankDB ? levelData->Find(rankDB->level + 1) : nullptr;
}

void LeagueInfo::Start() {
    // The popup is hidden before the lobby can open, since the lobby's refresh may show it for a
    // change of rank.
    if (ArenaRankUp* popup = arenaRankUp.get()) popup->gameObject()->SetActive(false);
    Show(arenaInfo, false);
    Refresh();
    // Set by the duel's controller: the player returns to the lobby and not to the battle tab. It
    // is cleared at once, so the next visit to the menu starts on the tab.
    if (Store().GetBool("IsArena", false)) {
        Store().SetBool("IsArena", false);
        Show(battleCanvas, false);
        Show(arenaInfo, true);
    }
    isInit = true;
}

void LeagueInfo::OnEnable() {
    // The first OnEnable comes before Start, which refreshes the card itself.
    if (isInit) Refresh();
}

void LeagueInfo::Update() {
    if (engine::Text* t = timeText.get()) t->text = GameManager::GetTimeStringDay(SeasonLeft(levelData));
}

void LeagueInfo::Refresh() {
    if (!levelData) return;
    const int level = levelData->ArenaRankLevel();
    rankDB = levelData->Find(level);
    if (!rankDB) return;
    // Rank 1 finds no row below it, and its band then begins at 0.
    const LevelDBData* previous = levelData->Find(level - 1);
    nextDB = levelData->Find(level + 1);
    levelData->LoadRank();
    vp = levelData->ArenaRankPoint();
    maxVp = rankDB->rank;
    minVp = previous ? previous->rank : 0;
    // Shows progress within the rank and not the total: 250 points in a band from 200 to 300 read
    // "50/100", with the bar half full.
    if (engine::Text* t = vpText.get()) t->text = Points(vp - minVp) + "/" + Points(maxVp - minVp);
    // Capped at a full bar when the points lie beyond the band. A band of no width also shows
    // full, which avoids dividing by zero.
    if (engine::Image* bar = vpBar.get())
        bar->SetFillAmount(maxVp != minVp ? std::min(1.0f, static_cast<float>(vp - minVp) /
                                                               static_cast<float>(maxVp - minVp))
                                          : 1.0f);
    SetTrophySkin(trophyAnimation, trophyImage, rankDB->trophy);
    if (engine::Text* t = trophyNameText.get()) t->text = Row(kTrophyNameRow + level);
    // Missing player data counts as locked. The lock then covers the card, and the trophy and the
    // season's clock are hidden.
    const bool locked = !playerData || playerData->highStage < 2;
    Show(lockUI, locked);
    Show(trophyUI, !locked);
    Show(timeUI, !locked);
}

void LeagueInfo::ShowInfo() {
    // The flag must be set before the scene loads, because the controller's Start decides by it
    // what kind of duel this is.
    Store().SetBool("IsPractics", true);
    LoadPractice();
}

void LeagueInfo::LoadPractice() {
    GameManager::LoadSceneAsync("ArenaBattleScene");
    LogBattleMenu("Practices");
}

void LeagueInfo::DoStartBattle() {
    if (SoundManager* s = Sound()) s->PlayOpen();
    // Until a practice duel has started, the entry leads to one.
    if (Store().GetBool("IsPractics", true)) {
        LoadPractice();
        return;
    }
    // The lobby takes the battle tab's place; its DoClose brings the tab back.
    Show(arenaInfo, true);
    Show(battleCanvas, false);
}

// ---------------------------------------------------------------- the builder

namespace {

// Makes a trophy with both of its forms, skeleton and picture, and hands them out through the two
// references so that SetTrophySkin can change them later. The object itself is returned for
// callers that show or hide it.
GameObject* Trophy(GameObject* parent, const char* name, engine::Vector2 at, float size,
                   engine::Ref<engine::SkeletonAnimation>& animation, engine::Ref<engine::Image>& image) {
    GameObject* go = Box(name, parent, at, {size, size});
    auto* a = go->AddComponent<engine::SkeletonAnimation>();
    a->skeletonName = "trophy";
    animation = a;
    image = Picture(go, "trophy_Trophy1");
    return go;
}

LeagueInfo* BuildLeagueCard(GameObject* battlePage) {
    // The card goes into the slot the battle page offers, or to a fixed place near the page's top
    // if it has none.
    engine::Transform* slot = battlePage->transform()->Find("LeagueSlot");
    GameObject* card = slot ? Box("LeagueInfo", slot->gameObject(), {0, 0}, {680, 220})
                            : Box("LeagueInfo", battlePage, {0, 440}, {680, 220});
    Picture(card, "panel_league");
    auto* league = card->AddComponent<LeagueInfo>();
    league->battleCanvas = battlePage;
    GameObject* trophy =
        Trophy(card, "TrophyUI", {-250, 15}, 150, league->trophyAnimation, league->trophyImage);
    league->trophyUI = trophy;
    // A child of the trophy, so the name is hidden with it while the arena is locked.
    league->trophyNameText = Caption(trophy, "TrophyName", {0, -88}, {200, 30}, "", 22);
    Caption(card, "Title", {60, 80}, {360, 40}, Word("Arena"), 30);
    GameObject* bar = Box("VpBar", card, {60, 30}, {360, 30});
    Picture(bar, "bar_progress_back");
    engine::Image* fill = Picture(Box("Fill", bar, {0, 0}, {354, 24}), "bar_progress");
    fill->type = engine::Image::Type::Filled;
    fill->fillMethod = engine::FillMethod::Horizontal;
    fill->SetFillAmount(0);
    league->vpBar = fill;
    league->vpText = Caption(bar, "VpText", {0, 0}, {354, 30}, "", 22);
    GameObject* time = Box("TimeUI", card, {60, -15}, {360, 34});
    league->timeUI = time;
    league->timeText = Label(time, "", 22);
    Button("PracticeButton", card, {-30, -72}, {170, 62}, "button_green", card, "ShowInfo", Word("Practice"),
           24);
    Button("EnterButton", card, {160, -72}, {170, 62}, "button_orange", card, "DoStartBattle", Word("Enter"),
           26);
    // Over the buttons: a locked arena takes the touches on the card.
    GameObject* lock = Cover("LockUI", card);
    Picture(lock, "panel_shade", true);
    Picture(Box("Lock", lock, {-250, 15}, {90, 90}), "icon_lock");
    Caption(lock, "Caption", {60, 0}, {400, 60}, Word("The arena opens at stage 2"), 24);
    league->lockUI = lock;
    return league;
}

ArenaInfo* BuildLobby(GameObject* canvas) {
    GameObject* root = Cover("ArenaInfo", canvas);
    // The shade takes touches, so the menu behind the lobby cannot be pressed through it.
    Picture(root, "panel_shade", true);
    auto* lobby = root->AddComponent<ArenaInfo>();
    GameObject* window = Box("Window", root, {0, 0}, {690, 1180});
    Picture(window, "popup_arena");
    Caption(window, "Title", {0, 545}, {400, 50}, Word("Arena"), 36);
    Button("CloseButton", window, {300, 545}, {70, 70}, "btn_close", root, "DoClose", "X", 30);
    lobby->pointText = Caption(window, "PointText", {-160, 480}, {300, 40}, "", 28);
    lobby->lastTimeText = Caption(window, "LastTimeText", {160, 480}, {300, 40}, "", 28);
    engine::ListView* list = VerticalList("Ladder", window, {0, 30}, {650, 840}, 0);
    lobby->scroller = list;
    // The four buttons share this height. They are 150 wide and about 169 apart, which leaves gaps
    // of some 19 units.
    constexpr float y = -490;
    Button("PracticeButton", window, {-255, y}, {150, 90}, "button_green", root, "ShowInfo", Word("Practice"),
           24);
    Button("SquadButton", window, {-87, y}, {150, 90}, "button_gray", root, "DoOpenSquad", Word("Squad"), 24);
    Button("FriendlyButton", window, {82, y}, {150, 90}, "button_gray", root, "DoFriendlyBattle",
           Word("Friendly"), 24);
    // The start button lights up once the arena squad is full and a ticket is held; its grey form below
    // still answers, with the squad editor's talk or the ticket shop.
    Button("StartButtonOff", window, {252, y}, {150, 90}, "button_gray", root, "DoStartBattle",
           Word("Battle"), 26);
    // Made after the grey button in the same place, so it covers it when shown. Both send
    // DoStartBattle, which checks squad and ticket again.
    lobby->startButtonUI = Button("StartButton", window, {252, y}, {150, 90}, "button_orange", root,
                                  "DoStartBattle", Word("Battle"), 26)
                               ->gameObject();
    // Left inactive, so Start and OnEnable wait for the first showing.
    root->SetActive(false);
    return lobby;
}

ArenaRankUp* BuildRankPopup(GameObject* canvas) {
    GameObject* root = Cover("ArenaRankUp", canvas);
    Picture(root, "panel_shade", true);
    auto* popup = root->AddComponent<ArenaRankUp>();
    engine::Animator* animator = root->AddComponent<engine::Animator>();
    popup->animator = animator;
    // The behaviours below hold a reference that turns empty when the popup is gone, and then they
    // play nothing.
    engine::Ref<ArenaRankUp> self(popup);
    // The popup's two animations call for their sounds as they start.
    struct Sound : engine::StateMachineBehaviour {
        engine::Ref<ArenaRankUp> popup;
        bool up;
        Sound(engine::Ref<ArenaRankUp> p, bool u) : popup(std::move(p)), up(u) {}
        void OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo&, int) override {
            if (ArenaRankUp* p = popup.get()) up ? p->PlaySoundUp() : p->PlaySoundDown();
        }
    };
    // These names must match the triggers that Open and OpenDown set, or the popup would appear
    // without its sound.
    animator->AddBehaviour<Sound>("RankUp", self, true);
    animator->AddBehaviour<Sound>("RankDown", self, false);
    GameObject* panel = Box("Panel", root, {0, 40}, {580, 660});
    Picture(panel, "popup_rank");
    Trophy(panel, "OldTrophy", {-190, 150}, 120, popup->oldTrophyAnimation, popup->oldTrophyImage);
    popup->oldTrophyName = Caption(panel, "OldTrophyName", {-190, 60}, {200, 36}, "", 22);
    Picture(Box("Arrow", panel, {-70, 150}, {60, 60}), "icon_arrow_up");
    Trophy(panel, "Trophy", {110, 150}, 220, popup->trophyAnimation, popup->trophyImage);
    popup->trophyName = Caption(panel, "TrophyName", {110, 15}, {300, 44}, "", 30);
    GameObject* reward = Box("RewardUI", panel, {0, -110}, {400, 90});
    popup->rewardUI = reward;
    popup->rewardIcon = Picture(Box("Icon", reward, {-120, 0}, {80, 80}), "icon_gold");
    popup->rewardText = Caption(reward, "RewardText", {40, 0}, {260, 60}, "", 30);
    Button("CloseButton", panel, {0, -250}, {260, 90}, "button_orange", root, "Close", Word("OK"), 34);
    // Hidden until the lobby's refresh finds a change of rank to show.
    root->SetActive(false);
    return popup;
}

}  // namespace

// Called through the buildArenaMenu hook. Without a battle page or a canvas nothing is built. The
// lobby, the friend window and the popup are made in the order in which they cover each other.
void BuildArenaMenu(GameObject* battlePage, GameObject* canvas) {
    if (!battlePage || !canvas) return;
    LeagueInfo* league = BuildLeagueCard(battlePage);
    ArenaInfo* lobby = BuildLobby(canvas);
    // The lobby needs the battle tab to bring it back on closing or on the way to the ticket shop.
    lobby->battleCanvas = battlePage;
    GameObject* friends = BuildFriendWindow(canvas);
    ArenaRankUp* popup = BuildRankPopup(canvas);
    lobby->friendList = friends;
    lobby->arenaRankUp = popup;
    // The card keeps the lobby's object and not its component, since all it does is switch it on
    // and off.
    league->arenaInfo = lobby->gameObject();
    league->arenaRankUp = popup;
}
