/*
 * Registers itself with the service on waking and hands its spawn and destroy requests to
 * ObjectPooler; without a pooler a spawn gives null and a destroy does nothing.
 */
#include "arena/photon_pool_manager.h"

#include "foundation/object_pooler.h"
#include "kits/services.h"

void PhotonPoolManager::Awake() {
    kits::Services::Get().realtime().SetObjectPool(this, this);
}

engine::GameObject* PhotonPoolManager::Instantiate(const std::string& id, engine::Vector3 position,
                                                   engine::Quaternion rotation) {
    ObjectPooler* pool = ObjectPooler::Instance();
    return pool ? pool->SpawnFromPool(id, position, rotation) : nullptr;
}

void PhotonPoolManager::Destroy(engine::GameObject* obj) {
    if (ObjectPooler* pool = ObjectPooler::Instance()) pool->Despawn(obj);
}
