// Two texts a friend or the store hands the game: the first byte says which, the rest is the text.
// - An even byte: a line of the friend protocol as a chat message brings it. The parse splits it without
//   losing a byte, reads a status or a challenge only from the lines that carry one, and what it read, sent
//   again in the form the game sends, reads as the same fields.
// - An odd byte: the daily cards' stored date. A text read as a day gives a date text that reads as the
//   same day (the very same text when it was written with digits only); a day written as a date text with
//   a year of four digits reads back as that day.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "arena/chat_protocol.h"
#include "screens/shop_manager.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void Line(std::string_view text) {
    const ChatProtocolLine line = ParseChatProtocolLine(text);
    FUZZ_CHECK(line.word.find(' ') == std::string::npos);
    FUZZ_CHECK(line.word + (line.rest ? " " + *line.rest : std::string()) == text);
    if (line.status) {
        FUZZ_CHECK(line.word == ">Status" && line.rest);
        FUZZ_CHECK(line.statusMessage.find(' ') == std::string::npos);
        const std::string sent = StatusLine(*line.status, line.statusMessage);
        const ChatProtocolLine back = ParseChatProtocolLine(sent);
        FUZZ_CHECK(back.status == line.status && back.statusMessage == line.statusMessage);
        FUZZ_CHECK(StatusLine(*back.status, back.statusMessage) == sent);
    } else {
        FUZZ_CHECK(line.statusMessage.empty());
    }
    FUZZ_CHECK(line.battleNickName.has_value() == line.battleRoomName.has_value());
    if (line.battleRoomName) {
        FUZZ_CHECK(line.word == ">Battle" && line.rest);
        FUZZ_CHECK(line.battleRoomName->find(' ') == std::string::npos);
        FUZZ_CHECK(*line.battleNickName + " " + *line.battleRoomName == *line.rest);
        const std::string sent = BattleLine(*line.battleNickName, *line.battleRoomName);
        const ChatProtocolLine back = ParseChatProtocolLine(sent);
        FUZZ_CHECK(back.battleNickName == line.battleNickName && back.battleRoomName == line.battleRoomName);
        FUZZ_CHECK(BattleLine(*back.battleNickName, *back.battleRoomName) == sent);
    }
}

void Date(std::string_view text) {
    if (const std::optional<int64_t> day = ShopManager::ParseDay(text)) {
        const std::string written = ShopManager::DateText(*day);
        FUZZ_CHECK(ShopManager::ParseDay(written) == day);
        FUZZ_CHECK(ShopManager::DateText(*ShopManager::ParseDay(written)) == written);
        const bool digits = text.find_first_not_of("0123456789-") == std::string_view::npos &&
                            text.find('-') == 4 && text.find('-', 5) == 7 &&
                            text.find('-', 8) == std::string_view::npos;
        if (digits) FUZZ_CHECK(written == text);
    }
    // The first bytes as a day count: years 0 to 9999 are what a date text of four digits can hold.
    int32_t days = 0;
    std::memcpy(&days, text.data(), std::min(text.size(), sizeof days));
    const int64_t day = days % 3652425;  // within 10000 years of 1970 either way
    const std::string written = ShopManager::DateText(day);
    const bool fourDigits = written.size() == 10 && written[0] != '-';
    if (fourDigits) FUZZ_CHECK(ShopManager::ParseDay(written) == day);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0)
        Line(text);
    else
        Date(text);
    return 0;
}
