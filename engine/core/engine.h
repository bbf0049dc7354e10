#pragma once
// The engine: one current instance per process owns every object, scene, routine and service.
// Engine::Step(dt) runs one frame in the documented order (see Step).
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/component.h"
#include "engine/core/data_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace engine {

struct EngineConfig {
    double fixedDeltaTime = 1.0 / 60.0;  // headless frames
    std::filesystem::path contentDir;    // the game's data/ folder
    std::filesystem::path dataDir;       // saves and caches; empty: the per-user default
    int screenWidth = 720;
    int screenHeight = 1280;
    // The screen's density in dots per inch; 0 when the device does not tell (Screen::dpi()).
    float screenDpi = 0.0f;
    RuntimePlatform platform = RuntimePlatform::Android;
    uint64_t randomSeed = 0x5eed;
    std::string version = "0.0.0";
    // One run's changes of settings.json as (key, value) pairs (engine::ApplySettingOverrides).
    std::vector<std::pair<std::string, std::string>> settingOverrides;
};

// A service the frame calls at fixed points (physics, animation, drawing, transports).
class EngineSystem {
  public:
    virtual ~EngineSystem() = default;
    virtual void BeginFrame() {}     // after time advanced, before input
    virtual void InputApplied() {}   // step 2, after the queued input is applied (UI pointer routing)
    virtual void Contacts() {}       // step 4
    virtual void Animate() {}        // step 7: animators, skeletons, effects
    virtual void AnimateTweens() {}  // step 7, after every system's Animate: tweens see the posed frame
    virtual void Draw() {}           // step 9
    virtual void EndFrame() {}       // after the end-of-frame step
};

using TemplateBuilder = std::function<void(GameObject& root)>;

class Engine {
  public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The current engine: the one stepping a frame or being torn down, else the one a CurrentScope set,
    // else the most recently made engine still alive. Two engines may live in one process (two players in
    // a test); each is current while it steps.
    static Engine* Current();
    static Engine& Get();  // throws when no engine exists

    // Makes an engine current until the scope ends, then puts the previous one back (or, when that one is
    // gone by then, the most recently made live engine). Test code holding two engines uses it between
    // frames.
    class CurrentScope {
      public:
        explicit CurrentScope(Engine& engine);
        ~CurrentScope();
        CurrentScope(const CurrentScope&) = delete;
        CurrentScope& operator=(const CurrentScope&) = delete;

      private:
        Engine* previous_;
    };

    // Counts changes of any transform (place, turn, scale, parent), so that a system caching world shapes
    // can tell whether anything moved since it last looked.
    uint64_t transformChanges() const { return transformChanges_; }
    static void NoteTransformChange() {
        if (Engine* e = Current()) ++e->transformChanges_;
    }

    // ---- setup ----
    void RegisterScene(std::string name, SceneBuilder builder, SceneOptions options = {});
    bool HasScene(std::string_view name) const;
    void RegisterTemplate(std::string name, TemplateBuilder builder);
    bool HasTemplate(std::string_view name) const;
    void RegisterDataLoader(std::function<void(Engine&)> loader);
    // Runs the data loaders once (Start does it too).
    void LoadData();
    // Loads the data and builds the first scene before the first frame.
    void Start(std::string_view firstScene);

    // ---- the frame ----
    void Step(double dt);
    void Step() { Step(config_.fixedDeltaTime); }
    // Asks for step 9 to draw in this frame even without a window (screenshots).
    void RequestDraw() { drawRequested_ = true; }
    bool drawThisFrame() const { return drawThisFrame_; }
    void SetAlwaysDraw(bool draw) { alwaysDraw_ = draw; }

    bool quitRequested() const { return quit_; }
    // The run ends after the frame in progress; a code above 0 is the process's exit code (a failure).
    void RequestQuit(int exitCode = 0) {
        quit_ = true;
        if (exitCode > exitCode_) exitCode_ = exitCode;
    }
    int exitCode() const { return exitCode_; }

    // Whether the app has the input focus: the window tells it, and so does a system dialog that covers
    // the app (a permission question) while it is up.
    bool focused() const { return focused_; }
    void SetFocused(bool focused) { focused_ = focused; }

    // ---- services ----
    const EngineConfig& config() const { return config_; }
    TimeState& time() { return time_; }
    InputState& input() { return input_; }
    ClockService& clock() { return clock_; }
    RandomStream& gameplayRandom() { return gameplayRandom_; }
    RandomStream& cosmeticRandom() { return cosmeticRandom_; }
    RoutineScheduler& routines() { return routines_; }
    DataRegistry& data() { return data_; }
    void SetLogSink(Log::Sink sink) { logSink_ = std::move(sink); }
    const Log::Sink& logSink() const { return logSink_; }

    template <class T>
    T* FindSystem() const {
        const size_t k = SystemSlot<T>();
        return k < systemBySlot_.size() ? static_cast<T*>(systemBySlot_[k]) : nullptr;
    }
    // The system of type T, created on first use (T takes Engine&).
    template <class T>
    T& System() {
        if (T* s = FindSystem<T>()) return *s;
        auto owned = std::make_unique<T>(*this);
        T* raw = owned.get();
        systems_.push_back(std::move(owned));
        const size_t k = SystemSlot<T>();
        if (k >= systemBySlot_.size()) systemBySlot_.resize(k + 1, nullptr);
        systemBySlot_[k] = raw;
        return *raw;
    }

    // ---- objects ----
    GameObject* Instantiate(std::string_view templateName, GameObject* parent = nullptr);
    GameObject* Instantiate(std::string_view templateName, Vector3 position, Quaternion rotation,
                            GameObject* parent = nullptr);
    void Destroy(GameObject* obj);
    void Destroy(Component* c);
    void DestroyImmediate(GameObject* obj);
    void DestroyImmediate(Component* c);

    // First component of type T on an object active in the hierarchy (enabled or not), in creation order.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) {
        for (Component* c : Bucket<T>())
            if (Findable(c, includeInactive)) return ComponentCast<T>(c);
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
        std::vector<T*> out;
        for (Component* c : Bucket<T>())
            if (Findable(c, includeInactive)) out.push_back(ComponentCast<T>(c));
        return out;
    }
    GameObject* FindByNameOrPath(std::string_view nameOrPath) const;
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    size_t objectCount() const;

    // ---- scenes ----
    void LoadScene(std::string_view name, LoadSceneMode mode);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name, LoadSceneMode mode);
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);
    Scene activeScene() const { return Scene(activeScene_); }
    bool SetActiveScene(Scene s);
    Scene SceneByName(std::string_view name) const;
    int loadedSceneCount() const;
    Scene LoadedSceneAt(int index) const;
    int AddSceneLoaded(SceneManager::LoadedCallback cb);
    int AddSceneUnloaded(SceneManager::UnloadedCallback cb);
    void RemoveSceneCallback(int id);
    bool IsSceneValid(int handle) const;
    bool IsSceneLoaded(int handle) const;
    const std::string& SceneName(int handle) const;
    std::vector<GameObject*> RootsOf(int handle) const;
    int survivorSceneHandle() const { return kSurvivorScene; }
    void MarkSurvivor(GameObject* obj);

    // Layers by number and name.
    int NameToLayer(std::string_view name) const;
    std::string LayerToName(int layer) const;
    void SetLayerName(int layer, std::string name);

  private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    static constexpr int kSurvivorScene = 1;

    // Dense numbers for system classes, handed out on first use.
    static size_t NextSystemSlot();
    template <class T>
    static size_t SystemSlot() {
        static const size_t slot = NextSystemSlot();
        return slot;
    }

    struct SceneRecord {
        int handle = 0;
        std::string name;
        bool loaded = false;
    };
    struct RegisteredScene {
        SceneBuilder builder;
        SceneOptions options;
    };
    struct PendingLoad {
        std::string name;
        LoadSceneMode mode = LoadSceneMode::Single;
        bool unload = false;
        int framesLoaded = 0;
        int loadFrames = 0;
        std::shared_ptr<AsyncOperation> op;
    };
    struct TypeBucket {
        bool (*matches)(Component*);
        std::vector<Component*> items;  // by (object creation, component creation)
    };

    // lifecycle
    void OnObjectCreated(GameObject* go, GameObject* parent);
    void OnComponentAdded(Component* c);
    void BeginBuild();
    void EndBuild();
    void AwakenObject(GameObject* go);
    void AwakeComponent(Component* c);
    void EnableComponent(Component* c);
    void SetActive(GameObject* go, bool active);
    void SetEnabled(Component* c, bool enabled);
    void RefreshActive(GameObject* go);
    void PropagateActive(GameObject* go, bool parentActive, std::vector<GameObject*>& changed);
    void DeactivateComponents(GameObject* go);
    void MarkForDestroy(GameObject* go);
    void SweepDestroys();
    void SweepObject(GameObject* root);
    static void CollectFresh(GameObject* go, std::vector<GameObject*>& fresh);
    void SweepComponent(Component* c);
    void FreeSwept();
    void Retire(std::unique_ptr<Component> c);
    void OnTagChanged(GameObject* go, const std::string& oldTag);
    static bool Findable(const Component* c, bool includeInactive);

    template <class T>
    const std::vector<Component*>& Bucket() {
        const size_t k = detail::ComponentClassSlot<T>();
        if (k >= bucketBySlot_.size()) bucketBySlot_.resize(k + 1);
        if (!bucketBySlot_[k]) {
            bucketBySlot_[k] = std::make_unique<TypeBucket>(
                MakeBucket(+[](Component* c) { return ComponentCast<T>(c) != nullptr; }));
            buckets_.push_back(bucketBySlot_[k].get());
        }
        return bucketBySlot_[k]->items;
    }
    TypeBucket MakeBucket(bool (*matches)(Component*)) const;
    GameObject* Build(std::string_view templateName, GameObject* parent,
                      const std::pair<Vector3, Quaternion>* place);

    // The components one frame pass walks, in creation order: starts_ holds those that CanStart, updates_
    // those that CanUpdate, lateUpdates_ those that CanLateUpdate. Only what can run is listed, so pooled
    // objects waiting inactive and components with nothing to do in a pass cost the frame nothing. An entry
    // that no longer qualifies stays until the end of its list's next pass; one that joins during its list's
    // pass is walked in it when it comes after the one being called, as a walk of every component in creation
    // order would.
    struct PassList {
        bool Component::*listed;        // the component's mark of being in the list
        std::vector<Component*> items;  // by creation
        size_t at = SIZE_MAX;           // during the pass: the place of the component being called
    };

    // frame steps
    void RunStarts();
    void RunUpdates(bool late);
    static bool Live(const Component* c);  // enabled on an active object and not marked for destroying
    static bool CanStart(const Component* c);
    static bool CanUpdate(const Component* c);
    static bool CanLateUpdate(const Component* c);
    // Adds c to the list when it qualifies and is not there yet.
    template <bool (*Qualifies)(const Component*)>
    static void Enlist(PassList& list, Component* c);
    // Calls `call` on every entry that qualifies; `call` tells whether its entry still belongs.
    template <bool (*Qualifies)(const Component*), class Call>
    static void Walk(PassList& list, Call call);
    void EndOfFrame();
    void ProcessSceneLoads();
    void ActivateScene(PendingLoad& load);
    void UnloadScene(int handle);
    int NewScene(std::string name);
    void BuildScene(int handle, const RegisteredScene& reg, LoadSceneMode mode);

    EngineConfig config_;
    TimeState time_;
    InputState input_;
    ClockService clock_;
    RandomStream gameplayRandom_;
    RandomStream cosmeticRandom_;
    RoutineScheduler routines_;
    DataRegistry data_;
    Log::Sink logSink_;
    bool dataLoaded_ = false;
    bool quit_ = false;
    int exitCode_ = 0;
    bool focused_ = true;
    bool drawRequested_ = false;
    bool drawThisFrame_ = false;
    bool alwaysDraw_ = false;
    bool shuttingDown_ = false;

    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::vector<EngineSystem*> systemBySlot_;  // by SystemSlot; systems are looked up many times a frame
    std::vector<std::function<void(Engine&)>> dataLoaders_;
    std::map<std::string, RegisteredScene, std::less<>> sceneRegistry_;
    std::map<std::string, TemplateBuilder, std::less<>> templates_;

    uint64_t nextObjectSerial_ = 0;
    uint64_t transformChanges_ = 0;
    uint64_t nextComponentSerial_ = 0;
    std::vector<std::unique_ptr<GameObject>> objects_;  // creation order
    PassList starts_{&Component::startListed_, {}};
    PassList updates_{&Component::updateListed_, {}};
    PassList lateUpdates_{&Component::lateUpdateListed_, {}};
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> destroyComponentQueue_;
    std::vector<std::unique_ptr<Component>> deadComponents_;
    bool anySwept_ = false;
    int buildDepth_ = 0;
    std::vector<GameObject*> pendingAwake_;
    std::vector<int> buildingScene_;
    std::vector<std::unique_ptr<TypeBucket>> bucketBySlot_;  // by the type's detail::ComponentClassSlot
    std::vector<TypeBucket*> buckets_;                       // those made, in the order made
    std::unordered_map<std::string, std::vector<GameObject*>> tagIndex_;

    std::vector<SceneRecord> scenes_;  // every scene ever made; handle = index + 1
    std::vector<int> loadedOrder_;     // loaded scenes (not the survivors) in load order
    int activeScene_ = 0;
    std::vector<PendingLoad> pendingLoads_;
    struct Callback {
        int id;
        SceneManager::LoadedCallback loaded;
        SceneManager::UnloadedCallback unloaded;
    };
    std::vector<Callback> sceneCallbacks_;
    int nextCallbackId_ = 1;
    std::map<int, std::string> layerNames_;
};

// The static surface over the current engine.
GameObject* Instantiate(std::string_view templateName, GameObject* parent = nullptr);
GameObject* Instantiate(std::string_view templateName, Vector3 position, Quaternion rotation,
                        GameObject* parent = nullptr);
void Destroy(GameObject* obj);
void Destroy(Component* c);
void DestroyImmediate(GameObject* obj);
void DestroyImmediate(Component* c);
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    return Engine::Get().FindObjectOfType<T>(includeInactive);
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    return Engine::Get().FindObjectsOfType<T>(includeInactive);
}
// The first loaded data object of a type.
template <class T>
T* FindData() {
    return Engine::Get().data().FindFirst<T>();
}

class LayerMask {
  public:
    static int NameToLayer(std::string_view name) { return Engine::Get().NameToLayer(name); }
    static std::string LayerToName(int layer) { return Engine::Get().LayerToName(layer); }
    static int GetMask(std::initializer_list<std::string_view> names);
};

}  // namespace engine
