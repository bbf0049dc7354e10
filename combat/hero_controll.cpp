// The unit's life: creation, enable and disable, the per-frame update, the 1/30-s tick and the state
// routines.
#include "combat/hero_controll.h"

#include <algorithm>
#include <cmath>

#include "combat/camera_manager.h"
#include "combat/effects.h"
#include "combat/move_controll.h"
#include "combat/world_canvas.h"
#include "engine/codec/format.h"
#include "foundation/game_hooks.h"
#include "foundation/game_manager.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "kits/network_view.h"

namespace {

// Counters such as noHitFrame fall by one per tick, so a value of 60 lasts about 2 s of unpaused
// play.
constexpr float kTickSeconds = 1.0f / 30.0f;
// One 150th: a full damage level lasts about 5 s.
constexpr float kDamageLevelStep = 0.006666667f;

void Show(const engine::Ref<engine::GameObject>& obj, bool show) {
    if (engine::GameObject* o = obj.get()) o->SetActive(show);
}

template <class C>
void Show(const engine::Ref<C>& part, bool show) {
    if (C* c = part.get()) c->gameObject()->SetActive(show);
}

}  // namespace

// The state names registered here match the cases of StateRoutine, through which the runner
// reaches the same methods. Keep the two lists in step when a state is added.
HeroControll::HeroControll() {
    RegisterRoutine("Idle", &HeroControll::Idle);
    RegisterRoutine("Attack", &HeroControll::Attack);
    RegisterRoutine("Hit", &HeroControll::Hit);
    RegisterRoutine("Stun", &HeroControll::Stun);
    RegisterRoutine("Dead", &HeroControll::Dead);
    RegisterRoutine("Create", &HeroControll::Create);
    RegisterRoutine("Spawn", &HeroControll::Spawn);
    RegisterRoutine("GoAway", &HeroControll::GoAway);
    RegisterRoutine("LevelUp", &HeroControll::LevelUp);
    RegisterRoutine("WindUp", &HeroControll::WindUp);
    RegisterRoutine("ShadowFadeOut", &HeroControll::ShadowFadeOut);
    RegisterRoutine("ShadowFadeIn", &HeroControll::ShadowFadeIn);
    RegisterMessage("DamageHit", &HeroControll::DamageHit);
    using Info = const kits::MessageInfo&;
    // The casts pick the overloads that take a MessageInfo. Those adapt a call from the network,
    // such as mirroring x for the other player, and then run the local overload.
    RegisterRpc("MoveTo",
                static_cast<void (HeroControll::*)(engine::Vector3, float, Info)>(&HeroControll::MoveTo));
    RegisterRpc("MoveStop",
                static_cast<void (HeroControll::*)(engine::Vector3, Info)>(&HeroControll::MoveStop));
    RegisterRpc("DoAttack", static_cast<void (HeroControll::*)(Info)>(&HeroControll::DoAttack));
    RegisterRpc("DoDead", &HeroControll::DoDead);
}

// Once the unit has its table row, health is held between 0 and maxHealth; before that the value
// is stored as given. The inner max keeps the upper bound from dropping below the lower one, which
// std::clamp does not allow.
void HeroControll::SetHealth(float value) {
    health = data ? std::clamp(value, 0.0f, std::max(0.0f, stat.maxHealth)) : value;
}

bool HeroControll::Paused() const {
    return stageData && stageData->IsPause();
}

// A unit without damage never attacks by itself, even with a target: Idle and AfterReaction both
// ask here.
bool HeroControll::CanAct() const {
    return target && stat.damage > 0;
}

// ---------------------------------------------------------------- creation, enable, disable

void HeroControll::Awake() {
    // Each reference is resolved on its own: the manager's if it has one, otherwise the shared
    // instance.
    GameManager* manager = GameManager::instance();
    playerData = manager && manager->playerData ? manager->playerData : PlayerData::Instance();
    stageData = manager && manager->stageData ? manager->stageData : StageData::Instance();
    herosData = manager && manager->herosData ? manager->herosData : HerosData::Instance();
    if (!rigidbody) rigidbody = GetComponent<engine::Rigidbody2D>();
    if (!moveControll) moveControll = GetComponent<MoveControll>();
    if (!collider2d) collider2d = GetComponent<engine::Collider2D>();
    // The view must observe this component for health to pass through OnSerializeView. The search
    // avoids a second entry when the component is already listed.
    if (kits::NetworkView* view = networkView()) {
        const bool observed = std::any_of(view->observedComponents.begin(), view->observedComponents.end(),
                                          [this](const auto& c) { return c.get() == this; });
        if (!observed) view->observedComponents.emplace_back(this);
    }
    // The listener is added in the same step that finds the skeleton, and so once. Adding it at
    // every enable would run OnSkeletonEvent several times for one event.
    if (!runtimeSkeletonAnimation) {
        engine::SkeletonAnimation* skel = GetComponentInChildren<engine::SkeletonAnimation>(true);
        if (skel) {
            skel->Initialize();
            skel->AddEventListener(
                [this](engine::TrackEntry&, const engine::SkeletonEventData& e) { OnSkeletonEvent(e); });
            skel->AddCompleteListener([](engine::TrackEntry&) {});
        }
        runtimeSkeletonAnimation = skel;
    }
    HideHighlights();
    Show(touchTimeUI, false);
    Show(timeUI, false);
    Show(spUI, false);
    ResetAntiDamage();
    // While there is no row, Update skips its death and pause checks and Tick leaves the health
    // bars alone.
    data = nullptr;
}

void HeroControll::HideHighlights() {
    if (engine::SpriteRenderer* s = selectedShadow.get()) {
        // ShadowFadeOut leaves this sprite transparent, so its colour is restored for the next
        // use.
        s->color = engine::Color::white();
        s->gameObject()->SetActive(false);
    }
    Show(selectedBlockUI, false);
    Show(selectedBlockRedUI, false);
    Show(lockBlockUI, false);
}

void HeroControll::OnEnable() {
    FSMBase::OnEnable();
    SetCamera(CameraManager::mainCamera().get());
    // A unit that is enabled with its battle flag and key already set enters battle again from its
    // own table row, at the place where it stands. A key that is not in the table skips this.
    if (isBattle && !key.empty() && herosData)
        if (const SHeroDB* row = herosData->FindByKey(key)) {
            const engine::Vector3 here = transform()->position();
            EnterBattle(whos, *row, level, rankLevel, here, here, false);
        }
    targetHero = nullptr;
    // Unshielded from the pool: the shield routine stopped with the unit's last life, and the seconds it
    // left would lengthen the next shield.
    isShield = false;
    shieldTime = 0;
    SetTouchTime(0, 0);
    StartCoroutine(FrameTick());
}

void HeroControll::OnDisable() {
    FSMBase::OnDisable();
    HideHighlights();
    Show(touchTimeUI, false);
    Show(timeUI, false);
    Show(spUI, false);
    ResetAntiDamage();
    // Ends the runner, the tick and a shadow fade still under way. OnEnable starts a new runner
    // and tick, and leftovers would work on the same state beside them.
    StopAllCoroutines();
    gameObject()->SetTag("Untagged");
    if (engine::SkeletonAnimation* skel = runtimeSkeletonAnimation.get()) {
        skel->ClearTracks();
        skel->SetToSetupPose();
    }
}

// ---------------------------------------------------------------- per frame

void HeroControll::Update() {
    if (MoveControll* mover = moveControll.get()) {
        // Done before the early return below, so a figure outside battle also moves and gets its
        // animator speed.
        mover->MoveFrame();
        if (engine::Animator* a = anim.get()) a->SetFloat("Speed", mover->GetSpeed());
    }
    if (engine::Collider2D* body = collider2d.get())
        centerPos = engine::Vector3(body->bounds().center());
    else
        centerPos = transform()->position();
    const kits::NetworkView* view = networkView();
    // Without a network view the unit counts as this player's own.
    isMine = !view || view->IsMine();
    if (!data || !isBattle) return;
    // Looks at health itself, so a loss that arrives through OnSerializeView also ends in Dead.
    // The state test keeps the order from being repeated on each frame after that.
    if (health <= 0 && charState != CharacterState::Dead) {
        SetState(CharacterState::Dead);
        UnitOrders::DoDead(*this);
    } else if (Paused() && charState != CharacterState::Idle) {
        // Idle holds its loop until the pause is over. A one-shot routine already running still
        // plays to its end first.
        SetState(CharacterState::Idle);
    }
}

// ---------------------------------------------------------------- the 1/30-s tick

engine::Routine HeroControll::FrameTick() {
    // These lines drop what the last life left behind, so a delay set before this routine starts
    // is lost.
    noHitFrame = 0;
    noDamageFrame = 0;
    delayTime = 0;
    delayMaxTime = 0;
    while (true) {
        // Time-based values fall by the scaled time the wait took, so they do not depend on the frame rate.
        const double before = engine::Time::time();
        co_await engine::WaitForSeconds(kTickSeconds);
        // Measured before the pause wait below, so paused time is not charged to the delay or paid
        // out as summon points.
        const float elapsed = static_cast<float>(engine::Time::time() - before);
        co_await engine::WaitWhile([this] { return Paused(); });
        Tick(elapsed);
    }
}

void HeroControll::RefreshHealthBar() {
    // The side's value doubles as the index of its bar; the bars of the other sides are hidden.
    const size_t own = static_cast<size_t>(whos);
    for (size_t i = 0; i < healthUI.size(); ++i) {
        engine::Image* bar = healthUI[i].get();
        if (!bar) continue;
        bar->gameObject()->SetActive(i == own);
        if (i == own) bar->SetFillAmount(stat.maxHealth > 0 ? health / stat.maxHealth : 0.0f);
    }
}

void HeroControll::Tick(float elapsed) {
    if (noDamageFrame > 0) --noDamageFrame;
    if (noHitFrame > 0) --noHitFrame;
    if (firstShield > 0) firstShield -= 1;
    if (stat.damageLevel() > 0) {
        // 150 float steps of 1/150 leave a few millionths; what is left of less than a thousandth of a
        // step is nothing, so a full level runs out on the 150th tick.
        const float next = stat.damageLevel() - kDamageLevelStep;
        stat.SetDamageLevel(next < kDamageLevelStep * 0.001f ? 0.0f : next);
    }
    if (whos == Whos::Player && playerData) {
        if (playerData->isMagicHealer) health = stat.maxHealth;
        // Comes after the decay above: a full level falls to about 0.993 and is back at 1 before
        // the widgets read it.
        if (playerData->isMagicPower) stat.SetDamageLevel(1);
    }
    // Turns the leave flag into a state. The test keeps GoAway from being recorded again on each
    // tick while it plays.
    if (isLeave && charState != CharacterState::GoAway) SetState(CharacterState::GoAway);

    if (data) {
        if (isBattle && battleUI) {
            if (whos == Whos::Player && spUI) {
                Show(spUI, stat.damageLevel() > 0);
                if (engine::Image* bar = spBar.get()) bar->SetFillAmount(stat.damageLevel());
            }
            RefreshHealthBar();
        } else if (!isBattle && battleUI) {
            // Outside battle the panel appears only on a damaged figure.
            Show(battleUI, health < stat.maxHealth);
            RefreshHealthBar();
        }
        // Scaled by the time passed, not by ticks: a tier 1 unit with 20 damage earns 2 points per
        // second.
        if (isBattle && tier == 1 && health > 0 && playerData)
            playerData->AddSP(stat.damage * 0.1f * elapsed);
    }

    engine::Text* label = tierText.get();
    if (label) {
        const bool block = stageData && stageData->mode == StageMode::BlockBattle;
        // Health as a whole number, rounded up so a living figure never reads 0 (a fraction overflows the
        // label).
        label->text = block ? std::to_string(static_cast<long long>(std::ceil(std::max(0.0f, health))))
                            : std::to_string(tier);
    }

    if (timeUI && timeBar) {
        engine::Image* bar = timeBar.get();
        // The bar has two sources: the unit's own delay while delayMaxTime is set, otherwise the
        // slot delay that herosData keeps for this tier. delayMaxTime stays set after the delay
        // has run out, so the slot delay returns only when it is zeroed.
        if (delayMaxTime > 0) {
            if (delayTime > 0) {
                delayTime -= elapsed;
                if (delayTime <= 0) {
                    // Stops at exactly 0, so the white tint is applied once and the branch is not
                    // entered again.
                    delayTime = 0;
                    Tint(engine::Color::white());
                } else {
                    Tint({0.3f, 0.3f, 0.3f, 1.0f});
                }
            }
            const bool running = delayTime > 0;
            Show(timeUI, running);
            if (running) {
                bar->SetFillAmount(delayTime / delayMaxTime);
                bar->color = engine::Color::red();
            }
            if (label)
                label->color = running ? engine::Color(0.5f, 0.5f, 0.5f, 1.0f) : engine::Color::white();
        } else {
            const bool running = herosData && herosData->GetSlotDelayTime(tier) > 0;
            Show(timeUI, running);
            if (running) bar->SetFillAmount(herosData->GetSlotDelayTimeAmount(tier));
            if (label) label->color = running ? engine::Color::yellow() : engine::Color::white();
        }
    }

    // Repeated on each tick because other routines, such as ShadowFadeOut, write the whole shadow
    // colour.
    if (tier == 0)
        if (engine::SpriteRenderer* s = shadow.get()) s->color.a = 0.0f;

    // The idle run's record of its enemies' health; only enemy units write it.
    if (stageData && stageData->mode == StageMode::IdleBattle && whos == Whos::Enemy && !isBoss &&
        health > 0 && squadIndex >= 0 && squadIndex < StageData::kIdleUnits)
        stageData->idleEnemyUnitsHealth[static_cast<size_t>(squadIndex)] = health;
}

// ---------------------------------------------------------------- timers and widgets

void HeroControll::SetDelayTime(float seconds) {
    // Both start equal, so the bar opens full: after SetDelayTime(3), one second of play leaves 2
    // of 3. Passing 0 gives the bar back to the slot delay.
    delayTime = seconds;
    delayMaxTime = seconds;
}

void HeroControll::SetTouchTime(float t, float max) {
    engine::GameObject* panel = touchTimeUI.get();
    if (!panel) return;
    // A max of 0 or less means no timer. It must return before the division further down.
    if (max <= 0) {
        panel->SetActive(false);
        if (engine::Image* bar = touchTimeBar.get()) bar->SetFillAmount(0);
        if (engine::Text* text = touchTimeText.get()) text->text = "0";
        return;
    }
    panel->SetActive(true);
    if (engine::Image* bar = touchTimeBar.get()) bar->SetFillAmount(t / max);
    // The bar fills while the number counts down: t 2 of max 5 gives a fill of 0.4 and the text 3.
    // The cast drops fractions, so 2.5 s left reads 2.
    if (engine::Text* text = touchTimeText.get()) text->text = std::to_string(static_cast<int>(max - t));
}

void HeroControll::SetCamera(engine::Camera* camera) {
    mainCamera = camera;
    // Both canvases must get the same camera, or one would go on following the previous one.
    for (const auto* canvas : {&battleCanvas, &tierCanvas})
        if (engine::GameObject* c = canvas->get())
            if (WorldCanvas* placed = c->GetComponent<WorldCanvas>()) placed->worldCamera = camera;
}

engine::Routine HeroControll::ShadowFadeOut() {
    Show(selectedBlockUI, false);
    Show(selectedBlockRedUI, false);
    Show(lockBlockUI, false);
    Show(selectedShadow, true);
    engine::Color shade = shadow ? shadow->color : engine::Color::black();
    engine::Color select = selectedShadow ? selectedShadow->color : engine::Color::white();
    float t = 0;
    while (true) {
        // The fade takes 1.2 s of scaled time: after 0.3 s, t is 0.25 and alpha 0.75.
        t += engine::Time::deltaTime() / 1.2f;
        shade.a = select.a = 1.0f - t;
        if (engine::SpriteRenderer* s = shadow.get()) s->color = shade;
        if (engine::SpriteRenderer* s = selectedShadow.get()) s->color = select;
        // Tested after the colours are written, so the step that reaches zero is still applied.
        if (!(shade.a > 0)) co_return;
        co_await engine::NextFrame();
    }
}

engine::Routine HeroControll::ShadowFadeIn() {
    co_return;
}

void HeroControll::Tint(engine::Color c) {
    if (engine::SkeletonAnimation* skel = runtimeSkeletonAnimation.get()) skel->color = c;
}

engine::GameObject* HeroControll::TakeEffect(std::string_view tag, engine::Vector3 at,
                                             engine::Quaternion rotation) {
    ObjectFastPooler* pool = ObjectFastPooler::Instance();
    // Null without a pool, so callers must test the result before they attach it.
    return pool ? pool->SpawnFromPool(tag, at, rotation) : nullptr;
}

engine::Vector3 HeroControll::PanelPosition() const {
    // The panel sits where its canvas is anchored above the unit.
    if (engine::GameObject* canvas = battleCanvas.get())
        if (const WorldCanvas* placed = canvas->GetComponent<WorldCanvas>())
            return transform()->position() + placed->offset;
    return transform()->position();
}

// ---------------------------------------------------------------- state routines

engine::Routine HeroControll::StateRoutine(CharacterState state) {
    switch (state) {
        case CharacterState::Idle:
            return Idle();
        case CharacterState::Attack:
            return Attack();
        case CharacterState::Hit:
            return Hit();
        case CharacterState::Stun:
            return Stun();
        case CharacterState::Dead:
            return Dead();
        case CharacterState::Create:
            return Create();
        case CharacterState::Spawn:
            return Spawn();
        case CharacterState::GoAway:
            return GoAway();
        case CharacterState::LevelUp:
            return LevelUp();
        case CharacterState::WindUp:
            return WindUp();
    }
    // Reached only by a value outside the enumerators, which then plays as Idle.
    return Idle();
}

// Decides in steps of 0.2 s whether to fight. A state recorded from outside therefore starts up to
// about 0.2 s later, or once a pause or talk has ended.
engine::Routine HeroControll::Idle() {
    while (true) {
        co_await engine::WaitForSeconds(0.2);
        co_await engine::WaitWhile([this] { return Paused() || GameHooks::Get().talkPlaying(); });
        // Without stage data the unit falls under none of the battle mode rules below.
        const StageMode mode = stageData ? stageData->mode : StageMode::Research;
        if (!isBattle && data && data->Type == "Air")
            if (engine::Animator* a = anim.get()) a->SetBool("Land", true);
        // In these two modes only the owner's copy chooses to attack; the other copy is left to
        // the owner's calls.
        bool acts = !((mode == StageMode::StageBattle || mode == StageMode::SpawnBattle) && !isMine);
        if (acts && isBattle && mode == StageMode::IdleBattle) {
            const engine::Vector3 here = transform()->position();
            // Standing on the start position ends the opening shield early, before its tick count
            // runs out.
            if (firstShield > 0 && here == startPos) firstShield = 0;
            if (here != startPos) {
                // In an idle battle the unit walks back before it may attack again. The return is
                // faster than its normal walk: speed 1.5 gives 4.
                MoveTo(startPos, stat.speed * 2 + 1);
                acts = false;
            }
        }
        // A state recorded while this step waited (a tower's Create, a Hit) is not overwritten.
        const bool recorded = isNewState && charState != CharacterState::Idle;
        if (acts && !recorded && CanAct()) SetState(CharacterState::Attack);
        // SetState raises the flag, so an attack chosen just above also leaves the loop here.
        if (isNewState) co_return;
    }
}

// The sign of `h` is the direction along x and its size the distance; `speed` is how fast the push
// is made.
void HeroControll::Push(float h, float speed) {
    // A board figure stays on its cell: only field units are knocked back.
    if (!isBattle) return;
    MoveTo(transform()->position() + engine::Vector3(h, 0, 0), speed);
    if (MoveControll* mover = moveControll.get()) mover->SetFlip(h);
}

// True tells Hit or Stun to end at once, with the state to play next already recorded.
bool HeroControll::OutOfHealth() {
    if (health > 0) return false;
    // A board figure's fall is its board's business: its cell takes it away, so nothing drops and the pool
    // never takes back a figure that a cell still holds.
    SetState(isBattle ? CharacterState::Dead : CharacterState::Idle);
    return true;
}

void HeroControll::AfterReaction() {
    // Goes straight back to attacking when it can, without Idle's 0.2 s wait in between.
    SetState(CanAct() ? CharacterState::Attack : CharacterState::Idle);
}

engine::Routine HeroControll::Hit() {
    if (OutOfHealth()) co_return;
    if (engine::Animator* a = anim.get()) a->SetTrigger("Hit");
    if (knuckBackValue > 0) {
        // Knock-back throws each side backwards: a value of 2 moves a player unit by -2 and an
        // enemy by 2. A boss moves half as far, though at the full speed.
        float h = whos == Whos::Player ? -knuckBackValue : knuckBackValue;
        if (isBoss) h *= 0.5f;
        Push(h, knuckBackValue);
        // Twelve ticks are about 0.4 s, so this runs out well before the one-second reaction ends.
        noDamageFrame = 12;
    }
    co_await engine::WaitForSeconds(1.0);
    // A pause that begins during the wait holds the unit here, so it does not go back to attacking
    // until play resumes.
    co_await engine::WaitWhile([this] { return Paused(); });
    AfterReaction();
}

engine::Routine HeroControll::Stun() {
    if (OutOfHealth()) co_return;
    // An effect from an earlier stun may still be held; it goes back first, so that the reference
    // is not overwritten while in use.
    if (stunFX) {
        DespawnEffect(stunFX.get());
        stunFX = nullptr;
    }
    if (engine::GameObject* fx = TakeEffect("FX_Stun", PanelPosition() - engine::Vector3(0, 0.5f, 0))) {
        // As a child of the unit, the effect follows it through the knock-back.
        fx->transform()->SetParent(transform());
        stunFX = fx;
    }
    if (engine::Animator* a = anim.get()) a->SetTrigger("Stun");
    if (knuckBackValue > 0) Push(whos == Whos::Player ? -knuckBackValue : knuckBackValue, knuckBackValue);
    while (true) {
        co_await engine::WaitForSeconds(0.5);
        co_await engine::WaitWhile([this] { return Paused(); });
        // The stun is counted in half-second steps, so it rounds up: 1.2 falls to 0.7, 0.2 and
        // then below zero, which makes 1.5 s.
        stunValue -= 0.5f;
        if (stunValue <= 0) {
            DespawnEffect(stunFX.get());
            stunFX = nullptr;
            AfterReaction();
            // Sixty ticks, about 2 s, counted from the end of the stun.
            noHitFrame = 60;
        }
        // AfterReaction has raised the flag when the stun is over. A state recorded from outside
        // also ends the routine here, even with stun time left.
        if (isNewState) co_return;
    }
}

engine::Routine HeroControll::Create() {
    if (engine::Animator* a = anim.get()) a->SetTrigger("Create");
    co_await engine::WaitForSeconds(3.0);
    // Replaces whatever state was recorded during the three seconds. A death is not lost by this:
    // while health is 0, Update records Dead again on the next frame of a battle unit.
    SetState(CharacterState::Idle);
}

engine::Routine HeroControll::LevelUp() {
    if (MoveControll* mover = moveControll.get()) mover->Stop();
    if (engine::Animator* a = anim.get()) a->SetTrigger("LevelUp");
    co_await engine::WaitForSeconds(1.0);
    SetState(CharacterState::Idle);
}

engine::Routine HeroControll::WindUp() {
    if (engine::Animator* a = anim.get()) a->SetTrigger("WindUp");
    co_await engine::WaitForSeconds(3.0);
    SetState(CharacterState::Idle);
}

engine::Routine HeroControll::Spawn() {
    // Runs beside this routine. The fade needs 1.2 s and the despawn comes after 1.5 s, so the
    // shadows are gone first.
    StartCoroutine(ShadowFadeOut());
    if (engine::Animator* a = anim.get()) a->SetTrigger("Spawn");
    co_await engine::WaitForSeconds(1.5);
    // Once the object is inactive, FSMMain must not start another state; OnDisable stops it, and
    // its own activity check ends it as well.
    DespawnUnit(gameObject());
}

engine::Routine HeroControll::GoAway() {
    // With health at 0, later MoveTo, MoveStop and DoAttack calls return at once, so no order can
    // pull a leaving unit back.
    health = 0;
    if (isBoss) transform()->SetPosition(startPos);
    // The mover is stopped directly because MoveStop refuses a unit without health.
    if (MoveControll* mover = moveControll.get()) mover->Stop();
    ResetAntiDamage();
    gameObject()->SetTag("Untagged");
    if (engine::Animator* a = anim.get()) a->SetTrigger("GoAway");
    co_await engine::WaitForSeconds(2.0);
    co_await engine::WaitWhile([this] { return Paused(); });
    if (engine::SpriteRenderer* s = shadow.get()) s->color = {0, 0, 0, 0};
    DespawnUnit(gameObject());
    // Restores the shadow for the next life. No wait may be put between the despawn and this line,
    // since OnDisable stops the unit's routines.
    if (engine::SpriteRenderer* s = shadow.get()) s->color = engine::Color::black();
}
