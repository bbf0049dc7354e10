// The Dead routine: the fall, a building's star and explosions, the rewards scattered one drop a frame,
// and the unit's return to its pool.
#include <algorithm>
#include <limits>

#include "combat/battle_rewards.h"
#include "combat/drop_item_controll.h"
#include "combat/effects.h"
#include "combat/hero_controll.h"
#include "combat/move_controll.h"
#include "foundation/object_pooler.h"
#include "foundation/stage_data.h"

namespace {

constexpr int64_t kMaxGold = std::numeric_limits<int32_t>::max();

// The boss's gold: 100 doubled per tier above the first, then a tenth more (whole part) per level.
int64_t BossGold(int tier, int level) {
    // Tier 3 at level 2 gives 100, 200, 400, then 440 and 484. Both loops stop once the cap is
    // reached, so the 64-bit value cannot overflow whatever the tier or level.
    int64_t g = 100;
    for (int t = 1; t < tier && g < kMaxGold; ++t)
        g *= 2;
    for (int i = 0; i < level && g < kMaxGold; ++i)
        g += g / 10;
    return std::min(g, kMaxGold);
}

// Half the tier, at least 1 and at most the cap: with a cap of 5 from tier 12, tier 5 gives 2
// coins and tier 11 gives 5. The result is never 0, which the division in DeathRewards::For relies
// on.
int CoinCount(int tier, int cap, int capFromTier) {
    if (tier <= 1) return 1;
    if (tier >= capFromTier) return cap;
    return tier / 2;
}

}  // namespace

DeathRewards DeathRewards::For(Whos whos, Category category, bool isBoss, int tier, int level,
                               StageMode mode) {
    DeathRewards r;
    // Only enemies leave rewards. In a stage battle these are souls equal to the tier, whatever
    // the category; in other modes units and farmers leave gold.
    if (whos != Whos::Enemy) return r;
    if (mode == StageMode::StageBattle) {
        r.soulValue = std::max(0, tier);
        return r;
    }
    if (category != Category::Unit && category != Category::Farmer) return r;
    int64_t gold = 0;
    if (isBoss) {
        gold = BossGold(tier, level);
        r.goldCount = CoinCount(tier, 10, 22);
        r.box = true;
    } else {
        // The tier is widened before multiplying so that the product does not overflow an int.
        // Tier 4 at level 5 gives 200 gold in 2 coins of 100.
        gold = std::clamp<int64_t>(int64_t{tier} * level * 10, 0, kMaxGold);
        r.goldCount = CoinCount(tier, 5, 12);
    }
    // Whole division drops the remainder: 70 gold in 3 coins pays 23 each, 69 in all.
    r.goldValue = static_cast<int>(gold / r.goldCount);
    return r;
}

engine::Routine HeroControll::Dead() {
    // Comes before the position is read below, so an idle-mode boss falls and scatters its rewards
    // at its starting place.
    if (isBoss && stageData && stageData->mode == StageMode::IdleBattle) transform()->SetPosition(startPos);
    if (MoveControll* mover = moveControll.get()) mover->Stop();
    ResetAntiDamage();
    // Without its side's tag the unit is no longer found by HealSide, and Usable rejects it as a
    // target for new shots.
    gameObject()->SetTag("Untagged");
    health = 0;
    if (engine::Animator* a = anim.get()) a->SetTrigger("Dead");

    // Kept for the whole routine, so drops made in later frames still start from the place of
    // death.
    const engine::Vector3 here = transform()->position();
    const engine::Quaternion turn = transform()->rotation();
    if (stat.category == Category::Castle || stat.category == Category::Tower) {
        // The star goes to the side opposite the fallen building's.
        if (stageData) stageData->AddStar(whos == Whos::Player ? Whos::Enemy : Whos::Player, 1);
        if (whos != Whos::Player) TakeEffect("EffectStar", here, turn);
        StartCoroutine(Explosions());
    }
    if (engine::GameObject* panel = battleUI.get()) panel->SetActive(false);
    StartCoroutine(ShadowFadeOut());

    const StageMode mode = stageData ? stageData->mode : StageMode::Research;
    DeathRewards rewards = DeathRewards::For(whos, stat.category, isBoss, tier, level, mode);
    // Drops take the sorting order of the body they come from.
    const int order = runtimeSkeletonAnimation ? runtimeSkeletonAnimation->sortingOrder : 0;
    // A drop the pool cannot supply is skipped.
    auto drop = [&](const char* tag, ResType type, int value) -> DropItemControll* {
        engine::GameObject* obj = TakeEffect(tag, here, turn);
        DropItemControll* item = obj ? obj->GetComponent<DropItemControll>() : nullptr;
        if (!item) return nullptr;
        item->Set(type, value);
        item->SetSortingOrder(order);
        return item;
    };
    if (rewards.box) drop("DropBox", ResType::Box, 100);
    engine::RandomStream& scatter = engine::Random::Cosmetic();
    bool first = true;
    // False on the first call and true afterwards. Both loops share it, so the first drop appears
    // at once and each later one waits a frame.
    auto nextFrame = [&first]() -> bool {
        const bool wait = !first;
        first = false;
        return wait;
    };
    while (rewards.goldCount > 0) {
        if (nextFrame()) co_await engine::NextFrame();
        if (DropItemControll* coin = drop("DropGold", ResType::Gold, rewards.goldValue)) {
            const float r1 = scatter.Range(-2.0f, 2.0f), r2 = scatter.Range(-1.0f, 1.0f);
            // The shift of 1 moves the landing area to the right: from 1 left to 3 right of the
            // body.
            coin->MoveTo(here + engine::Vector3(r1 + 1, r2, 0), 2);
        }
        // Counted down even when the pool had no coin, otherwise an empty pool would keep the loop
        // running.
        --rewards.goldCount;
    }
    // One token for each soul, each worth 1.
    while (rewards.soulValue > 0) {
        if (nextFrame()) co_await engine::NextFrame();
        if (DropItemControll* token = drop("DropSoulToken", ResType::SP, 1)) {
            const float r1 = scatter.Range(-1.0f, 1.0f), r2 = scatter.Range(-1.0f, 1.0f);
            token->MoveTo(here + engine::Vector3(r1 + 1, r2, 0), 2);
        }
        --rewards.soulValue;
    }
    // Leaves time for the explosions, which take 12 waits of 0.125, or 1.5 seconds, before the
    // unit returns to its pool.
    co_await engine::WaitForSeconds(3.0);
    DespawnUnit(gameObject());
    // Gives the shadow its black colour back for the unit's next use.
    if (engine::SpriteRenderer* s = shadow.get()) s->color = engine::Color::black();
}

engine::Routine HeroControll::Explosions() {
    engine::RandomStream& scatter = engine::Random::Cosmetic();
    for (int i = 0; i < 12; ++i) {
        co_await engine::WaitForSeconds(0.125);
        // Read anew for each blast, so the explosions follow the unit if it moves.
        const engine::Vector3 here = transform()->position();
        if (engine::GameObject* fx = TakeEffect("ExplosionRoundFire", here, transform()->rotation())) {
            const float dx = scatter.Range(-1.0f, 1.0f), dy = scatter.Range(0.0f, 3.0f);
            fx->transform()->SetPosition(here + engine::Vector3(dx, dy, 0));
        }
    }
}
