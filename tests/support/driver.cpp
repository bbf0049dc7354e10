/*
 * Wraps one engine so that a test can advance it by frames, by time or until a condition holds.
 * Pointer and key calls only queue input, and a later step delivers it; the click and back helpers
 * do the stepping themselves. Scenes and templates are registered before the start that uses them.
 * Object lookup reads the loaded scenes first and the survivors' scene after them.
 */
#include "tests/support/driver.h"

#include <cmath>

#include "kits/services.h"

namespace testsupport {

engine::EngineConfig DefaultTestConfig() {
    engine::EngineConfig c;
    c.contentDir = GAME_CONTENT_DIR;
    c.fixedDeltaTime = 1.0 / 60.0;
    return c;
}

Driver::Driver(engine::EngineConfig config) : engine_(std::make_unique<engine::Engine>(std::move(config))) {
    // Tests meet their peers on the in-process hub, whatever relay the settings name.
    kits::Services::Of(*engine_).UseHub(nullptr, true);
}

Driver::~Driver() = default;

void Driver::RegisterScene(std::string name, engine::SceneBuilder builder, engine::SceneOptions options) {
    engine_->RegisterScene(std::move(name), std::move(builder), options);
}

void Driver::RegisterTemplate(std::string name, engine::TemplateBuilder builder) {
    engine_->RegisterTemplate(std::move(name), std::move(builder));
}

void Driver::Start(std::string_view firstScene) {
    engine_->Start(firstScene);
}

void Driver::StepFrames(int frames) {
    for (int i = 0; i < frames; ++i)
        engine_->Step();
}

void Driver::StepSeconds(double seconds) {
    double dt = engine_->config().fixedDeltaTime;
    // Rounds a part frame up: 0.02 s at 1/60 is 1.2, so 2 frames. The 1e-6 keeps division error
    // from adding a frame to a whole number.
    int frames = static_cast<int>(std::ceil(seconds / dt - 1e-6));
    StepFrames(frames);
}

// Tests the condition before each step, so one that already holds costs no frame. The check after
// the loop covers the last step, and with a limit of 0 it is the only one.
bool Driver::StepUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        engine_->Step();
    }
    return done();
}

void Driver::PressPointer(engine::Vector2 screen) {
    engine_->input().QueuePointerDown(screen);
}
void Driver::MovePointer(engine::Vector2 screen) {
    engine_->input().QueuePointerMove(screen);
}
void Driver::ReleasePointer(engine::Vector2 screen) {
    engine_->input().QueuePointerUp(screen);
}

// The step between press and release puts them in separate frames; the second step has the release
// handled before the call returns.
void Driver::Click(engine::Vector2 screen) {
    PressPointer(screen);
    StepFrames(1);
    ReleasePointer(screen);
    StepFrames(1);
}

void Driver::PressBack() {
    engine_->input().QueueKeyDown(engine::KeyCode::Escape);
    StepFrames(1);
    engine_->input().QueueKeyUp(engine::KeyCode::Escape);
    StepFrames(1);
}

engine::GameObject* Driver::Find(std::string_view path) const {
    // "Canvas/Panel/Button" splits into the root name "Canvas" and the rest "Panel/Button". A path
    // without a slash names a root alone.
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    auto search = [&](int sceneHandle) -> engine::GameObject* {
        for (engine::GameObject* root : engine_->RootsOf(sceneHandle)) {
            // Objects on their way out are skipped, so a replacement root of the same name can be
            // found in the same frame.
            if (root->IsDestroying() || root->name() != first) continue;
            if (rest.empty()) return root;
            // A root that lacks the rest of the path doesn't end the search; another root with the
            // same name may have it.
            if (engine::Transform* t = root->transform()->Find(rest)) return t->gameObject();
        }
        return nullptr;
    };
    for (int i = 0; i < engine_->loadedSceneCount(); ++i)
        if (auto* o = search(engine_->LoadedSceneAt(i).handle())) return o;
    return search(engine_->survivorSceneHandle());
}

}  // namespace testsupport
