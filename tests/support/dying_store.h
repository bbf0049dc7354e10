#pragma once
// A preference store that stands for a process killed in the middle of its saves: the write numbered
// `killAtWrite` (counting from 1) never happens and throws `Killed`, and `committed()` is what a fresh start
// would find on disk then: every change outside a batch, and only the batches that were committed.
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/storage/preference_store.h"

namespace testsupport {

class DyingStore final : public engine::PreferenceStore {
  public:
    struct Killed : std::runtime_error {
        Killed() : std::runtime_error("killed") {}
    };
    using Values = std::map<std::string, Value, std::less<>>;

    explicit DyingStore(int killAtWrite = 0, Values committed = {})
        : killAtWrite_(killAtWrite), committed_(std::move(committed)) {}

    const Values& committed() const { return committed_; }
    int writes() const { return writes_; }
    std::optional<int32_t> CommittedInt(std::string_view key) const {
        auto it = committed_.find(key);
        if (it == committed_.end() || it->second.kind != engine::PreferenceKind::Int || it->second.payload.size() != 4)
            return std::nullopt;
        const auto& p = it->second.payload;
        return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
    }

    bool HasKey(std::string_view key) const override { return Current().count(std::string(key)) > 0; }
    bool DeleteKey(std::string_view key) override {
        Count();
        Current().erase(std::string(key));
        return true;
    }
    bool DeleteAll() override {
        Count();
        Current().clear();
        return true;
    }

  protected:
    bool Write(std::string_view key, engine::PreferenceKind kind, engine::ByteView payload) override {
        Count();
        Current()[std::string(key)] = Value{kind, engine::Bytes(payload.begin(), payload.end())};
        return true;
    }
    std::optional<Value> Read(std::string_view key) const override {
        auto it = Current().find(key);
        if (it == Current().end()) return std::nullopt;
        return it->second;
    }
    bool BeginBatch() override {
        if (batch_) return false;
        batch_ = committed_;
        return true;
    }
    bool CommitBatch() override {
        committed_ = std::move(*batch_);
        batch_.reset();
        return true;
    }
    void RollbackBatch() override { batch_.reset(); }

  private:
    void Count() {
        if (++writes_ == killAtWrite_) throw Killed();
    }
    Values& Current() { return batch_ ? *batch_ : committed_; }
    const Values& Current() const { return batch_ ? *batch_ : committed_; }

    int killAtWrite_ = 0;
    int writes_ = 0;
    Values committed_;
    std::optional<Values> batch_;
};

}  // namespace testsupport
