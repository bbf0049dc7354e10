#pragma once
// Enum values from their names and back. Each enum read from text lists its members once with
// EnumTraits<E>::Members().
#include <span>
#include <string>
#include <string_view>

#include "engine/net/device_info.h"

template <class E>
struct EnumMember {
    E value;
    std::string_view name;
};

// Specialise with `static std::span<const EnumMember<E>> Members();`.
template <class E>
struct EnumTraits;

namespace ExtensionMethods {

// The member whose name is exactly `value` (case-sensitive); any other text, or null, gives the zero value.
template <class E>
E ToEnum(std::string_view value) {
    for (const EnumMember<E>& m : EnumTraits<E>::Members())
        if (m.name == value) return m.value;
    return E{};
}
template <class E>
E ToEnum(const char* value) {
    return value ? ToEnum<E>(std::string_view(value)) : E{};
}

}  // namespace ExtensionMethods

// The member's name, as it is saved; empty for a value that is no member.
template <class E>
std::string EnumName(E value) {
    for (const EnumMember<E>& m : EnumTraits<E>::Members())
        if (m.value == value) return std::string(m.name);
    return {};
}

// The engine's language list, whose member names are the languages' English names.
template <>
struct EnumTraits<engine::SystemLanguage> {
    static std::span<const EnumMember<engine::SystemLanguage>> Members();
};
