/*
 * Turns a JSON array into push messages, all or nothing: the first entry of the wrong shape ends
 * the parse with an error. Loading reads the text under a size limit and passes it to the parser.
 * The parser knows no file name, so the loader adds it to a parse error.
 */
#include "app/push_file.h"

#include "engine/codec/json_record.h"
#include "engine/storage/app_folders.h"

namespace app {

namespace {
// 16 shifted left by 20 bits is 16,777,216 bytes, or 16 MiB.
constexpr uint64_t kMaxPushFileBytes = uint64_t{16} << 20;
}  // namespace

engine::Result<std::vector<kits::PushMessage>> ParsePushMessages(std::string_view json) {
    auto parsed = engine::ParseJson(json);
    if (!parsed) return engine::Error{"is not JSON: " + parsed.error().message};
    if (!parsed->is_array()) return engine::Error{"should be a JSON array of messages"};
    std::vector<kits::PushMessage> messages;
    for (size_t i = 0; i < parsed->size(); ++i) {
        const engine::OrderedJson& entry = (*parsed)[i];
        // Counted from 1 for the reader: entry 0 is reported as message 1.
        const std::string where = "message " + std::to_string(i + 1);
        if (!entry.is_object()) return engine::Error{where + " is not an object"};
        kits::PushMessage message;
        // A missing id is accepted, but one that is present and not a string, null included, is an
        // error.
        if (auto id = entry.find("id"); id != entry.end()) {
            if (!id->is_string()) return engine::Error{where + ": \"id\" should be a text"};
            message.messageId = id->get<std::string>();
        }
        auto data = entry.find("data");
        // The end test has to come first, since an end iterator must not be dereferenced. An empty
        // object passes and gives a message without pairs.
        if (data == entry.end() || !data->is_object())
            return engine::Error{where + ": \"data\" should be an object of texts"};
        for (const auto& [key, value] : data->items()) {
            if (!value.is_string()) return engine::Error{where + ": \"" + key + "\" should be a text"};
            message.data.emplace_back(key, value.get<std::string>());
        }
        messages.push_back(std::move(message));
    }
    return messages;
}

engine::Result<std::vector<kits::PushMessage>> LoadPushFile(const std::filesystem::path& file) {
    // Devices and FIFOs are refused as --input refuses them.
    auto text = engine::ReadTextFile(file, kMaxPushFileBytes);
    if (!text) return engine::Error{text.error().message};
    auto messages = ParsePushMessages(*text);
    // Parser errors such as "is not JSON" read as a sentence only with the file name in front.
    if (!messages) return engine::Error{file.string() + " " + messages.error().message};
    return messages;
}

}  // namespace app
