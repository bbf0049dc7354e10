#pragma once
// A match request the player answered in the overlay's mailbox, as the main window hands it to the game.
#include <string>

struct MatchRequestData {
    std::string sender_id;
    std::string sender_name;
    std::string title;
    std::string message;
};
