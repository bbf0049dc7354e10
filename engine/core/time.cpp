/*
 * Forwards each call to the time state of the current engine, so nothing is stored here and a
 * written scale or frame rate shows in the next read.
 */
#include "engine/core/time.h"

#include "engine/core/engine.h"

namespace engine {

float Time::deltaTime() {
    return Engine::Get().time().deltaTime;
}
float Time::unscaledDeltaTime() {
    return Engine::Get().time().unscaledDeltaTime;
}
double Time::time() {
    return Engine::Get().time().time;
}
double Time::unscaledTime() {
    return Engine::Get().time().unscaledTime;
}
float Time::timeScale() {
    return Engine::Get().time().timeScale;
}
void Time::SetTimeScale(float scale) {
    // A negative scale such as -0.5 is stored as 0.
    Engine::Get().time().timeScale = scale < 0.0f ? 0.0f : scale;
}
uint64_t Time::frameCount() {
    return Engine::Get().time().frameCount;
}
int Time::targetFrameRate() {
    return Engine::Get().time().targetFrameRate;
}
void Time::SetTargetFrameRate(int fps) {
    Engine::Get().time().targetFrameRate = fps;
}

}  // namespace engine
