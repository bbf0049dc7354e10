#pragma once
// The plain name of a type ("TalkManager"), for objects named after the class they carry.
#include <string>
#include <typeinfo>

std::string DemangledTypeName(const std::type_info& type);

template <class T>
std::string TypeName() {
    return DemangledTypeName(typeid(T));
}
