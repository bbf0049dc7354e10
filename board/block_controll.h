#pragma once
// One cell of a merge board: its tile value, the figure standing on it (a unit from the unit pool), the
// cell's effects and its three timed states: lock, fire and shield. The board decides which value goes
// where; the cell only shows and keeps it.
#include <string>
#include <string_view>

#include "combat/hero_controll.h"
#include "engine/animation/animator.h"
#include "engine/core/engine.h"

class BlockManager;
class HerosData;
class PlayerData;
class StageData;

class BlockControll : public engine::Component {
  public:
    PlayerData* playerData = nullptr;
    HerosData* herosData = nullptr;
    StageData* stageData = nullptr;
    engine::Ref<engine::Animator> anim;  // triggers "Create", "Dead", "Light", "Popup", "Popdown", "Start"
    engine::Ref<engine::GameObject> center;  // the figure's home
    engine::Ref<engine::GameObject> darkUI;  // shown while the cell burns
    engine::Ref<engine::GameObject> defenseFX;
    engine::Ref<engine::GameObject> fireFX;
    int value = 0;
    engine::Ref<HeroControll> hero;
    bool isShield = false;
    bool isFire = false;
    int fireTime = 0;  // burn ticks left, one a second
    float fireDamage = 1.0f;
    int shieldTime = 0;  // seconds of the cell's own shield left
    // The board the cell belongs to, which refills itself when a burn takes its last figure.
    engine::Ref<BlockManager> board;

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    // ---- placing a value
    // 200 to 299 an enemy tile, 100 to 199 a box, anything else a hero tile; the value is taken only when
    // a figure was made. 0 or less empties the cell.
    void SetNum(int numValue, int numLevel);
    void SetEnemy(int num, int level);
    void SetBox(int num, int boxLevel);

    // ---- making the figure (none of these returns a figure already on the cell to the pool)
    HeroControll* SetHero(int blockValue, int level, engine::Vector2 startPos);
    HeroControll* SetHero(std::string_view key);
    HeroControll* SetHero(int blockValue, std::string_view key, int level, engine::Vector2 startPos);
    HeroControll* SetEnemy(int numValue, int numLevel, engine::Vector2 startPos);
    HeroControll* SetBox(int numValue, int level, engine::Vector2 startPos);

    // ---- removing
    void Clear();
    void ClearHero();
    // The figure walks onto the battlefield; it is not returned to the pool.
    void Spawn();
    void SpawnHero();
    // Forgets the figure without returning it (it glides away, or another cell took it over).
    void ForgetHero() { hero = nullptr; }
    int GetLevel() const;

    // ---- effects
    void SetCreateFX();
    void SetAddFX();
    void MakeFX(std::string_view fxName);
    void LevelUpHero();
    void Dead(float delayTime);
    void Light(float delayTime);
    // A board's intro: every cell hidden with its figure shrunk, then shown again step by step.
    void HideForIntro();
    void Reveal(std::string_view trigger);

    // ---- timed states
    void Lock(float delayTime);
    void FireBlock(int delayTime);
    void RemoveFireBlock();
    void DoShield();
    // The cell's own shield, or a unit shield on its figure.
    bool IsShielded() const;

    engine::Vector2 Position() const;
    engine::Vector2 HomePosition() const;

  private:
    HeroControll* MakeFigure(const SHeroDB& row, Whos side, int number, engine::Vector2 start,
                             engine::Vector2 home, float glide);
    engine::Routine DeadAfter(float delayTime);
    engine::Routine LightAfter(float delayTime);
    engine::Routine Burn();
    engine::Routine ShieldRoutine();
    void EndBurn();

    engine::Coroutine burnRoutine_, shieldRoutine_;
    engine::Ref<engine::GameObject> fireField_;
};

// Figures and effects of the board.
namespace board_fx {
// An effect from the effect pool at a point, unrotated; null when the tag has no pool.
engine::GameObject* Play(std::string_view tag, engine::Vector3 at);
// An effect placed on a figure and carried along with it.
engine::GameObject* PlayOn(std::string_view tag, engine::Vector3 at, HeroControll* figure);
// Returns the effects a figure carries to their pool, so that none rides along into the pool with it.
void DropCarried(HeroControll* figure);
// The figure back to the unit pool, without the effects it carries.
void ReturnFigure(HeroControll* figure);
// The effect `tag` at `at` while `seconds` counts down one a second (a new hit sets it back); `running`
// holds for as long as it lasts. Both belong to the component that runs the routine.
engine::Routine Countdown(int& seconds, bool& running, std::string tag, engine::Vector3 at);
}  // namespace board_fx
