/*
 * Turns the settings document into checked realtime settings, gives room errors a readable text,
 * and answers questions about the players of a room snapshot. The functions keep no state between
 * calls; the room queries read only the player list they are called on.
 */
#include "kits/realtime.h"

#include <algorithm>

#include "kits/relay_connection.h"

namespace kits {

// Checks run in order and the first failure is returned, so a caller gets either fully checked
// settings or one message. A document without the "realtime" key yields the struct's defaults
// before any check runs.
engine::Result<RealtimeSettings> RealtimeSettings::FromSettings(const engine::OrderedJson& settings) {
    RealtimeSettings read;
    if (!settings.is_object()) return engine::Error{"settings: expected an object"};
    auto it = settings.find("realtime");
    if (it == settings.end()) return read;
    if (engine::Status s = engine::FromJsonValue(*it, read); !s)
        return engine::Error{"realtime: " + s.message()};
    if (read.serializationRate < 0) return engine::Error{"realtime: serializationRate below 0"};
    // The address is parsed only to reject a bad one early; the settings keep the text. An empty
    // relay skips the check because it selects the in-process hub.
    if (!read.relay.empty())
        if (auto address = ParseRelayAddress(read.relay); !address)
            return engine::Error{"realtime: " + address.error().message};
    return read;
}

std::string_view RoomErrorName(RoomError error) {
    switch (error) {
        case RoomError::None:
            return "none";
        case RoomError::NotConnected:
            return "not connected";
        case RoomError::NoMatch:
            return "no room matches";
        case RoomError::NotFound:
            return "no such room";
        case RoomError::Full:
            return "the room is full";
        case RoomError::Closed:
            return "the room is closed";
        case RoomError::NameTaken:
            return "a room of that name exists";
        case RoomError::AlreadyJoined:
            return "this user is in that room";
        case RoomError::InactiveJoiner:
            return "this user is inactive in that room";
        case RoomError::NotInactive:
            return "nothing to rejoin";
        case RoomError::InvalidOptions:
            return "invalid room options";
    }
    // Reached only by a value outside the enum. Without a default label, compilers can warn when a
    // new enumerator has no case.
    return "?";
}

// Can be smaller than players.size(): three entries with one inactive give 2.
int RealtimeRoom::PlayerCount() const {
    return static_cast<int>(
        std::count_if(players.begin(), players.end(), [](const auto& p) { return !p->isInactive; }));
}

// Finds inactive players too, and gives null when no entry has that number.
PlayerRef RealtimeRoom::Player(int actorNumber) const {
    for (const auto& p : players)
        if (p->actorNumber == actorNumber) return p;
    return nullptr;
}

}  // namespace kits
