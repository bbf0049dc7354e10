#pragma once
// The friend protocol's lines, sent as private chat messages: a word starting with ">" and, after the first
// space, its fields. Parsing touches nothing; the chat manager acts on what it reads.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/whole_number.h"

struct ChatProtocolLine {
    std::string word;                 // up to the first space (the whole line without one)
    std::optional<std::string> rest;  // after the first space; none without one
    // ">Status <number> <message>": read when the first field is a whole number and a second one follows;
    // the message is the second field only.
    std::optional<int> status;
    std::string statusMessage;
    // ">Battle <nickname> <room>": split at the last space, so a nickname keeps its spaces; none without a
    // space in the rest.
    std::optional<std::string> battleNickName, battleRoomName;
};

ChatProtocolLine ParseChatProtocolLine(std::string_view text);

// The lines the chat manager sends with fields.
std::string StatusLine(int status, std::string_view message);
std::string BattleLine(std::string_view nickName, std::string_view roomName);

// Split at every one of `marks`, keeping empty words (the protocol's last word may be empty).
std::vector<std::string> SplitAll(std::string_view text, std::string_view marks);
