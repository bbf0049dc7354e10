#pragma once
// The two object pools, filled once (one record per frame) and kept for the whole run.
//
// ObjectPooler, the unit pool, hands out the first free (inactive) copy of a tag and never grows.
// ObjectFastPooler, the effect pool, hands out its copies in turn, reusing the oldest even while in use.
// Both sit below the app manager's object; every copy survives scene changes by its own mark.
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/codec/json_record.h"
#include "engine/core/engine.h"

// Components of pooled objects that want to hear when they are handed out.
class IPooledObject {
  public:
    virtual ~IPooledObject() = default;
    virtual void OnObjectSpawn() = 0;
};

// One pool record: the tag objects are taken by, the template each copy is made from, how many copies.
struct PoolRecord {
    std::string tag;
    std::string prefab;
    int size = 0;
    static constexpr auto Fields() {
        return std::tuple{engine::Field("tag", &PoolRecord::tag),
                          engine::Field("prefab", &PoolRecord::prefab),
                          engine::Field("size", &PoolRecord::size)};
    }
};

class ObjectPooler : public engine::Component {
  public:
    using Pool = PoolRecord;
    using Copies = std::vector<engine::Ref<engine::GameObject>>;

    // The one unit pool, or null.
    static ObjectPooler* Instance();

    std::vector<Pool> pools;
    // Made by the preload: tag -> copies in creation order.
    std::optional<std::map<std::string, Copies, std::less<>>> poolDictionary;
    float loading = 0.0f;
    int objCount = 0;
    bool isLoadComplete = false;

    void Awake() override;
    void Start() override;

    // Null for an unknown tag, before the preload made the map, and when every copy is in use.
    engine::GameObject* SpawnFromPool(std::string_view tag);
    engine::GameObject* SpawnFromPool(std::string_view tag, engine::Vector3 position,
                                      engine::Quaternion rotation);
    bool Despawn(engine::GameObject* obj);
    // Returns every copy of both pools, the effect pool's first.
    void DespawnAll();
    bool IsAlive(std::string_view) const { return false; }

  private:
    engine::GameObject* TakeFree(std::string_view tag);
    engine::Routine Preload();
};

class ObjectFastPooler : public engine::Component {
  public:
    using Pool = PoolRecord;
    using Copies = std::deque<engine::Ref<engine::GameObject>>;

    static ObjectFastPooler* Instance();

    std::vector<Pool> pools;
    std::optional<std::map<std::string, Copies, std::less<>>> poolDictionary;
    float loading = 0.0f;
    int objCount = 0;
    bool isLoadComplete = false;

    void Awake() override;
    void Start() override;

    // The copy at the front of the tag's queue, in use or not, moved to the back.
    engine::GameObject* SpawnFromPool(std::string_view tag, engine::Vector3 position,
                                      engine::Quaternion rotation);
    bool Despawn(engine::GameObject* obj);
    void DespawnAll();
    bool IsAlive(std::string_view) const { return false; }

  private:
    engine::Routine Preload();
};

// Whether both pools are filled; a pool that does not exist has nothing to load.
bool ObjectPoolsLoaded();

// The pool records of data/pools.json: "unitPool" and "effectPool".
class PoolTable : public engine::DataObject {
  public:
    struct Records {
        std::vector<PoolRecord> unitPool;
        std::vector<PoolRecord> effectPool;
        static constexpr auto Fields() {
            return std::tuple{engine::Field("unitPool", &Records::unitPool),
                              engine::Field("effectPool", &Records::effectPool)};
        }
    };
    explicit PoolTable(Records r) : records(std::move(r)) {}
    Records records;
};

// Loads data/pools.json: tags must be unique within a pool, sizes at least 0 (at least 1 in the effect pool).
void LoadPoolTable(engine::Engine& e);
