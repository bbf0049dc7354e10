#pragma once
// Components a system steps in creation order, safe against adds and removes made by the callbacks of
// the pass itself: what is added during a pass joins from the next one, what is removed is skipped.
#include <algorithm>
#include <vector>

namespace engine {

template <class T>
class PassList {
  public:
    void Add(T* item) {
        if (Contains(item)) return;
        if (iterating_) {
            incoming_.push_back(item);
            return;
        }
        Insert(item);
    }
    void Remove(T* item) {
        auto pending = std::find(incoming_.begin(), incoming_.end(), item);
        if (pending != incoming_.end()) incoming_.erase(pending);
        auto it = std::find(items_.begin(), items_.end(), item);
        if (it == items_.end()) return;
        if (iterating_) {
            *it = nullptr;
            holes_ = true;
        } else {
            items_.erase(it);
        }
    }
    bool Contains(const T* item) const {
        return std::find(items_.begin(), items_.end(), item) != items_.end() ||
               std::find(incoming_.begin(), incoming_.end(), item) != incoming_.end();
    }
    template <class F>
    void ForEach(F&& f) {
        iterating_ = true;
        const size_t n = items_.size();
        for (size_t i = 0; i < n; ++i)
            if (T* item = items_[i]) f(item);
        iterating_ = false;
        if (holes_) {
            items_.erase(std::remove(items_.begin(), items_.end(), nullptr), items_.end());
            holes_ = false;
        }
        for (T* item : incoming_)
            Insert(item);
        incoming_.clear();
    }
    // Not to be used while a pass runs.
    const std::vector<T*>& items() const { return items_; }
    size_t size() const { return items_.size() + incoming_.size(); }

  private:
    void Insert(T* item) {
        auto later = [](const T* a, const T* b) { return a->GetInstanceID() < b->GetInstanceID(); };
        items_.insert(std::upper_bound(items_.begin(), items_.end(), item, later), item);
    }
    std::vector<T*> items_;  // by creation (instance id)
    std::vector<T*> incoming_;
    bool iterating_ = false;
    bool holes_ = false;
};

}  // namespace engine
