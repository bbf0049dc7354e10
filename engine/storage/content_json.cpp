/*
 * Vets names and relative paths before they are used below a content folder, and turns a file's
 * text into a JSON value, reporting failure by return value. The path check cuts its input at each
 * slash and puts the pieces through the name check.
 */
#include "engine/storage/content_json.h"

#include <fstream>
#include <sstream>

namespace engine {

bool IsSafeContentName(std::string_view name) {
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

bool IsSafeContentPath(std::string_view path) {
    if (path.empty()) return false;
    while (true) {
        size_t slash = path.find('/');
        if (!IsSafeContentName(path.substr(0, slash))) return false;
        if (slash == std::string_view::npos) return true;
        // "a/b" leaves "b" for the next round; "a/" leaves an empty piece, which the name check
        // refuses.
        path.remove_prefix(slash + 1);
    }
}

std::optional<nlohmann::json> ReadJsonFile(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + file.string();
        return std::nullopt;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    // With exceptions off, bad syntax gives a discarded value, so it must be tested before use.
    nlohmann::json j = nlohmann::json::parse(buffer.str(), nullptr, false);
    if (j.is_discarded()) {
        if (error) *error = file.string() + " is not valid JSON";
        return std::nullopt;
    }
    return j;
}

}  // namespace engine
