#pragma once
// The service's networked objects come from the game's unit pool and go back to it, for as long as this
// component lives.
#include "engine/core/component.h"
#include "kits/realtime.h"

class PhotonPoolManager : public engine::Component, public kits::NetworkObjectPool {
  public:
    void Awake() override;
    // The first free object of the pool of that tag, or null.
    engine::GameObject* Instantiate(const std::string& id, engine::Vector3 position,
                                    engine::Quaternion rotation) override;
    void Destroy(engine::GameObject* obj) override;
};
