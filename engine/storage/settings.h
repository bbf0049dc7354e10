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

#include "engine/codec/json_record.h"
#include "engine/core/engine.h"

namespace engine {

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
