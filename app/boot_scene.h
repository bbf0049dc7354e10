#pragma once
// Start-up scene that only shows the frame loop runs. Placeholder: replaced when the title flow lands.
#include "engine/engine.h"

namespace app {

class BootTicker : public engine::Component {
  public:
    void Update() override;
    long long frames() const { return frames_; }

  private:
    long long frames_ = 0;
};

void RegisterBootScene(engine::Engine& e);

}  // namespace app
