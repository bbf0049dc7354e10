#pragma once
// The full-screen fade overlay that hides scene changes. It lives below the app manager and is driven by
// GameManager::Fade. Fades run on the scaled frame time, so a paused game (time scale 0) resets the scale
// before it fades.
#include "engine/ui/ui.h"

enum class FADE {
    OUT = 0,  // clear the screen
    IN = 1,   // darken the screen
    ON = 2,   // black at once
    OFF = 3   // hide the overlay
};

class FadeImage : public engine::Component {
  public:
    static constexpr float kDuration = 1.2f;

    FADE fade = FADE::OUT;                 // what it runs by itself before its first frame
    engine::Ref<engine::Image> fadeImage;  // the image whose opacity is animated
    bool isPlaying = false;                // a fade runs, or the screen is held black

    void Start() override;
    // A new fade replaces one that is still running.
    void Set(FADE fadeType);

  private:
    void Apply(float opacity);
    engine::Routine FadeIn();
    engine::Routine FadeOut();
};
