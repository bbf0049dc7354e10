// The files the command line hands the game: the first byte says which, the rest is the file's text.
// - An even byte: an --input replay. A text it takes queues one event a line it did not skip, all of them
//   by the last frame; a text it refuses names the line, quotes only a little printable text of it, and
//   leaves the replay empty even when one was loaded before.
// - An odd byte: a --push file. Messages it takes, written back as a file, read as the same messages, and
//   writing those again gives the same text; a refusal says why.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "app/push_file.h"
#include "engine/codec/json_record.h"
#include "engine/core/input.h"
#include "engine/desktop/input_replay.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool Printable(std::string_view text) {
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7f) return false;
    }
    return true;
}

// Lines with something else than blanks before a comment.
size_t EventLines(std::string_view text) {
    size_t lines = 0, pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        line = line.substr(0, line.find('#'));
        if (line.find_first_not_of(" \t\r") != std::string_view::npos) ++lines;
    }
    return lines;
}

void Replay(std::string_view text) {
    engine::InputReplay replay;
    std::string error;
    FUZZ_CHECK(replay.Parse("1 down 10 20\n2 up 10 20\n", &error));
    FUZZ_CHECK(replay.size() == 2);
    if (!replay.Parse(text, &error)) {
        FUZZ_CHECK(replay.size() == 0 && replay.finished());
        FUZZ_CHECK(error.starts_with("line ") && Printable(error));
        // The line number, the sentence, and at most two quoted words of 24 characters and "...".
        FUZZ_CHECK(error.size() <= 160);
        return;
    }
    FUZZ_CHECK(replay.size() == EventLines(text));
    engine::InputState input;
    replay.QueueUpTo(std::numeric_limits<uint64_t>::max(), input);
    FUZZ_CHECK(replay.finished());
}

std::string PushFile(const std::vector<kits::PushMessage>& messages) {
    engine::OrderedJson file = engine::OrderedJson::array();
    for (const kits::PushMessage& m : messages) {
        engine::OrderedJson entry = engine::OrderedJson::object();
        if (!m.messageId.empty()) entry["id"] = m.messageId;
        engine::OrderedJson data = engine::OrderedJson::object();
        for (const auto& [key, value] : m.data)
            data[key] = value;
        entry["data"] = std::move(data);
        file.push_back(std::move(entry));
    }
    return engine::DumpJson(file);
}

void Push(std::string_view text) {
    auto messages = app::ParsePushMessages(text);
    if (!messages) {
        FUZZ_CHECK(!messages.error().message.empty());
        return;
    }
    const std::string once = PushFile(*messages);
    auto again = app::ParsePushMessages(once);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again->size() == messages->size());
    for (size_t i = 0; i < again->size(); ++i) {
        FUZZ_CHECK((*again)[i].messageId == (*messages)[i].messageId);
        FUZZ_CHECK((*again)[i].data == (*messages)[i].data);
    }
    FUZZ_CHECK(PushFile(*again) == once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0)
        Replay(text);
    else
        Push(text);
    return 0;
}
