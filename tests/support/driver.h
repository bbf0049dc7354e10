#pragma once
// Drives a fresh engine frame by frame for tests: scenes, templates, frames or seconds, pointer and back key.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/engine.h"

namespace testsupport {

engine::EngineConfig DefaultTestConfig();

class Driver {
  public:
    explicit Driver(engine::EngineConfig config = DefaultTestConfig());
    ~Driver();

    engine::Engine& engine() { return *engine_; }

    void RegisterScene(std::string name, engine::SceneBuilder builder, engine::SceneOptions options = {});
    void RegisterTemplate(std::string name, engine::TemplateBuilder builder);
    // Builds the first scene before the first frame.
    void Start(std::string_view firstScene);

    void StepFrames(int frames = 1);
    // Enough fixed frames to cover `seconds` (1 s at 1/60 is exactly 60 frames).
    void StepSeconds(double seconds);
    // Steps until `done` holds or `maxFrames` pass; true when it held.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 10000);

    // Screen points in pixels, origin at the bottom left. Each applies at the next frame.
    void PressPointer(engine::Vector2 screen);
    void MovePointer(engine::Vector2 screen);
    void ReleasePointer(engine::Vector2 screen);
    // Press in one frame, release in the next.
    void Click(engine::Vector2 screen);
    // Back key down in one frame and up in the next.
    void PressBack();

    // An object by its path of names from a root ("Canvas/Panel/Button"), inactive ones included.
    engine::GameObject* Find(std::string_view path) const;

  private:
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace testsupport
