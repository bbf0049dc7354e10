/*
 * Wraps nlohmann's parser and writer so that malformed text comes back as an Error instead of an
 * exception, and gives the record templates their float conversion and the type names for their
 * messages.
 */
#include "engine/codec/json_record.h"

#include <cmath>

namespace engine {

Result<OrderedJson> ParseJson(std::string_view text) {
    OrderedJson j = OrderedJson::parse(text, nullptr, false);
    if (j.is_discarded()) return Error{"not valid JSON"};
    return j;
}

std::string DumpJson(const OrderedJson& json, bool indented) {
    return json.dump(indented ? 4 : -1, ' ', false, OrderedJson::error_handler_t::replace);
}

namespace json_detail {

// Goes through the float's shortest text: widening 0.1f directly would give 0.10000000149011612,
// while reading "0.1" back gives the double that prints as 0.1.
double FloatForJson(float f) {
    if (!std::isfinite(f)) return static_cast<double>(f);
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    double d = static_cast<double>(f);
    if (ec == std::errc()) std::from_chars(buf, end, d);
    return d;
}

std::string TypeName(const OrderedJson& j) {
    if (j.is_number_integer()) return "an integer";
    if (j.is_number_float()) return "a fractional number";
    if (j.is_string()) return "a string";
    if (j.is_boolean()) return "a bool";
    if (j.is_null()) return "null";
    if (j.is_array()) return "an array";
    if (j.is_object()) return "an object";
    return j.type_name();
}

}  // namespace json_detail

}  // namespace engine
