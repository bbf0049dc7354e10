#include "screens/main_menu.h"

#include "engine/storage/preferences.h"
#include "foundation/game_hooks.h"
#include "foundation/game_manager.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/ref_widgets.h"
#include "foundation/sdk_user_sobj.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "kits/services.h"
#include "screens/box_data.h"
#include "screens/heros_dec.h"
#include "screens/screen_entries.h"
#include "screens/talk_manager.h"

namespace {

using ref_widgets::Show;

struct MenuState {
    MAINMENU menuState = MAINMENU::Battle;
};

// The badge counters in the order of the badges.
constexpr CHECKBADGE kBadgeCounters[] = {CHECKBADGE::homeBattleMenu, CHECKBADGE::homeBookMenu,
                                         CHECKBADGE::homeHeroMenu, CHECKBADGE::homeShopMenu};

void PlayOpenSound() {
    if (SoundManager* sound = SoundManager::instance()) sound->PlayOpen();
}

}  // namespace

MAINMENU& MainMenuManager::menuState() {
    return PerEngine<MenuState>().menuState;
}

MainMenuManager::MainMenuManager() {
    RegisterMessage("OnResearch", &MainMenuManager::OnResearch);
    RegisterMessage("OnHeros", &MainMenuManager::OnHeros);
    RegisterMessage("OnBattle", &MainMenuManager::OnBattle);
    RegisterMessage("OnShop", static_cast<void (MainMenuManager::*)()>(&MainMenuManager::OnShop));
    RegisterMessage("OnSocial", &MainMenuManager::OnSocial);
    RegisterMessage("OnGoldPlus", &MainMenuManager::OnGoldPlus);
    RegisterMessage("OnGemPlus", &MainMenuManager::OnGemPlus);
    RegisterMessage("DoOpenHalvexHome", &MainMenuManager::DoOpenHalvexHome);
    RegisterMessage("OnBlockBattle", &MainMenuManager::OnBlockBattle);
}

PlayerData* MainMenuManager::Player() const {
    return playerData ? playerData : PlayerData::Instance();
}

void MainMenuManager::Awake() {
    if (PlayerData* player = Player()) {
        player->Load();
        player->isMagicHealer = false;
        player->isMagicTimer = false;
        player->isMagicPower = false;
    }
    if (StageData* stage = StageData::Instance()) stage->Load();
}

void MainMenuManager::Start() {
    if (StageData* stage = StageData::Instance()) stage->mode = StageMode::Research;
    if (SoundManager* sound = SoundManager::instance()) sound->PlayNextBGM(bgmClip, true);
    OpenMenu(menuState());
    Show(menuMenu, true);
    Show(heroInfoPopup, true);
    Show(menuUI, true);
    Show(stageMap, false);
    for (const auto& badge : menuBadges)
        Show(badge, false);
    StartCoroutine(PlayStart());
    if (PlayerData* player = Player()) player->SetPlaySwitch(PLAYSWITCH::HomeMenu, 1);
}

void MainMenuManager::Update() {
    GameManager::UpdateBackKey(nullptr, nullptr);
}

engine::Routine MainMenuManager::PlayStart() {
    if (!ObjectPoolsLoaded()) {
        GameManager* app = GameManager::instance();
        if (app) app->Fade(FADE::ON);
        while (!ObjectPoolsLoaded())
            co_await engine::NextFrame();
        if (app) app->Fade(FADE::OUT);
    }
    GameHooks::Get().showBanner();
    LogIfNotStored(engine::Prefs::Encrypted().SetBool("IsMenuOpenAD", false), "IsMenuOpenAD");
    const PlayerData* player = Player();
    const int highStage = player ? player->highStage : 1;
    if (highStage > 1) TalkManager::Instance()->DoEvent(30, false);
    for (const auto& lock : menuLocks)
        Show(lock, highStage < 2);
    kits::Services::Get().ratePrompt().ShowIfDue();
    co_await engine::WaitForSeconds(0.033333335f);
    if (BoxData* boxes = BoxData::Instance()) boxes->CheckRewardBox();
    // Whatever opened the shop meanwhile (a reward, a dialogue step) leads to its tab.
    ShopManager* window = shop ? shop.get() : engine::FindObjectOfType<ShopManager>(true);
    if (menuState() != MAINMENU::Shop && window && window->gameObject()->activeInHierarchy())
        OpenMenu(MAINMENU::Shop);
    ShowBadges();
}

void MainMenuManager::ShowBadges() {
    const PlayerData* player = Player();
    for (size_t i = 0; i < menuBadges.size() && i < std::size(kBadgeCounters); ++i)
        Show(menuBadges[i], player && player->GetBadge(kBadgeCounters[i]) > 0);
}

void MainMenuManager::OpenMenu(MAINMENU menu) {
    menuState() = menu;
    // The research board stands in the world, under every canvas.
    if (engine::GameObject* bg = background.get()) bg->SetActive(menu != MAINMENU::Research);
    for (int i = 0; i < static_cast<int>(MAINMENU::MAX_NUM); ++i) {
        const bool open = i == static_cast<int>(menu);
        if (static_cast<size_t>(i) < menuList.size()) Show(menuList[static_cast<size_t>(i)], open);
        if (static_cast<size_t>(i) < menuSelectRects.size())
            Show(menuSelectRects[static_cast<size_t>(i)], open);
    }
    if (static_cast<size_t>(menu) < menuList.size())
        if (engine::GameObject* page = menuList[static_cast<size_t>(menu)].get())
            page->SendMessage("Refresh");
}

void MainMenuManager::CloseMenu() {
    for (size_t i = 0; i < static_cast<size_t>(MAINMENU::MAX_NUM); ++i) {
        if (i < menuList.size()) Show(menuList[i], false);
        if (i < menuSelectRects.size()) Show(menuSelectRects[i], false);
    }
}

void MainMenuManager::OnResearch() {
    OpenMenu(MAINMENU::Research);
    if (PlayerData* player = Player()) player->CheckBadgeOK(CHECKBADGE::homeHeroMenu);
    PlayOpenSound();
}

void MainMenuManager::OnHeros() {
    OpenMenu(MAINMENU::Heros);
    if (PlayerData* player = Player()) player->CheckBadgeOK(CHECKBADGE::homeHeroMenu);
    PlayOpenSound();
}

void MainMenuManager::OnBattle() {
    OpenMenu(MAINMENU::Battle);
    if (PlayerData* player = Player()) player->CheckBadgeOK(CHECKBADGE::homeHeroMenu);
    PlayOpenSound();
}

void MainMenuManager::OnShop() {
    OpenMenu(MAINMENU::Shop);
    // The menu's own shop, never a new one.
    if (ShopManager* window = shop ? shop.get() : engine::FindObjectOfType<ShopManager>(true))
        window->Open(ShopType::Title);
    if (PlayerData* player = Player()) player->CheckBadgeOK(CHECKBADGE::homeShopMenu);
}

void MainMenuManager::OnShop(const std::string&) {
    PlayOpenSound();
    OpenMenu(MAINMENU::Shop);
    if (PlayerData* player = Player()) player->CheckBadgeOK(CHECKBADGE::homeShopMenu);
}

void MainMenuManager::OnSocial() {
    PlayOpenSound();
    OpenMenu(MAINMENU::Social);
}

void MainMenuManager::OnGoldPlus() {
    OnShop(std::string());
}

void MainMenuManager::OnGemPlus() {
    OnShop(std::string());
}

void MainMenuManager::DoOpenHalvexHome() {
    // The overlay opens on the window its settings name, which the ranking's opener left at the ranking.
    GameManager* app = GameManager::instance();
    if (SDKUserSObj* settings = GameManager::OverlaySettings(app)) {
        settings->sdkState = GlobalDefine::SDKState::HOME;
        if (app) settings->uILanguage = app->GetLanguage();
    }
    GameManager::LoadOverlayScene();
}

void MainMenuManager::OnBlockBattle() {
    PlayerData* player = Player();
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
    // The banner stays with the menu, as every other entry into a battle leaves it.
    GameHooks::Get().hideBanner();
    GameManager::LoadSceneAsync("BlockBattleScene");
}
