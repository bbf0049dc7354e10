#include "screens/main_menu.h"

#include "foundation/game_hooks.h"
#include "foundation/game_manager.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "foundation/ui_parts.h"
#include "screens/box_data.h"
#include "screens/hero_info.h"
#include "screens/heros_dec.h"
#include "screens/heros_list.h"
#include "screens/open_box.h"
#include "screens/screens.h"
#include "screens/talk_window.h"

namespace {
struct MenuState {
    MAINMENU menuState = MAINMENU::Battle;
};
}  // namespace

MAINMENU& MainMenuManager::menuState() {
    return PerEngine<MenuState>().menuState;
}

MainMenuManager::MainMenuManager() {
    RegisterMessage("OnResearch", &MainMenuManager::OnResearch);
    RegisterMessage("OnHeros", &MainMenuManager::OnHeros);
    RegisterMessage("OnBattle", &MainMenuManager::OnBattle);
    RegisterMessage("OnBlockBattle", &MainMenuManager::OnBlockBattle);
}

void MainMenuManager::Awake() {
    if (PlayerData* player = PlayerData::Instance()) {
        player->Load();
        player->isMagicHealer = false;
        player->isMagicTimer = false;
        player->isMagicPower = false;
    }
    if (StageData* stage = StageData::Instance()) stage->Load();
}

void MainMenuManager::Start() {
    if (StageData* stage = StageData::Instance()) stage->mode = StageMode::Research;
    OpenMenu(menuState());
    StartCoroutine(PlayStart());
}

void MainMenuManager::Update() {
    GameManager::UpdateBackKey(nullptr, nullptr);
}

engine::Routine MainMenuManager::PlayStart() {
    // The banner's adapter, which the reward popup's doubling offer also needs loaded.
    GameHooks::Get().makeAds();
    co_await engine::WaitForSeconds(0.033333335f);
    if (BoxData* boxes = BoxData::Instance()) boxes->CheckRewardBox();
}

void MainMenuManager::OpenMenu(MAINMENU menu) {
    menuState() = menu;
    // The research board stands in the world, under every canvas.
    if (engine::GameObject* bg = background.get()) bg->SetActive(menu != MAINMENU::Research);
    for (int i = 0; i < static_cast<int>(MAINMENU::MAX_NUM); ++i) {
        const bool open = i == static_cast<int>(menu);
        if (static_cast<size_t>(i) < menuList.size())
            if (engine::GameObject* page = menuList[static_cast<size_t>(i)].get()) page->SetActive(open);
        if (static_cast<size_t>(i) < menuSelectRects.size())
            if (engine::GameObject* mark = menuSelectRects[static_cast<size_t>(i)].get())
                mark->SetActive(open);
    }
    if (static_cast<size_t>(menu) < menuList.size())
        if (engine::GameObject* page = menuList[static_cast<size_t>(menu)].get())
            page->SendMessage("Refresh");
}

void MainMenuManager::OnResearch() {
    OpenMenu(MAINMENU::Research);
    if (SoundManager* sound = SoundManager::instance()) sound->PlayOpen();
}

void MainMenuManager::OnHeros() {
    OpenMenu(MAINMENU::Heros);
    if (PlayerData* player = PlayerData::Instance()) player->CheckBadgeOK(CHECKBADGE::homeHeroMenu);
    if (SoundManager* sound = SoundManager::instance()) sound->PlayOpen();
}

void MainMenuManager::OnBattle() {
    OpenMenu(MAINMENU::Battle);
    if (PlayerData* player = PlayerData::Instance()) player->CheckBadgeOK(CHECKBADGE::homeHeroMenu);
    if (SoundManager* sound = SoundManager::instance()) sound->PlayOpen();
}

void MainMenuManager::OnBlockBattle() {
    PlayerData* player = PlayerData::Instance();
    if (!player) return;
    // The block battle plays the selected squad: the entry selects the campaign's, so that the board shows
    // the same heroes whichever screen named a squad last (the hero list names none, the research tab its
    // own, the idle squad carries the holy stones above its heroes).
    player->selectedHeroDecIndex = kBlockBattleSquad;
    if (player->GetDecSlotKey(kBlockBattleSquad, 1).empty()) {
        // A squad without heroes is filled in the squad editor first, whose start leads on; the campaign's
        // chosen stage and wave are recorded unchanged.
        StageData* stage = StageData::Instance();
        if (HerosDecManager* editor = engine::FindObjectOfType<HerosDecManager>())
            editor->Open(StageMode::BlockBattle, stage ? stage->StageIndex() : 1,
                         stage ? stage->WaveIndex() : 1);
        return;
    }
    GameManager::LoadSceneAsync("BlockBattleScene");
}
