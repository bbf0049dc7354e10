#pragma once
// The top bar of the menu and battle screens: the currency counters with the ticket refill or the
// unlimited-ticket countdown, the settings and shop buttons; the player panel (name, level, experience
// bar, the next level's reward) with its level-up popup; the soul-stone gauge and the celebration effect.
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/animation/skeleton.h"
#include "engine/core/component.h"
#include "engine/ui/ui.h"
#include "foundation/hook.h"

class PlayerData;

class ResourceUI : public engine::Component {
  public:
    ResourceUI();

    PlayerData* playerData = nullptr;  // the app manager's when unset
    engine::Ref<engine::Text> goldText;
    engine::Ref<engine::Text> cristalText;
    engine::Ref<engine::Text> cubeText;  // soul stones
    engine::Ref<engine::Text> ticketText;
    engine::Ref<engine::Text> ticketTimeText;
    engine::Ref<engine::GameObject> unlimitTicket;  // shown while tickets are unlimited
    // What the texts show; -1 at creation, so the first frame draws every counter.
    int cristalValue = -1;
    int goldValue = -1;
    int cubeValue = -1;
    int ticketValue = -1;
    int ticketMaxValue = -1;
    std::string stringBuilder;

    void Awake() override;
    // Redraws what changed, then steps the ticket refill.
    void Update() override;

    void OpenSetting();
    // The shop on the page of that `ShopType` name (the title page for any other text), with the coin sound.
    void OpenShop(std::string_view type);

  private:
    PlayerData* Player();
    void Draw(const engine::Ref<engine::Text>& text, int value, int& shown);
    // The countdown last written: what it counted (0 none yet, 1 "MAX", 2 the refill, 3 unlimited days)
    // and its seconds, so that an unchanged second writes nothing.
    int timeKind_ = 0;
    int timeShown_ = 0;
    // The end of unlimited tickets, read from the store once a clock second rather than every frame.
    int unlimitedEnd_ = 0;
    int unlimitedReadAt_ = -1;
};

class LevelUp : public engine::Component {
  public:
    LevelUp();

    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::Animator> animator;
    std::string rewardName;  // item key
    int rewardCount = 0;
    engine::Ref<engine::Image> rewardImage;  // the reward's picture

    // Shows the popup for `level`. The reward is queued for the menu's next start here, not on closing, so
    // that quitting with the popup up loses nothing.
    void Open(int level, std::string_view RewardName, int RewardCount);
    // Only hides the popup.
    void Close();
    void Update() override;
};

class PlayerInfoManager : public engine::Component {
  public:
    static constexpr const char* playerNamePrefKey = "PlayerName";

    PlayerInfoManager();

    PlayerData* playerData = nullptr;  // the app manager's when unset
    engine::Ref<engine::Image> avatarIcon;
    engine::Ref<engine::Text> nicnameText;
    std::string playerName;
    engine::Ref<engine::GameObject> changeNameUI;
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::Text> expText;
    engine::Ref<engine::Image> expBar;
    engine::Ref<engine::SkeletonAnimation> rewardAnimation;  // its skin shows the next reward
    engine::Ref<engine::Image> rewardImage;                  // the same reward drawn on the canvas
    engine::Ref<LevelUp> levelUp;

    void Start() override;
    void Update() override;
    void Refresh();
    void OnChangeName();
    void OnViewLevel() {}

  private:
    PlayerData* Player();
    // What the panel last drew from; a frame on which none of it moved redraws nothing.
    int drawnLevel_ = -1;
    int drawnExp_ = -1;
    int drawnNextExp_ = -1;
};

class SoulBallUI : public engine::Component {
  public:
    engine::Ref<engine::Text> soulBallText;
    engine::Ref<engine::Image> soulBallBar;  // optional
    PlayerData* playerData = nullptr;
    std::string stringBuilder;

    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    int shownSoul_ = -1;
    int shownMax_ = -1;
};

class ParticleUI : public engine::Component {
  public:
    static constexpr const char* kEffect = "BlastRainbow";

    // The one celebration effect, or null.
    static ParticleUI* Instance();

    // A second one destroys its own object.
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void StartParticle();

  private:
    engine::Routine Rain();
};

// The widgets the top bar's builder made.
struct TopBar {
    ResourceUI* resources = nullptr;
    PlayerInfoManager* playerInfo = nullptr;
    LevelUp* levelUp = nullptr;
    SoulBallUI* soulBall = nullptr;
    ParticleUI* particle = nullptr;
};

// The bar across the screen `fromTop` pixels below its top edge, on a canvas drawn at `sortingOrder`, and
// the level-up popup, with the celebration effect, on a canvas of its own drawn at `levelUpOrder`.
TopBar BuildTopBar(int sortingOrder, int levelUpOrder, float fromTop = 0);
// The bar's height: a screen with the bar at its top keeps this much room for it.
inline constexpr float kTopBarHeight = 64;

// The level table's rewards (levels.json "expreward") are boxes of the box table, each with a skin of the
// box figure; the first that is not, named, else empty.
struct LevelDB;
class BoxData;
std::string CheckLevelRewards(const LevelDB& levels, const BoxData& boxes,
                              const engine::SkeletonData* boxFigure);
