#pragma once
// Frame time as the game reads it. Headless runs step a fixed dt; the window measures it.
#include <cstdint>

namespace engine {

struct TimeState {
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    double scaledDelta = 0.0;    // dt * timeScale in double, what scaled waits sum
    double unscaledDelta = 0.0;  // dt in double
    double time = 0.0;
    double unscaledTime = 0.0;
    float timeScale = 1.0f;
    uint64_t frameCount = 0;
    int targetFrameRate = -1;

    void Advance(double dt) {
        unscaledDelta = dt;
        scaledDelta = dt * static_cast<double>(timeScale);
        deltaTime = static_cast<float>(scaledDelta);
        unscaledDeltaTime = static_cast<float>(dt);
        time += scaledDelta;
        unscaledTime += dt;
        ++frameCount;
    }
};

// The static surface over the current engine's time.
class Time {
  public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static double time();
    static double unscaledTime();
    static float timeScale();
    static void SetTimeScale(float scale);
    static uint64_t frameCount();
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
};

}  // namespace engine
