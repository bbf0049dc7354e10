#pragma once
// The opponent's board as a read-only mirror beside the own one: 16 cells of its own that change only
// when a duel message arrives, when an own spell's echo or the practice duel's answer shows its effect, or
// when tutorial data places a hero. The only input it takes is the tap that picks the mirror cell a
// waiting spell of the own board is aimed at. It also plays its intro, the end-of-duel animations, and
// the reversal and fog of spells cast on the opponent (15 s here, 10 s on the opponent's own board).
#include <string>
#include <string_view>
#include <vector>

#include "board/block_controll.h"
#include "board/slide_rule.h"
#include "kits/network_behaviour.h"

class BlockManager;

class BlockEnemyManager : public kits::NetworkBehaviour {
  public:
    static constexpr int kEffectSeconds = 15;
    static constexpr float kTapSlop = 20.0f;  // screen pixels a tap may move

    // The mirror of the current scene.
    static BlockEnemyManager* instance();

    engine::Ref<BlockManager> blockManager;
    std::vector<engine::Ref<BlockControll>> blocks;  // index order, column + 4 x row
    int score = 0;
    int maxLevel = 12;
    engine::Vector2 touchStartPosition;
    int maxBlock = kBoardCells;
    int blockSize = kBoardSide;
    float waitTime = 3.0f;
    bool isPopupBlocks = false;
    bool isReverseTouch = false;
    int reverseTime = 0;
    bool isFog = false;
    int fogTime = 0;

    BlockEnemyManager();
    void Awake() override;
    // Hidden and shown again, the mirror's pass goes on and a cut-short intro plays again.
    void OnEnable() override;
    void Start() override;
    void Update() override;

    // ---- what the opponent's board told (the information is the call's; the practice answer has none)
    void SetNumberEnemy(int i, int j, int value, int _score, const kits::MessageInfo& info = {});
    void MoveEnemy(int value, std::string key, int fromIndex, int toIndex, int _score,
                   const kits::MessageInfo& info = {});
    void AddEnemy(int value, std::string key, int index, int fromIndex, int toIndex, int _score,
                  const kits::MessageInfo& info = {});
    void AddNew(int value, std::string key, int index, const kits::MessageInfo& info = {});
    void RemoveEnemy(int index, const kits::MessageInfo& info = {});
    void AttackEnemy(int index, const kits::MessageInfo& info = {});
    void AttackedEnemy(int index, float health);
    void LockedEnemy(int index, float delayTime);
    void FireBlock(int index, int delayTime);
    void ShieldBlockFX(int index);
    // A spell marker from mirror cell `fromIndex` to own cell `toIndex`.
    void ShootSpellFX(int toIndex, int fromIndex, std::string_view key);
    void ReverseTouch();
    void BlackFog();

    // ---- tutorial data and lookups
    // `index` below 0: a random cell.
    void AddNew(std::string_view key, int index);
    BlockControll* GetBlock(std::string_view key) const;
    BlockControll* Cell(int index) const;
    int GetBlockIndex(const BlockControll* block) const;
    int GetBlockIndex(const HeroControll* hero) const;
    // Aims the own board's waiting spell at the mirror cell holding `hero`.
    void SpellTarget(HeroControll* hero);
    int GetHeroCount() const;

    // ---- animations
    void Popup();
    void Dead();
    void Light();

  private:
    void ReturnFigure(int index);
    void Pass();
    void TargetTaps();
    engine::Routine IntroRoutine();
    engine::Routine PassRoutine();

    engine::Coroutine introRoutine_;
    bool started_ = false;
};
