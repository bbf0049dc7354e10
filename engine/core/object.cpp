#include "engine/core/object.h"

namespace engine {

namespace {
uint64_t g_nextInstanceId = 0;  // ids only need to be unique within the process
}

Object::Object() : id_(++g_nextInstanceId) {}

Object::~Object() {
    if (!life_) return;
    life_->alive = false;
    detail::Release(life_);
}

}  // namespace engine
