#pragma once
// JSON through nlohmann, and records mapped to and from JSON by field name.
//
//   struct Block {
//       int value = 0;
//       int level = 0;
//       static constexpr auto Fields() {
//           return std::tuple{engine::Field("value", &Block::value), engine::Field("level", &Block::level)};
//       }
//   };
//   std::string text = engine::ToJson(block);          // {"value":0,"level":0}
//   engine::Status read = engine::FromJson(text, block);
//
// Fields may be bools, integers, floats, doubles, strings, enums (as their numbers), records, and
// std::vector or std::array of these. Output lists the fields in declaration order. Reading: a missing
// field keeps its value, an unknown one is ignored, a wrong type (or an integer out of the field's range)
// fails and leaves the record as it was.
#include <array>
#include <charconv>
#include <concepts>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/core/result.h"

namespace engine {

using OrderedJson = nlohmann::ordered_json;

template <class T, class M>
struct FieldDef {
    const char* name;
    M T::*member;
};
template <class T, class M>
constexpr FieldDef<T, M> Field(const char* name, M T::*member) {
    return {name, member};
}

template <class T>
concept JsonRecord = requires {
    T::Fields();
};

// Any JSON text; an error for text that is not JSON.
Result<OrderedJson> ParseJson(std::string_view text);
// Compact, or indented by four spaces; text that is not valid UTF-8 is written with U+FFFD in its place.
std::string DumpJson(const OrderedJson& json, bool indented = false);

namespace json_detail {

template <class>
struct IsStdVector : std::false_type {};
template <class X, class A>
struct IsStdVector<std::vector<X, A>> : std::true_type {};
template <class>
struct IsStdArray : std::false_type {};
template <class X, size_t N>
struct IsStdArray<std::array<X, N>> : std::true_type {};

// A float as the double that prints as its shortest text, so 0.1f is written as 0.1.
double FloatForJson(float f);
std::string TypeName(const OrderedJson& j);

template <class V>
OrderedJson Encode(const V& v) {
    if constexpr (JsonRecord<V>) {
        OrderedJson out = OrderedJson::object();
        std::apply([&](const auto&... f) { ((out[f.name] = Encode(v.*(f.member))), ...); }, V::Fields());
        return out;
    } else if constexpr (IsStdVector<V>::value || IsStdArray<V>::value) {
        OrderedJson out = OrderedJson::array();
        for (const auto& e : v)
            out.push_back(Encode(static_cast<const typename V::value_type&>(e)));
        return out;
    } else if constexpr (std::is_enum_v<V>) {
        return OrderedJson(static_cast<std::underlying_type_t<V>>(v));
    } else if constexpr (std::is_same_v<V, float>) {
        return OrderedJson(FloatForJson(v));
    } else {
        static_assert(std::is_arithmetic_v<V> || std::is_same_v<V, std::string>, "unsupported field type");
        return OrderedJson(v);
    }
}

template <class I>
bool DecodeInteger(const OrderedJson& j, I& out) {
    if (j.is_number_unsigned()) {
        const auto u = j.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<I>::max())) return false;
        out = static_cast<I>(u);
        return true;
    }
    if (!j.is_number_integer()) return false;
    const auto s = j.get<int64_t>();
    if constexpr (std::is_unsigned_v<I>) {
        if (s < 0 || static_cast<uint64_t>(s) > static_cast<uint64_t>(std::numeric_limits<I>::max()))
            return false;
    } else {
        if (s < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
            s > static_cast<int64_t>(std::numeric_limits<I>::max()))
            return false;
    }
    out = static_cast<I>(s);
    return true;
}

template <class V>
bool Decode(const OrderedJson& j, V& out, const std::string& at, std::string& error) {
    auto wrong = [&](const char* expected) {
        error = (at.empty() ? std::string("record") : at) + ": expected " + expected + ", got " + TypeName(j);
        return false;
    };
    if constexpr (JsonRecord<V>) {
        if (!j.is_object()) return wrong("an object");
        bool ok = true;
        std::apply(
            [&](const auto&... f) {
                auto one = [&](const auto& field) {
                    if (!ok) return;
                    auto it = j.find(field.name);
                    if (it == j.end()) return;
                    ok = Decode(*it, out.*(field.member),
                                at.empty() ? std::string(field.name) : at + "." + field.name, error);
                };
                (one(f), ...);
            },
            V::Fields());
        return ok;
    } else if constexpr (IsStdVector<V>::value || IsStdArray<V>::value) {
        if (!j.is_array()) return wrong("an array");
        if constexpr (IsStdArray<V>::value) {
            if (j.size() != std::tuple_size_v<V>) {
                error = at + ": expected " + std::to_string(std::tuple_size_v<V>) + " items, got " +
                        std::to_string(j.size());
                return false;
            }
        } else {
            out.clear();
            out.reserve(j.size());
        }
        for (size_t i = 0; i < j.size(); ++i) {
            typename V::value_type item{};
            if (!Decode(j[i], item, at + "[" + std::to_string(i) + "]", error)) return false;
            if constexpr (IsStdArray<V>::value)
                out[i] = std::move(item);
            else
                out.push_back(std::move(item));
        }
        return true;
    } else if constexpr (std::is_enum_v<V>) {
        std::underlying_type_t<V> n{};
        if (!DecodeInteger(j, n)) return wrong("an integer (enum)");
        out = static_cast<V>(n);
        return true;
    } else if constexpr (std::is_same_v<V, bool>) {
        if (!j.is_boolean()) return wrong("true or false");
        out = j.get<bool>();
        return true;
    } else if constexpr (std::is_integral_v<V>) {
        if (!DecodeInteger(j, out))
            return wrong(j.is_number_integer() ? "an integer in range" : "an integer");
        return true;
    } else if constexpr (std::is_floating_point_v<V>) {
        if (!j.is_number()) return wrong("a number");
        out = static_cast<V>(j.get<double>());
        return true;
    } else {
        static_assert(std::is_same_v<V, std::string>, "unsupported field type");
        if (!j.is_string()) return wrong("a string");
        out = j.get<std::string>();
        return true;
    }
}

}  // namespace json_detail

template <JsonRecord T>
OrderedJson ToJsonValue(const T& record) {
    return json_detail::Encode(record);
}

template <JsonRecord T>
std::string ToJson(const T& record, bool indented = false) {
    return DumpJson(json_detail::Encode(record), indented);
}

template <JsonRecord T>
Status FromJsonValue(const OrderedJson& json, T& record) {
    T read = record;
    std::string error;
    if (!json_detail::Decode(json, read, "", error)) return Error{std::move(error)};
    record = std::move(read);
    return Status::Ok();
}

template <JsonRecord T>
Status FromJson(std::string_view text, T& record) {
    auto json = ParseJson(text);
    if (!json) return json.error();
    return FromJsonValue(*json, record);
}

}  // namespace engine
