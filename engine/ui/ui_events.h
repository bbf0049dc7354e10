#pragma once
// Pointer events of the UI: the data one pointer carries, the handler interfaces components implement,
// listener lists (button clicks, value changes) and a component that takes callbacks per event.
//
// The UI system sends each event to the nearest object, from the one hit upwards, that has an enabled
// component handling it; pointer enter and exit go to each object the pointer enters or leaves.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace engine {

enum class UIEventType {
    PointerEnter,
    PointerExit,
    PointerDown,
    PointerUp,
    PointerClick,
    InitializePotentialDrag,
    BeginDrag,
    Drag,
    EndDrag
};

// The one pointer, in screen pixels (origin bottom left). Objects are valid during the call only.
struct PointerEventData {
    Vector2 position;
    Vector2 delta;                                // since the previous frame
    Vector2 pressPosition;                        // where the current press began
    GameObject* pointerCurrentRaycast = nullptr;  // topmost object under the pointer
    GameObject* pointerPress = nullptr;           // the object that took the press
    GameObject* pointerDrag = nullptr;            // the object that takes drags of this press
    GameObject* pointerEnter = nullptr;           // the object the pointer is over
    bool dragging = false;
    bool eligibleForClick = false;
};

class IEventSystemHandler {
  public:
    virtual ~IEventSystemHandler() = default;
    // A component can decline an event it implements (EventTrigger without a listener for it).
    virtual bool HandlesEvent(UIEventType) const { return true; }
};
class IPointerEnterHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
class IPointerDownHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
// Told at the press when the object may be dragged (a scroll view stops its motion).
class IInitializePotentialDragHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnEndDrag(PointerEventData& e) = 0;
};

namespace UIEvents {
// Runs the event on the enabled handlers of `go` only; true when one ran.
bool Execute(GameObject* go, UIEventType type, PointerEventData& data);
// The nearest object from `go` upwards with an enabled handler of the event, or null.
GameObject* GetEventHandler(GameObject* go, UIEventType type);
// Runs the event on that object; returns it (null when none handled it).
GameObject* ExecuteHierarchy(GameObject* go, UIEventType type, PointerEventData& data);
}  // namespace UIEvents

// A list of listeners. Listeners added while it is invoked run from the next call; removed ones do not
// run again, even within the current call.
template <class... Args>
class UIEvent {
  public:
    using Listener = std::function<void(Args...)>;

    int AddListener(Listener fn) {
        int id = ++nextId_;
        listeners_.push_back({id, std::move(fn)});
        return id;
    }
    // Sends `method` by name to `target` (with the argument, when the event has one), the way scene data
    // binds a button to a method; nothing happens once the target is destroyed.
    int AddMessageListener(GameObject* target, std::string method) {
        static_assert(sizeof...(Args) <= 1, "a message carries at most one argument");
        Ref<GameObject> ref(target);
        return AddListener([ref, method = std::move(method)](Args... args) {
            if (GameObject* go = ref.get(); go && !go->IsDestroying()) go->SendMessage(method, args...);
        });
    }
    void RemoveListener(int id) {
        for (size_t i = 0; i < listeners_.size(); ++i)
            if (listeners_[i].first == id) {
                listeners_.erase(listeners_.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    }
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }

    void Invoke(Args... args) {
        auto snapshot = listeners_;  // a listener may remove itself or others while it runs
        for (auto& [id, fn] : snapshot)
            if (Has(id)) fn(args...);
    }

  private:
    bool Has(int id) const {
        for (const auto& l : listeners_)
            if (l.first == id) return true;
        return false;
    }
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 0;
};

// Callbacks per pointer event, for objects that need one without a component class of their own. It
// takes only the events it has listeners for, so the others still reach the objects above.
class EventTrigger : public Component,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
  public:
    using Callback = std::function<void(PointerEventData&)>;
    void AddListener(UIEventType type, Callback fn) { entries_.push_back({type, std::move(fn)}); }
    void RemoveListeners(UIEventType type);
    bool HandlesEvent(UIEventType type) const override;

    void OnPointerEnter(PointerEventData& e) override { Run(UIEventType::PointerEnter, e); }
    void OnPointerExit(PointerEventData& e) override { Run(UIEventType::PointerExit, e); }
    void OnPointerDown(PointerEventData& e) override { Run(UIEventType::PointerDown, e); }
    void OnPointerUp(PointerEventData& e) override { Run(UIEventType::PointerUp, e); }
    void OnPointerClick(PointerEventData& e) override { Run(UIEventType::PointerClick, e); }
    void OnBeginDrag(PointerEventData& e) override { Run(UIEventType::BeginDrag, e); }
    void OnDrag(PointerEventData& e) override { Run(UIEventType::Drag, e); }
    void OnEndDrag(PointerEventData& e) override { Run(UIEventType::EndDrag, e); }

  private:
    void Run(UIEventType type, PointerEventData& e);
    std::vector<std::pair<UIEventType, Callback>> entries_;
};

}  // namespace engine
