/*
 * Finds the components that take a pointer event and calls them. Dispatch serves as both query and
 * call: without event data it only reports whether a component would handle the type, with data it
 * runs the handler as well. ExecuteHierarchy uses the query to climb to the nearest taker, then
 * runs the event on that object alone, so a parent is reached only when nothing below it takes the
 * event. EventTrigger joins in through HandlesEvent, answering from its callback list.
 */
#include "engine/ui/ui_events.h"

#include <algorithm>

namespace engine {

namespace {

// Calls (or, with `run` false, only finds) the handler of `type` on one component.
bool Dispatch(Component* c, UIEventType type, PointerEventData* data) {
    auto* h = dynamic_cast<IEventSystemHandler*>(c);
    // HandlesEvent is asked as well as the interface, since a component may implement an event and
    // still decline it. An EventTrigger without a Drag listener stops here, and the search goes on
    // to the parent.
    if (!h || !c->isActiveAndEnabled() || !h->HandlesEvent(type)) return false;
    auto call = [&](auto* handler, auto method) {
        if (!handler) return false;
        if (data) (handler->*method)(*data);
        return true;
    };
    switch (type) {
        case UIEventType::PointerEnter:
            return call(dynamic_cast<IPointerEnterHandler*>(c), &IPointerEnterHandler::OnPointerEnter);
        case UIEventType::PointerExit:
            return call(dynamic_cast<IPointerExitHandler*>(c), &IPointerExitHandler::OnPointerExit);
        case UIEventType::PointerDown:
            return call(dynamic_cast<IPointerDownHandler*>(c), &IPointerDownHandler::OnPointerDown);
        case UIEventType::PointerUp:
            return call(dynamic_cast<IPointerUpHandler*>(c), &IPointerUpHandler::OnPointerUp);
        case UIEventType::PointerClick:
            return call(dynamic_cast<IPointerClickHandler*>(c), &IPointerClickHandler::OnPointerClick);
        case UIEventType::InitializePotentialDrag:
            return call(dynamic_cast<IInitializePotentialDragHandler*>(c),
                        &IInitializePotentialDragHandler::OnInitializePotentialDrag);
        case UIEventType::BeginDrag:
            return call(dynamic_cast<IBeginDragHandler*>(c), &IBeginDragHandler::OnBeginDrag);
        case UIEventType::Drag:
            return call(dynamic_cast<IDragHandler*>(c), &IDragHandler::OnDrag);
        case UIEventType::EndDrag:
            return call(dynamic_cast<IEndDragHandler*>(c), &IEndDragHandler::OnEndDrag);
    }
    return false;
}

bool Usable(const GameObject* go) {
    return go && go->activeInHierarchy() && !go->IsDestroying();
}

}  // namespace

namespace UIEvents {

bool Execute(GameObject* go, UIEventType type, PointerEventData& data) {
    if (!Usable(go)) return false;
    // A handler may add or remove components; walk a copy, skipping what was destroyed meanwhile.
    std::vector<Ref<Component>> comps;
    for (const auto& c : go->components())
        if (dynamic_cast<IEventSystemHandler*>(c.get())) comps.emplace_back(c.get());
    bool any = false;
    for (auto& ref : comps)
        if (Component* c = ref.get(); c && !c->IsDestroying()) any |= Dispatch(c, type, &data);
    return any;
}

GameObject* GetEventHandler(GameObject* go, UIEventType type) {
    for (GameObject* o = go; o; o = o->parentObject()) {
        // An inactive or dying object is passed over but does not end the climb; its parents are
        // still asked.
        if (!Usable(o)) continue;
        for (const auto& c : o->components())
            if (!c->IsDestroying() && Dispatch(c.get(), type, nullptr)) return o;
    }
    return nullptr;
}

GameObject* ExecuteHierarchy(GameObject* go, UIEventType type, PointerEventData& data) {
    GameObject* target = GetEventHandler(go, type);
    if (target) Execute(target, type, data);
    return target;
}

}  // namespace UIEvents

// Drops all callbacks of the type and keeps the others in order. From then on HandlesEvent answers
// false for it.
void EventTrigger::RemoveListeners(UIEventType type) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](auto& e) { return e.first == type; }),
                   entries_.end());
}

bool EventTrigger::HandlesEvent(UIEventType type) const {
    for (const auto& e : entries_)
        if (e.first == type) return true;
    return false;
}

void EventTrigger::Run(UIEventType type, PointerEventData& e) {
    // Callbacks run from a copy, because one that adds or removes listeners would invalidate an
    // iteration over entries_. A callback removed during the run still gets its turn in this run.
    auto snapshot = entries_;
    for (auto& [t, fn] : snapshot)
        if (t == type) fn(e);
}

}  // namespace engine
