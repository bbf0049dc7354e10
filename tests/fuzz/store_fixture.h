#pragma once
// For the fuzz targets that run the game's loaders: a preference store kept in a map that can be copied and
// compared whole, so a target can tell that a load left every stored value byte for byte as it was.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/storage/preference_store.h"

namespace fuzzgame {

class MapStore final : public engine::PreferenceStore {
  public:
    using Values = std::map<std::string, std::pair<engine::PreferenceKind, engine::Bytes>, std::less<>>;
    const Values& values() const { return values_; }
    void Reset(Values values) { values_ = std::move(values); }

    bool HasKey(std::string_view key) const override { return values_.find(key) != values_.end(); }
    bool DeleteKey(std::string_view key) override {
        if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
        return true;
    }
    bool DeleteAll() override {
        values_.clear();
        return true;
    }

  protected:
    bool Write(std::string_view key, engine::PreferenceKind kind, engine::ByteView payload) override {
        values_.insert_or_assign(std::string(key),
                                 std::pair{kind, engine::Bytes(payload.begin(), payload.end())});
        return true;
    }
    std::optional<Value> Read(std::string_view key) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return Value{it->second.first, it->second.second};
    }
    bool BeginBatch() override {
        if (before_) return false;
        before_ = values_;
        return true;
    }
    bool CommitBatch() override {
        before_.reset();
        return true;
    }
    void RollbackBatch() override {
        if (before_) values_ = std::move(*before_);
        before_.reset();
    }

  private:
    Values values_;
    std::optional<Values> before_;
};

}  // namespace fuzzgame
