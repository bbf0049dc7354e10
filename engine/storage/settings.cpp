#include "engine/storage/settings.h"

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/storage/app_folders.h"

namespace engine {

Settings::Settings(Engine& engine) : path_(engine.config().contentDir / "settings.json") {
    auto text = ReadTextFile(path_);
    if (!text)
        throw std::runtime_error("cannot read the settings file " + path_.string() + ": " +
                                 text.error().message);
    auto json = ParseJson(*text);
    if (!json)
        throw std::runtime_error("the settings file " + path_.string() +
                                 " is not JSON: " + json.error().message);
    if (!json->is_object())
        throw std::runtime_error("the settings file " + path_.string() + " is not a JSON object");
    json_ = std::move(*json);
}

Settings& Settings::Get() {
    return Engine::Get().System<Settings>();
}

const OrderedJson* Settings::Find(std::string_view key) const {
    auto it = json_.find(std::string(key));
    return it == json_.end() ? nullptr : &*it;
}

void Settings::WrongType(std::string_view key, const char* expected) const {
    Log::Error(path_.string() + ": \"" + std::string(key) + "\" should be " + expected +
               "; using the default");
}

bool Settings::Has(std::string_view key) const {
    return Find(key) != nullptr;
}

std::string Settings::GetString(std::string_view key, std::string_view defaultValue) const {
    const OrderedJson* v = Find(key);
    if (!v) return std::string(defaultValue);
    if (!v->is_string()) {
        WrongType(key, "a text");
        return std::string(defaultValue);
    }
    return v->get<std::string>();
}

int Settings::GetInt(std::string_view key, int defaultValue) const {
    const OrderedJson* v = Find(key);
    if (!v) return defaultValue;
    int out = 0;
    if (!json_detail::DecodeInteger(*v, out)) {
        WrongType(key, "a whole number in the range of 32 bits");
        return defaultValue;
    }
    return out;
}

double Settings::GetDouble(std::string_view key, double defaultValue) const {
    const OrderedJson* v = Find(key);
    if (!v) return defaultValue;
    if (!v->is_number()) {
        WrongType(key, "a number");
        return defaultValue;
    }
    return v->get<double>();
}

bool Settings::GetBool(std::string_view key, bool defaultValue) const {
    const OrderedJson* v = Find(key);
    if (!v) return defaultValue;
    if (!v->is_boolean()) {
        WrongType(key, "true or false");
        return defaultValue;
    }
    return v->get<bool>();
}

}  // namespace engine
