// The scene "WaveBattleScene": the stage battle's field cameras and board, the SP gauge between them, a
// top band with both castles' health, the stage and wave, the schedule's level and its bar, the stage win
// and defeat panels, and a fade overlay of its own that clears when the scene starts and darkens before
// the controller's exits.
#include <string>

#include "board/block_manager.h"
#include "board/board.h"
#include "board/skill_button.h"
#include "combat/camera_manager.h"
#include "combat/hero_controll.h"
#include "combat/sp_manager.h"
#include "foundation/fade_image.h"
#include "foundation/stage_data.h"
#include "foundation/ui_parts.h"
#include "modes/field_scene.h"
#include "modes/mode_widgets.h"
#include "modes/wave_battle_manager.h"
#include "modes/win_ui.h"
#include "screens/screen_entries.h"
#include "screens/screens.h"
#include "screens/shop_window.h"
#include "screens/talk_window.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using namespace ui_parts;
using namespace field_scene;
using mode_widgets::Caption;
using mode_widgets::Word;

constexpr int kFadeOrder = 90;

// The top band's readings, refreshed 30 times a second.
class WaveBattleUI : public engine::Component {
  public:
    engine::Ref<WaveBattleManager> manager;
    engine::Ref<engine::Text> stageName;
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::Text> playerCountText;
    engine::Ref<engine::Image> healthBars[2];  // by side
    engine::Ref<engine::Text> healthTexts[2];

    void Start() override { StartCoroutine(Refresh()); }

  private:
    engine::Routine Refresh() {
        while (true) {
            co_await engine::WaitForSeconds(1.0 / 30.0);
            RefreshOnce();
        }
    }
    void RefreshOnce() {
        StageData* stages = StageData::Instance();
        if (!stages) return;
        for (size_t side = 0; side < 2; ++side) {
            const HeroControll* castle =
                side < stages->castles.size() ? stages->castles[side].get() : nullptr;
            if (!castle) continue;
            const float full = castle->stat.maxHealth;
            if (engine::Image* bar = healthBars[side].get())
                bar->SetFillAmount(full > 0 ? castle->health / full : 0);
            if (engine::Text* text = healthTexts[side].get())
                text->text = std::to_string(static_cast<int>(castle->health));
        }
        if (engine::Text* text = stageName.get())
            text->text = Word("Wave") + " " + std::to_string(stages->StageIndex()) + "-" +
                         std::to_string(stages->WaveIndex());
        if (const WaveBattleManager* battle = manager.get())
            if (engine::Text* text = levelText.get())
                text->text = Word("Level") + " " + std::to_string(battle->waveLevel + 1);
        if (engine::Text* text = playerCountText.get())
            text->text = mode_widgets::UnitCount(stages->playersCount, stages->playersMaxCount);
    }
};

void BuildHud(GameObject* canvas, WaveBattleManager* manager) {
    GameObject* hud = Box("BattleScreen", canvas, {0, 575}, {720, 130});
    Picture(hud, "panel_hud");
    auto* screen = hud->AddComponent<WaveBattleUI>();
    screen->manager = manager;
    screen->stageName = Caption(hud, "StageName", {0, 38}, {300, 44}, "", 30);
    const char* labels[] = {"Castle", "Enemy castle"};
    const char* fills[] = {"bar_player", "bar_enemy"};
    for (int side = 0; side < 2; ++side) {
        const float x = side == 0 ? -235.0f : 235.0f;
        Caption(hud, side == 0 ? "PlayerLabel" : "EnemyLabel", {x, -8}, {200, 26}, Word(labels[side]), 18);
        screen->healthBars[side] =
            Bar(hud, side == 0 ? "PlayerHealth" : "EnemyHealth", {x, -34}, {230, 26}, fills[side]);
        screen->healthTexts[side] =
            Caption(hud, side == 0 ? "PlayerHealthText" : "EnemyHealthText", {x, -34}, {230, 26}, "", 18);
    }
    GameObject* schedule = Box("Schedule", hud, {0, -22}, {170, 56});
    screen->levelText = Caption(schedule, "LevelText", {0, 8}, {170, 34}, "", 26);
    manager->waveTimeBar = Bar(schedule, "WaveTimeBar", {0, -18}, {150, 14}, "bar_time");
    manager->waveTimeBar->SetFillAmount(1);

    GameObject* counts = Box("Counts", canvas, {-250, 478}, {200, 36});
    Picture(counts, "panel_counts");
    Caption(counts, "CountLabel", {-55, 0}, {90, 36}, Word("Heroes"), 16);
    screen->playerCountText = Caption(counts, "PlayerCount", {40, 0}, {90, 36}, "", 20);
}

FadeImage* BuildFade() {
    GameObject* canvas = Canvas("FadeCanvas", kFadeOrder);
    GameObject* cover = Cover("FadeImage", canvas);
    auto* image = cover->AddComponent<engine::Image>();
    image->color = {0, 0, 0, 1};
    auto* fade = cover->AddComponent<FadeImage>();
    fade->fadeImage = image;
    return fade;
}

}  // namespace

void BuildWaveBattleScene() {
    CameraManager* cameras = nullptr;
    engine::VirtualCamera* follow = nullptr;
    BuildFieldCameras(cameras, follow);
    engine::Camera* boardCamera = BuildBoardCamera();
    cameras->blockCamera = boardCamera;

    // The fade first: the controller clears it when it is created.
    FadeImage* fade = BuildFade();
    // Created before the board, so that a tap reaches the wave gate first (as in the stage scene).
    auto* manager = GameObject::Create("WaveBattleManager")->AddComponent<WaveBattleManager>();
    manager->blockCamera = boardCamera;
    manager->virtualCamera = follow;
    manager->cameraManager = cameras;
    manager->fade = fade;
    if (const StageData* stages = StageData::Instance()) manager->stages = stages->stages;

    manager->blockManager = field_scene::BuildFieldBoard(boardCamera);

    GameObject* canvas = Canvas("WaveBattleCanvas", 0);
    field_scene::BuildBand(canvas, "GaugeBand");
    BuildSPGauge(canvas, field_scene::BandCentre(), 11);
    BuildHud(canvas, manager);
    // The skill buttons sell through the scene's own shop, drawn over the battle.
    ShopManager* shop =
        BuildShopWindow(Canvas("ShopCanvas", screen_order::kShop), manager->blockManager.get()->gameObject());
    BuildSkillButtons(manager->blockManager.get(), canvas, shop, "WaveBattleScene");
    // No stage controller: the panel's time star is missed.
    manager->winUI = BuildWinPanel(manager->gameObject(), nullptr);
    manager->defeatUI = BuildDefeatPanel(manager->gameObject());
    BuildTalkWindow(screen_order::kTalk);
}
