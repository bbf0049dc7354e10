/*
 * Turns the queued input events into per-frame state, and answers the static Input, Application
 * and Screen calls from the current Engine. ApplyQueued is the step for one frame: it clears last
 * frame's edge flags, replays the queue in order, then lets ApplyTouch derive the touch phase.
 * Held flags carry over between frames, whereas the down and up flags and the typed text last for
 * one frame.
 */
#include "engine/core/input.h"

#include "engine/core/engine.h"
#include "engine/storage/settings.h"

namespace engine {

void InputState::ApplyQueued() {
    pointerDown_ = pointerUp_ = false;
    // Taken before the events, so pointerDelta spans the whole frame: from (10, 10), moves to (15,
    // 10) and (22, 10) give (12, 0).
    lastPointerPos_ = pointerPos_;
    for (auto& k : keys_)
        k.down = k.up = false;
    text_.clear();
    // The swap leaves queue_ with the vector emptied last frame, so both keep their capacity.
    applying_.swap(queue_);
    for (const Event& e : applying_) {
        switch (e.kind) {
            case EventKind::PointerDown:
                pointerPos_ = e.position;
                // A repeated press while held sets no flag and adds no edge, so touchEdges_
                // strictly alternates between press and release.
                if (!pointerHeld_) {
                    pointerDown_ = true;
                    touchEdges_.push_back(true);
                }
                pointerHeld_ = true;
                break;
            case EventKind::PointerMove:
                pointerPos_ = e.position;
                break;
            case EventKind::PointerUp:
                pointerPos_ = e.position;
                // A release with no press before it only moves the pointer.
                if (pointerHeld_ || pointerDown_) pointerUp_ = true;
                if (pointerHeld_) touchEdges_.push_back(false);
                pointerHeld_ = false;
                break;
            case EventKind::KeyDown: {
                KeyState& k = keys_[Index(e.key)];
                // A further KeyDown while the key is held, such as a key repeat, does not count as
                // a new press.
                if (!k.held) k.down = true;
                k.held = true;
                break;
            }
            case EventKind::KeyUp: {
                KeyState& k = keys_[Index(e.key)];
                if (k.held || k.down) k.up = true;
                k.held = false;
                break;
            }
            case EventKind::Text:
                text_ += e.text;
                break;
        }
    }
    applying_.clear();
    // Index sends None and out-of-range codes to slot 0; clearing it keeps them from reading as
    // pressed.
    keys_[0] = {};
    ApplyTouch();
}

// One edge a frame: a press and release inside one frame read Began, then Ended in the next. Taps faster
// than the frames drop whole press-release pairs from the backlog so it never grows.
void InputState::ApplyTouch() {
    // Dropping two at a time keeps the alternation: six edges become four, and one is shown below,
    // leaving three.
    while (touchEdges_.size() > 4)
        touchEdges_.erase(touchEdges_.begin(), touchEdges_.begin() + 2);
    if (!touchEdges_.empty()) {
        touchPresent_ = true;
        touchPhase_ = touchEdges_.front() ? TouchPhase::Began : TouchPhase::Ended;
        touchEdges_.erase(touchEdges_.begin());
        return;
    }
    touchPresent_ = pointerHeld_;
    touchPhase_ = pointerDelta().sqrMagnitude() > 0.0f ? TouchPhase::Moved : TouchPhase::Stationary;
}

// A pointer press counts as a key here.
bool InputState::anyKeyDown() const {
    for (const auto& k : keys_)
        if (k.down) return true;
    return pointerDown_;
}

static InputState& In() {
    return Engine::Get().input();
}

bool Input::GetMouseButtonDown(int button) {
    return button == 0 && In().pointerDown();
}
bool Input::GetMouseButton(int button) {
    return button == 0 && In().pointerHeld();
}
bool Input::GetMouseButtonUp(int button) {
    return button == 0 && In().pointerUp();
}
Vector3 Input::mousePosition() {
    return Vector3(In().pointerPosition());
}

int Input::touchCount() {
    return In().touching() ? 1 : 0;
}

Touch Input::GetTouch(int index) {
    const InputState& s = In();
    Touch t;
    // Other indexes get a default Touch, whose phase is Began, so check touchCount first.
    if (index != 0) return t;
    t.position = s.pointerPosition();
    t.deltaPosition = s.pointerDelta();
    t.phase = s.touchPhase();
    return t;
}

bool Input::GetKeyDown(KeyCode key) {
    return In().keyDown(key);
}
bool Input::GetKey(KeyCode key) {
    return In().keyHeld(key);
}
bool Input::GetKeyUp(KeyCode key) {
    return In().keyUp(key);
}
bool Input::anyKeyDown() {
    return In().anyKeyDown();
}
const std::string& Input::inputString() {
    return In().textThisFrame();
}

RuntimePlatform Application::platform() {
    return In().platform;
}
bool Application::isEditor() {
    RuntimePlatform p = platform();
    return p == RuntimePlatform::WindowsEditor || p == RuntimePlatform::OSXEditor ||
           p == RuntimePlatform::LinuxEditor;
}
bool Application::isMobilePlatform() {
    RuntimePlatform p = platform();
    return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}
const std::string& Application::version() {
    return Engine::Get().config().version;
}
std::string Application::productName() {
    return Settings::Get().GetString("productName");
}
bool Application::isFocused() {
    return Engine::Get().focused();
}
void Application::Quit() {
    Engine::Get().RequestQuit();
}

int Screen::width() {
    return Engine::Get().config().screenWidth;
}
int Screen::height() {
    return Engine::Get().config().screenHeight;
}
float Screen::dpi() {
    const float dpi = Engine::Get().config().screenDpi;
    // A NaN setting fails the comparison too and reads as 0.
    return dpi > 0.0f ? dpi : 0.0f;
}

}  // namespace engine
