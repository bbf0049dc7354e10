#pragma once
// The player's own merge board, one per battle scene: its 16 cells, the intro and the start of play, the
// per-frame routine (input, swipe, combo window) and the 1/30-s pass (counts, unit marks, refilling an
// empty board), slides and merges, new tiles, boxes and enemy tiles, the undo history and the board saves.
// The mode controllers start it, feed it the points the marks use (`soulPoint`) and read its counters.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/block_controll.h"
#include "board/board_network.h"
#include "board/skill.h"
#include "board/slide_rule.h"
#include "engine/codec/json_record.h"
#include "engine/render/camera.h"
#include "foundation/game_types.h"
#include "kits/network_behaviour.h"

class PlayerData;
class SkillButton;
class StageData;

class BlockManager : public kits::NetworkBehaviour {
  public:
    // One cell of a snapshot: the tile value and its figure's level (0 without a figure).
    struct Block {
        int value = 0;
        int level = 0;
        Block() = default;
        Block(int v, int l) : value(v), level(l) {}
        bool operator==(const Block&) const = default;
        static constexpr auto Fields() {
            return std::tuple{engine::Field("value", &Block::value), engine::Field("level", &Block::level)};
        }
    };
    // A snapshot of the board, one entry per cell in index order.
    struct BackUpBlock {
        std::vector<Block> blocks;
        BackUpBlock() : BackUpBlock(kBoardCells) {}
        explicit BackUpBlock(int count) : blocks(static_cast<size_t>(count < 0 ? 0 : count)) {}
        static constexpr auto Fields() { return std::tuple{engine::Field("blocks", &BackUpBlock::blocks)}; }
    };
    // The board record.
    struct SaveData {
        int score = 0;
        int moveCount = 0;      // swipes that changed the board
        int playStartTime = 0;  // app-clock seconds since 1970 when play began
        int boxMergeCount = 0;
        static constexpr auto Fields() {
            return std::tuple{engine::Field("score", &SaveData::score),
                              engine::Field("moveCount", &SaveData::moveCount),
                              engine::Field("playStartTime", &SaveData::playStartTime),
                              engine::Field("boxMergeCount", &SaveData::boxMergeCount)};
        }
    };

    static constexpr int kMaxBackUps = 20;
    // Cell indexes column by column from the left, each column from the top: the order of every search.
    static constexpr std::array<int, kBoardCells> kSearchOrder = {0, 4, 8,  12, 1, 5, 9,  13,
                                                                  2, 6, 10, 14, 3, 7, 11, 15};
    static constexpr float kLockSeconds = 15.0f;
    // The end-of-duel animations' step of each cell (0.06 s a step), shared with the opponent's mirror.
    static constexpr std::array<int, kBoardCells> kDeadSteps = {14, 13, 11, 8, 12, 10, 7, 4,
                                                                9,  6,  4,  2, 5,  3,  1, 0};
    static constexpr std::array<int, kBoardCells> kLightSteps = {0,  1,  2,  3, 11, 12, 13, 4,
                                                                 10, 15, 14, 5, 9,  8,  7,  6};

    // The board of the current scene.
    static BlockManager* instance();

    PlayerData* playerData = nullptr;
    StageData* stageData = nullptr;
    // Where duel messages go: the remote calls of the network view on the board's object while in a room
    // (a duel scene gives the board a view); tests plug in a recorder. Not named networkView, which would
    // hide the base's lookup of that view.
    std::shared_ptr<BoardNetwork> network;
    bool isPlay = false;
    bool isPause = false;  // no input; the pass counts every cell as blank
    bool isUseSpell = false;
    bool isReverseTouch = false;  // swipes reversed
    bool isFog = false;
    int maxValue = 12;  // the highest hero tier a merge reaches
    int highValue = 0;  // the highest hero tile placed or merged since the board was last cleared
    int soulPoint = 0;  // the spending points a controller publishes (SP, arena points), for the marks
    int itemPoint = 0;
    SaveData data;
    std::vector<BackUpBlock> backUpBlocks;  // oldest first
    engine::Ref<engine::Camera> mainCamera;
    bool isInit = false;
    float waitTime = 3.0f;
    engine::Vector2 gesture;  // zero, or exactly one of up, down, left, right
    engine::Vector2 touchStartPosition;
    engine::Vector2 touchPosition;
    engine::Ref<HeroControll> touchHero;  // the last figure a tap was used on
    std::string saveFileName;
    std::string saveBackUpName;
    int blockSize = kBoardSide;
    int maxBlock = kBoardCells;
    std::vector<engine::Ref<BlockControll>> blocks;  // the cells in index order
    bool isMoveBlock = false;
    bool isNoMoreMove = false;
    int herosCount = 0;
    int blankCount = 0;
    bool isPopupBlocks = false;
    int boxId = 100;
    int boxLevel = 1;
    int enemyID = 200;
    engine::Ref<HeroControll> spawnAbleHero;
    std::array<int, 64> valuesCount{};
    std::vector<engine::Ref<HeroControll>> mergeHeros;  // made by the merges of the last swipe
    int mergeValue = 0;
    int mergeCombo = 0;
    int mergeComboFrame = 0;
    bool isUndoing = false;

    // The skill buttons; the first four carry the selection marks (remove, spawn or attack armed; link,
    // shield or spell attack; clone; capture or tier up), and the random tile raise locks the third.
    std::vector<engine::Ref<SkillButton>> skillButtons;
    // The armed skill and its price, paid when the skill acts (nothing is left to pay at 0).
    ResType skillResType = ResType::SoulStone;
    int skillResValue = 0;
    std::string skillResName;
    bool isRemove = false;
    int removePos = -1;  // the cell a remove or capture last emptied; -1 for none
    bool isCapture = false;
    engine::Ref<HeroControll> captureHero;
    bool isSpawn = false;
    bool isLink = false;
    engine::Ref<HeroControll> selectedHero;
    bool isCreate = false;
    bool isClone = false;
    int cloneValue = 0;
    bool isLevelUp = false;
    int reverseTime = 0;
    int fogTime = 0;
    bool isShield = false;
    engine::Vector2 shieldPos;
    bool isAttack = false;
    engine::Vector2 attackPos;
    bool isSpellAttack = false;
    bool isEnemyTarget = false;
    bool isSpellTarget = false;
    std::string targetSpell;
    int spellBlockIndex = 0;
    engine::Ref<HeroControll> spellHero;
    engine::Ref<engine::GameObject> spellFX;

    // Told at every pass (tests count passes with it).
    std::function<void()> onPass;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;

    // ---- lifecycle
    void OnStart(float time);
    void InitBlock();
    void ClearAll();
    void OnStopAll();
    void Popup();
    void StartAnim();
    void RemoveAll();
    void Dead();
    void Light();
    void OnRestart();
    void Refresh() { RefreshSkillButtons(); }

    // ---- counts and lookups (cells are searched column by column from the left, each from the top)
    int GetBlankCount() const { return blankCount; }
    int GetHeroCount() const { return herosCount; }
    int GetHeroActiveCount() const;
    BlockControll* GetBlock(const HeroControll* hero) const;
    BlockControll* GetBlock(std::string_view key) const;
    int GetBlockIndex(const HeroControll* hero) const;
    int GetBlockIndex(const BlockControll* block) const;
    BlockControll* Cell(int index) const;
    BoardValues Values() const;

    // ---- operations on one figure
    void Clear(HeroControll* hero);
    void ClearMoveAndRemove(HeroControll* hero, HeroControll* targetHero);
    void Spawn(HeroControll* hero);
    void Attack(HeroControll* hero, bool isRemove);
    void AttackRange(HeroControll* hero, bool isRemove);
    // A figure whose health ran out on the board: it explodes and leaves its cell ("RemoveEnemy" when
    // `tell`), a spell it waits to cast is cancelled, and a board left without figures gets a new tile.
    void RemoveFallen(HeroControll* hero, bool tell);

    // ---- input
    void UpdateTouch();
    void TouchBegan(engine::Vector3 position);
    void TouchMove(engine::Vector2 position);
    void TouchRelease(engine::Vector3 position);
    // Degrees counter-clockwise from up, 0 <= a < 360.
    static float CalculateAngle(engine::Vector3 from, engine::Vector3 to);
    engine::GameObject* CastRay(engine::Vector2 inputPos);

    // ---- board skills
    // A skill button's press: the skill of that name with the button's price, then the buttons redrawn.
    void DoSkill(std::string_view skillName, ResType resType, int useValue);
    // Tap skills, armed after a price check (pressed again: everything disarmed).
    void DoRemove(ResType resType, int useValue);
    void DoCapture(ResType resType, int useValue);
    void DoLink(ResType resType, int useValue);
    void DoLevelUp(ResType resType, int useValue);
    void DoAttackEnemy(ResType resType, int useValue);
    void DoShield(ResType resType, int useValue);
    void DoSpell(ResType resType, int useValue);
    // Instant skills: each acts only once its spend succeeded.
    void DoCreateClone(ResType resType, int useValue);
    void DoLevelUpAll(ResType resType, int useValue);
    void DoAddMax(ResType resType, int useValue);
    void DoUndo(ResType resType, int useValue);
    void DoSpawn(ResType resType, int useValue);
    void DoTowerUp(ResType resType, int useValue);
    void DoLockEnemy(ResType resType, int useValue);
    void DoFireBlock(ResType resType, int useValue);
    void DoReverse(ResType resType, int useValue);
    void DoBlackFog(ResType resType, int useValue);
    // Free forms for scene bindings and tutorial data: no price, each toggles (the free summon only arms).
    void DoRemove();
    void DoCapture();
    void DoLink();
    void DoSpawn(engine::GameObject* selectedImage);
    void DoCreate();
    void DoCreate(ResType resType, int useValue);
    void DoClone();
    void DoClone(ResType resType, int useValue);
    void DoLevelUp();
    void DoLevelUpAll();
    void InitItems();
    bool IsSkill() const;
    bool IsSpellOn() const;
    // Some cell lies below the random raise's cap (highValue, at most 11).
    bool IsCreate() const;
    // The random tile raise: the board pauses while every cell lights in turn, then one cell rises.
    engine::Routine ShowCreate();
    // The first cell holding `hero` (any figure when null) rises one tier, up to maxValue + 1; its new
    // figure, or null.
    HeroControll* TierUp(HeroControll* hero);
    void TierUpAll();
    // Shields the cell (the hero's when null) and its four index neighbours for 15 s; an armed shield pays
    // its price, a spell's shield is free.
    bool ShieldBlock(HeroControll* hero, BlockControll* block);
    // A time-priced button's payment: one owned item of that name, else the button's cool-down.
    void UseSkillButton(std::string_view skillName);
    void RefreshSkillButtons();
    // The armed tap skill on a tapped figure (null: an empty cell); true when the board used the tap.
    bool TouchBlockHero(HeroControll* hero);
    // The same for a tap of the finger. The board's own touch handling and a mode controller's both see
    // each tap; the rule acts on a figure once a frame, and the later one gets the same answer (a link's
    // first unit would otherwise be chosen and let go again at once).
    bool TapBlockHero(HeroControll* hero);
    bool Spell(HeroControll* hero);
    bool SpellDone(HeroControll* hero, bool isPractics);
    void CancelSpell();
    bool IsSpellSelect() const;
    // The mirror cell chosen for the waiting enemy-target spell.
    void SpellTarget(int index);

    // ---- arena spells and attacks reaching this board
    // An attack's health counts in the defender's blows: health / the defender's damage x damage.
    void AttackEnemy(int index, std::string_view key, int level, float health, float damage);
    // The same on one occupied cell, each alike.
    void AttackRand(std::string_view key, int level, float health, float damage);
    // One occupied cell locked for 15 s, told back as "LockedEnemy".
    void LockHero();
    void FrozenHero(int index, float time);
    // A cell burns for 10 ticks of 1 s; without a cell, a random one.
    void FireBlock(int index);
    void FireBlock();
    // The swipes reversed, the board fogged, for 10 s from the last hit.
    void ReverseTouch();
    void BlackFog();
    void ShieldBlockFX(int index);
    // Spell markers: from `pos` to the mirror's cell `index`, or arriving at the own cell `index`.
    void ShootSpellFX(int index, engine::Vector2 pos, std::string_view key);
    void SpellFX(int index, engine::Vector2 pos, std::string_view key);
    // The duel controller's merge spells: the skills' sends without a price.
    void DoLockEnemy();
    void DoFireBlock();
    void DoReverse();
    void DoBlackFog();
    // The practice duel's answer to an own spell, on the mirror one second after the cast.
    engine::Routine playOffAttack(std::string key, int index);

    // ---- slides
    bool MoveUp() { return SlideBoard(SlideDirection::Up); }
    bool MoveDown() { return SlideBoard(SlideDirection::Down); }
    bool MoveLeft() { return SlideBoard(SlideDirection::Left); }
    bool MoveRight() { return SlideBoard(SlideDirection::Right); }
    int MoveBlock(int value, int fromIndex, int toIndex);
    int MergeBlock(int value, int index, int fromIndex, int toIndex);
    int MergeBox(int value, int index, int fromIndex, int toIndex);
    // The rise rule of the merges now (the idle mode reads the player's heroes).
    RiseRule CurrentRiseRule() const;

    // ---- new tiles, boxes and enemy tiles
    engine::Routine AddBlock();
    void AddNewBlock();
    engine::Routine AddBlock(std::string key, int index);
    void AddNewBlock(std::string_view key, int index);
    void AddBox(int id, int level);
    void AddEnemy(int id);
    void SetBox(int index, int id, int level);
    void SetEnemy(int index, int id);
    bool SetNumber(int index, int numValue, int level);
    // The refill of a board left without figures: a new tile, unless a placement is already on its way.
    void RefillEmptyBoard();
    // Placements on their way (new tiles, named heroes, boxes, enemy tiles).
    int GetSearchCount() const { return *searches_; }

    // ---- undo history and board saves
    void SaveBlocks(std::string_view fileName);
    bool IsLoadBlocksFile(std::string_view fileName) const;
    bool LoadBlocks(std::string_view fileName);
    void DeleteBlock(std::string_view fileName);
    void SaveBackUp(std::string_view fileName);
    bool LoadBackUp(std::string_view fileName);
    void DeleteBackUp(std::string_view fileName);
    void AddBackUp(BackUpBlock temp);
    void AddBackUpCurrentBlocks();
    int GetBackUpCount() const { return static_cast<int>(backUpBlocks.size()); }
    void UnDoBlock();
    BackUpBlock Snapshot() const;

  private:
    template <class... A>
    void Send(std::string_view name, kits::RpcTarget target, A&&... fields) {
        if (network) network->Send(name, target, kits::NetArray{kits::NetValue(std::forward<A>(fields))...});
    }
    void StartPass();
    engine::Routine StartRoutine();
    engine::Routine IntroRoutine();
    engine::Routine PassRoutine();
    engine::Routine ClearAndRefill();
    void Pass();
    void Mark(BlockControll& cell, HeroControll& figure);
    void SwipeStep();
    bool SlideBoard(SlideDirection direction);
    void Bump(int index, int fromIndex);
    void DisarmAll();
    // Nothing left to pay: the armed price back to soul stones, 0, no name.
    void ResetArmedPrice();
    // Arms a tap skill after its price check; false when it was armed already (now disarmed) or too dear.
    bool Arm(bool BlockManager::*flag, ResType resType, int useValue, std::string_view name, bool check);
    bool Toggle(bool BlockManager::*flag);
    // The armed price at the moment a tap skill acts: a time price through the named button, else a spend;
    // either way nothing is left to pay afterwards.
    bool PayArmed(bool timeByButton, std::string_view button);
    bool CaptureTap(HeroControll& hero);
    bool RemoveTap(HeroControll& hero);
    bool AttackTap(HeroControll& hero);
    bool SpellAttackTap(HeroControll& hero);
    bool LinkTap(HeroControll& hero);
    bool TierUpTap(HeroControll& hero);
    // A skill that emptied a cell refills a board left without figures.
    void RefillAfterSkill();
    void LogSkill(std::string_view parameter) const;
    SkillButton* SkillButtonAt(size_t index) const;
    bool AnyFigure() const;
    bool IsOwnCell(const BlockControll* cell) const;
    // A placement: searches one cell per frame; ends when it placed (or, for new tiles and enemy tiles,
    // on a frame without a suitable cell).
    engine::Routine BoxSearch(int id, int level);
    engine::Routine EnemySearch(int id, bool waitForCell);
    void PlacedNewTile();
    void LockRestored(int index);

    engine::Coroutine passRoutine_;
    // The finger's last tap (its frame and figure) and the tap rule's answer to it.
    uint64_t tapFrame_ = 0;
    engine::Ref<HeroControll> tapHero_;
    bool tapResult_ = false;
    std::shared_ptr<int> searches_ = std::make_shared<int>(0);
};
