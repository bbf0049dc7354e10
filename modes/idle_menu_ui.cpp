/*
 * Drives the idle scene's bottom menu, its home panel and its currency bar. Button messages switch
 * panels at once, while a coroutine begun in Start repeatedly derives the close buttons, tab
 * locks, currency bar and badge marks from what is active in the scene and from the player's saved
 * switches. Opening a tab therefore just sets its switch, and the next tick takes the lock away.
 * The home panel and the currency bar keep no state of their own and rewrite their widgets in
 * every Update.
 */
#include "modes/idle_menu_ui.h"

#include <algorithm>

#include "board/block_manager.h"
#include "engine/codec/format.h"
#include "engine/core/routine.h"
#include "engine/storage/preferences.h"
#include "foundation/game_manager.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "modes/idle_battle_manager.h"
#include "modes/mode_widgets.h"
#include "screens/talk_manager.h"

namespace {

using mode_widgets::At;
using mode_widgets::Show;

bool ActiveInScene(const engine::GameObject* go) {
    return go && go->activeInHierarchy();
}

// A missing player reads as every switch being off, so the tabs start locked.
bool SwitchOn(const PlayerData* player, PLAYSWITCH sw) {
    return player && player->GetPlaySwitch(sw) != 0;
}

void ShowAt(const std::vector<engine::Ref<engine::GameObject>>& list, size_t i, bool show) {
    if (engine::GameObject* go = At(list, i)) go->SetActive(show);
}

void PlayOpen() {
    if (SoundManager* sound = SoundManager::instance()) sound->PlayOpen();
}

// The board's highest value, which RefreshTick passes to the upgrade check; 0 while there is no
// manager or no board.
int BoardHigh() {
    const IdleBattleManager* idle = IdleBattleManager::instance();
    const BlockManager* board = idle ? idle->blockManager.get() : nullptr;
    return board ? board->highValue : 0;
}

}  // namespace

// ---------------------------------------------------------------- the menu

IdleMenuUI::IdleMenuUI() {
    // Handlers are found by these strings, so a name changed here has to change wherever a button
    // or message uses it.
    RegisterMessage("OpenMenu", &IdleMenuUI::OpenMenu);
    RegisterMessage("OpenHeroMenu", &IdleMenuUI::OpenHeroMenu);
    RegisterMessage("OpenQuestMenu", &IdleMenuUI::OpenQuestMenu);
    RegisterMessage("OpenShopMenu", &IdleMenuUI::OpenShopMenu);
    RegisterMessage("OpenSpawnMenu", &IdleMenuUI::OpenSpawnMenu);
    RegisterMessage("CloseMenu", &IdleMenuUI::CloseMenu);
    RegisterMessage("OpenTutorialUI", &IdleMenuUI::OpenTutorialUI);
    RegisterMessage("CloseTutorialUI", &IdleMenuUI::CloseTutorialUI);
}

void IdleMenuUI::Start() {
    isFirstReturn = IdleBattleManager::stageIndex() < 20;
    StartCoroutine(PlayRefresh());
}

// Shows the panel at the index and hides the others. An index that matches no panel hides them
// all.
void IdleMenuUI::OpenMenu(int index) {
    for (size_t i = 0; i < menus.size(); ++i)
        Show(menus[i], static_cast<int>(i) == index);
    Show(spawnOn, index == kSpawnMenu);
}

void IdleMenuUI::OpenHeroMenu() {
    // The switch is what unlocks the tab: RefreshTick reads it and hides the lock, and PlayRefresh
    // leaves the lock off when the scene is entered again.
    if (PlayerData* player = PlayerData::Instance()) player->SetPlaySwitch(PLAYSWITCH::HeroMenu, 1);
    OpenMenu(0);
    PlayOpen();
}

void IdleMenuUI::OpenQuestMenu() {
    if (PlayerData* player = PlayerData::Instance()) player->SetPlaySwitch(PLAYSWITCH::QuestMenu, 1);
    OpenMenu(1);
    PlayOpen();
}

void IdleMenuUI::OpenShopMenu() {
    if (PlayerData* player = PlayerData::Instance()) player->SetPlaySwitch(PLAYSWITCH::ShopMenu, 1);
    OpenMenu(2);
    PlayOpen();
}

// The spawn tab has no entry among the locks PlayRefresh raises, so no switch is set here.
void IdleMenuUI::OpenSpawnMenu() {
    OpenMenu(kSpawnMenu);
    PlayOpen();
}

// The spawn mark and the currency bar are left alone here; the next RefreshTick finds no open
// panel and sets both.
void IdleMenuUI::CloseMenu() {
    for (const auto& menu : menus)
        Show(menu, false);
    if (SoundManager* sound = SoundManager::instance()) sound->PlayClose();
}

void IdleMenuUI::OpenTutorialUI(int index) {
    Show(tutorialUI, true);
    for (size_t i = 0; i < tutorialButtons.size(); ++i)
        Show(tutorialButtons[i], static_cast<int>(i) == index);
}

void IdleMenuUI::CloseTutorialUI() {
    Show(tutorialUI, false);
}

// Puts the widgets into their starting state, then ticks for as long as the routine runs. The
// hiding comes first so that whatever the scene was saved with cannot show through.
engine::Routine IdleMenuUI::PlayRefresh() {
    const PlayerData* player = PlayerData::Instance();
    Show(menuUI, true);
    for (const auto& menu : menus)
        Show(menu, false);
    Show(spawnOn, true);
    for (const auto& button : menuButtons)
        Show(button, false);
    for (const auto& lock : menuLocks)
        Show(lock, false);
    const PLAYSWITCH locked[] = {PLAYSWITCH::HeroMenu, PLAYSWITCH::QuestMenu, PLAYSWITCH::ShopMenu};
    for (size_t i = 0; i < std::size(locked); ++i)
        if (!SwitchOn(player, locked[i])) ShowAt(menuLocks, i, true);
    // With a play count of 0, stage index 5 still shows the home lock and 6 sets the switch. A
    // lock already showing is not hidden here; RefreshTick does that once the switch reads on.
    if (engine::Prefs::Encrypted().GetInt("IdlePlayCount", 0) != 0 || IdleBattleManager::stageIndex() > 5) {
        if (PlayerData* p = PlayerData::Instance()) p->SetPlaySwitch(PLAYSWITCH::HomeMenu, 1);
    } else {
        Show(homeLock, true);
    }
    for (const auto& check : checks)
        Show(check, false);
    // Both live across the waits as RefreshTick's memory. Starting from 0, the first tick with
    // gold in hand counts as a change and runs the upgrade check.
    int gold = 0;
    int count = 0;
    while (true) {
        co_await engine::WaitForSeconds(kRefreshSeconds);
        RefreshTick(gold, count);
    }
}

void IdleMenuUI::RefreshTick(int& gold, int& count) {
    PlayerData* player = PlayerData::Instance();
    if (ActiveInScene(menuUI.get())) {
        // The shop covers the hero and quest panels; hidden before the buttons are read, so that only the
        // shop's button shows after this pass.
        if (ActiveInScene(At(menus, 2))) {
            ShowAt(menus, 0, false);
            ShowAt(menus, 1, false);
        }
        bool isOpen = false;
        for (size_t i = 0; i < menuButtons.size(); ++i) {
            const bool open = ActiveInScene(At(menus, i));
            Show(menuButtons[i], open);
            if (open) isOpen = true;
            // The tab's index doubles as the switch number, so the first PLAYSWITCH values must
            // run in the order of the tabs.
            if (ActiveInScene(At(menuLocks, i)) && player &&
                player->GetPlaySwitch(static_cast<PLAYSWITCH>(i)))
                Show(menuLocks[i], false);
        }
        Show(resourceUI, isOpen);
        Show(spawnOn, !isOpen);
    }
    if (ActiveInScene(homeLock.get()) && SwitchOn(player, PLAYSWITCH::HomeMenu)) Show(homeLock, false);
    if (!player) return;
    // The upgrade check runs on a change of gold alone, not on each tick; a higher board value by
    // itself waits for the next change.
    if (player->Gold() != gold) {
        gold = player->Gold();
        const int c = player->CheckUpgradeSlot(0, BoardHigh());
        // A result that stays the same does not set the badge again, so one already cleared stays
        // off. Going from 0 to 2 sets it, another change still giving 2 does not, and a drop to 1
        // does.
        if (c > 0 && c != count) player->SetBadge(CHECKBADGE::idleHeroMenu);
        count = c;
    }
    const CHECKBADGE badges[] = {CHECKBADGE::idleHeroMenu, CHECKBADGE::idleQuestMenu,
                                 CHECKBADGE::idleShopMenu};
    for (size_t i = 0; i < std::size(badges) && i < checks.size(); ++i)
        Show(checks[i], player->GetBadge(badges[i]) > 0);
}

// ---------------------------------------------------------------- the home panel

IdleHomeUI::IdleHomeUI() {
    RegisterMessage("Reset", &IdleHomeUI::Reset);
    RegisterMessage("ClearAll", &IdleHomeUI::ClearAll);
}

void IdleHomeUI::OnEnable() {
    if (PlayerData* player = PlayerData::Instance()) player->CheckBadgeOK(CHECKBADGE::idleQuestMenu);
}

void IdleHomeUI::Update() {
    if (const StageData* stages = StageData::Instance(); stages && returnRewardText)
        returnRewardText->text = "+" + engine::FormatNumber(stages->GetReturnTotal(), "#,##0");
    const int s = IdleBattleManager::stageIndex();
    // Stage index 5 fills a quarter of the bar; from 20 on it stays full and the lock below goes.
    if (engine::Image* bar = squadLevelBar.get())
        bar->SetFillAmount(s < 20 ? static_cast<float>(s) / 20.0f : 1.0f);
    Show(returnLock, s < 20);
    // The stored value is the moment the lock ends, on the same clock as now. Without a stored
    // value it is 0, which lies in the past and leaves the clear open.
    const double d = engine::Prefs::Encrypted().GetDouble("IdleClearDelayTime", 0);
    const double now = GameManager::GetCurrentTimeSec();
    Show(restartLockButton, d > now);
    if (d > now && restartDelayText) {
        // A lock beyond one delay (the clock was set back) counts down from the delay, as the clear holds it.
        const double left = std::min(d - now, IdleBattleManager::kBoardClearDelay);
        // The cast drops the fraction, so 59.9 seconds left are shown as 59.
        restartDelayText->text = GameManager::GetTimeString(static_cast<int>(left));
    }
}

void IdleHomeUI::Reset() {
    TalkManager::Instance()->DoEvent(19, true);
}

void IdleHomeUI::ClearAll() {
    TalkManager::Instance()->DoEvent(38, true);
}

// ---------------------------------------------------------------- the currency bar

void IdleResourceUI::Update() {
    const PlayerData* player = PlayerData::Instance();
    // Without a player the texts keep what they last showed.
    if (!player) return;
    if (engine::Text* t = goldText.get()) t->text = engine::FormatNumber(player->Gold(), "#,##0");
    if (engine::Text* t = cristalText.get()) t->text = engine::FormatNumber(player->cristal, "#,##0");
}
