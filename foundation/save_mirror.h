#pragma once
// One map of the save mirror: key -> value in the order the keys were first written; writing a key again
// keeps its place and takes the new value, unless the key was dropped in between.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

template <class V>
class SaveMirror {
  public:
    void Set(std::string_view key, V value) {
        auto it = index_.find(std::string(key));
        if (it != index_.end()) {
            entries_[it->second].second = std::move(value);
            return;
        }
        index_.emplace(std::string(key), entries_.size());
        entries_.emplace_back(std::string(key), std::move(value));
    }
    const V* Find(std::string_view key) const {
        auto it = index_.find(std::string(key));
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    // Drops every entry whose key `gone` names; the others keep their order.
    template <class Pred>
    void EraseIf(Pred gone) {
        std::erase_if(entries_, [&](const auto& entry) { return gone(entry.first); });
        index_.clear();
        for (size_t i = 0; i < entries_.size(); ++i)
            index_.emplace(entries_[i].first, i);
    }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

  private:
    std::vector<std::pair<std::string, V>> entries_;
    std::unordered_map<std::string, size_t> index_;
};
