/*
 * Flattens the tree under each root canvas into a list of elements in draw order, then uses such
 * lists in two ways: drawing walks its own from front to back, hit tests walk theirs backwards so
 * the topmost object comes first. At the input step the pointer state becomes enter, press, drag,
 * click and release events, and the keys then go to the focused input field. What is pressed,
 * dragged, entered and selected is kept between frames in handles, which Fill copies into the
 * shared event data before handlers read it. BeginFrame has to run between frames, or hit tests go
 * on using the old list.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/ui/ui_button.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_graphics.h"
#include "engine/ui/ui_input_field.h"
#include "engine/ui/ui_scroll.h"

namespace engine {

namespace {

bool Live(const GameObject* go) {
    return go && go->activeInHierarchy() && !go->IsDestroying();
}

// Rects that don't meet give a size of zero, never a negative one: spans 0..100 and 150..200 give
// x0 = 150 and x1 = 100, so the width is raised from -50 to 0. Visit relies on this to find an
// empty clip.
Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool InClip(const UISystem::Element& e, Vector2 p) {
    return !e.clipped ||
           (p.x >= e.clip.xMin() && p.x <= e.clip.xMax() && p.y >= e.clip.yMin() && p.y <= e.clip.yMax());
}

// Starts at the object itself and passes over disabled selectables, so the result can be compared
// directly with the selected object. A null start gives null.
GameObject* SelectableAbove(GameObject* go) {
    for (GameObject* o = go; o; o = o->parentObject())
        if (Selectable* s = o->GetComponent<Selectable>(); s && s->isActiveAndEnabled()) return o;
    return nullptr;
}

}  // namespace

UISystem::UISystem(Engine& e) : engine_(e) {
    // Never removed: the UI system lives as long as the engine and its graphics system.
    e.System<Graphics>().AddSource(this);
}

UISystem& UISystem::Get() {
    return Engine::Get().System<UISystem>();
}

// ---------------------------------------------------------------- what is shown

std::vector<Canvas*> UISystem::RootCanvases() const {
    std::vector<Canvas*> roots;
    for (Canvas* c : engine_.FindObjectsOfType<Canvas>())
        if (c->enabled() && !c->IsDestroying() && c->isRootCanvas()) roots.push_back(c);
    // The sort must be stable: canvases with the same sorting order keep the order in which they
    // were found, and so don't swap places between frames.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return roots;
}

// The key is the object's dynamic class, so the casts below run once per class and later lookups
// cost one hash. Casts are tried in order and the first match decides. A new kind needs a cast
// here and a case in Visit.
UISystem::Kind UISystem::KindOf(const Component* c) const {
    const std::type_info* type = &typeid(*c);
    auto it = kinds_.find(type);
    if (it != kinds_.end()) return it->second;
    Kind k = dynamic_cast<const Graphic*>(c)       ? Kind::Graphic
             : dynamic_cast<const CanvasGroup*>(c) ? Kind::CanvasGroup
             : dynamic_cast<const ScrollRect*>(c)  ? Kind::ScrollRect
                                                   : Kind::Other;
    kinds_.emplace(type, k);
    return k;
}

std::vector<Graphic*> UISystem::Element::Graphics() const {
    // The usual case of one graphic is answered from the list. With more, the components are read
    // again through the raw object pointer, so the object must still exist; Hits checks that
    // first.
    if (graphicCount <= 1) return graphic ? std::vector<Graphic*>{graphic} : std::vector<Graphic*>{};
    std::vector<Graphic*> out;
    for (const auto& c : go->components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled() && !g->IsDestroying())
            out.push_back(g);
    return out;
}

// The context is passed by value: what an object changes in alpha, blocking or clip reaches its
// own subtree and not its siblings. An inactive object ends the walk for everything below it.
void UISystem::Visit(GameObject* go, int depth, Element ctx, const ScrollRect* parentScroll,
                     std::vector<Element>& out) const {
    if (!Live(go)) return;
    const ScrollRect* scroll = nullptr;
    // These two describe one object and must not be inherited, or a child without graphics would
    // draw its parent's.
    ctx.graphic = nullptr;
    ctx.graphicCount = 0;
    for (const auto& owned : go->components()) {
        Component* c = owned.get();
        if (c->IsDestroying() || !c->enabled()) continue;
        // Component is the first, non-virtual base of these classes: the static casts are exact.
        switch (KindOf(c)) {
            case Kind::Graphic:
                if (ctx.graphicCount++ == 0) ctx.graphic = static_cast<Graphic*>(c);
                break;
            case Kind::CanvasGroup: {
                auto* group = static_cast<const CanvasGroup*>(c);
                // Nested groups multiply: 0.5 inside 0.5 gives 0.25. Blocking is a logical and, so
                // once an outer group turns it off, no inner group can turn it on again.
                ctx.alpha *= group->alpha;
                ctx.blocksRaycasts = ctx.blocksRaycasts && group->blocksRaycasts;
                break;
            }
            case Kind::ScrollRect:
                scroll = static_cast<const ScrollRect*>(c);
                break;
            case Kind::Other:
                break;
        }
    }
    ctx.go = go;
    ctx.depth = depth;
    // Added after the component loop, so a canvas group affects its own object too, but before the
    // clip below, so the viewport's own graphic is not cut by its own rect.
    out.push_back(ctx);
    // The viewport of a scroll view (its own rect, or a child's) clips what is below it.
    RectTransform* rt = GetRectTransform(go);
    if (rt && ((scroll && scroll->viewRect() == rt) || (parentScroll && parentScroll->viewRect() == rt))) {
        Rect r = rt->worldRect();
        ctx.clip = ctx.clipped ? Intersect(ctx.clip, r) : r;
        ctx.clipped = true;
        if (ctx.clip.width <= 0.0f || ctx.clip.height <= 0.0f) return;  // nothing below can show
    }
    // Hands down this object's scroll view, not the one received. A viewport other than the scroll
    // view's own rect must therefore be a direct child to clip.
    for (Transform* child : go->transform()->children())
        Visit(child->gameObject(), depth + 1, ctx, scroll, out);
}

void UISystem::CollectElements(std::vector<Element>& out) const {
    // Clearing keeps the vector's storage, which is why the member lists are passed in again and
    // again.
    out.clear();
    for (Canvas* c : RootCanvases())
        Visit(c->gameObject(), 0, Element{}, nullptr, out);
}

std::vector<UISystem::Element> UISystem::VisibleElements() const {
    std::vector<Element> out;
    CollectElements(out);
    return out;
}

void UISystem::CollectDraw(DrawList& out) {
    // Uses a list of its own rather than the hit-test one, so changes made since the input step
    // are drawn in the same frame.
    CollectElements(drawList_);
    for (const Element& e : drawList_) {
        if (e.graphicCount == 0) continue;
        if (e.clipped)  // wholly outside its scroll view: nothing to draw
            if (const RectTransform* rt = GetRectTransform(e.go); rt && !rt->worldRect().Overlaps(e.clip))
                continue;
        // Visit stops at an empty clip, so a clipped element has a clip of positive size and the
        // default rect is passed just for unclipped ones.
        const Rect clip = e.clipped ? e.clip : Rect{};
        if (e.graphicCount == 1)
            e.graphic->Populate(out, e.alpha, clip);
        else
            for (Graphic* g : e.Graphics())
                g->Populate(out, e.alpha, clip);
    }
}

void UISystem::MakeHitList() const {
    if (hitListMade_) return;
    CollectElements(hitList_);
    hitHandles_.clear();
    // The handles run parallel to the list, index for index. An element without graphics gets an
    // empty handle, since Hits turns it down before looking.
    for (const Element& e : hitList_)
        hitHandles_.push_back(
            {e.graphicCount ? Ref<GameObject>(e.go) : Ref<GameObject>(), Ref<Graphic>(e.graphic)});
    hitListMade_ = true;
}

// Combines values stored with the list (clip, blocking, number of graphics) with values read now
// (activity, raycast target, rect). The cheap stored checks come first.
bool UISystem::Hits(size_t index, Vector2 screen) const {
    const Element& e = hitList_[index];
    if (e.graphicCount == 0 || !e.blocksRaycasts || !InClip(e, screen)) return false;
    const HitHandles& h = hitHandles_[index];
    // Must come before any use of the element's raw object pointer, which may have gone stale
    // since the list was made.
    if (!Live(h.go.get())) return false;
    const Graphic* g = h.graphic.get();
    bool target = g && g->enabled() && !g->IsDestroying() && g->raycastTarget;
    // One raycast target among several graphics is enough to make the object a target.
    if (e.graphicCount > 1)
        for (Graphic* other : e.Graphics())
            target = target || other->raycastTarget;
    if (!target) return false;
    RectTransform* rt = GetRectTransform(e.go);
    return rt && rt->ContainsWorldPoint(screen);
}

std::vector<GameObject*> UISystem::RaycastAll(Vector2 screen) const {
    MakeHitList();
    std::vector<GameObject*> hits;
    // The test happens before the decrement, so three elements are visited as 2, 1, 0 and an empty
    // list ends at once despite the unsigned index.
    for (size_t i = hitList_.size(); i-- > 0;)
        if (Hits(i, screen)) hits.push_back(hitList_[i].go);
    return hits;
}

GameObject* UISystem::Raycast(Vector2 screen) const {
    MakeHitList();
    for (size_t i = hitList_.size(); i-- > 0;)
        if (Hits(i, screen)) return hitList_[i].go;
    return nullptr;
}

// ---------------------------------------------------------------- selection

void UISystem::SetSelected(GameObject* go) {
    GameObject* old = selected_.get();
    // Selecting the same object again sends no events.
    if (old == go) return;
    selected_ = go;  // set first: a handler below may select something else
    if (old && !old->IsDestroying())
        for (Selectable* s : old->GetComponents<Selectable>())
            s->OnDeselect();
    if (go)
        for (Selectable* s : go->GetComponents<Selectable>())
            s->OnSelect();
}

// ---------------------------------------------------------------- the pointer

void UISystem::Fill() {
    // Call after changing the press, drag or enter handle and before sending an event, so handlers
    // see the current objects.
    data_.pointerPress = press_.get();
    data_.pointerDrag = drag_.get();
    data_.pointerEnter = enter_.get();
}

void UISystem::UpdateEnter(GameObject* target) {
    GameObject* old = enter_.get();
    if (old == target) return;
    // Objects on both chains stay entered: only the ones left are exited, the new ones entered.
    GameObject* common = nullptr;
    // Finds the nearest ancestor both chains share. Going from a button to a label in the same
    // panel, the panel is common: the button is exited, the label entered, and the panel hears
    // nothing. With a null target nothing is common and the whole old chain is exited.
    for (GameObject* a = old; a && !common; a = a->parentObject())
        for (GameObject* b = target; b; b = b->parentObject())
            if (a == b) {
                common = a;
                break;
            }
    enter_ = target;
    Fill();
    for (GameObject* o = old; o && o != common; o = o->parentObject())
        UIEvents::Execute(o, UIEventType::PointerExit, data_);
    for (GameObject* o = target; o && o != common; o = o->parentObject())
        UIEvents::Execute(o, UIEventType::PointerEnter, data_);
}

void UISystem::ProcessPress(GameObject* hit) {
    data_.pressPosition = data_.position;
    data_.delta = {};
    data_.dragging = false;
    data_.eligibleForClick = true;
    press_ = nullptr;
    drag_ = nullptr;
    UpdateEnter(hit);
    // Pressing anywhere outside the selected object drops the selection. Nothing is selected here
    // in its place.
    if (SelectableAbove(hit) != selected_.get()) SetSelected(nullptr);
    // Needed even after UpdateEnter, which returns without filling when the entered object is
    // unchanged.
    Fill();
    GameObject* press = UIEvents::ExecuteHierarchy(hit, UIEventType::PointerDown, data_);
    // An object that handles clicks but not the pointer going down still becomes the pressed one
    // and can be clicked.
    if (!press) press = UIEvents::GetEventHandler(hit, UIEventType::PointerClick);
    press_ = press;
    // Looked up apart from the press: for a button inside a scroll view the press is the button's
    // and the drag the scroll view's.
    drag_ = UIEvents::GetEventHandler(hit, UIEventType::Drag);
    Fill();
    if (GameObject* d = drag_.get()) UIEvents::Execute(d, UIEventType::InitializePotentialDrag, data_);
}

void UISystem::ProcessDrag() {
    GameObject* drag = drag_.get();
    // Also the way out when the press found no drag handler. If the handler went away or was
    // hidden during a drag, the drag ends without EndDrag.
    if (!Live(drag)) {
        drag_ = nullptr;
        data_.dragging = false;
        return;
    }
    Fill();
    if (!data_.dragging) {
        // Measured from the press position, so slow movement adds up over frames. With a threshold
        // of 10, a move of (6, 7) gives 85 < 100 and waits, while (6, 8) gives 100 and starts the
        // drag.
        Vector2 moved = data_.position - data_.pressPosition;
        if (moved.sqrMagnitude() < dragThreshold * dragThreshold) return;
        data_.dragging = true;
        UIEvents::Execute(drag, UIEventType::BeginDrag, data_);
        // The drag belongs to another object than the press: the press ends without a click.
        if (GameObject* press = press_.get(); press && press != drag) {
            UIEvents::Execute(press, UIEventType::PointerUp, data_);
            data_.eligibleForClick = false;
            press_ = nullptr;
            Fill();
        }
    }
    // A pointer held still sends no Drag. The handle is read again because the handlers above may
    // have removed the object.
    if (data_.delta != Vector2{})
        if (GameObject* d = drag_.get()) UIEvents::Execute(d, UIEventType::Drag, data_);
}

void UISystem::ProcessMove(GameObject* hit) {
    UpdateEnter(hit);
    ProcessDrag();
}

void UISystem::ProcessRelease(GameObject* hit) {
    Fill();
    GameObject* press = press_.get();
    if (press) UIEvents::Execute(press, UIEventType::PointerUp, data_);
    // A click needs the handler under the release point to be the one pressed, so sliding off a
    // button before letting go doesn't click it.
    GameObject* clickHandler = UIEvents::GetEventHandler(hit, UIEventType::PointerClick);
    if (press && press == clickHandler && data_.eligibleForClick)
        UIEvents::Execute(press, UIEventType::PointerClick, data_);
    // The dragging flag is set together with BeginDrag, so EndDrag is sent just for a drag that
    // began. State is cleared after the events, so handlers can still read it.
    if (GameObject* d = drag_.get(); d && data_.dragging) UIEvents::Execute(d, UIEventType::EndDrag, data_);
    press_ = nullptr;
    drag_ = nullptr;
    data_.dragging = false;
    data_.eligibleForClick = false;
    UpdateEnter(nullptr);
    Fill();
}

void UISystem::InputApplied() {
    const InputState& in = engine_.input();
    // Comes first, so an object hidden or destroyed since the last frame gets no keys below.
    if (GameObject* s = selected_.get(); s && !Live(s)) SetSelected(nullptr);
    const bool down = in.pointerDown(), up = in.pointerUp(), held = in.pointerHeld();
    if (down || up || held) {
        data_.position = in.pointerPosition();
        data_.delta = in.pointerDelta();
        GameObject* hit = Raycast(data_.position);
        data_.pointerCurrentRaycast = hit;
        // Down and up in the same frame run press and release on one hit, which makes a click. A
        // later release goes through the move first, so the last movement reaches the drag handler
        // before the drag ends.
        if (down)
            ProcessPress(hit);
        else
            ProcessMove(hit);
        if (up) ProcessRelease(hit);
        data_.pointerCurrentRaycast = nullptr;
    }
    // Keys come after the pointer, and the selection is read again, so a press that changed it
    // this frame decides which field gets the text.
    if (GameObject* s = selected_.get())
        if (InputField* f = s->GetComponent<InputField>(); f && f->isFocused()) f->ProcessKeys(in);
}

}  // namespace engine
