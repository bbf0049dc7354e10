#pragma once
// Content files of the data folder. A missing or malformed file is an error naming the file
// (std::runtime_error): the app stops at start with that message, never with an empty table.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/codec/json_record.h"
#include "engine/core/engine.h"

std::filesystem::path ContentPath(std::string_view fileName);
[[noreturn]] void ThrowContentError(std::string_view fileName, std::string_view problem);
// The file's JSON, which must be an object.
engine::OrderedJson ReadContentJson(std::string_view fileName);

// The file read as one record (missing fields keep their defaults).
template <engine::JsonRecord T>
T ReadContentRecord(std::string_view fileName) {
    T record{};
    if (engine::Status read = engine::FromJsonValue(ReadContentJson(fileName), record); !read)
        ThrowContentError(fileName, read.message());
    return record;
}
