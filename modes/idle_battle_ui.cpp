/*
 * Shows the run on the idle display by polling it: routines resolve the manager reference, read
 * its fields and copy them into widgets. The routine begun in Start makes a full pass every tenth
 * of a second, notices a stage change by comparing stageIndex with the manager's, and then
 * launches the strip's scroll. A boss wave gets three further routines, begun together by
 * ShowBossUI. Text and image references are resolved and tested right before use, so an unset one
 * is skipped. The pass also writes the magic item flags into the player state, so those flags can
 * trail an item's end by one pass.
 */
#include "modes/idle_battle_ui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "board/block_manager.h"
#include "combat/hero_controll.h"
#include "engine/codec/format.h"
#include "engine/storage/preferences.h"
#include "foundation/engine_local.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "modes/idle_battle_manager.h"
#include "modes/mode_widgets.h"

namespace {

using mode_widgets::Row;
using mode_widgets::Show;

struct ScreenState {
    engine::Ref<IdleBattleUI> instance;
};

void SetText(const engine::Ref<engine::Text>& text, std::string value) {
    if (engine::Text* t = text.get()) t->text = std::move(value);
}

// Writes 1 into the y and z scale as well, so a bar built with another scale on those axes would
// lose it.
void ScaleX(engine::GameObject* obj, float x) {
    if (obj) obj->transform()->SetLocalScale({x, 1, 1});
}

// Whole-number health with thousands separators; nothing for 0.
std::string HealthText(float health) {
    // The enemies of the highest stages pass the range of a 64-bit whole number: held at its ends.
    constexpr double kEnd = 9.0e18;
    // NaN is replaced first, because std::clamp would let it through and converting it to an
    // integer is undefined. The limit of 9.0e18 lies just under the int64_t maximum of about
    // 9.22e18, so the cast below fits.
    const double h = std::isnan(health) ? 0.0 : std::clamp<double>(health, -kEnd, kEnd);
    const int64_t whole = static_cast<int64_t>(h);
    // The fraction is cut off before the test, so 0.6 also gives an empty text, while 1234567.8
    // gives "1,234,567".
    return whole == 0 ? std::string() : engine::FormatNumber(whole, "#,###");
}

// Up to 15 significant digits without trailing zeros: 90 gives "90" and 12.5 gives "12.5". The
// longest result, with sign, point and exponent, stays well inside the 32 bytes.
std::string General(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return buf;
}

}  // namespace

IdleBattleUI* IdleBattleUI::instance() {
    return PerEngine<ScreenState>().instance.get();
}

void IdleBattleUI::Awake() {
    PerEngine<ScreenState>().instance = this;
}

void IdleBattleUI::Start() {
    Show(herosUI, false);
    StartCoroutine(PlayRefresh());
    Show(cardIcon, true);
    Show(holyIcon, false);
}

// Writes the strip's numbers at once, without the scroll. It leaves stageIndex alone, so a pass
// that finds that field out of date still plays the scroll.
void IdleBattleUI::ShowStageUI() {
    const int s = IdleBattleManager::stageIndex();
    SetText(stageText, std::to_string(s));
    SetText(nextStageText, std::to_string(s + 1));
    SetText(nextStageText2, std::to_string(s + 2));
}

void IdleBattleUI::ShowNextStageUI() {
    StartCoroutine(PlayNextStage());
}

// The panel and time routines loop on isBossWave and end at the first check that finds it false,
// so the manager has to raise that flag before calling this.
void IdleBattleUI::ShowBossUI() {
    StartCoroutine(PlayBossBanner());
    StartCoroutine(PlayBossPanel());
    StartCoroutine(PlayBossTime());
}

// Waits before the first pass, so the widgets keep what the scene gave them for the first tenth of
// a second.
engine::Routine IdleBattleUI::PlayRefresh() {
    while (true) {
        co_await engine::WaitForSeconds(0.1);
        Refresh();
    }
}

void IdleBattleUI::Refresh() {
    const IdleBattleManager* idle = manager.get();
    if (!idle) return;
    if (stageIndex != IdleBattleManager::stageIndex()) ShowNextStageUI();
    const int w = IdleBattleManager::waveIndex();
    if (engine::Image* bar = stageBar.get()) ScaleX(bar->gameObject(), static_cast<float>(w) / 10.0f);
    SetText(waveText, Row(203) + " " + std::to_string(w) + "/10");
    SetText(enemyHealthText, HealthText(idle->totalEnemyHealth));
    if (engine::Image* bar = enemyHealthBar.get())
        bar->SetFillAmount(idle->totalEnemyMaxHealth > 0 ? idle->totalEnemyHealth / idle->totalEnemyMaxHealth
                                                         : 0);
    PlayerData* player = PlayerData::Instance();
    if (player) SetText(rewardGoldText, engine::FormatNumber(player->Gold(), "#,##0"));
    const bool hasBoss = static_cast<bool>(idle->boss);
    Show(bossUI, hasBoss);
    // The start button needs a boss wave with no boss on the field and a time limit below one
    // second.
    Show(bossStartBossButton, !hasBoss && idle->isBossWave && idle->bossTimeMaxSec < 1);
    SetText(levelText, "LEVEL " + std::to_string(idle->holyLevel));
    const BlockManager* board = idle->blockManager.get();
    const int h = board ? board->highValue : 0;
    const int m = board ? board->maxValue : 0;
    // Tiers are shown one below the tile values: a highest tile of 5 with a maximum of 12 reads
    // "TIER 4/11".
    SetText(expText, "TIER " + std::to_string(h - 1) + "/" + std::to_string(m - 1));
    // Fills over the first ten tiers: a highest tile of 6 gives 0.5, and from 11 on the bar is
    // held at full.
    if (engine::Image* bar = levelBar.get())
        bar->SetFillAmount(std::min(static_cast<float>(h - 1) / 10.0f, 1.0f));
    // From a highest tile of 12 the holy bar starts to count: 12 gives 1/6 and 17 fills it. The
    // icons are swapped only while the holy one is not visible, and nothing in this pass swaps
    // them back.
    if (h - 1 >= 11) {
        if (engine::GameObject* holy = holyIcon.get(); holy && !holy->activeInHierarchy()) {
            Show(cardIcon, false);
            Show(holyIcon, true);
        }
        if (engine::Image* bar = holyBar.get())
            bar->SetFillAmount(std::min(static_cast<float>(h - 11) / 6.0f, 1.0f));
    } else if (engine::Image* bar = holyBar.get()) {
        bar->SetFillAmount(0);
    }
    SetText(bossText, Row(16));
    const StageData* stages = StageData::Instance();
    const int n = stages ? stages->GetRewardItemCount() : 0;
    if (!rewardBoxUI.empty()) Show(rewardBoxUI[0], n >= 1);
    if (!rewardBoxText.empty()) SetText(rewardBoxText[0], std::to_string(n));
    if (rewardBoxUI.size() > 1) Show(rewardBoxUI[1], false);
    engine::PreferenceStore& store = engine::Prefs::Encrypted();
    for (size_t i = 0; i < kMagicItems.size(); ++i) {
        // The store holds the second at which the item ends, on the same clock as
        // GetCurrentTimeSec. An item with no entry reads 0 and so counts as long over.
        const double end = store.GetDouble(kMagicItems[i], 0);
        const bool running = end >= GameManager::GetCurrentTimeSec();
        if (i < magicItems.size()) Show(magicItems[i], running);
        if (player) {
            // The flag is picked by position in kMagicItems, with every index past 1 going to the
            // power flag. Reordering or extending that array therefore means changing this choice
            // too.
            bool& flag = i == 0   ? player->isMagicTimer
                         : i == 1 ? player->isMagicHealer
                                  : player->isMagicPower;
            flag = end >= GameManager::GetCurrentTimeSec();
        }
        if (end >= GameManager::GetCurrentTimeSec() && i < magicItemText.size())
            SetText(magicItemText[i], General(end - GameManager::GetCurrentTimeSec()));
    }
}

engine::Routine IdleBattleUI::PlayNextStage() {
    const int s = IdleBattleManager::stageIndex();
    // Recorded before the first wait, so that the next pass finds the stages equal and does not
    // start a second scroll over this one.
    stageIndex = s;
    // The strip starts one stage back: on reaching stage 5 it shows 4, 5, 6 and slides left. It
    // then jumps to its start position with the texts set to 5, 6, 7.
    SetText(stageText, std::to_string(s - 1));
    SetText(nextStageText, std::to_string(s));
    SetText(nextStageText2, std::to_string(s + 1));
    engine::GameObject* strip = stageScroll.get();
    const engine::Vector3 at = strip ? strip->transform()->localPosition() : engine::Vector3::zero();
    float x = 0;
    // Draws 18 positions, from 0 to -170, one per frame, so the scroll's duration depends on the
    // frame rate. The strip is looked up again each time because it may be gone after a wait.
    while (x > -175) {
        if (engine::GameObject* o = stageScroll.get()) o->transform()->SetLocalPosition({x, at.y, at.z});
        x -= 10;
        co_await engine::NextFrame();
    }
    if (engine::GameObject* o = stageScroll.get()) o->transform()->SetLocalPosition({0, at.y, at.z});
    SetText(stageText, std::to_string(s));
    SetText(nextStageText, std::to_string(s + 1));
    SetText(nextStageText2, std::to_string(s + 2));
}

engine::Routine IdleBattleUI::PlayBossBanner() {
    Show(bossWaveUI, true);
    co_await engine::WaitForSeconds(3.0);
    Show(bossWaveUI, false);
}

engine::Routine IdleBattleUI::PlayBossPanel() {
    const IdleBattleManager* idle = manager.get();
    if (!idle) co_return;
    // The face is chosen once, before the loop; if the wave's boss has no card sprite, the picture
    // stays as it was.
    if (const HerosData* heroes = HerosData::Instance(); heroes && idle->waveData)
        if (engine::Image* face = bossFaceImage.get())
            if (const engine::Sprite* card = heroes->FindCardSprite(idle->waveData->boss))
                face->sprite = *card;
    // The manager is resolved again after every wait instead of keeping the pointer, since it may
    // have been destroyed in between.
    while ((idle = manager.get()) && idle->isBossWave) {
        const HeroControll* b = idle->boss.get();
        Show(bossUI, b != nullptr);
        if (b) {
            SetText(waveText, Row(16));
            // Rounded before HealthText cuts the fraction, so a boss at 0.6 still reads 1, while
            // one below 0.5 shows no number.
            SetText(bossHealthText, HealthText(std::round(b->health)));
            if (engine::Image* bar = bossHealthBar.get())
                bar->SetFillAmount(b->stat.maxHealth > 0 ? b->health / b->stat.maxHealth : 0);
        }
        SetText(bossText, Row(16));
        co_await engine::WaitForSeconds(0.1);
    }
}

engine::Routine IdleBattleUI::PlayBossTime() {
    const IdleBattleManager* idle = nullptr;
    // Runs every frame rather than every tenth of a second, so the time bar follows each change of
    // the remaining time; 15 seconds left of 30 scales it to 0.5.
    while ((idle = manager.get()) && idle->isBossWave) {
        Show(bossTimeUI, idle->bossTimeSec > 0);
        // With no time limit the bar reads empty rather than dividing by it.
        if (idle->bossTimeSec > 0)
            ScaleX(bossTimeBar.get(), idle->bossTimeMaxSec > 0 ? static_cast<float>(idle->bossTimeSec) /
                                                                     static_cast<float>(idle->bossTimeMaxSec)
                                                               : 0.0f);
        co_await engine::NextFrame();
    }
}
