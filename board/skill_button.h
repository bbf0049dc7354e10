#pragma once
// The on-screen control of one board skill: whether it can be used now, its price or the number of owned
// skill items, a cool-down shade and a selection mark while its skill is armed. A press hands the skill's
// name and price to the board; an inactive button opens the shop's spell tab instead.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/codec/json_record.h"
#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "foundation/game_types.h"
#include "foundation/inven_data.h"

class BlockManager;
class ShopManager;

class SkillButton : public engine::Component {
  public:
    static constexpr float kTickSeconds = 0.05f;
    static constexpr float kPressCoolDown = 10.0f;  // after a LevelUp or Lock press
    static constexpr int kTutorialTowerUp = 32;
    static constexpr int kTutorialLevelUp = 33;
    static constexpr int kTutorialBeforeTowerUp = 11;

    engine::Ref<BlockManager> blockManager;
    // Shown only when the player has an inventory record of the skill, or the price is a cool-down.
    engine::Ref<engine::GameObject> body;
    engine::Ref<engine::GameObject> LockUI;
    engine::Ref<engine::GameObject> selectedUI;
    engine::Ref<engine::GameObject> grayUI;
    engine::Ref<engine::Image> shadowUI;  // filled by the part of the cool-down left
    engine::Ref<engine::Text> delayTimeText;
    engine::Ref<engine::GameObject> costUI;
    engine::Ref<engine::Text> costText;
    // A skill name; "RemoveTime" is pressed as "Remove".
    std::string skillName;
    ResType costType = ResType::SoulStone;
    // For a Time price: the cool-down seconds. 0 at creation: read from costText.
    int cost = 0;
    bool isActive = false;
    bool isLock = false;
    int countCost = 0;
    std::optional<Inventory> inv;  // the player's record of the skill, as last read
    int invCount = 0;
    engine::Ref<engine::GameObject> invCountUI;
    engine::Ref<engine::Text> invCountText;
    engine::Color textColor = engine::Color::white();
    engine::Ref<ShopManager> shop;
    int towerLevel = 1;    // TowerUp presses + 1
    int levelUpLevel = 1;  // LevelUp presses + 1
    float delayTime = 0;   // cool-down seconds left
    bool isInit = false;
    bool isTutoTowerUp = false;
    bool isTutoLevelUp = false;
    bool isRefresh = false;

    void Awake() override;
    void Start() override;
    void OnEnable() override;

    void OnClick();
    // Presses the button when it is the one of `key` (tutorial steps press buttons by skill name).
    void OnClick(std::string key);
    // Recounts the owned items and reprices.
    void Refresh();
    void SetLock(bool lock);
    void DoSelected(bool isSelected);
    void SetShadowUI(float amount);
    // Starts a cool-down of `time` seconds, replacing one that runs.
    void SetDelayTime(float time);

    // The TowerUp price at a tower level: 2 x level - 2, kept within 1 .. 12.
    static int TowerUpCost(int level);
    // The LevelUp price: the whole part of the player's maximum SP, kept within 2 .. 10.
    static int LevelUpCost(float maxSP);

  private:
    engine::Routine TickRoutine();
    void Tick();
    // `left` of `time` seconds.
    engine::Routine DelayRoutine(float time, float left);
    void WriteCost();

    engine::Coroutine tick_, delay_;
    float delayTotal_ = 0;
};

// The skill buttons of the boards (data/skill_buttons.json): name, price kind and amount, and where each
// stands on its parent; one set for each scene that shows buttons, and the board's own set for a board
// without a scene set (the sandbox).
class SkillButtonSettings : public engine::DataObject {
  public:
    struct Entry {
        std::string skillName;
        std::string costType;  // a price kind by name
        int cost = 0;
        float x = 0;
        float y = 0;
        static constexpr auto Fields() {
            return std::tuple{engine::Field("skillName", &Entry::skillName),
                              engine::Field("costType", &Entry::costType),
                              engine::Field("cost", &Entry::cost), engine::Field("x", &Entry::x),
                              engine::Field("y", &Entry::y)};
        }
    };
    struct SceneSet {
        std::string scene;
        float size = 80;
        std::vector<Entry> buttons;
        static constexpr auto Fields() {
            return std::tuple{engine::Field("scene", &SceneSet::scene),
                              engine::Field("size", &SceneSet::size),
                              engine::Field("buttons", &SceneSet::buttons)};
        }
    };
    struct Values {
        float size = 80;
        std::vector<Entry> buttons;
        std::vector<SceneSet> scenes;
        static constexpr auto Fields() {
            return std::tuple{engine::Field("size", &Values::size),
                              engine::Field("buttons", &Values::buttons),
                              engine::Field("scenes", &Values::scenes)};
        }
    };
    explicit SkillButtonSettings(Values v) : values(std::move(v)) {}
    Values values;

    static const Values& Get();
    // The set of `scene`, or none.
    static const SceneSet* Find(std::string_view scene);
};

void RegisterSkillButtons(engine::Engine& e);

// The skill buttons of the board's own set on `canvas`, in their order, handed to the board
// (`skillButtons`); an inactive button opens `shop` when one is given.
std::vector<SkillButton*> BuildSkillButtons(BlockManager* board, engine::GameObject* canvas,
                                            const engine::Ref<ShopManager>& shop = nullptr);
// The same with the set of `scene`; a scene without a set of its own gets no buttons.
std::vector<SkillButton*> BuildSkillButtons(BlockManager* board, engine::GameObject* parent,
                                            const engine::Ref<ShopManager>& shop, std::string_view scene);
