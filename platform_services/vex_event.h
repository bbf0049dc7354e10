#pragma once
// A connector event: handlers called in the order they were added. A handler added with an owner (a
// component or object) is dropped once that owner is destroyed or marked for it, so an event raised after a
// window's scene was unloaded never reaches the window.
//
//   connector->OnLogin.Add(this, [this](bool ok) { Logged(ok); });
#include <algorithm>
#include <functional>
#include <vector>

#include "engine/core/object.h"

template <class... Args>
class VexEvent {
  public:
    using Handler = std::function<void(Args...)>;

    // Returns a number for Remove.
    int Add(engine::Object* owner, Handler handler) { return Insert(owner, true, std::move(handler)); }
    int Add(Handler handler) { return Insert(nullptr, false, std::move(handler)); }
    void Remove(int id) {
        std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
    }
    void RemoveOwner(const engine::Object* owner) {
        std::erase_if(entries_, [owner](const Entry& e) { return e.owned && e.owner.get() == owner; });
    }
    // Live handlers.
    size_t size() const {
        return static_cast<size_t>(
            std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return Live(e); }));
    }

    // Handlers added while it runs are called from the next raise on; an exception of a handler passes to the
    // caller and stops the rest.
    void Raise(Args... args) {
        std::erase_if(entries_, [](const Entry& e) { return !Live(e); });
        std::vector<int> ids;
        ids.reserve(entries_.size());
        for (const Entry& e : entries_)
            ids.push_back(e.id);
        for (int id : ids) {
            // A handler may remove itself or others; each is looked up again.
            auto it =
                std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
            if (it == entries_.end() || !Live(*it)) continue;
            Handler h = it->handler;
            h(args...);
        }
    }

  private:
    struct Entry {
        int id = 0;
        bool owned = false;
        engine::Ref<engine::Object> owner;
        Handler handler;
    };
    static bool Live(const Entry& e) {
        if (!e.handler) return false;
        if (!e.owned) return true;
        engine::Object* o = e.owner.get();
        return o && !o->IsDestroying();
    }
    int Insert(engine::Object* owner, bool owned, Handler handler) {
        Entry e;
        e.id = nextId_++;
        e.owned = owned;
        e.owner = engine::Ref<engine::Object>(owner);
        e.handler = std::move(handler);
        entries_.push_back(std::move(e));
        return entries_.back().id;
    }

    std::vector<Entry> entries_;
    int nextId_ = 1;
};
