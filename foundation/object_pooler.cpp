/*
 * Fills two pools of ready-made objects and lends them out by tag. Awake registers a pooler as the
 * live one and Start runs Preload, which builds inactive copies record by record and finally sets
 * isLoadComplete. SpawnFromPool activates a copy, sets its transform and tells its IPooledObject;
 * Despawn switches it off again for later use. The unit pool searches for an inactive copy, while
 * the effect pool rotates a queue. LoadPoolTable separately checks the records and registers them,
 * and a pooler's `pools` must be filled before its preload runs.
 */
#include "foundation/object_pooler.h"

#include <set>

#include "foundation/content.h"
#include "foundation/engine_local.h"
#include "kits/network_view.h"

namespace {

// Written by the two Awake methods alone; both Instance() functions read the live pooler from
// here.
struct PoolState {
    engine::Ref<ObjectPooler> unitPool;
    engine::Ref<ObjectFastPooler> effectPool;
};
PoolState& Pools() {
    return PerEngine<PoolState>();
}

// Comes last in the spawn functions, so OnObjectSpawn finds the copy active and its transform
// already set.
void Spawned(engine::GameObject* obj) {
    if (auto* pooled = obj->GetComponent<IPooledObject>()) pooled->OnObjectSpawn();
}

// Back to the pool: inactive, at the root, untagged and kept across scene changes.
void Return(engine::GameObject* obj) {
    // Being inactive is what marks a unit copy as free for TakeFree.
    obj->SetActive(false);
    obj->transform()->SetParent(nullptr);
    obj->SetTag("Untagged");
    engine::DontDestroyOnLoad(obj);
}

// Copies whose template does not exist are left out (and logged), so the progress still reaches 1.
int CountCopies(const std::vector<PoolRecord>& pools, const char* pool) {
    int count = 0;
    for (const PoolRecord& r : pools) {
        if (!engine::Engine::Get().HasTemplate(r.prefab)) {
            engine::Log::Error(std::string(pool) + " record '" + r.tag + "' names the template '" + r.prefab +
                               "', which does not exist; it gets no copies");
            continue;
        }
        // A negative size counts as 0, matching MakeCopies, whose loop then makes nothing.
        count += r.size > 0 ? r.size : 0;
    }
    return count;
}

// Makes the copies of one record; `keep` receives each.
template <class Keep>
void MakeCopies(const PoolRecord& r, int objCount, float& loading, Keep&& keep) {
    // The same test as in CountCopies, which has already logged the missing template; the two must
    // agree or the progress would miss 1.
    if (!engine::Engine::Get().HasTemplate(r.prefab)) return;
    for (int i = 0; i < r.size; ++i) {
        engine::GameObject* copy = engine::Instantiate(r.prefab);
        copy->SetActive(false);
        engine::DontDestroyOnLoad(copy);
        keep(copy);
        // With records of 3 and 5 copies objCount is 8 and a copy adds 0.125. Other totals may
        // round, and without copies this stays 0, so isLoadComplete is what tells the end.
        loading += 1.0f / static_cast<float>(objCount);
    }
}

}  // namespace

// ---------------------------------------------------------------- unit pool

ObjectPooler* ObjectPooler::Instance() {
    return Pools().unitPool.get();
}

void ObjectPooler::Awake() {
    ObjectPooler* live = Instance();
    // A second pooler removes its own object, but one that is already being destroyed gives way to
    // the newcomer.
    if (live && live != this && !live->IsDestroying()) {
        engine::Destroy(gameObject());
        return;
    }
    Pools().unitPool = this;
}

void ObjectPooler::Start() {
    StartCoroutine(Preload());
}

engine::Routine ObjectPooler::Preload() {
    loading = 0.0f;
    objCount = CountCopies(pools, "unit pool");
    // From here on, finished tags can be spawned while later records still wait; a tag not reached
    // yet gives null like an unknown one.
    poolDictionary.emplace();
    for (const Pool& record : pools) {
        Copies copies;
        MakeCopies(record, objCount, loading, [&](engine::GameObject* copy) {
            copy->SetName(record.tag);
            copies.emplace_back(copy);
        });
        (*poolDictionary)[record.tag] = std::move(copies);
        // The loop holds its place in `pools` across frames, so that vector must not be changed
        // until the preload ends.
        co_await engine::NextFrame();
    }
    isLoadComplete = true;
}

// Scans in creation order and does not mark the copy as taken; the caller has to activate it, or
// the next call would return the same one.
engine::GameObject* ObjectPooler::TakeFree(std::string_view tag) {
    if (!poolDictionary) return nullptr;
    auto it = poolDictionary->find(tag);
    if (it == poolDictionary->end()) return nullptr;
    // Copies that went down with a scene loaded directly stay as dead entries and are passed over.
    for (const auto& ref : it->second)
        if (engine::GameObject* obj = ref.get(); obj && !obj->IsDestroying() && !obj->activeInHierarchy())
            return obj;
    return nullptr;
}

engine::GameObject* ObjectPooler::SpawnFromPool(std::string_view tag) {
    engine::GameObject* obj = TakeFree(tag);
    if (!obj) return nullptr;
    obj->SetActive(true);
    // The position and rotation stay as the last use left them; the overload below sets those and
    // leaves the scale alone.
    obj->transform()->SetLocalScale(engine::Vector3::one());
    Spawned(obj);
    return obj;
}

engine::GameObject* ObjectPooler::SpawnFromPool(std::string_view tag, engine::Vector3 position,
                                                engine::Quaternion rotation) {
    engine::GameObject* obj = TakeFree(tag);
    if (!obj) return nullptr;
    obj->SetActive(true);
    obj->transform()->SetPosition(position);
    obj->transform()->SetRotation(rotation);
    Spawned(obj);
    return obj;
}

// Accepts whatever object it is given without checking that it came from this pool, so callers
// must pass pooled copies.
bool ObjectPooler::Despawn(engine::GameObject* obj) {
    if (!obj) return false;
    Return(obj);
    // A networked copy leaves the network; the next use gets a fresh id.
    if (auto* view = obj->GetComponent<kits::NetworkView>()) view->SetViewID(0);
    return true;
}

void ObjectPooler::DespawnAll() {
    // Stands before the dictionary check so that effects are returned even if the unit pool has
    // not been filled.
    if (ObjectFastPooler* effects = ObjectFastPooler::Instance()) effects->DespawnAll();
    if (!poolDictionary) return;
    for (auto& [tag, copies] : *poolDictionary)
        for (const auto& ref : copies)
            if (engine::GameObject* obj = ref.get(); obj && !obj->IsDestroying()) Despawn(obj);
}

// ---------------------------------------------------------------- effect pool

bool ObjectPoolsLoaded() {
    // Also true while neither pooler has woken, so the answer means something once both have
    // registered.
    const ObjectPooler* units = ObjectPooler::Instance();
    const ObjectFastPooler* effects = ObjectFastPooler::Instance();
    return (!units || units->isLoadComplete) && (!effects || effects->isLoadComplete);
}

ObjectFastPooler* ObjectFastPooler::Instance() {
    return Pools().effectPool.get();
}

void ObjectFastPooler::Awake() {
    ObjectFastPooler* live = Instance();
    if (live && live != this && !live->IsDestroying()) {
        engine::Destroy(gameObject());
        return;
    }
    Pools().effectPool = this;
}

void ObjectFastPooler::Start() {
    StartCoroutine(Preload());
}

engine::Routine ObjectFastPooler::Preload() {
    loading = 0.0f;
    objCount = CountCopies(pools, "effect pool");
    poolDictionary.emplace();
    for (const Pool& record : pools) {
        Copies copies;
        MakeCopies(record, objCount, loading, [&](engine::GameObject* copy) { copies.emplace_back(copy); });
        (*poolDictionary)[record.tag] = std::move(copies);
        co_await engine::NextFrame();
    }
    isLoadComplete = true;
}

engine::GameObject* ObjectFastPooler::SpawnFromPool(std::string_view tag, engine::Vector3 position,
                                                    engine::Quaternion rotation) {
    if (!poolDictionary) return nullptr;
    auto it = poolDictionary->find(tag);
    if (it == poolDictionary->end()) return nullptr;
    Copies& queue = it->second;
    // Dead entries (gone with a directly loaded scene) go to the back without being handed out.
    for (size_t tries = 0; tries < queue.size(); ++tries) {
        engine::Ref<engine::GameObject> front = queue.front();
        queue.pop_front();
        queue.push_back(front);
        engine::GameObject* obj = front.get();
        if (!obj || obj->IsDestroying()) continue;
        // A copy still in use is not switched off first; it is moved while active.
        obj->SetActive(true);
        obj->transform()->SetPosition(position);
        obj->transform()->SetRotation(rotation);
        Spawned(obj);
        return obj;
    }
    return nullptr;
}

bool ObjectFastPooler::Despawn(engine::GameObject* obj) {
    if (!obj) return false;
    // The queue is left alone, so a copy returned early still waits for its turn. Network ids are
    // not touched here, unlike in the unit pool.
    Return(obj);
    return true;
}

void ObjectFastPooler::DespawnAll() {
    if (!poolDictionary) return;
    for (auto& [tag, copies] : *poolDictionary)
        for (const auto& ref : copies)
            if (engine::GameObject* obj = ref.get(); obj && !obj->IsDestroying()) Despawn(obj);
}

// ---------------------------------------------------------------- records

void LoadPoolTable(engine::Engine& e) {
    constexpr std::string_view kFile = "pools.json";
    auto records = ReadContentRecord<PoolTable::Records>(kFile);
    auto check = [&](const std::vector<PoolRecord>& pools, const char* pool, int minSize) {
        std::set<std::string> tags;
        for (const PoolRecord& r : pools) {
            if (r.tag.empty()) ThrowContentError(kFile, std::string(pool) + " has a record without a tag");
            // Preload assigns the copies by tag, so a second record would replace the first one's
            // copies, which would live on out of reach.
            if (!tags.insert(r.tag).second)
                ThrowContentError(kFile, std::string(pool) + " has the tag '" + r.tag + "' twice");
            if (r.size < minSize)
                ThrowContentError(kFile, std::string(pool) + " record '" + r.tag +
                                             "' needs a size of at least " + std::to_string(minSize));
        }
    };
    check(records.unitPool, "unitPool", 0);
    check(records.effectPool, "effectPool", 1);
    // Reached after both checks have passed, so a faulty file registers nothing. Template names
    // are not checked here; CountCopies logs the missing ones.
    e.data().Emplace<PoolTable>(std::move(records));
}
