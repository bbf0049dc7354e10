/*
 * Shows the player's SP as a row of stone icons, a charge bar and two numbers. The gauge keeps the
 * whole SP and maximum it last drew in mp and maxMp, and compares them with the player data to
 * decide which icons change and how. AddStone reports gains and losses at once, while Step polls
 * about 30 times a second for a changed maximum, the bar and the texts. Refresh must run before
 * the polling starts, since it gives both remembered values their starting point.
 */
#include "combat/sp_manager.h"

#include <cmath>

#include "engine/ui/ui.h"
#include "foundation/engine_local.h"
#include "foundation/player_data.h"

namespace {

// Held through PerEngine, so that each engine has its own current gauge and not one shared by the
// whole process.
struct GaugeState {
    engine::Ref<SPManager> instance;
};

// Rounds down, so a point counts only when it is complete: 2.9 gives 2.
int Whole(float v) {
    return static_cast<int>(std::floor(v));
}

}  // namespace

// ---------------------------------------------------------------- icon

void SoulStonIcon::Awake() {
    if (!skeleton) skeleton = GetComponent<engine::SkeletonAnimation>();
    if (!graphic) graphic = GetComponent<engine::Image>();
    SetState(SoulStonIconState::ON);
}

// Copies the name of the playing clip into the picture each frame, so the visible image follows
// the skeleton from a one-time clip into the loop queued behind it.
void SoulStonIcon::LateUpdate() {
    engine::SkeletonAnimation* skel = skeleton.get();
    engine::Image* picture = graphic.get();
    if (!skel || !picture) return;
    if (auto playing = skel->GetCurrent(0)) {
        // The lit clip shares its name with the soul-stone item; the gauge draws it under a name of its own.
        const std::string& clip = playing->animationName();
        picture->sprite.name = clip == "SoulStone" ? "SoulStoneLit" : clip;
    }
}

void SoulStonIcon::SetState(SoulStonIconState state) {
    engine::SkeletonAnimation* skel = skeleton.get();
    // Plays one clip once and queues a looping one behind it, so a passing effect ends in a steady
    // picture without another call.
    auto play = [skel](const char* once, const char* then) {
        if (!skel) return;
        skel->SetAnimation(0, once, false);
        skel->AddAnimation(0, then, true, 0.1f);
    };
    if (state == SoulStonIconState::NONE) {
        // The clip is set while the object is still active; after that the icon is hidden and the
        // method leaves, because the code below would show it again.
        if (skel) skel->SetAnimation(0, "SoulStoneBlack", true);
        gameObject()->SetActive(false);
        return;
    }
    gameObject()->SetActive(true);
    switch (state) {
        case SoulStonIconState::ACTIVE:
            play("SoulStoneActive", "SoulStone");
            break;
        case SoulStonIconState::ON:
            if (skel) skel->SetAnimation(0, "SoulStone", true);
            break;
        case SoulStonIconState::OFF:
            if (skel) skel->SetAnimation(0, "SoulStoneBlack", true);
            break;
        case SoulStonIconState::USED:
            play("SoulStoneUse", "SoulStoneBlack");
            break;
        case SoulStonIconState::ADD:
            if (skel) {
                // A newly opened slot may have been hidden until now, so its skeleton is set up
                // and emptied of old tracks before the clip plays.
                skel->Initialize();
                skel->ClearTracks();
            }
            play("SoulStoneAdd", "SoulStoneBlack");
            break;
        case SoulStonIconState::NONE:
            break;
    }
    // Called directly so that the picture matches the new state at once and not only at the next
    // late update.
    LateUpdate();
}

// ---------------------------------------------------------------- gauge

SPManager* SPManager::instance() {
    return PerEngine<GaugeState>().instance.get();
}

void SPManager::Awake() {
    PerEngine<GaugeState>().instance = this;
    if (!playerData) playerData = PlayerData::Instance();
    str.reserve(128);
}

// Icons and remembered values are set before the loop starts; its first step would otherwise
// compare against values not yet taken from the player data.
void SPManager::Start() {
    Refresh();
    StartCoroutine(Tick());
}

// Sets every icon outright, without gain or loss effects, and brings mp and maxMp in line with
// what is drawn.
void SPManager::Refresh() {
    if (!playerData) return;
    const float sp = playerData->SP(), max = playerData->maxSP;
    for (size_t i = 0; i < stones.size(); ++i) {
        SoulStonIcon* icon = Stone(i);
        if (!icon) continue;
        // Icon i stands for point i + 1: lit only once that whole point is held (at 2.5 points, two).
        const float at = static_cast<float>(i);
        icon->SetState(max <= at ? SoulStonIconState::NONE
                                 : (at > sp - 1 ? SoulStonIconState::OFF : SoulStonIconState::ON));
    }
    mp = Whole(sp);
    maxMp = Whole(max);
}

void SPManager::AddStone(float addMp) {
    if (!playerData) return;
    // SP is read back after the write, so the icons follow what the player data really holds, not
    // the sum asked for.
    playerData->SetSP(playerData->SP() + addMp);
    const float sp = playerData->SP(), max = playerData->maxSP;
    // Fractions change only the bar: going from 1.2 to 1.7 leaves the icons alone.
    if (Whole(sp) == mp) return;
    for (size_t i = 0; i < stones.size(); ++i) {
        SoulStonIcon* icon = Stone(i);
        if (!icon) continue;
        // Only icons between the old and the new whole value change. From 1.6 to 2.1 with mp at 1,
        // icon 1 is lit; from 3.2 to 1.2 with mp at 3, icons 1 and 2 are played as used and icon 0
        // stays lit.
        const float at = static_cast<float>(i);
        if (max <= at)
            icon->SetState(SoulStonIconState::NONE);
        else if (at <= sp - 1 && at >= static_cast<float>(mp))
            icon->SetState(SoulStonIconState::ACTIVE);  // a point just gained
        else if (at > sp - 1 && at < static_cast<float>(mp))
            icon->SetState(SoulStonIconState::USED);  // a point just spent
    }
    mp = Whole(sp);
}

// Compares the maximum with the one last drawn: from 3 to 4, icon 3 plays its opening clip, and
// from 4 to 2, icons 2 and up are hidden. Slots open before and after keep their state.
void SPManager::AddMax() {
    if (!playerData) return;
    const float max = playerData->maxSP;
    for (size_t i = 0; i < stones.size(); ++i) {
        SoulStonIcon* icon = Stone(i);
        if (!icon) continue;
        const float at = static_cast<float>(i);
        if (max <= at)
            icon->SetState(SoulStonIconState::NONE);
        else if (static_cast<float>(maxMp) <= at)
            icon->SetState(SoulStonIconState::ADD);  // a slot just opened
    }
    maxMp = Whole(max);
}

engine::Routine SPManager::Tick() {
    while (true) {
        co_await engine::WaitForSeconds(1.0 / 30.0);
        Step();
    }
}

void SPManager::Step() {
    if (!playerData) return;
    const float sp = playerData->SP(), max = playerData->maxSP;
    // A maximum changed elsewhere, by a direct write to the field for example, is noticed here, so
    // its writers need not call the gauge.
    if (max != static_cast<float>(maxMp)) AddMax();
    // The bar shows the part beyond the points already drawn: 2.4 SP with mp at 2 fills 0.4 of it.
    float fill = sp - static_cast<float>(mp);
    // A full gauge shows an empty bar.
    if (Whole(sp) == mp && mp == Whole(max)) fill = 0;
    // mp changes only in Refresh and AddStone, so SP set by other code can lie outside the drawn
    // point; 3.1 against an mp of 2 would give 1.1 and is cut to 1.
    fill = std::clamp(fill, 0.0f, 1.0f);
    if (engine::Image* bar = chargeBar.get()) bar->transform()->SetLocalScale({fill, 1, 1});
    if (engine::Text* text = mpText.get()) {
        str.clear();
        str += std::to_string(Whole(sp));
        text->text = str;
    }
    if (engine::Text* text = maxMpText.get()) {
        str.clear();
        str += std::to_string(Whole(max));
        text->text = str;
    }
}

// ---------------------------------------------------------------- the gauge's widgets

SPManager* BuildSPGauge(engine::GameObject* canvas, engine::Vector2 at, int icons) {
    constexpr float kIcon = 46, kGap = 6;
    // Gaps lie only between icons: three of them take 3 * 46 + 2 * 6 = 150.
    const float width = icons * kIcon + (icons - 1) * kGap;
    engine::GameObject* root = engine::CreateUIObject("SPGauge", canvas, at, {width + 120, 96});
    auto* back = root->AddComponent<engine::Image>();
    back->sprite = engine::Sprite("panel_sp_gauge", {width + 120, 96});
    back->raycastTarget = false;
    // The gauge wakes after its parts exist.
    root->SetActive(false);
    auto* gauge = root->AddComponent<SPManager>();
    for (int i = 0; i < icons; ++i) {
        // The row is centred and then moved 50 to the left, which leaves room for the numbers on
        // the right. With three icons the centres are at -102, -50 and 2.
        const float x = -width * 0.5f + kIcon * 0.5f + i * (kIcon + kGap) - 50;
        engine::GameObject* icon =
            engine::CreateUIObject("Stone" + std::to_string(i), root, {x, 14}, {kIcon, kIcon});
        auto* picture = icon->AddComponent<engine::Image>();
        picture->sprite = engine::Sprite("SoulStone", {kIcon, kIcon});
        picture->raycastTarget = false;
        auto* skel = icon->AddComponent<engine::SkeletonAnimation>();
        skel->skeletonName = "soul_stone";
        skel->color.a = 0;  // the icon's picture shows it; the skeleton only keeps the time
        // The order of adding is the order of the points, since the gauge takes a stone's index as
        // its place in the count.
        gauge->stones.emplace_back(icon->AddComponent<SoulStonIcon>());
    }
    engine::GameObject* barBack = engine::CreateUIObject("ChargeBack", root, {-50, -26}, {width, 16});
    auto* barBackImage = barBack->AddComponent<engine::Image>();
    barBackImage->sprite = engine::Sprite("bar_sp_charge_back", {width, 16});
    barBackImage->raycastTarget = false;
    engine::GameObject* bar = engine::CreateUIObject("Charge", barBack, {0, 0}, {width - 4, 10});
    // The pivot sits on the left edge because Step scales the bar in x: it then grows to the right
    // from a fixed start. The position below moves that edge to the left end of the background,
    // with a margin of 2.
    bar->GetComponent<engine::RectTransform>()->SetPivot({0, 0.5f});
    bar->GetComponent<engine::RectTransform>()->SetAnchoredPosition({-(width - 4) * 0.5f, 0});
    auto* fill = bar->AddComponent<engine::Image>();
    fill->sprite = engine::Sprite("bar_sp_charge", {width - 4, 10});
    fill->raycastTarget = false;
    gauge->chargeBar = fill;
    auto text = [&](const char* name, engine::Vector2 pos, int size) {
        engine::GameObject* go = engine::CreateUIObject(name, root, pos, {70, 40});
        auto* t = go->AddComponent<engine::Text>();
        t->fontSize = size;
        t->alignment = engine::TextAlign::MiddleCenter;
        t->raycastTarget = false;
        return t;
    };
    gauge->mpText = text("SP", {width * 0.5f - 14, 10}, 34);
    gauge->maxMpText = text("MaxSP", {width * 0.5f + 30, 4}, 22);
    // Activated last, when the stones, the bar and both texts are assigned, so the first Refresh
    // finds them all.
    root->SetActive(true);
    return gauge;
}
