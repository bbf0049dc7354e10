#pragma once
// Arrays saved as JSON: a JSON object whose one field "items" holds the array.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/codec/json_record.h"

class JsonHelper {
  public:
    template <class T>
    struct Wrapper {
        std::vector<T> items;
        static constexpr auto Fields() { return std::tuple{engine::Field("items", &Wrapper::items)}; }
    };

    // Compact, or indented with `prettyPrint`; elements as the record writer writes them.
    template <class T>
    static std::string ToJson(const std::vector<T>& array, bool prettyPrint = false) {
        return engine::ToJson(Wrapper<T>{array}, prettyPrint);
    }

    // The array of the "items" field; nothing for a text without one, for text that is not JSON and for
    // items the record reader refuses.
    template <class T>
    static std::optional<std::vector<T>> FromJson(std::string_view json) {
        auto parsed = engine::ParseJson(json);
        if (!parsed || !parsed->is_object() || !parsed->contains("items")) return std::nullopt;
        Wrapper<T> wrapper;
        if (!engine::FromJsonValue(*parsed, wrapper)) return std::nullopt;
        return std::move(wrapper.items);
    }
};
