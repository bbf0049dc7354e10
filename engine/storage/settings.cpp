/*
 * Loads the settings file into one JSON object, lays the run's overrides over it and then answers
 * typed lookups. The constructor throws at the first step that fails, so a finished Settings
 * always holds a JSON object, and the getters build on that. They share one path: Find gives the
 * value or null, a missing key gives the default silently, and a value of the wrong type is logged
 * through WrongType before the default is returned.
 */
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
    if (Status changed = ApplySettingOverrides(*json, engine.config().settingOverrides); !changed)
        throw std::runtime_error(changed.message());
    json_ = std::move(*json);
}

Status ApplySettingOverrides(OrderedJson& settings,
                             const std::vector<std::pair<std::string, std::string>>& overrides) {
    // All overrides go into a copy, so an error in a later one cannot leave the earlier ones half
    // applied.
    OrderedJson changed = settings;
    for (const auto& [key, text] : overrides) {
        OrderedJson* at = &changed;
        size_t from = 0;
        while (true) {
            const size_t dot = key.find('.', from);
            const std::string name =
                key.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
            // For "realtime.relay" the first pass finds "realtime" and sets from to 9; the second
            // finds "relay" and stops, as no dot follows. An empty name, as in "a..b", is refused.
            auto it = at->is_object() ? at->find(name) : at->end();
            if (name.empty() || it == at->end()) return Error{"no setting \"" + key + "\" in settings.json"};
            at = &*it;
            if (dot == std::string::npos) break;
            from = dot + 1;
        }
        Result<OrderedJson> parsed = ParseJson(text);
        // A bare 12 parses as a number, so giving a text setting the value 12 takes quotes inside
        // the override: "12".
        OrderedJson value = parsed ? std::move(*parsed) : OrderedJson(text);
        // Whole numbers and fractions count as one kind here, so 5 may replace 0.5.
        const bool sameKind = value.is_number() ? at->is_number() : value.type() == at->type();
        if (!sameKind)
            return Error{"the setting \"" + key + "\" is " + json_detail::TypeName(*at) + ", not " +
                         json_detail::TypeName(value) + " ('" + text + "')"};
        *at = std::move(value);
    }
    settings = std::move(changed);
    return Status::Ok();
}

Settings& Settings::Get() {
    return Engine::Get().System<Settings>();
}

// Looks at top-level members only: a dot in the key is an ordinary character here, unlike in the
// overrides.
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
    // Whole numbers pass too: 5 is read as 5.0.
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
