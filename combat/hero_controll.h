#pragma once
// The battle unit, which is also the figure standing on every board tile: one component runs the unit's
// state routines, its 1/30-s tick with counters and bars, its set-up from the hero table, and the hits it
// takes with their elements, guard and status effects.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "combat/fsm_base.h"
#include "engine/animation/skeleton.h"
#include "engine/animation/sprite_renderer.h"
#include "engine/physics/physics2d.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_graphics.h"
#include "foundation/game_types.h"
#include "foundation/heros_data.h"

class BulletControll;
class PlayerData;
class StageData;
class MoveControll;
class WorldCanvas;

// How a unit answered one hit (the battle harness writes these into its traces).
struct HitReport {
    enum class Outcome { Ignored, Blocked, Hit, Stun, NoReaction };
    Outcome outcome = Outcome::Ignored;
    float damage = 0;  // what the hit took from health (0 where health was not lowered)
    int sound = -1;    // the effect number played, -1 for none
};

class HeroControll final : public FSMBase {
  public:
    PlayerData* playerData = nullptr;
    StageData* stageData = nullptr;
    HerosData* herosData = nullptr;
    const SHeroDB* data = nullptr;  // the unit's row; null until set up
    engine::Ref<MoveControll> moveControll;
    engine::Ref<engine::Camera> mainCamera;
    bool isBattle = false;
    bool isBoss = false;
    Whos whos = Whos::Player;
    std::string key;
    int level = 0;
    int rankLevel = 0;
    int blockValue = 0;
    int tier = 0;
    HeroStat stat;
    float health = 0;
    float shield = 0;
    float firstShield = 0;  // ticks of spawn protection
    int squadIndex = -1;
    engine::Ref<engine::SkeletonAnimation> runtimeSkeletonAnimation;  // draws itself, sorting order included
    engine::Vector3 centerPos;
    engine::Ref<engine::Collider2D> collider2d;
    int noHitFrame = 30;     // ticks in which a hit causes no reaction
    int noDamageFrame = 20;  // ticks in which hits are ignored
    engine::Ref<engine::SpriteRenderer> selectedShadow;
    engine::Ref<engine::GameObject> selectedBlockUI;
    engine::Ref<engine::GameObject> selectedBlockRedUI;
    engine::Ref<engine::GameObject> lockBlockUI;
    engine::Ref<engine::GameObject> battleCanvas;
    engine::Ref<engine::GameObject> battleUI;
    std::vector<engine::Ref<engine::Image>> healthUI;  // one bar per side, by Whos
    engine::Ref<engine::GameObject> tierCanvas;
    engine::Ref<engine::Text> tierText;
    engine::Ref<engine::Image> spellIcon;
    engine::Ref<engine::GameObject> timeUI;
    engine::Ref<engine::Image> timeBar;
    float delayTime = 0;
    float delayMaxTime = 0;
    engine::Ref<engine::GameObject> touchTimeUI;
    engine::Ref<engine::Image> touchTimeBar;
    engine::Ref<engine::Text> touchTimeText;
    engine::Ref<engine::GameObject> spUI;
    engine::Ref<engine::Image> spBar;
    engine::Ref<engine::SpriteRenderer> shadow;
    engine::Vector3 startPos;
    engine::Ref<engine::GameObject> target;
    engine::Ref<HeroControll> targetHero;
    engine::Ref<engine::Rigidbody2D> rigidbody;
    bool isMine = true;
    bool isLeave = false;
    float poisonDamage = 0;  // per second
    float poisonSec = 0;
    engine::Ref<engine::GameObject> poisonFX;
    engine::Ref<engine::GameObject> stunFX;
    float knuckBackValue = 0;
    float stunValue = 0;
    float frozenFrame = 0;  // seconds left
    float frozenDamage = 0;
    float firedFrame = 0;
    float firedDamage = 0;
    bool isShield = false;
    float shieldTime = 0;
    // The hit box attachment of the weapon's last contact.
    std::string currentAttachmentName;

    // Told of every hit that reaches DamageHit.
    std::function<void(const HitReport&)> onHit;

    HeroControll();

    // ---- health: reads as is; a write is kept within 0 .. maxHealth once the unit has a stat
    float Health() const { return health; }
    void SetHealth(float value);

    // ---- engine callbacks
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // ---- timers and widgets
    void SetDelayTime(float seconds);
    bool IsDelayTimeFinished() const { return delayMaxTime > 0 && delayTime <= 0; }
    void SetTouchTime(float t, float max);
    void SetCamera(engine::Camera* camera);
    engine::Routine ShadowFadeOut();
    engine::Routine ShadowFadeIn();

    // ---- set-up
    void Set(Whos newWhos, const SHeroDB& dt, int numValue);
    void Set(int numValue, Whos newWhos, std::string_view newKey, int lv);
    void Set(int numValue, int lv);
    void SetBattle(Whos _whos, const SHeroDB& dt, int uplevel, int rankLevel, engine::Vector3 pos,
                   engine::Vector3 toPos);
    void SetBattle(Whos _whos, std::string_view keyName, int uplevel, int rankLevel, engine::Vector3 pos,
                   engine::Vector3 toPos);
    void SetLevel(int lv, int rankLevel);
    void SetLevel(int lv) { SetLevel(lv, 0); }
    void SetSkeleton(std::string_view skinKey);
    // level + 2 x rank - 2 from rank 1 on, the level itself below.
    static int EffectiveLevel(int level, int rankLevel);

    // ---- targets
    // One search step's choice: the nearest unit of the other side the unit may take (null for none).
    HeroControll* FindTarget() const;
    engine::Routine SearchTarget();
    // The point a unit walks to and aims at: the target's x at the unit's own height.
    engine::Vector3 AimPoint() const;
    // Outside the idle mode: the target stands within the reach plus half its body's width.
    bool IsTargetInReach() const;
    // The idle mode's attack interval, shortened by a positive damage level.
    float IdleAttackInterval() const;

    // ---- moving and attacking
    void MoveTo(engine::Vector3 toPos, float speed);
    void MoveStop(engine::Vector3 toPos);
    void DoAttack();

    // ---- the owner's calls in a duel (a point from the other player arrives mirrored), and the state
    // stream: health and the body's position from the owner, health alone used by the other copy
    void MoveTo(engine::Vector3 toPos, float speed, const kits::MessageInfo& info);
    void MoveStop(engine::Vector3 toPos, const kits::MessageInfo& info);
    void DoAttack(const kits::MessageInfo& info);
    void DoDead(const kits::MessageInfo& info);
    void OnSerializeView(kits::NetworkStream& stream, const kits::MessageInfo& info) override;

    // ---- animation events: melee hits, shots, counters, effects and sounds
    void OnSkeletonEvent(const engine::SkeletonEventData& e);

    // ---- shots
    // Launches the projectile `skKey` from the "ShootPos" bone at the target, or `Range` ahead without one.
    void Shoot(std::string_view skKey, const HeroStat& skStat, bool isFloor);
    // The same, arriving after `skStat.bulletSpeed` seconds instead of flying at a speed.
    void Drop(std::string_view skKey, const HeroStat& skStat);

    // ---- damage
    float GetDamage(const HeroStat& attStat);
    void DamageHit(HeroStat attStat);
    void ResetAntiDamage();
    void DoShield(float t);

    // ---- state routines (each also started by its name)
    engine::Routine Hit();
    engine::Routine Stun();
    engine::Routine Attack();
    engine::Routine Create();
    engine::Routine LevelUp();
    engine::Routine WindUp();
    engine::Routine GoAway();
    engine::Routine Dead();
    engine::Routine Spawn();

  protected:
    engine::Routine StateRoutine(CharacterState state) override;
    engine::Routine Idle() override;

  private:
    engine::Routine FrameTick();
    void Tick(float elapsed);
    void RefreshHealthBar();
    void HideHighlights();
    void Push(float h, float speed);
    // The battle entry; `registerBuildings` is off when a pooled unit repeats it on enable.
    void EnterBattle(Whos side, const SHeroDB& dt, int uplevel, int rank, engine::Vector3 pos,
                     engine::Vector3 toPos, bool registerBuildings);
    engine::Routine PoisonRoutine();
    engine::Routine FreezeRoutine();
    engine::Routine BurnRoutine();
    engine::Routine ShieldRoutine();
    engine::Routine Explosions();
    void RestartSearch();
    void ShowSight(bool show);
    // Where a bone of the skeleton stands, from the unit's position (zero without the bone).
    engine::Vector3 BoneFromUnit(std::string_view bone) const;
    engine::Vector3 ShootPoint() const;
    engine::Vector3 UntargetedAim() const;
    BulletControll* TakeShot(std::string_view skKey, const HeroStat& skStat);
    void Tint(engine::Color c);
    engine::GameObject* TakeEffect(std::string_view tag, engine::Vector3 at,
                                   engine::Quaternion rotation = engine::Quaternion::identity());
    engine::Vector3 PanelPosition() const;
    bool Paused() const;
    bool CanAct() const;
    void AfterReaction();
    // At the start of a reaction: a unit without health falls (true), a board figure only stops reacting.
    bool OutOfHealth();

    engine::Coroutine poisonRoutine_, freezeRoutine_, burnRoutine_, searchRoutine_;
};
