/*
 * Turns a type's run-time name into its bare class name. Template arguments go first, as they may
 * hold "::" themselves: "a::Foo<b::Bar>" becomes "a::Foo", then "Foo".
 */
#include "foundation/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

std::string DemangledTypeName(const std::type_info& type) {
    int status = 0;
    // The demangled text is allocated with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    std::string out = status == 0 && name ? std::string(name.get()) : std::string(type.name());
    // Only the class's own name: no namespace or template arguments.
    if (size_t angle = out.find('<'); angle != std::string::npos) out.erase(angle);
    if (size_t colon = out.rfind("::"); colon != std::string::npos) out.erase(0, colon + 2);
    return out;
}
