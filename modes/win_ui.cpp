/*
 * Settles a battle's result and shows it: the stars, the soul stones paid for them and a possible
 * second payment of the same amount. SettleStage works out and saves a stage result, and ShowStage
 * only makes it visible; SetStage does both in that order. SetBattle takes the star count from its
 * caller instead. Both ways leave the paid amount in rewardCubes, which BuySuccess relies on.
 * RewardBox picks a box row with numbers from a shuffled deck that it goes through in a circle.
 */
#include "modes/win_ui.h"
#include "modes/mode_widgets.h"

#include <algorithm>
#include <charconv>

#include "combat/hero_controll.h"
#include "engine/codec/format.h"
#include "foundation/engine_local.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "modes/stage_battle_manager.h"
#include "screens/box_data.h"
#include "services/ad_manager.h"

namespace {

using mode_widgets::At;

constexpr const char* kMissed = "<color=#FF8D8F>";
constexpr const char* kSlash = "<color=#FFC90B>/</color>";

// Held per engine, so that two engines in one process do not share a reward box.
struct RewardBoxState {
    engine::Ref<RewardBox> instance;
};

// "<missed colour>value</color>" or the value alone, then the goal.
std::string GoalText(const std::string& value, bool met, const std::string& goal, const char* unit) {
    std::string text = met ? value : kMissed + value + "</color>";
    return text + kSlash + goal + "<color=#FFC90B>" + unit + "</color>";
}

}  // namespace

// Gives the fewest digits that read back as the same float: 45 for 45.0 and 37.5 for 37.5. The
// buffer is longer than any float in this form, so the result needs no error check.
std::string ShortestNumber(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// ---------------------------------------------------------------- win panel

WinUI::WinUI() {
    // The methods are reached by these strings, so a renamed message must be changed at its
    // senders too.
    RegisterMessage("DoAD", &WinUI::DoAD);
    RegisterMessage("BuySuccess", &WinUI::BuySuccess);
    RegisterMessage("PlayItemSfx", &WinUI::PlayItemSfx);
}

void WinUI::Show() {
    gameObject()->SetActive(true);
    paidAgain_ = false;
}

void WinUI::SetStage() {
    SettleStage();
    ShowStage();
}

void WinUI::ShowStage() {
    Show();
    if (engine::Animator* a = anim.get()) a->SetTrigger("StageWin");
}

void WinUI::SettleStage() {
    stageData = StageData::Instance();
    if (!stageData) return;
    const int stage = stageData->StageIndex(), wave = stageData->WaveIndex();
    stageState = stageData->GetStageState(stage, wave);
    rewardStars.assign(3, 0);
    // The first star is for the win itself, so this method must only be called after a win.
    rewardStars[0] = 1;

    const StageBattleManager* battle = manager.get();
    const int t = battle ? battle->playTimer : 0;
    const int m = battle ? battle->playMaxTimer : 0;
    // The time star needs a playTimer of at least half the maximum: with a maximum of 75 the half
    // is 37.5, so 37 misses and 38 earns it. Without a controller both numbers are 0 and would
    // pass that comparison, hence the separate test for the controller.
    const float half = static_cast<float>(m) * 0.5f;
    // A battle without a stage controller (the wave mode) has no play timer to meet.
    const bool inTime = battle && !(half > static_cast<float>(t));
    if (engine::Text* text = At(starsText, 1))
        text->text = GoalText(std::to_string(t), inTime, ShortestNumber(half), "s");
    if (engine::Image* star = At(stars, 1))
        star->color = inTime ? engine::Color::white() : engine::Color::black();
    rewardStars[1] = inTime ? 1 : 0;

    // Without a castle, or with one of no maximum health, the castle star reads 0 %.
    int percent = 0;
    const HeroControll* castle = stageData->castles.empty() ? nullptr : stageData->castles[0].get();
    // The cast drops the fraction, so 999 of 1000 health reads 99 and misses the star.
    if (castle && castle->stat.maxHealth > 0)
        percent = static_cast<int>(castle->health / castle->stat.maxHealth * 100.0f);
    const bool whole = percent >= 100;
    if (engine::Text* text = At(starsText, 2))
        text->text = GoalText(std::to_string(percent), whole, "100", "%");
    if (engine::Image* star = At(stars, 2))
        star->color = whole ? engine::Color::white() : engine::Color::black();
    rewardStars[2] = whole ? 1 : 0;

    // Only stars not held before are paid: with the first star already held and the first two
    // earned now, one new star counts. The check mark appears on the earned star that was held
    // already.
    int newStars = 0;
    for (size_t i = 0; i < 3; ++i) {
        const bool earned = rewardStars[i] == 1;
        const bool before = stageState.stars[i] > 0;
        if (engine::Image* star = At(stars, i)) star->gameObject()->SetActive(earned);
        if (engine::Image* check = At(checks, i)) check->gameObject()->SetActive(earned && before);
        if (earned && !before) ++newStars;
    }
    rewardCubes = kStarReward * newStars;
    if (PlayerData* player = PlayerData::Instance()) player->AddSoulStone(rewardCubes, "승리 보상");
    if (engine::Text* text = totalCubeText.get()) text->text = engine::FormatNumber(rewardCubes, "#,##0");
    // Stored after the comparison above, which needs the stars as they were before this battle.
    stageData->SetReward(stage, wave, rewardStars);
    stageData->Save();
}

void WinUI::SetBattle(bool isWin, int, int rewardStar) {
    Show();
    if (isWin) {
        for (size_t i = 0; i < stars.size(); ++i)
            if (engine::Image* star = stars[i].get())
                star->gameObject()->SetActive(static_cast<int>(i) < rewardStar);
        if (engine::Animator* a = anim.get()) a->SetTrigger("Reward");
    }
    // The payment follows rewardStar alone; isWin only decides whether the stars and their
    // animation are shown.
    rewardCubes = rewardStar * kDuelStarReward;
    if (PlayerData* player = PlayerData::Instance()) player->AddSoulStone(rewardCubes, "승리 보상");
    if (engine::Text* text = totalCubeText.get()) text->text = std::to_string(rewardCubes);
}

void WinUI::DoAD() {
    ADManager::Instance()->ShowRewardVideo(gameObject());
}

void WinUI::BuySuccess() {
    // A second message for the same panel pays nothing.
    if (paidAgain_) return;
    // Set before the payment. Show clears it, so each showing of the panel allows one more
    // payment.
    paidAgain_ = true;
    if (engine::GameObject* button = adButton.get()) button->SetActive(false);
    // Pays the first amount once more and doubles the number only afterwards: after 20, another 20
    // is added and the panel shows 40. Doubling first would pay 60 in total.
    if (PlayerData* player = PlayerData::Instance()) player->AddSoulStone(rewardCubes, "승리 2배 보상");
    rewardCubes *= 2;
    if (engine::Text* text = totalCubeText.get()) text->text = engine::FormatNumber(rewardCubes, "#,##0");
}

void WinUI::PlayItemSfx() {
    if (SoundManager* sound = SoundManager::instance()) sound->PlaySfx(13);
}

// ---------------------------------------------------------------- reward box

RewardBox* RewardBox::instance() {
    return PerEngine<RewardBoxState>().instance.get();
}

void RewardBox::Awake() {
    PerEngine<RewardBoxState>().instance = this;
    if (!boxData) boxData = BoxData::Instance();
}

// Fills the deck once; later calls keep the same order.
void RewardBox::SetRand() {
    if (!randList.empty()) return;
    randList.assign(kDeck, -1);
    for (size_t i = 0; i < randList.size(); ++i) {
        int n = 0;
        do {
            // Draws again while the number is already in one of the slots before this one, so no
            // number occurs twice. The search stops at slot i because the rest still holds the -1
            // filler.
            n = engine::Random::Range(0, kDeck);
        } while (std::find(randList.begin(), randList.begin() + static_cast<std::ptrdiff_t>(i), n) !=
                 randList.begin() + static_cast<std::ptrdiff_t>(i));
        randList[i] = n;
    }
    randListIndex = 0;
}

int RewardBox::GetRand() {
    SetRand();
    const int n = randList[static_cast<size_t>(randListIndex)];
    // After the last number the deck starts over in the same order, without a new shuffle.
    randListIndex = (randListIndex + 1) % kDeck;
    return n;
}

void RewardBox::Set(bool isWin) {
    rewardBoxIndex = 0;
    // A draw of 29 gives row 2 and a draw of 30 gives row 1. As the deck has no repeats, each full
    // pass gives the same number of either box. A loss keeps row 0 and uses up no number.
    if (isWin) rewardBoxIndex = GetRand() < 30 ? 2 : 1;
    data = boxData ? boxData->FindByIndex(rewardBoxIndex) : nullptr;
    // No row at the position: nothing to show and nothing queued.
    if (engine::Image* shown = picture.get()) shown->gameObject()->SetActive(data != nullptr);
    if (!data) return;
    if (engine::SkeletonAnimation* skel = skeleton.get()) skel->SetSkin(data->Key);
    if (engine::Image* shown = picture.get()) shown->sprite.name = "box_" + data->Key;
    // A row was found, so boxData cannot be null here.
    boxData->AddRewardBox(data->Key);
}
