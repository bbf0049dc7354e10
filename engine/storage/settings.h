#pragma once
// The game's settings file (settings.json in the content folder), read once per engine with typed getters.
//
//   int size = engine::Settings::Get().GetInt("friendCap", 50);
//
// A missing file, or one that is not a JSON object, throws std::runtime_error naming the file: the app
// stops with that message. A key of another type than asked for is logged and gives the default.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/codec/json_record.h"
#include "engine/core/engine.h"

namespace engine {

// One run's changes of the settings: each key names a member of the file's object, dots a member of an object
// member ("realtime.relay"); each value is JSON when it parses as JSON, else a text. A key the file does not
// have, or a value of another kind than the file's (any number for a number), is an error naming it; the
// settings are then left as they were.
Status ApplySettingOverrides(OrderedJson& settings,
                             const std::vector<std::pair<std::string, std::string>>& overrides);

class Settings final : public EngineSystem {
  public:
    explicit Settings(Engine& engine);
    // The current engine's settings, read on first use.
    static Settings& Get();

    const std::filesystem::path& path() const { return path_; }
    const OrderedJson& json() const { return json_; }

    bool Has(std::string_view key) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    int GetInt(std::string_view key, int defaultValue = 0) const;
    double GetDouble(std::string_view key, double defaultValue = 0.0) const;
    bool GetBool(std::string_view key, bool defaultValue = false) const;

  private:
    const OrderedJson* Find(std::string_view key) const;
    void WrongType(std::string_view key, const char* expected) const;

    std::filesystem::path path_;
    OrderedJson json_;
};

}  // namespace engine
