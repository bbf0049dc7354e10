/*
 * Owns the scene objects and drives them frame by frame, from creation through Awake and Start to
 * destruction. Step runs its phases in a fixed order, and three lists in creation order say which
 * components get Start, Update and LateUpdate. Destroy only marks and queues: the callbacks run in
 * SweepDestroys and the memory goes in FreeSwept, so raw pointers stay readable in between, and
 * code walking objects tests destroyMarked_ and swept_. Start, Step and LoadData first make their
 * engine current, since game code reaches it through the static functions.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace engine {

namespace {
Engine* g_current = nullptr;  // the current engine of the process
std::vector<Engine*> g_live;  // every engine alive, in the order made

bool IsLive(const Engine* e) {
    return std::find(g_live.begin(), g_live.end(), e) != g_live.end();
}
}  // namespace

// Scopes nest: each one remembers the engine it replaced and puts it back at the end.
Engine::CurrentScope::CurrentScope(Engine& engine) : previous_(g_current) {
    g_current = &engine;
}

Engine::CurrentScope::~CurrentScope() {
    // The earlier engine may have been destroyed inside the scope, so it is looked up before it is
    // restored; failing that, the newest live engine takes over.
    if (previous_ && IsLive(previous_))
        g_current = previous_;
    else
        g_current = g_live.empty() ? nullptr : g_live.back();
}

// Gameplay and cosmetic randomness are separate generators derived from one seed, so drawing
// cosmetic numbers does not shift the gameplay sequence. The seed is read from config_ because the
// parameter has already been moved from.
Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      gameplayRandom_(config_.randomSeed, 1),
      cosmeticRandom_(config_.randomSeed ^ 0x9e3779b97f4a7c15ULL, 2) {
    g_live.push_back(this);
    // Becomes current before the first scenes are made.
    g_current = this;
    input_.platform = config_.platform;
    NewScene("DontDestroyOnLoad");  // handle 1: the survivors of scene changes
    activeScene_ = NewScene("Untitled");
    loadedOrder_.push_back(activeScene_);
    layerNames_ = {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};
}

Engine::~Engine() {
    // Components torn down here reach the engine through the static surface.
    Engine* outer = g_current;
    g_current = this;
    shuttingDown_ = true;
    pendingLoads_.clear();
    // Marking the roots is enough, as MarkForDestroy goes down to the children.
    for (auto& up : objects_) {
        GameObject* o = up.get();
        if (!o->swept_ && !o->transform_->parent()) MarkForDestroy(o);
    }
    // Objects go before the systems, so their OnDisable and OnDestroy can still use them.
    SweepDestroys();
    FreeSwept();
    routines_.Clear();
    systems_.clear();
    systemBySlot_.clear();
    g_live.erase(std::find(g_live.begin(), g_live.end(), this));
    if (outer != this && IsLive(outer))
        g_current = outer;
    else
        g_current = g_live.empty() ? nullptr : g_live.back();
}

// The numbers are shared by all engines of the process, so a slot taken once holds the same index
// in each engine.
size_t Engine::NextSystemSlot() {
    static std::atomic<size_t> next{0};
    return next++;
}

Engine* Engine::Current() {
    return g_current;
}

Engine& Engine::Get() {
    if (!g_current) throw std::logic_error("no engine is running");
    return *g_current;
}

// ---------------------------------------------------------------- setup

void Engine::RegisterScene(std::string name, SceneBuilder builder, SceneOptions options) {
    // Registering a name again replaces the earlier builder and options.
    sceneRegistry_[std::move(name)] = RegisteredScene{std::move(builder), options};
}

bool Engine::HasScene(std::string_view name) const {
    return sceneRegistry_.find(name) != sceneRegistry_.end();
}

void Engine::RegisterTemplate(std::string name, TemplateBuilder builder) {
    templates_[std::move(name)] = std::move(builder);
}

bool Engine::HasTemplate(std::string_view name) const {
    return templates_.find(name) != templates_.end();
}

void Engine::RegisterDataLoader(std::function<void(Engine&)> loader) {
    dataLoaders_.push_back(std::move(loader));
}

void Engine::LoadData() {
    if (dataLoaded_) return;
    CurrentScope current(*this);
    // Set before the loaders run, so a loader that calls LoadData again returns at once instead of
    // recursing.
    dataLoaded_ = true;
    for (auto& loader : dataLoaders_)
        loader(*this);
}

void Engine::Start(std::string_view firstScene) {
    CurrentScope current(*this);
    // Data comes first, so that scene builders and Awake can already look it up.
    LoadData();
    if (!HasScene(firstScene))
        throw std::invalid_argument("no scene named '" + std::string(firstScene) + "'");
    PendingLoad load;
    load.name = std::string(firstScene);
    load.mode = LoadSceneMode::Single;
    load.op = std::make_shared<AsyncOperation>();
    ActivateScene(load);
    // Carries out what was destroyed while the first scene was being set up, without waiting for a
    // frame.
    SweepDestroys();
    FreeSwept();
}

// ---------------------------------------------------------------- the frame

void Engine::Step(double dt) {
    CurrentScope current(*this);
    // 1. time
    time_.Advance(dt);
    const uint64_t frame = time_.frameCount;
    routines_.SetFrame(frame);
    clock_.Advance(dt);
    // The request is taken at the start of the frame, so one made by a later phase is not cleared
    // here and counts for the next frame.
    drawThisFrame_ = alwaysDraw_ || drawRequested_;
    drawRequested_ = false;
    // An index stays valid if a call adds a system and the vector moves.
    for (size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->BeginFrame();
    // 2. input
    input_.ApplyQueued();
    for (size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->InputApplied();
    // 3. Start
    RunStarts();
    // 4. trigger contacts
    for (size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->Contacts();
    // 5. Update
    RunUpdates(false);
    // 6. routines
    routines_.StepFrame(frame, time_.scaledDelta, time_.unscaledDelta);
    // 7. animators, skeletons, tweens
    for (size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->Animate();
    for (size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->AnimateTweens();
    // 8. LateUpdate
    RunUpdates(true);
    // 9. drawing
    if (drawThisFrame_)
        for (size_t i = 0; i < systems_.size(); ++i)
            systems_[i]->Draw();
    // 10. end of frame
    EndOfFrame();
    for (size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->EndFrame();
}

// The condition shared by all three passes. The lists may hold components that no longer meet it,
// so it is tested again right before each call.
bool Engine::Live(const Component* c) {
    return c->enabled_ && !c->destroyMarked_ && !c->swept_ && c->gameObject_->activeInHierarchy_;
}

bool Engine::CanStart(const Component* c) {
    return c->awoken_ && !c->started_ && Live(c);
}

bool Engine::CanUpdate(const Component* c) {
    return c->hasUpdate_ && c->started_ && Live(c);
}

bool Engine::CanLateUpdate(const Component* c) {
    return c->hasLateUpdate_ && c->started_ && Live(c);
}

// Puts a component into a pass list in creation order, at most once; the list's own flag on the
// component guards against duplicates. Nothing happens unless it qualifies for that pass.
template <bool (*Qualifies)(const Component*)>
void Engine::Enlist(PassList& list, Component* c) {
    if (c->*list.listed || !Qualifies(c)) return;
    c->*list.listed = true;
    std::vector<Component*>& items = list.items;
    // The usual case: the newest component goes at the end without a search.
    if (items.empty() || items.back()->serial_ < c->serial_) {
        items.push_back(c);
        return;
    }
    auto at = std::lower_bound(items.begin(), items.end(), c, [](const Component* a, const Component* b) {
        return a->serial_ < b->serial_;
    });
    // During a walk at index 3, an insertion at 2 moves the current component to 4, so the walk's
    // index must follow or that component would be called twice. An insertion after the current
    // one is still reached in this pass. SIZE_MAX means no walk is running.
    const size_t place = static_cast<size_t>(at - items.begin());
    items.insert(at, c);
    // Before the one being called: its turn in this pass is over.
    if (list.at != SIZE_MAX && place <= list.at) ++list.at;
}

// Calls each qualifying component in creation order, reading the size anew each time because
// callbacks may insert. Nothing is removed meanwhile; an entry that fails the test, or whose call
// returns false, only asks for a cleanup afterwards.
template <bool (*Qualifies)(const Component*), class Call>
void Engine::Walk(PassList& list, Call call) {
    std::vector<Component*>& items = list.items;
    bool stale = false;
    for (list.at = 0; list.at < items.size(); ++list.at) {
        Component* c = items[list.at];
        if (!Qualifies(c) || !call(c)) stale = true;
    }
    list.at = SIZE_MAX;
    if (!stale) return;
    // Closes the gaps while keeping the order. Clearing the flag is what lets Enlist take the
    // component again once it is re-enabled.
    size_t kept = 0;
    for (Component* c : items) {
        if (Qualifies(c))
            items[kept++] = c;
        else
            c->*list.listed = false;
    }
    items.resize(kept);
}

void Engine::RunStarts() {
    const uint64_t frame = time_.frameCount;
    Walk<CanStart>(starts_, [this, frame](Component* c) {
        // True keeps it listed. One awakened at frame count 7 is passed over until the count is 8.
        if (c->awakeFrame_ >= frame) return true;  // awakened in this frame: starts in the next
        // Set before Start runs, because the update lists only accept started components. Being
        // listed now, it gets its first Update later in the same frame, unless Start disables it.
        c->started_ = true;
        Enlist<CanUpdate>(updates_, c);
        Enlist<CanLateUpdate>(lateUpdates_, c);
        c->Start();
        return false;
    });
}

void Engine::RunUpdates(bool late) {
    // What is created during the pass has not started, so it updates from the next frame.
    if (late)
        Walk<CanLateUpdate>(lateUpdates_, [](Component* c) {
            c->LateUpdate();
            return true;
        });
    else
        Walk<CanUpdate>(updates_, [](Component* c) {
            c->Update();
            return true;
        });
}

void Engine::EndOfFrame() {
    // Routines resume before the sweep, so what they destroy still goes in this frame.
    routines_.EndOfFrame(time_.frameCount);
    SweepDestroys();
    ProcessSceneLoads();
    // Scene changes can destroy objects as well; their callbacks must have run before FreeSwept
    // releases the memory.
    SweepDestroys();
    FreeSwept();
}

// ---------------------------------------------------------------- lifecycle

void Engine::OnObjectCreated(GameObject* go, GameObject* parent) {
    // Serials grow with creation and are the sort key of the tag index and the type buckets.
    go->serial_ = ++nextObjectSerial_;
    // A parent that is already swept counts as none, and the object becomes a root.
    if (parent && !parent->swept_) {
        go->transform_->parent_ = parent->transform_;
        parent->transform_->children_.push_back(go->transform_);
        go->activeInHierarchy_ = parent->activeInHierarchy_;
        go->sceneHandle_ = parent->scene().handle();
    } else {
        // A root made while a scene is being built belongs to the innermost such scene, otherwise
        // to the active one.
        go->sceneHandle_ = buildingScene_.empty() ? activeScene_ : buildingScene_.back();
    }
    tagIndex_[go->tag_].push_back(go);
    // Awake waits for EndBuild, so it finds the whole hierarchy in place, not just the part made
    // so far.
    if (buildDepth_ > 0) {
        go->awaitingBuild_ = true;
        pendingAwake_.push_back(go);
    }
    // Born under a dying parent: it dies with it and never wakes.
    if (parent && parent->destroyMarked_) MarkForDestroy(go);
}

void Engine::OnComponentAdded(Component* c) {
    c->serial_ = ++nextComponentSerial_;
    // Keeps the existing buckets sorted by object, then by component. A new component on an old
    // object must therefore go into the middle, while one on the newest object is appended.
    for (TypeBucket* b : buckets_) {
        TypeBucket& bucket = *b;
        if (!bucket.matches(c)) continue;
        auto less = [](const Component* a, const Component* b) {
            uint64_t oa = a->gameObject_->serial_, ob = b->gameObject_->serial_;
            return oa != ob ? oa < ob : a->serial_ < b->serial_;
        };
        auto& items = bucket.items;
        if (items.empty() || less(items.back(), c))
            items.push_back(c);
        else
            items.insert(std::upper_bound(items.begin(), items.end(), c, less), c);
    }
    GameObject* go = c->gameObject_;
    // The object's own marking has already passed over its components, so a late one takes the
    // mark here and never wakes.
    if (go->destroyMarked_) c->destroyMarked_ = true;
    if (go->awaitingBuild_) return;  // awakened when the build finishes
    if (go->activeInHierarchy_ && !go->IsDestroying()) {
        AwakeComponent(c);
        EnableComponent(c);
    }
}

// Collects the components already present; OnComponentAdded keeps the bucket up to date from then
// on. The order must be the same as there, since its binary search relies on it.
Engine::TypeBucket Engine::MakeBucket(bool (*matches)(Component*)) const {
    TypeBucket b{matches, {}};
    for (const auto& up : objects_) {
        if (up->swept_) continue;
        for (const auto& c : up->components_)
            if (!c->swept_ && matches(c.get())) b.items.push_back(c.get());
    }
    std::sort(b.items.begin(), b.items.end(), [](const Component* a, const Component* c) {
        uint64_t oa = a->gameObject_->serial_, oc = c->gameObject_->serial_;
        return oa != oc ? oa < oc : a->serial_ < c->serial_;
    });
    return b;
}

// Buckets keep dead entries until FreeSwept, so lookups have to filter them. A disabled component
// can still be found; only the object's activity counts.
bool Engine::Findable(const Component* c, bool includeInactive) {
    const GameObject* go = c->gameObject_;
    return !c->swept_ && !c->destroyMarked_ && !go->destroyMarked_ &&
           (includeInactive || go->activeInHierarchy_);
}

void Engine::BeginBuild() {
    ++buildDepth_;
}

void Engine::EndBuild() {
    // Builds nest, as a template may instantiate others; only the outermost end wakes anything.
    if (--buildDepth_ > 0) return;
    std::vector<GameObject*> built;
    // Awake may start another build, which needs an empty list of its own while this one is being
    // walked.
    built.swap(pendingAwake_);
    // All flags are cleared before the first Awake; otherwise a callback that activates a sibling
    // would find it still waiting and RefreshActive would skip it.
    for (GameObject* go : built)
        go->awaitingBuild_ = false;
    // An earlier Awake may have destroyed or deactivated this object, so its state is read just
    // before its turn.
    for (GameObject* go : built)
        if (!go->swept_ && go->activeInHierarchy_ && !go->IsDestroying()) AwakenObject(go);
}

void Engine::AwakeComponent(Component* c) {
    if (c->awoken_ || c->destroyMarked_ || c->swept_) return;
    // Set before the call, so an Awake that toggles its own object does not run twice. A disabled
    // component on an active object is awakened too; only OnEnable depends on enabled_.
    c->awoken_ = true;
    c->awakeFrame_ = time_.frameCount;
    c->Awake();
}

void Engine::EnableComponent(Component* c) {
    if (!c->awoken_ || c->enableCalled_ || !c->enabled_ || c->destroyMarked_ || c->swept_) return;
    if (!c->gameObject_->activeInHierarchy_) return;
    c->enableCalled_ = true;
    c->OnEnable();
    // Every way to being enabled on an active object comes through here.
    Enlist<CanStart>(starts_, c);
    // These take a component that had started before and is enabled again. A new one fails the
    // test here and is listed by RunStarts.
    Enlist<CanUpdate>(updates_, c);
    Enlist<CanLateUpdate>(lateUpdates_, c);
}

// Each component gets Awake and OnEnable together before the next one's Awake. The index loop also
// reaches components that these callbacks add.
void Engine::AwakenObject(GameObject* go) {
    for (size_t i = 0; i < go->components_.size(); ++i) {
        // A callback may have deactivated or destroyed the object; the remaining components then
        // stay untouched.
        if (!go->activeInHierarchy_ || go->IsDestroying()) break;
        Component* c = go->components_[i].get();
        AwakeComponent(c);
        EnableComponent(c);
    }
}

void Engine::SetActive(GameObject* go, bool active) {
    if (go->activeSelf_ == active) return;
    go->activeSelf_ = active;
    RefreshActive(go);
}

void Engine::RefreshActive(GameObject* go) {
    GameObject* parent = go->parentObject();
    bool parentActive = parent ? parent->activeInHierarchy_ : true;
    bool target = go->activeSelf_ && parentActive;
    if (target == go->activeInHierarchy_) return;
    // The whole subtree's flags change before any callback runs, so callbacks see the final state
    // and not a half-switched hierarchy.
    std::vector<GameObject*> changed;
    PropagateActive(go, parentActive, changed);
    for (GameObject* o : changed) {
        // Objects still being built are left to EndBuild, which reads the flag set above.
        if (o->awaitingBuild_ || o->swept_) continue;
        if (target) {
            if (!o->IsDestroying()) AwakenObject(o);
        } else {
            DeactivateComponents(o);
        }
    }
}

void Engine::PropagateActive(GameObject* go, bool parentActive, std::vector<GameObject*>& changed) {
    bool now = go->activeSelf_ && parentActive;
    // An unchanged object ends the descent, since everything below depends on it. A child switched
    // off by itself therefore stays inactive when its parent is activated.
    if (now == go->activeInHierarchy_) return;
    go->activeInHierarchy_ = now;
    changed.push_back(go);
    for (Transform* child : go->transform_->children_)
        PropagateActive(child->gameObject_, now, changed);
}

// Unlike disabling one component, deactivating the object also stops its routines. The flag is
// cleared before OnDisable, so the callback cannot be run again from within itself.
void Engine::DeactivateComponents(GameObject* go) {
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        if (c->enableCalled_) {
            c->enableCalled_ = false;
            c->OnDisable();
        }
        routines_.StopAll(c);
    }
}

void Engine::SetEnabled(Component* c, bool enabled) {
    if (c->enabled_ == enabled) return;
    // The choice is stored even when no callback may run yet; EnableComponent reads it when the
    // object wakes or becomes active.
    c->enabled_ = enabled;
    GameObject* go = c->gameObject_;
    if (!c->awoken_ || c->destroyMarked_ || c->swept_ || go->awaitingBuild_ || !go->activeInHierarchy_)
        return;
    if (enabled) {
        EnableComponent(c);
    } else if (c->enableCalled_) {
        c->enableCalled_ = false;
        c->OnDisable();
    }
}

// ---------------------------------------------------------------- destruction

void Engine::MarkForDestroy(GameObject* go) {
    if (go->destroyMarked_ || go->swept_) return;
    go->destroyMarked_ = true;
    for (auto& c : go->components_) {
        c->destroyMarked_ = true;
        routines_.StopAll(c.get());
    }
    for (Transform* child : go->transform_->children_)
        MarkForDestroy(child->gameObject_);
    // Queued after its children, so SweepDestroys takes descendants before their ancestors.
    destroyQueue_.push_back(go);
}

void Engine::Destroy(GameObject* go) {
    if (go) MarkForDestroy(go);
}

void Engine::Destroy(Component* c) {
    if (!c || c->destroyMarked_ || c->swept_) return;
    if (c == c->gameObject_->transform_) {
        Log::Error("Destroy: a transform cannot be destroyed without its object");
        return;
    }
    c->destroyMarked_ = true;
    // Routines stop at once, although OnDisable and OnDestroy wait for the sweep.
    routines_.StopAll(c);
    destroyComponentQueue_.push_back(c);
}

void Engine::DestroyImmediate(GameObject* go) {
    if (!go || go->swept_) return;
    // Marking also queues the subtree. SweepDestroys later skips those entries as already swept,
    // and the memory stays until FreeSwept, so the pointer can still be read after this returns.
    MarkForDestroy(go);
    SweepObject(go);
}

void Engine::DestroyImmediate(Component* c) {
    if (!c || c->swept_) return;
    if (c == c->gameObject_->transform_) {
        Log::Error("DestroyImmediate: a transform cannot be destroyed without its object");
        return;
    }
    c->destroyMarked_ = true;
    routines_.StopAll(c);
    SweepComponent(c);
}

void Engine::SweepDestroys() {
    // Callbacks may destroy more, so this repeats until both queues are empty. Swapping a queue
    // out lets it grow while the batch is being walked.
    while (!destroyQueue_.empty() || !destroyComponentQueue_.empty()) {
        std::vector<GameObject*> objects;
        objects.swap(destroyQueue_);
        for (GameObject* go : objects)
            if (!go->swept_) SweepObject(go);
        std::vector<Component*> comps;
        comps.swap(destroyComponentQueue_);
        for (Component* c : comps)
            if (!c->swept_) SweepComponent(c);
    }
}

// The objects of a subtree not yet taken by the sweep, pre-order.
void Engine::CollectFresh(GameObject* go, std::vector<GameObject*>& fresh) {
    // Descends even through objects already taken, because a callback may have hung new ones below
    // them.
    if (!go->sweeping_) fresh.push_back(go);
    for (Transform* child : go->transform_->children_)
        CollectFresh(child->gameObject_, fresh);
}

void Engine::SweepObject(GameObject* root) {
    // Everything below the root dies with it, including what its callbacks hang below it meanwhile.
    std::vector<GameObject*> all;
    std::vector<GameObject*> fresh;
    // Each round handles the objects that the callbacks of the round before added. The limit ends
    // the loop when every OnDestroy creates another child.
    for (int round = 0; round < 8; ++round) {
        fresh.clear();
        CollectFresh(root, fresh);
        if (fresh.empty()) break;
        for (GameObject* o : fresh) {
            o->sweeping_ = true;
            // The whole batch is marked before its first callback, so each callback sees its
            // relatives as dying too and cannot start routines on them.
            o->destroyMarked_ = true;
            for (auto& c : o->components_) {
                c->destroyMarked_ = true;
                routines_.StopAll(c.get());
            }
        }
        // Every OnDisable of the batch comes before its first OnDestroy.
        for (GameObject* o : fresh)
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component* c = o->components_[i].get();
                if (c->enableCalled_) {
                    c->enableCalled_ = false;
                    c->OnDisable();
                }
            }
        for (GameObject* o : fresh)
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component* c = o->components_[i].get();
                // Only a component whose Awake ran gets OnDestroy, so the two stay paired.
                if (c->awoken_ && !c->swept_) c->OnDestroy();
            }
        all.insert(all.end(), fresh.begin(), fresh.end());
    }
    // Objects moved out of the subtree by the callbacks still die; they must not stay linked to live ones.
    for (GameObject* o : all)
        if (o != root && !o->transform_->IsChildOf(root->transform_)) o->transform_->DetachFromParent();
    // The surviving parent must not keep a dead child in its list.
    root->transform_->DetachFromParent();
    for (GameObject* o : all) {
        // Set only after all callbacks and detaching are done; from here on FreeSwept may release
        // the object.
        o->swept_ = true;
        o->MarkDead();
        for (auto& c : o->components_) {
            c->swept_ = true;
            c->MarkDead();
        }
    }
    anySwept_ = true;
}

void Engine::SweepComponent(Component* c) {
    if (c->enableCalled_) {
        c->enableCalled_ = false;
        c->OnDisable();
    }
    if (c->awoken_) c->OnDestroy();
    GameObject* go = c->gameObject_;
    // Searched after the callbacks, since they may have changed the list and invalidated an
    // earlier position.
    for (auto it = go->components_.begin(); it != go->components_.end(); ++it) {
        if (it->get() == c) {
            Retire(std::move(*it));
            go->components_.erase(it);
            return;
        }
    }
}

void Engine::Retire(std::unique_ptr<Component> c) {
    c->destroyMarked_ = true;
    c->swept_ = true;
    c->MarkDead();
    // Kept alive until FreeSwept, because the pass lists and type buckets may still hold raw
    // pointers to it, even in the middle of a walk.
    deadComponents_.push_back(std::move(c));
    anySwept_ = true;
}

// Must follow SweepDestroys: the destroy queues hold raw pointers too and are not cleaned here.
void Engine::FreeSwept() {
    if (!anySwept_) return;
    anySwept_ = false;
    auto swept = [](const Component* c) { return c == nullptr || c->swept_; };
    // The raw pointer lists are cleaned first, as the test reads swept_ from the very objects that
    // are freed further down.
    for (PassList* list : {&starts_, &updates_, &lateUpdates_})
        list->items.erase(std::remove_if(list->items.begin(), list->items.end(), swept), list->items.end());
    for (TypeBucket* bucket : buckets_)
        bucket->items.erase(std::remove_if(bucket->items.begin(), bucket->items.end(), swept),
                            bucket->items.end());
    for (auto& [tag, list] : tagIndex_)
        list.erase(std::remove_if(list.begin(), list.end(), [](const GameObject* o) { return o->swept_; }),
                   list.end());
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [](const std::unique_ptr<GameObject>& o) { return o->swept_; }),
                   objects_.end());
    deadComponents_.clear();
}

void Engine::MarkSurvivor(GameObject* go) {
    go->dontDestroy_ = true;
    // Only a root moves to the survivor scene; a child just gets the flag and keeps its scene.
    if (!go->transform_->parent()) go->sceneHandle_ = kSurvivorScene;
}

// ---------------------------------------------------------------- finds

GameObject* Engine::FindByNameOrPath(std::string_view path) const {
    // In "/World/Door" World must be a root, while in "World/Door" it may be an object at any
    // depth. What follows the first slash is resolved below that object.
    bool fromRoot = !path.empty() && path[0] == '/';
    if (fromRoot) path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (const auto& up : objects_) {
        GameObject* o = up.get();
        if (o->swept_ || o->destroyMarked_ || o->name_ != first) continue;
        if (fromRoot && o->transform_->parent()) continue;
        if (rest.empty()) {
            if (o->activeInHierarchy_) return o;
            // A match that is inactive, or that lacks the rest of the path, does not end the
            // search; another object may have the same name.
            continue;
        }
        Transform* t = o->transform_->Find(rest);
        if (t && t->gameObject_->activeInHierarchy_ && !t->gameObject_->destroyMarked_) return t->gameObject_;
    }
    return nullptr;
}

// Lists are kept in creation order, so this returns the oldest active object with the tag.
GameObject* Engine::FindWithTag(std::string_view tag) const {
    auto it = tagIndex_.find(std::string(tag));
    if (it == tagIndex_.end()) return nullptr;
    for (GameObject* o : it->second)
        if (!o->swept_ && !o->destroyMarked_ && o->activeInHierarchy_) return o;
    return nullptr;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    auto it = tagIndex_.find(std::string(tag));
    if (it == tagIndex_.end()) return out;
    for (GameObject* o : it->second)
        if (!o->swept_ && !o->destroyMarked_ && o->activeInHierarchy_) out.push_back(o);
    return out;
}

// Expects tag_ to hold the new tag already. The object goes in by its serial, so finds keep
// creation order after a retag.
void Engine::OnTagChanged(GameObject* go, const std::string& oldTag) {
    auto it = tagIndex_.find(oldTag);
    if (it != tagIndex_.end()) {
        auto& list = it->second;
        auto pos = std::find(list.begin(), list.end(), go);
        if (pos != list.end()) list.erase(pos);
    }
    auto& list = tagIndex_[go->tag_];
    auto bySerial = [](const GameObject* a, const GameObject* b) { return a->serial_ < b->serial_; };
    if (list.empty() || list.back()->serial_ < go->serial_)
        list.push_back(go);
    else
        list.insert(std::upper_bound(list.begin(), list.end(), go, bySerial), go);
}

size_t Engine::objectCount() const {
    // Objects marked for destruction count until they are swept.
    size_t n = 0;
    for (const auto& o : objects_)
        if (!o->swept_) ++n;
    return n;
}

// ---------------------------------------------------------------- templates

GameObject* Engine::Instantiate(std::string_view templateName, GameObject* parent) {
    return Build(templateName, parent, nullptr);
}

GameObject* Engine::Instantiate(std::string_view templateName, Vector3 position, Quaternion rotation,
                                GameObject* parent) {
    std::pair<Vector3, Quaternion> place{position, rotation};
    return Build(templateName, parent, &place);
}

// The root is placed before the build ends, so Awake already sees where the instance stands.
GameObject* Engine::Build(std::string_view templateName, GameObject* parent,
                          const std::pair<Vector3, Quaternion>* place) {
    auto it = templates_.find(templateName);
    if (it == templates_.end())
        throw std::invalid_argument("no template named '" + std::string(templateName) + "'");
    BeginBuild();
    GameObject* root = nullptr;
    try {
        root = GameObject::Create(std::string(templateName), parent);
        it->second(*root);
        if (place) {
            root->transform_->SetPosition(place->first);
            root->transform_->SetRotation(place->second);
        }
    } catch (...) {
        // The depth has to come down here as well; otherwise no later build would reach zero and
        // nothing built would wake.
        EndBuild();
        throw;
    }
    EndBuild();
    return root;
}

// ---------------------------------------------------------------- layers

int Engine::NameToLayer(std::string_view name) const {
    for (const auto& [layer, n] : layerNames_)
        if (n == name) return layer;
    // Layer 0 is valid, so an unknown name is reported as -1.
    return -1;
}

std::string Engine::LayerToName(int layer) const {
    auto it = layerNames_.find(layer);
    return it == layerNames_.end() ? std::string() : it->second;
}

void Engine::SetLayerName(int layer, std::string name) {
    layerNames_[layer] = std::move(name);
}

// Unknown names add nothing. With the default names, "Default" and "UI" give 1 + 32 = 33.
int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    for (std::string_view n : names) {
        int l = NameToLayer(n);
        if (l >= 0 && l < 32) mask |= 1 << l;
    }
    return mask;
}

// ---------------------------------------------------------------- static surface

GameObject* Instantiate(std::string_view templateName, GameObject* parent) {
    // Like the functions below, acts on the current engine; Engine::Get throws when there is none.
    return Engine::Get().Instantiate(templateName, parent);
}
GameObject* Instantiate(std::string_view templateName, Vector3 position, Quaternion rotation,
                        GameObject* parent) {
    return Engine::Get().Instantiate(templateName, position, rotation, parent);
}
void Destroy(GameObject* obj) {
    Engine::Get().Destroy(obj);
}
void Destroy(Component* c) {
    Engine::Get().Destroy(c);
}
void DestroyImmediate(GameObject* obj) {
    Engine::Get().DestroyImmediate(obj);
}
void DestroyImmediate(Component* c) {
    Engine::Get().DestroyImmediate(c);
}

}  // namespace engine
