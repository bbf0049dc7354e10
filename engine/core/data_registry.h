#pragma once
// The game's shared data objects (tables, player state, settings): loaded once, kept for the process.
#include <memory>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class DataObject : public Object {
  public:
    ~DataObject() override = default;
};

class DataRegistry {
  public:
    template <class T>
    T* Add(std::unique_ptr<T> obj) {
        T* raw = obj.get();
        objects_.push_back(std::move(obj));
        return raw;
    }
    template <class T, class... Args>
    T* Emplace(Args&&... args) {
        return Add(std::make_unique<T>(std::forward<Args>(args)...));
    }
    // The first loaded object of a type, or null.
    template <class T>
    T* FindFirst() const {
        for (const auto& o : objects_)
            if (T* t = dynamic_cast<T*>(o.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindAll() const {
        std::vector<T*> out;
        for (const auto& o : objects_)
            if (T* t = dynamic_cast<T*>(o.get())) out.push_back(t);
        return out;
    }
    size_t size() const { return objects_.size(); }

  private:
    std::vector<std::unique_ptr<DataObject>> objects_;
};

}  // namespace engine
