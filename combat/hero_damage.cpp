// Hits: element weights, the stagger guard, status effects and health.
#include <algorithm>

#include "combat/effects.h"
#include "combat/hero_controll.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"

namespace {

// The four elements of the ring. Dark and Light fall outside it and are weighted separately in
// GetDamage.
bool IsBasic(Element e) {
    return e == Element::Wind || e == Element::Fire || e == Element::Water || e == Element::Land;
}

bool IsSpecial(Element e) {
    return e == Element::Dark || e == Element::Light;
}

// The ring Fire - Water - Land - Wind - Fire, read in one direction.
bool RingStep(Element a, Element b) {
    // The order of the arguments matters: Fire then Water is a step, Water then Fire is not.
    return (a == Element::Fire && b == Element::Water) || (a == Element::Water && b == Element::Land) ||
           (a == Element::Land && b == Element::Wind) || (a == Element::Wind && b == Element::Fire);
}

bool DarkAndLight(Element a, Element b) {
    return (a == Element::Dark && b == Element::Light) || (a == Element::Light && b == Element::Dark);
}

// Draws from the cosmetic stream, apart from the draws that weigh damage. The number is returned
// even when no sound manager exists, so the hit report still carries it.
int PlaySound(int from, int to) {
    const int n = engine::Random::Cosmetic().Range(from, to);
    if (SoundManager* sound = SoundManager::instance()) sound->PlaySfx(n);
    return n;
}

}  // namespace

// D is the unit hit and A the attacker. Base damage is raised by the damage level first: 100 at
// level 0.2 gives 120. Each matching rule below then multiplies that result with its own random
// draw.
float HeroControll::GetDamage(const HeroStat& att) {
    const Element D = stat.element;
    const Element A = att.element;
    float d = att.damage * (1 + att.damageLevel());
    // Two ring neighbours match exactly one of these two lines, for a factor of 1.5 to 2.
    // DarkAndLight is symmetric, so Dark against Light matches both and ends between 2.25 and 4
    // times.
    if (RingStep(D, A) || DarkAndLight(D, A)) d *= engine::Random::Range(1.5f, 2.0f);
    if (RingStep(A, D) || DarkAndLight(D, A)) d *= engine::Random::Range(1.5f, 2.0f);
    // Dark or Light striking a ring element gains half to all of the damage again; a ring element
    // striking Dark or Light keeps only half to three quarters.
    if (IsBasic(D) && IsSpecial(A))
        d = d + d * engine::Random::Range(0.5f, 1.0f);
    else if (IsSpecial(D) && IsBasic(A))
        d *= engine::Random::Range(0.5f, 0.75f);
    return d;
}

// A hit passes three stages: the checks that ignore it, the guard that decides on reaction and
// status effect, and the loss of health. Each way out calls tell once, so a listener also learns
// of ignored hits.
void HeroControll::DamageHit(HeroStat att) {
    HitReport report;
    auto tell = [&] {
        if (onHit) onHit(report);
    };
    if (charState == CharacterState::Dead || charState == CharacterState::GoAway || health <= 0 ||
        noDamageFrame > 0) {
        tell();
        return;
    }
    float d = GetDamage(att);
    if (d <= 0 || firstShield > 0) {
        tell();
        return;
    }
    // The guard stops the reaction and the status effect, not the damage: d still reaches the
    // health step below. Skills pass through the guard.
    if ((noHitFrame > 0 || shield > 0) && att.category != Category::Skill) {
        report.outcome = HitReport::Outcome::Blocked;
        if (shield > 0) report.sound = PlaySound(5, 7);
    } else {
        // An unguarded hit refills the guard, and the same hit is then taken off it below. With
        // maxShield 50 and a hit of 20, 30 remain, and hits other than skills are blocked until
        // that is used up.
        shield = stat.maxShield + (isBoss ? stat.damage : 0.0f);
        knuckBackValue = 0;
        // A unit without speed, such as one that stands still, keeps a push of 0.
        if (stat.speed > 0) knuckBackValue = att.skillName == "KnuckBack" ? att.skillValue : 0.2f;
        bool reaction = true;
        // A damage-over-time skill without a duration is a plain hit.
        const bool lasts = att.skillValue > 0;
        // The damage is spread over the duration: 60 over 3 seconds becomes 20 a second. Setting d
        // to 0 keeps the hit itself from lowering health as well. The old routine is stopped first
        // so that two never run at once.
        if (att.skillName == "Poison" && lasts) {
            StopCoroutine(poisonRoutine_);
            poisonDamage = d / att.skillValue;
            poisonSec = att.skillValue;
            poisonRoutine_ = StartCoroutine(PoisonRoutine());
            d = 0;
            reaction = false;
        } else if (att.skillName == "Stun") {
            // A shorter stun does not cut down a longer one still pending.
            stunValue = std::max(stunValue, att.skillValue);
        } else if (att.skillName == "Freeze" && lasts) {
            // Must be read before frozenFrame is overwritten. A second freeze renews time and
            // damage but does not restart the reaction.
            const bool wasFrozen = frozenFrame > 0;
            StopCoroutine(freezeRoutine_);
            frozenFrame = att.skillValue;
            frozenDamage = d / att.skillValue;
            freezeRoutine_ = StartCoroutine(FreezeRoutine());
            d = 0;
            if (wasFrozen) reaction = false;
        } else if (att.skillName == "Fired" && lasts) {
            const bool wasBurning = firedFrame > 0;
            StopCoroutine(burnRoutine_);
            // Dark units burn at half strength: 40 over 4 seconds costs them 5 a second instead of
            // 10.
            if (stat.element == Element::Dark) d *= 0.5f;
            firedFrame = att.skillValue;
            firedDamage = d / att.skillValue;
            burnRoutine_ = StartCoroutine(BurnRoutine());
            d = 0;
            if (wasBurning) reaction = false;
        }
        // Tested before the reaction flag, so a pending stun wins even when a poison hit has
        // switched the reaction off.
        if (stunValue > 0) {
            SetState(CharacterState::Stun);
            report.outcome = HitReport::Outcome::Stun;
            report.sound = PlaySound(1, 4);
        } else if (reaction) {
            SetState(CharacterState::Hit);
            report.outcome = HitReport::Outcome::Hit;
            report.sound = PlaySound(1, 4);
        } else {
            report.outcome = HitReport::Outcome::NoReaction;
        }
    }
    // Only the owning copy lowers health here, and only during play. The reported damage is the
    // real loss: a hit of 25 on 10 health reports 10.
    if (isMine && stageData && stageData->state == BattleState::Play) {
        const float before = health;
        SetHealth(health - d);
        report.damage = before - health;
        shield -= d;
        // Four ticks of 1/30 s in which further hits are ignored. Hits turned into damage over
        // time have d at 0 and do not open this window.
        if (d > 0) noDamageFrame = 4;
    }
    tell();
}

// ---------------------------------------------------------------- damage over time

engine::Routine HeroControll::PoisonRoutine() {
    // A renewed poison starts this routine afresh, so the effect left by the stopped one is
    // removed first.
    if (poisonFX) DespawnEffect(poisonFX.get());
    poisonFX = TakeEffect("FX_EmojiSick", PanelPosition() + engine::Vector3(0, 0.5f, 0));
    if (engine::GameObject* fx = poisonFX.get()) fx->transform()->SetParent(transform());
    Tint({0.5f, 1.0f, 0.5f, 1.0f});
    float secFrame = 0;
    float sec = 0;
    float c = 0.2f;
    while (poisonDamage > 0 && health > 0) {
        co_await engine::WaitForSeconds(0.1);
        co_await engine::WaitWhile([this] { return Paused(); });
        // Steps of a tenth keep the colour pulsing, while damage falls only once a full second has
        // gathered. Paused time is not counted.
        secFrame += 0.1f;
        if (secFrame >= 1) {
            secFrame = 0;
            TakeEffect("FX_Hit", centerPos);
            if (isMine && stageData && stageData->state == BattleState::Play)
                SetHealth(health - poisonDamage);
            sec += 1;
            // Clearing poisonDamage is what ends the loop at its next test.
            if (sec >= poisonSec) poisonDamage = 0;
        }
        c += 0.1f;
        if (c > 0.8f) c = 0.2f;
        Tint({c, 1.0f, c, 1.0f});
    }
    poisonDamage = 0;
    Tint(engine::Color::white());
}

engine::Routine HeroControll::FreezeRoutine() {
    // Freeze and burn damage lower health on every copy and in every battle state.
    Tint({0.5f, 0.5f, 1.0f, 1.0f});
    // The first tenth of a second is charged at once, the rest at the end of each step.
    // frozenDamage is per second, hence the factor 0.1.
    SetHealth(health - frozenDamage * 0.1f);
    while (true) {
        co_await engine::WaitForSeconds(0.1);
        co_await engine::WaitWhile([this] { return Paused(); });
        frozenFrame -= 0.1f;
        // Set again on every step, so the slowed animation holds even if something else changes
        // the time scale meanwhile.
        if (engine::SkeletonAnimation* skel = runtimeSkeletonAnimation.get()) skel->timeScale = 0.4f;
        if (frozenFrame < 0) {
            frozenFrame = 0;
            frozenDamage = 0;
            if (engine::SkeletonAnimation* skel = runtimeSkeletonAnimation.get()) skel->timeScale = 1.0f;
            Tint(engine::Color::white());
            co_return;
        }
        SetHealth(health - frozenDamage * 0.1f);
    }
}

engine::Routine HeroControll::BurnRoutine() {
    Tint({1.0f, 0.5f, 0.5f, 1.0f});
    float c = 0.2f;
    // As with freezing, the first tenth is charged before any wait; the step that uses up the time
    // charges nothing.
    SetHealth(health - firedDamage * 0.1f);
    while (true) {
        co_await engine::WaitForSeconds(0.1);
        co_await engine::WaitWhile([this] { return Paused(); });
        firedFrame -= 0.1f;
        c += 0.1f;
        if (c > 0.8f) c = 0.2f;
        Tint({1.0f, c, c, 1.0f});
        if (firedFrame <= 0) {
            firedFrame = 0;
            firedDamage = 0;
            Tint(engine::Color::white());
            co_return;
        }
        SetHealth(health - firedDamage * 0.1f);
    }
}

void HeroControll::ResetAntiDamage() {
    // The stopped routines never reach their own endings, so the colour, time scale and counters
    // they would restore are put back here.
    StopCoroutine(poisonRoutine_);
    StopCoroutine(freezeRoutine_);
    StopCoroutine(burnRoutine_);
    poisonRoutine_ = freezeRoutine_ = burnRoutine_ = {};
    firedFrame = 0;
    firedDamage = 0;
    poisonDamage = 0;
    // A freeze or stun cut short would otherwise outlive the unit: a reused unit would take its next freeze
    // as a second one (no reaction) and be stunned by its first plain hit.
    frozenFrame = 0;
    frozenDamage = 0;
    stunValue = 0;
    DespawnEffect(poisonFX.get());
    DespawnEffect(stunFX.get());
    // Dropping the references keeps a reused unit from despawning an effect that has already gone
    // back.
    poisonFX = nullptr;
    stunFX = nullptr;
    if (engine::SkeletonAnimation* skel = runtimeSkeletonAnimation.get()) skel->timeScale = 1.0f;
    Tint(engine::Color::white());
}

// ---------------------------------------------------------------- spell shield of a board figure

void HeroControll::DoShield(float t) {
    // Time adds up. A running routine reads shieldTime on each pass, so it picks up the extra
    // seconds and no second one is started.
    shieldTime += t;
    if (!isShield) StartCoroutine(ShieldRoutine());
}

engine::Routine HeroControll::ShieldRoutine() {
    isShield = true;
    while (true) {
        co_await engine::WaitForSeconds(1.0);
        // Counted in whole seconds: a shield of 2.5 ends after the third wait.
        shieldTime -= 1;
        if (shieldTime <= 0) {
            isShield = false;
            shieldTime = 0;
            co_return;
        }
    }
}
