/*
 * Builds and reads the text lines of the friend protocol. StatusLine and BattleLine write what
 * ParseChatProtocolLine takes apart, so word order and spaces must match on both sides.
 */
#include "arena/chat_protocol.h"

#include <charconv>

// Neighbouring marks give an empty word: "6 " split at a space gives "6" and "". The result has at
// least one word, even for empty text, so fields[0] below exists.
std::vector<std::string> SplitAll(std::string_view text, std::string_view marks) {
    std::vector<std::string> words;
    size_t from = 0;
    for (size_t at = text.find_first_of(marks); at != std::string_view::npos;
         at = text.find_first_of(marks, from)) {
        words.emplace_back(text.substr(from, at - from));
        from = at + 1;
    }
    words.emplace_back(text.substr(from));
    return words;
}

ChatProtocolLine ParseChatProtocolLine(std::string_view text) {
    ChatProtocolLine line;
    const size_t space = text.find(' ');
    // Without a space the length is npos, which takes the whole text.
    line.word = std::string(text.substr(0, space));
    if (space == std::string_view::npos) return line;
    line.rest = std::string(text.substr(space + 1));
    const std::string& rest = *line.rest;
    if (line.word == ">Status") {
        const std::vector<std::string> fields = SplitAll(rest, " ");
        const std::optional<int> status = WholeNumber(fields[0]);
        if (status && fields.size() >= 2) {
            line.status = status;
            line.statusMessage = fields[1];
        }
    } else if (line.word == ">Battle") {
        // "Ann Lee r42" gives "Ann Lee" and "r42"; a room name must therefore hold no space.
        const size_t last = rest.rfind(' ');
        if (last != std::string::npos) {
            line.battleNickName = rest.substr(0, last);
            line.battleRoomName = rest.substr(last + 1);
        }
    }
    return line;
}

std::string StatusLine(int status, std::string_view message) {
    return ">Status " + std::to_string(status) + " " + std::string(message);
}

std::string BattleLine(std::string_view nickName, std::string_view roomName) {
    return ">Battle " + std::string(nickName) + " " + std::string(roomName);
}
