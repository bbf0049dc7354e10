/*
 * Keeps the engine's table of scenes and carries out requests to load and unload them. Requests
 * are queued in pendingLoads_, and ProcessSceneLoads later applies them, passing ready loads to
 * ActivateScene and unloads to UnloadScene. ActivateScene clears the open scenes first for a
 * Single load, then BuildScene runs the registered builder and tells the loaded callbacks. Callers
 * follow a request through its AsyncOperation. Scene is a light handle and SceneManager a static
 * front, and both forward to the current engine.
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace engine {

// ---------------------------------------------------------------- Scene values

bool Scene::IsValid() const {
    // A Scene holds just a handle, so each query asks the engine for the state of the moment.
    return Engine::Get().IsSceneValid(handle_);
}
bool Scene::isLoaded() const {
    return Engine::Get().IsSceneLoaded(handle_);
}
const std::string& Scene::name() const {
    return Engine::Get().SceneName(handle_);
}
std::vector<GameObject*> Scene::GetRootGameObjects() const {
    return Engine::Get().RootsOf(handle_);
}

// Handle h stands for scenes_[h - 1], so 0 is invalid. Unloading clears the loaded flag but keeps
// the entry, so an unloaded scene is still valid and still has its name.
bool Engine::IsSceneValid(int handle) const {
    return handle >= 1 && handle <= static_cast<int>(scenes_.size());
}

bool Engine::IsSceneLoaded(int handle) const {
    return IsSceneValid(handle) && scenes_[handle - 1].loaded;
}

const std::string& Engine::SceneName(int handle) const {
    // The function returns a reference, so the fallback for an invalid handle needs static
    // storage.
    static const std::string kNone;
    return IsSceneValid(handle) ? scenes_[handle - 1].name : kNone;
}

std::vector<GameObject*> Engine::RootsOf(int handle) const {
    std::vector<GameObject*> out;
    for (const auto& up : objects_) {
        const GameObject* o = up.get();
        // Objects already swept can still be in objects_, so they are filtered out along with
        // children and other scenes' objects.
        if (!o->swept_ && !o->transform_->parent() && o->sceneHandle_ == handle) out.push_back(up.get());
    }
    return out;
}

int Engine::NewScene(std::string name) {
    int handle = static_cast<int>(scenes_.size()) + 1;
    scenes_.push_back({handle, std::move(name), true});
    return handle;
}

// ---------------------------------------------------------------- requests

void Engine::LoadScene(std::string_view name, LoadSceneMode mode) {
    if (!HasScene(name)) {
        Log::Error("LoadScene: no scene named '" + std::string(name) + "'");
        return;
    }
    PendingLoad p;
    p.name = std::string(name);
    p.mode = mode;
    p.loadFrames = 0;  // ready at the end of this frame
    p.op = std::make_shared<AsyncOperation>();
    pendingLoads_.push_back(std::move(p));
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    auto it = sceneRegistry_.find(name);
    if (it == sceneRegistry_.end()) {
        Log::Error("LoadSceneAsync: no scene named '" + std::string(name) + "'");
        return nullptr;
    }
    PendingLoad p;
    p.name = std::string(name);
    p.mode = mode;
    // At least one frame is counted, which also keeps the progress division in ProcessSceneLoads
    // away from zero.
    p.loadFrames = std::max(1, it->second.options.loadFrames);
    p.op = std::make_shared<AsyncOperation>();
    auto op = p.op;
    pendingLoads_.push_back(std::move(p));
    return op;
}

// Cancels the newest queued additive load of that name if there is one, and hands back an
// operation that is already done. Otherwise it queues an unload of the loaded scene, or returns
// null when none has that name.
std::shared_ptr<AsyncOperation> Engine::UnloadSceneAsync(std::string_view name) {
    // The latest request wins: an additive load still queued is the scene the caller means.
    for (auto it = pendingLoads_.rbegin(); it != pendingLoads_.rend(); ++it) {
        if (it->unload || it->mode != LoadSceneMode::Additive || it->name != name) continue;
        it->op->canceled_ = true;
        // Marked done as well as canceled, so code polling the dropped load does not wait forever.
        it->op->isDone_ = true;
        // A reverse iterator's base() points one past its element, so stepping on first gives the
        // forward iterator to the element itself.
        pendingLoads_.erase(std::next(it).base());
        auto op = std::make_shared<AsyncOperation>();
        op->progress_ = 1.0f;
        op->isDone_ = true;
        return op;
    }
    if (!SceneByName(name).IsValid()) return nullptr;
    PendingLoad p;
    p.name = std::string(name);
    p.unload = true;
    p.op = std::make_shared<AsyncOperation>();
    auto op = p.op;
    pendingLoads_.push_back(std::move(p));
    return op;
}

// Searches in load order, so when two loaded scenes share a name the earliest one is found.
Scene Engine::SceneByName(std::string_view name) const {
    for (int h : loadedOrder_)
        if (scenes_[h - 1].loaded && scenes_[h - 1].name == name) return Scene(h);
    return Scene();
}

bool Engine::SetActiveScene(Scene s) {
    if (!IsSceneLoaded(s.handle()) || s.handle() == kSurvivorScene) return false;
    activeScene_ = s.handle();
    return true;
}

int Engine::loadedSceneCount() const {
    return static_cast<int>(loadedOrder_.size());
}

Scene Engine::LoadedSceneAt(int index) const {
    if (index < 0 || index >= loadedSceneCount()) return Scene();
    return Scene(loadedOrder_[static_cast<size_t>(index)]);
}

int Engine::AddSceneLoaded(SceneManager::LoadedCallback cb) {
    // Both kinds of callback share one list and one id counter, so RemoveSceneCallback needs no
    // more than the id.
    sceneCallbacks_.push_back({nextCallbackId_, std::move(cb), nullptr});
    return nextCallbackId_++;
}

int Engine::AddSceneUnloaded(SceneManager::UnloadedCallback cb) {
    sceneCallbacks_.push_back({nextCallbackId_, nullptr, std::move(cb)});
    return nextCallbackId_++;
}

void Engine::RemoveSceneCallback(int id) {
    sceneCallbacks_.erase(std::remove_if(sceneCallbacks_.begin(), sceneCallbacks_.end(),
                                         [id](const Callback& c) { return c.id == id; }),
                          sceneCallbacks_.end());
}

// ---------------------------------------------------------------- end of frame

void Engine::ProcessSceneLoads() {
    if (pendingLoads_.empty()) return;
    std::vector<PendingLoad> batch;
    // Emptying the queue first lets builders and callbacks queue new requests without disturbing
    // the batch being walked.
    batch.swap(pendingLoads_);
    std::vector<PendingLoad> waiting;
    bool blocked = false;  // loads apply in the order they were asked for
    for (PendingLoad& p : batch) {
        // Unloads do not look at blocked, so they go through even while an earlier load is still
        // waiting.
        if (p.unload) {
            Scene s = SceneByName(p.name);
            if (s.IsValid()) UnloadScene(s.handle());
            p.op->progress_ = 1.0f;
            p.op->isDone_ = true;
            continue;
        }
        ++p.framesLoaded;
        bool ready = p.framesLoaded >= p.loadFrames;
        // Progress stops at 0.9 until activation: with loadFrames 3 it reads 0.3, 0.6, then 0.9,
        // and becomes 1.0 once the scene is built.
        p.op->progress_ =
            ready ? 0.9f : 0.9f * static_cast<float>(p.framesLoaded) / static_cast<float>(p.loadFrames);
        if (ready && !blocked && p.op->allowSceneActivation) {
            ActivateScene(p);
            p.op->progress_ = 1.0f;
            p.op->isDone_ = true;
        } else {
            // A load that is not ready, or whose activation is held back, also holds every load
            // after it in the batch, though their frames go on counting.
            blocked = true;
            waiting.push_back(std::move(p));
        }
    }
    // Loads asked for while this batch was applied come after the ones still waiting.
    waiting.insert(waiting.end(), std::make_move_iterator(pendingLoads_.begin()),
                   std::make_move_iterator(pendingLoads_.end()));
    pendingLoads_.swap(waiting);
}

void Engine::ActivateScene(PendingLoad& load) {
    // The lookup is not tested here; names must be in the registry, which the load requests check
    // before queuing.
    const RegisteredScene& reg = sceneRegistry_.find(load.name)->second;
    if (load.mode == LoadSceneMode::Single) {
        std::vector<int> old = loadedOrder_;
        // Everything of the open scenes dies except the roots marked to survive; callbacks of the dying
        // may create objects in these scenes, so repeat until none is left.
        for (int round = 0; round < 8; ++round) {
            bool any = false;
            // Walked by index with the size read each time, so the loop stays valid if objects_
            // grows. Only roots are marked here.
            for (size_t i = 0; i < objects_.size(); ++i) {
                GameObject* o = objects_[i].get();
                if (o->swept_ || o->destroyMarked_ || o->transform_->parent()) continue;
                if (o->sceneHandle_ == kSurvivorScene) continue;
                if (o->dontDestroy_) {
                    // Moving the root out of the dying scene keeps later rounds from considering
                    // it again.
                    o->sceneHandle_ = kSurvivorScene;
                    continue;
                }
                MarkForDestroy(o);
                any = true;
            }
            SweepDestroys();
            // Tested after the sweep, so the loop ends on a round that found no root to destroy;
            // the cap of 8 rounds stops callbacks that keep creating objects from looping forever.
            if (!any) break;
        }
        loadedOrder_.clear();
        for (int h : old)
            scenes_[h - 1].loaded = false;
        int handle = NewScene(load.name);
        loadedOrder_.push_back(handle);
        // The new scene is already active when the unloaded callbacks run, but its builder runs
        // after them.
        activeScene_ = handle;
        for (int h : old) {
            // Iterating a copy lets a callback add or remove callbacks; one removed during the
            // round is still called in it.
            auto callbacks = sceneCallbacks_;
            for (auto& cb : callbacks)
                if (cb.unloaded) cb.unloaded(Scene(h));
        }
        BuildScene(handle, reg, LoadSceneMode::Single);
    } else {
        // An additive load leaves the active scene and the open ones alone.
        int handle = NewScene(load.name);
        loadedOrder_.push_back(handle);
        BuildScene(handle, reg, LoadSceneMode::Additive);
    }
}

void Engine::BuildScene(int handle, const RegisteredScene& reg, LoadSceneMode mode) {
    // A stack of handles, so the innermost build is at the back. It must be popped on both paths,
    // or the engine would go on as if this scene were being built.
    buildingScene_.push_back(handle);
    BeginBuild();
    try {
        reg.builder(Scene(handle));
    } catch (...) {
        buildingScene_.pop_back();
        EndBuild();
        throw;
    }
    buildingScene_.pop_back();
    EndBuild();  // Awake and OnEnable over the scene, in creation order
    auto callbacks = sceneCallbacks_;
    for (auto& cb : callbacks)
        if (cb.loaded) cb.loaded(Scene(handle), mode);
}

void Engine::UnloadScene(int handle) {
    if (!IsSceneLoaded(handle) || handle == kSurvivorScene) return;
    // Refusing the last scene guarantees that loadedOrder_ is not empty when front() is read
    // below.
    if (loadedOrder_.size() == 1) {
        Log::Warning("UnloadSceneAsync: the last loaded scene stays loaded");
        return;
    }
    for (int round = 0; round < 8; ++round) {
        bool any = false;
        for (size_t i = 0; i < objects_.size(); ++i) {
            GameObject* o = objects_[i].get();
            if (o->swept_ || o->destroyMarked_ || o->transform_->parent() || o->sceneHandle_ != handle)
                continue;
            MarkForDestroy(o);
            any = true;
        }
        SweepDestroys();
        if (!any) break;
    }
    // The flag, the order and the active scene are settled before the callbacks run, so they see
    // the scene as unloaded.
    scenes_[handle - 1].loaded = false;
    loadedOrder_.erase(std::find(loadedOrder_.begin(), loadedOrder_.end(), handle));
    if (activeScene_ == handle) activeScene_ = loadedOrder_.front();
    auto callbacks = sceneCallbacks_;
    for (auto& cb : callbacks)
        if (cb.unloaded) cb.unloaded(Scene(handle));
}

// ---------------------------------------------------------------- static surface

void SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    Engine::Get().LoadScene(name, mode);
}
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    return Engine::Get().LoadSceneAsync(name, mode);
}
std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(std::string_view name) {
    return Engine::Get().UnloadSceneAsync(name);
}
Scene SceneManager::GetActiveScene() {
    return Engine::Get().activeScene();
}
bool SceneManager::SetActiveScene(Scene scene) {
    return Engine::Get().SetActiveScene(scene);
}
Scene SceneManager::GetSceneByName(std::string_view name) {
    return Engine::Get().SceneByName(name);
}
int SceneManager::sceneCount() {
    // Counts loaded scenes; a queued load is included once it is activated.
    return Engine::Get().loadedSceneCount();
}
Scene SceneManager::GetSceneAt(int index) {
    return Engine::Get().LoadedSceneAt(index);
}
int SceneManager::AddSceneLoaded(LoadedCallback cb) {
    return Engine::Get().AddSceneLoaded(std::move(cb));
}
int SceneManager::AddSceneUnloaded(UnloadedCallback cb) {
    return Engine::Get().AddSceneUnloaded(std::move(cb));
}
void SceneManager::RemoveCallback(int id) {
    Engine::Get().RemoveSceneCallback(id);
}

void DontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    Engine::Get().MarkSurvivor(obj);
}

}  // namespace engine
