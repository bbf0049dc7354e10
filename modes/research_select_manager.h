#pragma once
// The new-card window: the hero a board has just discovered (its first copy is already granted), with a
// second copy offered for a rewarded video. The research board and the idle run both open it; whoever
// opened it hears "Refresh" when it closes.
#include <array>
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/ui/ui.h"

class PlayerData;
class CardControll;

class ResearchSelectManager : public engine::Component {
  public:
    static constexpr const char* kADRewardReason = "카드 구매";
    static constexpr const char* kChangeReason = "연구 리셋";

    ResearchSelectManager();

    PlayerData* playerData = nullptr;
    engine::Ref<engine::GameObject> playManager;  // hears "Refresh" when the window closes
    std::array<engine::Ref<engine::GameObject>, 2> cardObjects;
    std::array<engine::Ref<CardControll>, 2> cards;
    engine::Ref<engine::Text> costText;
    engine::Ref<engine::GameObject> adButton;
    engine::Ref<engine::Animator> animator;

    void Awake() override;
    void OnEnable() override;
    // A dialogue event hides the window (without "Refresh"); the back key takes the free card.
    void Update() override;

    // Shows card `index` for `key` (granting a first copy when none is owned) and the window; with no key
    // it hides that card and answers false.
    bool SetCard(int index, std::string_view key, int cost);
    void OnFree();
    void OnAD();
    // The video was watched: one more copy of card 0's hero, once per card shown.
    void BuySuccess();
    // Buys one more copy of card `index`'s hero for its cost in crystals.
    void OnChange(int index);

  private:
    void Close();
    void Arrange();
    bool videoPaid_ = true;  // nothing to pay until a card is shown
};

// The window on `parent` (hidden): two card places, the crystal price of the second, the video button and
// the free button.
ResearchSelectManager* BuildResearchSelectWindow(engine::GameObject* parent);
