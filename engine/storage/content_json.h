#pragma once
// Reading the game's JSON content files (skeletons, animator graphs, the clip table) from data/.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// A name that may become one file name under data/: letters, digits, '_', '-' and '.', not starting with
// '.', so that no name read from data or code can reach outside its folder.
bool IsSafeContentName(std::string_view name);
// A relative path of safe names separated by '/' (no absolute paths, no "..").
bool IsSafeContentPath(std::string_view path);

// The parsed file, or nothing with `error` telling why (missing, unreadable, not JSON).
std::optional<nlohmann::json> ReadJsonFile(const std::filesystem::path& file, std::string* error);

}  // namespace engine
