#pragma once
// A projectile a unit fires. Scaffolding: only what its hit box reads (its side is its object tag, its
// stat, the attachment of the last contact, its hit box); flight, launches and its own hits come with the
// projectiles issue.
#include <string>

#include "engine/core/engine.h"
#include "foundation/heros_data.h"

class AttackBullet;

class BulletControll : public engine::Component {
  public:
    HeroStat stat;
    std::string currentAttachmentName;
    engine::Ref<AttackBullet> attackBullet;
};
