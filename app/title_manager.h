#pragma once
// The title scene's controller: it shows the object pools' fill progress, lets a games-service sign-in
// settle, gives a device without a local save the chance of a cloud restore, then changes to the player's
// last mode (the idle battle or the main menu) behind the fade.
#include "engine/core/engine.h"
#include "engine/ui/ui.h"

class TitleManager : public engine::Component {
  public:
    engine::Ref<engine::Image> bar;  // filled 0 .. 1 with the progress
    bool isComplete = false;         // both pools have finished loading

    void Start() override;
    engine::Routine PlayLoad();
};
