#pragma once
// Scenes are builder functions registered by name; loading one runs its builder.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;

enum class LoadSceneMode { Single, Additive };

// A value naming one loaded (or once loaded) scene.
class Scene {
  public:
    Scene() = default;
    explicit Scene(int handle) : handle_(handle) {}
    int handle() const { return handle_; }
    bool IsValid() const;
    bool isLoaded() const;
    const std::string& name() const;
    std::vector<GameObject*> GetRootGameObjects() const;
    bool operator==(const Scene&) const = default;

  private:
    int handle_ = 0;
};

struct SceneOptions {
    int loadFrames = 3;  // frames a background load takes before it is ready (held at 0.9)
};

using SceneBuilder = std::function<void(Scene)>;

class AsyncOperation {
  public:
    float progress() const { return progress_; }
    // True once the scene is built, or once the load was cancelled.
    bool isDone() const { return isDone_; }
    // A queued additive load that an unload of its scene cancelled: done, and its scene never built.
    bool canceled() const { return canceled_; }
    // A background load is built at the end of the first frame in which this is set and it is ready.
    bool allowSceneActivation = true;

  private:
    friend class Engine;
    float progress_ = 0.0f;
    bool isDone_ = false;
    bool canceled_ = false;
};

// The static surface over the current engine's scenes.
class SceneManager {
  public:
    // At the end of the frame. A name no scene is registered under is logged as an error and refused:
    // nothing is queued and the open scenes stay.
    static void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    // Null when refused (a name no scene is registered under, logged as an error), as for unloads.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
    // Removes a loaded scene at the end of the frame. When an additive load of that name is still
    // queued, the latest such load is cancelled instead (its operation reads canceled() and isDone()), and
    // the operation returned is already done. Null when there is nothing of that name to unload.
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);
    static Scene GetActiveScene();
    static bool SetActiveScene(Scene scene);
    static Scene GetSceneByName(std::string_view name);
    // Loaded scenes, not counting the one that holds the survivors of scene changes.
    static int sceneCount();
    static Scene GetSceneAt(int index);

    using LoadedCallback = std::function<void(Scene, LoadSceneMode)>;
    using UnloadedCallback = std::function<void(Scene)>;
    static int AddSceneLoaded(LoadedCallback cb);
    static int AddSceneUnloaded(UnloadedCallback cb);
    static void RemoveCallback(int id);
};

// Marks a root (and all below it) to survive single scene loads.
void DontDestroyOnLoad(GameObject* obj);

}  // namespace engine
