#pragma once
// The values the realtime and chat services carry: room and player properties, remote-call arguments,
// raised-event content, state streams and chat messages. Each value keeps its type; a receiver that wants
// a number may read int, float and double alike (AsDouble and friends).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/core/bytes.h"
#include "engine/core/math.h"

namespace kits {

class NetValue;
using NetArray = std::vector<NetValue>;

class NetValue {
  public:
    // The alternatives, in this order; a null value is the empty one.
    using Storage = std::variant<std::monostate, bool, int32_t, float, double, std::string, engine::Vector2,
                                 engine::Vector3, engine::Quaternion, engine::Bytes, NetArray>;

    NetValue() = default;
    NetValue(std::nullptr_t) {}
    NetValue(bool v) : v_(v) {}
    NetValue(int32_t v) : v_(v) {}
    // Enumerations travel as their number.
    template <class E>
    requires std::is_enum_v<E> NetValue(E v) : v_(static_cast<int32_t>(v)) {}
    NetValue(float v) : v_(v) {}
    NetValue(double v) : v_(v) {}
    NetValue(std::string v) : v_(std::move(v)) {}
    NetValue(std::string_view v) : v_(std::string(v)) {}
    NetValue(const char* v) : v_(std::string(v ? v : "")) {}
    NetValue(engine::Vector2 v) : v_(v) {}
    NetValue(engine::Vector3 v) : v_(v) {}
    NetValue(engine::Quaternion v) : v_(v) {}
    NetValue(engine::Bytes v) : v_(std::move(v)) {}
    NetValue(NetArray v) : v_(std::move(v)) {}

    const Storage& storage() const { return v_; }
    bool IsNull() const { return v_.index() == 0; }
    template <class T>
    bool Is() const {
        return std::holds_alternative<T>(v_);
    }
    // The value when it holds exactly T, else null.
    template <class T>
    const T* Get() const {
        return std::get_if<T>(&v_);
    }

    // Numbers: an int, float or double, whichever it holds.
    std::optional<double> Number() const;
    double AsDouble(double fallback = 0.0) const { return Number().value_or(fallback); }
    float AsFloat(float fallback = 0.0f) const;
    // A float or double is cut toward zero; one out of range gives the fallback.
    int32_t AsInt(int32_t fallback = 0) const;
    bool AsBool(bool fallback = false) const;
    std::string AsString(std::string_view fallback = {}) const;

    // "int", "float", "string", ... for messages to maintainers.
    std::string_view TypeName() const { return TypeName(v_.index()); }
    static std::string_view TypeName(size_t index);
    std::string ToString() const;

    bool operator==(const NetValue& other) const { return v_ == other.v_; }

  private:
    Storage v_;
};

// Properties of a room or a player, by key in key order. In a change, a null value removes its key.
using PropertyTable = std::map<std::string, NetValue, std::less<>>;

// Applies `changes` to `table`: set keys take the new value, null ones are removed.
void MergeProperties(PropertyTable& table, const PropertyTable& changes);

// "(int, float)" for messages to maintainers.
std::string DescribeTypes(const NetArray& values);

}  // namespace kits
