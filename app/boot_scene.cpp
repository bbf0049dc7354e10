/*
 * Registers a scene whose one object counts its updates and logs the count at each 600th, first at
 * 600.
 */
#include "app/boot_scene.h"

namespace app {

void BootTicker::Update() {
    ++frames_;
    if (frames_ % 600 == 0) engine::Log::Info("boot scene: " + std::to_string(frames_) + " frames");
}

void RegisterBootScene(engine::Engine& e) {
    e.RegisterScene("BootScene", [](engine::Scene) {
        engine::GameObject::Create("BootTicker")->AddComponent<BootTicker>();
    });
}

}  // namespace app
