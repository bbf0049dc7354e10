/*
 * Reads, prints and merges values whose type is known only at run time. The As readers return the
 * caller's fallback when the held type does not suit, and the numeric ones share Number() for
 * conversion. Type names are found by position in NetValue::Storage, so a change to that order has
 * to be made here too.
 */
#include "kits/net_value.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace kits {

// int32 and float both fit a double exactly. A bool or a string is no number and gives nullopt.
std::optional<double> NetValue::Number() const {
    if (auto* i = Get<int32_t>()) return static_cast<double>(*i);
    if (auto* f = Get<float>()) return static_cast<double>(*f);
    if (auto* d = Get<double>()) return *d;
    return std::nullopt;
}

float NetValue::AsFloat(float fallback) const {
    if (auto* f = Get<float>()) return *f;
    // An int or double is narrowed here and may be rounded: the int 16777217 comes out as
    // 16777216.
    auto n = Number();
    return n ? static_cast<float>(*n) : fallback;
}

int32_t NetValue::AsInt(int32_t fallback) const {
    if (auto* i = Get<int32_t>()) return *i;
    auto n = Number();
    // NaN has to be caught here: it compares false with both limits below and would reach the
    // cast, which is undefined for it.
    if (!n || !std::isfinite(*n)) return fallback;
    // Cut before the range test, so 2147483647.5 is accepted as 2147483647 while 2147483648.0
    // gives the fallback; -2.9 becomes -2.
    double t = std::trunc(*n);
    if (t < std::numeric_limits<int32_t>::min() || t > std::numeric_limits<int32_t>::max()) return fallback;
    return static_cast<int32_t>(t);
}

// Numbers are not read as truth values: an int 1 gives the fallback.
bool NetValue::AsBool(bool fallback) const {
    if (auto* b = Get<bool>()) return *b;
    return fallback;
}

std::string NetValue::AsString(std::string_view fallback) const {
    if (auto* s = Get<std::string>()) return *s;
    return std::string(fallback);
}

std::string_view NetValue::TypeName(size_t index) {
    // Must list the alternatives in the order of Storage; index 5, for one, is "string".
    static constexpr std::string_view kNames[] = {"null",       "bool",   "int",     "float",
                                                  "double",     "string", "vector2", "vector3",
                                                  "quaternion", "bytes",  "array"};
    return index < std::size(kNames) ? kNames[index] : "?";
}

std::string NetValue::ToString() const {
    std::ostringstream out;
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                out << "null";
            else if constexpr (std::is_same_v<T, bool>)
                out << (v ? "true" : "false");
            else if constexpr (std::is_same_v<T, std::string>)
                out << '"' << v << '"';
            else if constexpr (std::is_same_v<T, engine::Vector2>)
                out << '(' << v.x << ", " << v.y << ')';
            else if constexpr (std::is_same_v<T, engine::Vector3>)
                out << '(' << v.x << ", " << v.y << ", " << v.z << ')';
            else if constexpr (std::is_same_v<T, engine::Quaternion>)
                out << '(' << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ')';
            else if constexpr (std::is_same_v<T, engine::Bytes>)
                out << v.size() << " bytes";
            else if constexpr (std::is_same_v<T, NetArray>) {
                out << '[';
                // Elements print through ToString again, so arrays nest; an int 1 and a string a
                // give [1, "a"].
                for (size_t i = 0; i < v.size(); ++i)
                    out << (i ? ", " : "") << v[i].ToString();
                out << ']';
            } else
                out << v;
        },
        v_);
    return out.str();
}

void MergeProperties(PropertyTable& table, const PropertyTable& changes) {
    for (const auto& [key, value] : changes) {
        // Null means removal and is not stored. Merging {hp: null, map: 2} into {hp: 5, team: 1}
        // leaves {map: 2, team: 1}; removing an absent key does nothing.
        if (value.IsNull())
            table.erase(key);
        else
            table.insert_or_assign(key, value);
    }
}

std::string DescribeTypes(const NetArray& values) {
    std::string out = "(";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += ", ";
        out += values[i].TypeName();
    }
    return out + ")";
}

}  // namespace kits
