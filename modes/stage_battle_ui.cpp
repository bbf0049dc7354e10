/*
 * Keeps a stage battle's screen in step with the fight and lets the player pause it or open the
 * hero cards. StageBattleUI runs two coroutines: one redraws health, counts and names from
 * StageData, the other takes seconds off the playTimer held by StageBattleManager. The pause panel
 * reads that same playTimer when it opens, so its goals are judged on the time left, not the time
 * spent. The battle menu holds one selected panel and derives from it what is visible. Text and
 * image references may be unset, so they are checked before use.
 */
#include "modes/stage_battle_ui.h"
#include "modes/mode_widgets.h"

#include <algorithm>

#include "combat/hero_controll.h"
#include "foundation/game_manager.h"
#include "modes/stage_battle_manager.h"
#include "modes/win_ui.h"

namespace {

using mode_widgets::At;
using mode_widgets::Show;

// Opens a colour tag and leaves it open: whoever uses it must append "</color>" after the number,
// whereas kSlash closes its own.
constexpr const char* kMissed = "<color=#FF8D8F>";
constexpr const char* kSlash = "<color=#FFC90B>/</color>";

float Ratio(const HeroControll& unit) {
    // Guards the division: a unit with no maximum health gives an empty bar.
    return unit.stat.maxHealth > 0 ? unit.health / unit.stat.maxHealth : 0.0f;
}

// The castle's health in whole per cent; 0 without a castle or with no maximum health.
int CastlePercent(const StageData& stages) {
    const HeroControll* castle = stages.castles.empty() ? nullptr : stages.castles[0].get();
    if (!castle || castle->stat.maxHealth <= 0) return 0;
    // The cast cuts the fraction off, so 599 of 600 health gives 99, not 100, and the full-health
    // goal already counts as missed.
    return static_cast<int>(castle->health / castle->stat.maxHealth * 100.0f);
}

}  // namespace

// ---------------------------------------------------------------- pause panel

PauseManager::PauseManager() {
    // These strings are the names by which a button's message finds its method, so renaming one
    // means changing the button that sends it too.
    RegisterMessage("DoPause", &PauseManager::DoPause);
    RegisterMessage("DoResume", &PauseManager::DoResume);
    RegisterMessage("DoHome", &PauseManager::DoHome);
}

void PauseManager::Refresh() {
    StageData* stages = StageData::Instance();
    if (!stages) return;
    const StageDBData* row = stages->FindWave(stages->StageIndex(), stages->WaveIndex());
    // playTimer counts seconds, so targettime is multiplied by 60 to compare with it. Without a
    // row the limit is 0 and both time goals count as met.
    const float limit = row ? static_cast<float>(row->targettime * 60) : 0.0f;
    const StageBattleManager* battle = manager.get();
    const int t = battle ? battle->playTimer : 0;
    auto goal = [&](const engine::Ref<engine::Text>& text, size_t star, float part) {
        // Equality counts as met. With targettime 5 the limit is 300 and the goals are 75 and 150,
        // so 80 seconds left meets the first and misses the second.
        const bool met = !(static_cast<float>(t) < part);
        if (engine::Text* line = text.get())
            line->text = (met ? std::to_string(t) : kMissed + std::to_string(t) + "</color>") + kSlash +
                         ShortestNumber(part) + "<color=#FFC90B>s</color>";
        if (engine::Image* s = At(stars, star))
            s->color = met ? engine::Color::white() : engine::Color::black();
    };
    goal(timeText, 0, limit * 0.25f);
    goal(tierText, 1, limit * 0.5f);
    const int p = CastlePercent(*stages);
    const bool whole = !(p < 100);
    if (engine::Text* line = healthText.get())
        line->text = (whole ? std::to_string(p) : kMissed + std::to_string(p) + "</color>") + kSlash + "100" +
                     "<color=#FFC90B>%</color>";
    if (engine::Image* s = At(stars, 2)) s->color = whole ? engine::Color::white() : engine::Color::black();
    const StageState state = stages->GetStageState(stages->StageIndex(), stages->WaveIndex());
    // The stars above show how the battle stands now; these show what the wave's record already
    // holds. The shorter of the two lists ends the loop.
    for (size_t i = 0; i < silverStars.size() && i < state.stars.size(); ++i)
        if (engine::Image* mark = silverStars[i].get()) mark->gameObject()->SetActive(state.stars[i] > 0);
}

void PauseManager::DoPause() {
    // The panel is filled once here and not updated while it is open.
    Refresh();
    isPause = true;
    engine::Time::SetTimeScale(0);
    Show(pauseUI, true);
}

void PauseManager::DoResume() {
    isPause = false;
    engine::Time::SetTimeScale(1);
    Show(pauseUI, false);
}

void PauseManager::DoHome() {
    // Restores the time scale as well as hiding the panel, since a scale left at 0 would keep game
    // time stopped.
    DoResume();
}

// ---------------------------------------------------------------- battle screen

void StageBattleUI::Awake() {
    if (!stageData) stageData = StageData::Instance();
}

void StageBattleUI::Start() {
    StartCoroutine(FrameRefresh());
    StartCoroutine(Timer());
}

engine::Routine StageBattleUI::FrameRefresh() {
    while (true) {
        // The wait comes first, so the widgets keep their built contents for the first thirtieth
        // of a second.
        co_await engine::WaitForSeconds(1.0 / 30.0);
        RefreshFrame();
    }
}

void StageBattleUI::RefreshFrame() {
    if (!stageData) return;
    // Slot 0 is the player's own castle and slot 1 the enemy's; either may be absent early on, and
    // its widgets then keep their last values.
    const HeroControll* own = stageData->castles.size() > 0 ? stageData->castles[0].get() : nullptr;
    if (own) {
        const float r = Ratio(*own);
        if (engine::Image* bar = playerHealthBar.get()) bar->SetFillAmount(r);
        if (engine::Text* text = playerHealthText.get())
            text->text = std::to_string(static_cast<int>(own->health));
        if (engine::Image* bar = targetBar.get()) bar->SetFillAmount(r);
    }
    if (const StageBattleManager* battle = stageManager.get()) {
        // A living reference to a boss swaps the enemy castle's display for the boss's; once it is
        // gone the next pass swaps back.
        if (const HeroControll* target = battle->boss.get()) {
            Show(towerUI, false);
            Show(bossUI, true);
            if (engine::Image* bar = bossHealthBar.get()) bar->SetFillAmount(Ratio(*target));
            if (engine::Text* text = bossHealthText.get())
                text->text = std::to_string(static_cast<int>(target->health));
        } else {
            Show(towerUI, true);
            Show(bossUI, false);
            const HeroControll* enemy = stageData->castles.size() > 1 ? stageData->castles[1].get() : nullptr;
            if (enemy) {
                if (engine::Image* bar = enemyHealthBar.get()) bar->SetFillAmount(Ratio(*enemy));
                if (engine::Text* text = enemyHealthText.get())
                    text->text = std::to_string(static_cast<int>(enemy->health));
            }
        }
    }
    if (engine::Text* text = stageName.get())
        text->text = std::string("Stage") + " " + std::to_string(stageData->StageIndex()) + "-" +
                     std::to_string(stageData->WaveIndex());
    if (engine::Text* text = playerCountText.get())
        text->text = mode_widgets::UnitCount(stageData->playersCount, stageData->playersMaxCount);
    if (engine::Text* text = playerLevelText.get()) text->text = std::to_string(stageData->towerLevel);
}

engine::Routine StageBattleUI::Timer() {
    while (true) {
        co_await engine::WaitForSeconds(1.0);
        // Checked after the second has passed, so a pause holds that second's count back until
        // play resumes instead of dropping it.
        co_await engine::WaitWhile([this] { return stageData && stageData->IsPause(); });
        CountSecond();
    }
}

void StageBattleUI::CountSecond() {
    StageBattleManager* battle = stageManager.get();
    if (!battle) return;
    // Stops at 0 however long the coroutine keeps running.
    battle->playTimer = std::max(0, battle->playTimer - 1);
    const std::string left = std::to_string(battle->playTimer);
    if (engine::Text* text = timeText.get()) text->text = left;
    if (engine::Text* text = bossTimeText.get()) text->text = left;
    const float x = battle->playMaxTimer != 0
                        ? static_cast<float>(battle->playTimer) / static_cast<float>(battle->playMaxTimer)
                        : 0.0f;
    if (engine::Image* bar = timeBar.get()) bar->SetFillAmount(x);
    if (engine::Image* bar = bossTimeBar.get()) bar->SetFillAmount(x);
    // The red bar is capped at half: with 240 of 300 seconds left the normal bar shows 0.8 and the
    // red one 0.5, and from 150 seconds down the two match.
    if (engine::Image* bar = bossTimeBarRed.get()) bar->SetFillAmount(std::min(x, 0.5f));
}

// ---------------------------------------------------------------- battle menu

StageBattleMenu::StageBattleMenu() {
    RegisterMessage("OpenCards", &StageBattleMenu::OpenCards);
    RegisterMessage("CloseCards", &StageBattleMenu::CloseCards);
    RegisterMessage("DoClose", &StageBattleMenu::DoClose);
}

void StageBattleMenu::Start() {
    SetMenu(nullptr);
}

void StageBattleMenu::SetMenu(engine::GameObject* menu) {
    // Asking for the hero cards while they are selected deselects them, so OpenCards works as a
    // toggle. The null test keeps an unset heroCards from matching a null menu.
    if (menu && menu == heroCards.get())
        selectedMenu = selectedMenu.get() == heroCards.get() ? nullptr : heroCards.get();
    else
        selectedMenu = menu;
    const bool open = selectedMenu && selectedMenu.get() == heroCards.get();
    Show(heroCards, open);
    Show(heroCardsOn, open);
}

void StageBattleMenu::OpenCards() {
    SetMenu(heroCards.get());
}

void StageBattleMenu::CloseCards() {
    SetMenu(nullptr);
}

void StageBattleMenu::DoClose() {
    GameManager::LoadScene("MainMenuScene");
}
