#pragma once
// One pointer (mouse or touch) and the keys. Screen pixels have their origin at the bottom left, y up.
// Events are queued and applied at the input step of the next frame; a press and a release queued for
// the same frame make "went down" and "went up" both true in it. A touch has one phase a frame, so such
// a tap reads Began in that frame and Ended in the next.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class KeyCode : int {
    None = 0,
    Escape,  // the back key
    Return,
    Space,
    Backspace,
    Tab,
    Delete,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    Home,
    End,
    F12,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Count
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
};

enum class RuntimePlatform {
    Android,
    IPhonePlayer,
    LinuxPlayer,
    WindowsPlayer,
    WindowsEditor,
    OSXEditor,
    LinuxEditor
};

class InputState {
  public:
    enum class EventKind : uint8_t { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Text };
    struct Event {
        EventKind kind = EventKind::PointerMove;
        Vector2 position;
        KeyCode key = KeyCode::None;
        std::string text;
    };

    void QueuePointerDown(Vector2 screen) { Queue(EventKind::PointerDown, screen); }
    void QueuePointerMove(Vector2 screen) { Queue(EventKind::PointerMove, screen); }
    void QueuePointerUp(Vector2 screen) { Queue(EventKind::PointerUp, screen); }
    void QueueKeyDown(KeyCode key) { Queue(EventKind::KeyDown, {}, key); }
    void QueueKeyUp(KeyCode key) { Queue(EventKind::KeyUp, {}, key); }
    void QueueText(std::string text) { Queue(EventKind::Text, {}, KeyCode::None, std::move(text)); }

    // The input step of a frame.
    void ApplyQueued();

    bool pointerDown() const { return pointerDown_; }
    bool pointerHeld() const { return pointerHeld_; }
    bool pointerUp() const { return pointerUp_; }
    Vector2 pointerPosition() const { return pointerPos_; }
    Vector2 pointerDelta() const { return pointerPos_ - lastPointerPos_; }
    bool keyDown(KeyCode k) const { return keys_[Index(k)].down; }
    bool keyHeld(KeyCode k) const { return keys_[Index(k)].held; }
    bool keyUp(KeyCode k) const { return keys_[Index(k)].up; }
    bool anyKeyDown() const;
    const std::string& textThisFrame() const { return text_; }
    // The pointer as a touch: present, and its phase this frame.
    bool touching() const { return touchPresent_; }
    TouchPhase touchPhase() const { return touchPhase_; }

    RuntimePlatform platform = RuntimePlatform::Android;  // the desktop build counts as the handheld one

  private:
    void ApplyTouch();
    void Queue(EventKind kind, Vector2 pos, KeyCode key = KeyCode::None, std::string text = {}) {
        Event e;
        e.kind = kind;
        e.position = pos;
        e.key = key;
        e.text = std::move(text);
        queue_.push_back(std::move(e));
    }
    struct KeyState {
        bool down = false, held = false, up = false;
    };
    static size_t Index(KeyCode k) {
        int i = static_cast<int>(k);
        return i > 0 && i < static_cast<int>(KeyCode::Count) ? static_cast<size_t>(i) : 0;
    }
    std::vector<Event> queue_;
    std::vector<Event> applying_;
    bool pointerDown_ = false, pointerHeld_ = false, pointerUp_ = false;
    Vector2 pointerPos_, lastPointerPos_;
    KeyState keys_[static_cast<int>(KeyCode::Count)];
    std::string text_;
    // Presses and releases not yet shown as a touch phase, oldest first (true: a press).
    std::vector<bool> touchEdges_;
    bool touchPresent_ = false;
    TouchPhase touchPhase_ = TouchPhase::Began;
};

// The static surface over the current engine's input.
class Input {
  public:
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 mousePosition();
    static int touchCount();
    static Touch GetTouch(int index);
    static bool GetKeyDown(KeyCode key);
    static bool GetKey(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool anyKeyDown();
    static const std::string& inputString();
};

class Application {
  public:
    static RuntimePlatform platform();
    static bool isEditor();
    static bool isMobilePlatform();
    static const std::string& version();
    // The setting "productName": the name the app is known by on the device; empty when not set.
    static std::string productName();
    static bool isFocused();
    static void Quit();
};

class Screen {
  public:
    static int width();
    static int height();
    // Dots per inch; 0 when unknown.
    static float dpi();
};

}  // namespace engine
