#pragma once
// Entry points of the menu screens that battle modes and the board call: the box info popup, and the shop
// (its own header, included here).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/skeleton.h"
#include "engine/ui/ui.h"
#include "foundation/extension_methods.h"
#include "foundation/game_types.h"
#include "foundation/singletons.h"
#include "screens/shop_manager.h"

class BlockManager;
class HeroControll;
class HerosData;
class CardControll;

// One row of the box info popup: the ranges of one box kind, read from the box table's four slots by
// position (crystals, gold, spells, hero cards), each range maximum first.
class BoxContent : public engine::Component {
  public:
    std::string boxKey;                                        // the box kind, set by the builder
    engine::Ref<engine::SkeletonAnimation> skeletonAnimation;  // the row's box, one skin per key
    engine::Ref<engine::Image> boxPicture;                     // shows that skin in the UI
    engine::Ref<engine::GameObject> crystalUI;
    engine::Ref<engine::Text> crystalText;
    engine::Ref<engine::GameObject> goldUI;
    engine::Ref<engine::Text> goldText;
    engine::Ref<engine::GameObject> spellUI;
    engine::Ref<engine::Text> spellText;
    engine::Ref<engine::GameObject> cardUI;
    engine::Ref<engine::Text> cardText;
    engine::Ref<engine::Text> cardTierText;

    // A key the table does not have keeps what the row showed.
    void Set();
};

// The popup of a box tile (with the button that opens it) or of a box kind by key (without one). The
// component sits on the popup's root: shown is active.
class BoxInfoManager : public MonoSingleton<BoxInfoManager> {
  public:
    BoxInfoManager();

    HerosData* herosData = nullptr;
    engine::Ref<BlockManager> blockManager;
    engine::Ref<engine::Image> boxImage;
    engine::Ref<engine::Scrollbar> scrollbar;
    std::vector<engine::Ref<BoxContent>> boxContents;
    engine::Ref<HeroControll> box;  // the tile shown; null when opened by key
    engine::Ref<engine::GameObject> openButton;

    void Awake() override;
    // The back key hides the popup.
    void Update() override;

    // Virtual so that a test can stand in for the popup.
    virtual void Open(HeroControll* box);
    void Open(std::string_view boxKey);
    void Set(HeroControll* boxControll);
    // Opens the tile's box once: the tile leaves the board and the popup hides; a tile that has left the
    // board since opens nothing.
    void OnOpen();
    void OnClose();

  private:
    void SetBoxImage(std::string_view key);
    void SetContents();
    std::string boxKey_;  // the key of `box` when it was shown
};

// The popup on a canvas of its own drawn at `sortingOrder`, hidden, its rows "Box1" to "Box6".
BoxInfoManager* BuildBoxInfoPopup(int sortingOrder);
