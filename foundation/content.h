#pragma once
// Content files of the data folder. A missing or malformed file is an error naming the file
// (std::runtime_error): the app stops at start with that message, never with an empty table.
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// Every object of the file's array `arrayName` has exactly T's columns: a missing column would silently
// keep its default and a misspelt one would be dropped, so either stops the start naming the row.
template <engine::JsonRecord T>
void CheckColumns(std::string_view fileName, const engine::OrderedJson& json, const char* arrayName,
                  const char* keyColumn) {
    auto rows = json.find(arrayName);
    if (rows == json.end() || !rows->is_array()) return;
    // T's columns, sorted, to pass the rows that have exactly them at a glance; a row that does not is
    // looked at column by column for the message. An object's keys are unique, so as many known keys as
    // T has columns are all of them.
    static const std::vector<std::string_view> columns = [] {
        std::vector<std::string_view> names;
        std::apply([&](const auto&... field) { (names.emplace_back(field.name), ...); }, T::Fields());
        std::sort(names.begin(), names.end());
        return names;
    }();
    auto exactlyColumns = [&](const engine::OrderedJson& row) {
        if (row.size() != columns.size()) return false;
        for (const auto& [name, value] : row.items())
            if (!std::binary_search(columns.begin(), columns.end(), std::string_view(name))) return false;
        return true;
    };
    for (size_t i = 0; i < rows->size(); ++i) {
        const engine::OrderedJson& row = (*rows)[i];
        if (!row.is_object() || exactlyColumns(row)) continue;
        std::string at = std::string("\"") + arrayName + "\" row " + std::to_string(i);
        if (auto key = row.find(keyColumn); key != row.end() && key->is_string())
            at += " ('" + key->get<std::string>() + "')";
        auto need = [&](const char* column) {
            if (!row.contains(column)) ThrowContentError(fileName, at + " has no column \"" + column + "\"");
        };
        std::apply([&](const auto&... field) { (need(field.name), ...); }, T::Fields());
        for (const auto& column : row.items()) {
            const std::string& name = column.key();
            const bool known =
                std::apply([&](const auto&... field) { return ((name == field.name) || ...); }, T::Fields());
            if (!known) ThrowContentError(fileName, at + " has an unknown column \"" + name + "\"");
        }
    }
}
