/*
 * Turns the name of a content file into a parsed JSON object, or throws an error carrying its full
 * path. Reading, parsing and the shape check run in that order, so the message tells which one
 * failed.
 */
#include "foundation/content.h"

#include "engine/storage/app_folders.h"

std::filesystem::path ContentPath(std::string_view fileName) {
    return engine::Engine::Get().config().contentDir / fileName;
}

void ThrowContentError(std::string_view fileName, std::string_view problem) {
    throw std::runtime_error("content file " + ContentPath(fileName).string() + ": " + std::string(problem));
}

engine::OrderedJson ReadContentJson(std::string_view fileName) {
    auto text = engine::ReadTextFile(ContentPath(fileName));
    if (!text) ThrowContentError(fileName, "cannot be read (" + text.error().message + ")");
    auto json = engine::ParseJson(*text);
    if (!json) ThrowContentError(fileName, "is not JSON (" + json.error().message + ")");
    if (!json->is_object()) ThrowContentError(fileName, "is not a JSON object");
    // Moved out of the result, which saves copying the whole tree.
    return std::move(*json);
}
