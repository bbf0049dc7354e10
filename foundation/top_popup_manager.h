#pragma once
// The banner that drops in at the top of the screen with a short message; further messages wait and are
// shown newest first, 3 s each. It marks its own object to survive scene changes.
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/ui/ui.h"

class TopPopupManager : public engine::Component {
  public:
    // The live banner: the stored one, else the first active one found (stored then).
    static TopPopupManager* Instance();

    bool isActive = false;  // a message is showing
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Text> context;
    engine::Ref<engine::GameObject> mainFrameUI;
    std::vector<std::string> buffers;  // waiting messages

    void Awake() override;
    void Start() override;
    void Update() override;

    // Shows `message` for `delaySec` seconds between the triggers "Down" and "Up"; queues it while
    // another shows.
    void Popup(std::string_view message, float delaySec);

  private:
    engine::Routine Drop(float delaySec);
};
