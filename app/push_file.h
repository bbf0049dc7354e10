#pragma once
// The --push file: push messages for the in-process push service, as a JSON array of objects
//
//   [{"id": "welcome-1", "data": {"Gem": "100", "Title": "Welcome", "Body": "A gift for you"}}]
//
// "data" (required) holds text values, kept in the file's order; "id" (optional) is the message's id, so
// an id given twice is one message delivered twice.
#include <filesystem>
#include <string_view>
#include <vector>

#include "engine/core/result.h"
#include "kits/push_analytics.h"

namespace app {

engine::Result<std::vector<kits::PushMessage>> ParsePushMessages(std::string_view json);
engine::Result<std::vector<kits::PushMessage>> LoadPushFile(const std::filesystem::path& file);

}  // namespace app
