#pragma once
// The relay's wire: one ENet packet is one message, a type byte followed by items, each item a tag byte and
// its value. A value travels exactly as NetValue holds it (tags 0 to 10, in the order of its alternatives:
// null, bool as one byte 0 or 1, int32, float and double little-endian, text as a length and UTF-8 bytes,
// Vector2/3 and Quaternion as floats, bytes as a length and the bytes, an array as a count and its values);
// tag 11 is a property table (a count, then key text and value per entry; a null value deletes its key).
// Lengths and counts are unsigned LEB128.
//
// Decoding never trusts the bytes: a cut message, a bad tag, text that is not UTF-8, a value past a limit or
// arrays nested too deep give a WireError, never a crash or a partial message.
//
//   wire::Message m{wire::Type::Hello};
//   m.Add(wire::kProtocolVersion).Add("my-app").Add("1").Add("S12").Add("Vaelkin");
//   auto bytes = wire::Encode(m);        // Result<Bytes>
//   auto back = wire::Decode(*bytes);    // Result<Message, WireError>
//   wire::Fields f(*back);
//   int version = f.Int(); std::string app = f.Name(); ...; if (!f.Done()) reject(f.error());
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/bytes.h"
#include "engine/core/result.h"
#include "kits/net_value.h"
#include "kits/realtime.h"

namespace kits::wire {

inline constexpr int32_t kProtocolVersion = 1;

inline constexpr size_t kMaxMessage = 16 * 1024;  // bytes of one message, type byte included
inline constexpr size_t kMaxName = 64;            // user ids, nicknames, app ids, methods, keys, channels
inline constexpr size_t kMaxRoomName = 128;
inline constexpr size_t kMaxString = 4 * 1024;  // a text value
inline constexpr size_t kMaxEntries = 64;       // elements of one array
inline constexpr int kMaxDepth = 4;             // arrays inside arrays
inline constexpr size_t kMaxProperties = 32;    // entries of one property table

// ENet channels: requests and room traffic in order and reliable; state streams sequenced.
inline constexpr uint8_t kReliableChannel = 0;
inline constexpr uint8_t kSequencedChannel = 1;
inline constexpr size_t kChannelCount = 2;

// Message types. Below 0x80 a client sends them, from 0x80 the relay does; 0x20 to 0x27 and 0xa0 to 0xa5 are
// the chat's.
enum class Type : uint8_t {
    // client -> relay. Room traffic names its room first: the relay drops it unless the sender is active
    // there.
    Hello = 0x01,                // protocol version, app id, app version, user id, nickname
    Ping = 0x02,                 // the client's clock (a number)
    SetNickName = 0x03,          // nickname
    JoinLobby = 0x04,            //
    CreateRoom = 0x05,           // room ("": the relay names it), options, room properties, player properties
    JoinRoom = 0x06,             // room, player properties
    JoinRandom = 0x07,           // expected lobby properties, expected player cap, player properties
    RejoinRoom = 0x08,           // room
    LeaveRoom = 0x09,            // become inactive
    SetRoomProperties = 0x0a,    // room, changes
    SetPlayerProperties = 0x0b,  // room, actor, changes
    SetRoomFlags = 0x0c,         // room, open (bool or null), visible (bool or null)
    Rpc = 0x0d,                  // room, view id, method, target, arguments (array), sent time
    RaiseEvent = 0x0e,  // room, code, content, receivers, caching, target actors (array of int), sent time
    RemoveCachedEvents = 0x0f,  // room, code, key: cached events whose content's first element is key
    Stream = 0x10,              // room, view id, values (array), sent time; on the sequenced channel
    LoadLevel = 0x11,           // room, scene
    FindFriends = 0x12,         // user ids (array of text)
    GetCounts = 0x13,           //
    // The streams of one serialisation tick in one message (a relay counts each message against the sender's
    // rate): room, sent time, then pairs of view id and values (array); on the sequenced channel.
    Streams = 0x14,

    // client -> relay, on a chat connection (one that began with ChatHello; Ping serves both)
    ChatHello = 0x20,          // protocol version, app id, app version, user id
    ChatSetStatus = 0x21,      // status, has a message (bool), message (null when it has none)
    ChatAddFriends = 0x22,     // user ids (array of text)
    ChatRemoveFriends = 0x23,  // user ids
    ChatSendPrivate = 0x24,    // target user id, message
    ChatSubscribe = 0x25,      // channels (array of text)
    ChatUnsubscribe = 0x26,    // channels
    ChatPublish = 0x27,        // channel, message

    // relay -> client
    Welcome = 0x80,           // relay time, protocol version
    Pong = 0x81,              // the client's clock as sent, relay time
    JoinedLobby = 0x82,       //
    RoomList = 0x83,          // count, then per room: name, player count, cap, open, lobby properties
    CreatedRoom = 0x84,       // room
    JoinedRoom = 0x85,        // room, options, properties, master, scene, your actor, count, players
    JoinFailed = 0x86,        // join kind, RoomError, message
    LeftRoom = 0x87,          //
    PlayerEntered = 0x88,     // player: actor, user id ("" unless published or its own), nickname,
                              // inactive, properties
    PlayerLeft = 0x89,        // actor, inactive
    MasterSwitched = 0x8a,    // actor
    RoomProperties = 0x8b,    // sender actor, changes
    RoomFlags = 0x8c,         // sender actor, open, visible
    PlayerProperties = 0x8d,  // sender actor, actor, changes
    RpcCall = 0x8e,           // sender actor, view id, method, target, arguments, sent time
    Event = 0x8f,             // sender actor, code, content, sent time
    StreamData = 0x90,        // sender actor, view id, values, sent time
    LevelLoaded = 0x91,       // sender actor, scene
    FriendList = 0x92,        // count, then per friend: user id, online, in room, room
    Counts = 0x93,            // players, players in rooms, rooms
    Error = 0x94,             // code (ErrorCode), message
    // The room lives on another relay (a shared directory): join kind (as JoinFailed), room, that relay's
    // address "HOST:PORT". The client connects there afresh and asks again.
    Redirect = 0x95,
    // relay -> chat client
    ChatWelcome = 0xa0,         // relay time, protocol version
    ChatPrivate = 0xa1,         // sender, channel ("me:other"), message
    ChatStatus = 0xa2,          // user, status, has a message, message
    ChatChannelMessage = 0xa3,  // channel, sender, message
    ChatSubscribed = 0xa4,      // channels
    ChatUnsubscribed = 0xa5,    // channels
};
bool IsKnownType(uint8_t type);
std::string_view TypeName(Type type);

// Why the relay ends a connection: the data of ENet's disconnect.
enum class DisconnectReason : uint32_t {
    None = 0,
    NoHello = 1,          // anything before hello, or a second hello
    UnknownType = 2,      // a type the relay does not know, one only the relay sends, or one of the other
                          // service (a room message on a chat connection, or the other way round)
    Malformed = 3,        // undecodable bytes, or items that do not fit the type
    TooLarge = 4,         // over the message limit
    ProtocolVersion = 5,  // another protocol version
    UserOnline = 6,       // a user id already online
    RateLimit = 7,        // over the peer's rate
    ServerShutdown = 8,   // the relay stops
    Timeout = 9,          // nothing heard for too long
    DirectoryLost = 10,   // the relay lost its shared room directory: its duels end
};
std::string_view DisconnectReasonName(DisconnectReason reason);

// What an Error message says.
enum class ErrorCode : int32_t {
    CacheFull = 1,          // a cached event past the room's cache cap: not raised
    TooManyProperties = 2,  // a property change that would pass 32 keys: not made
};

enum class WireErrorKind { Truncated, Malformed, TooLarge, UnknownType };
struct WireError {
    WireErrorKind kind = WireErrorKind::Malformed;
    std::string message;
};

using Item = std::variant<NetValue, PropertyTable>;

struct Message {
    Message() = default;
    explicit Message(Type t) : type(t) {}

    Type type = Type::Ping;
    std::vector<Item> items;

    Message& Add(NetValue value) {
        items.emplace_back(std::move(value));
        return *this;
    }
    Message& Add(PropertyTable table) {
        items.emplace_back(std::move(table));
        return *this;
    }
    bool operator==(const Message&) const = default;
};

// Fails on a value past a limit (so a sender learns before the relay would cut it off).
engine::Result<engine::Bytes> Encode(const Message& message, size_t maxMessage = kMaxMessage);
engine::Result<Message, WireError> Decode(engine::ByteView bytes, size_t maxMessage = kMaxMessage);

// Reads the items of a message in order, each of an expected kind; the first mismatch sticks: later reads
// give defaults and Done() is false, naming the item.
class Fields {
  public:
    explicit Fields(const Message& message) : items_(message.items) {}

    int32_t Int();
    bool Bool();
    // A bool, or null for "no change".
    std::optional<bool> OptionalBool();
    // An int, float or double.
    double Number();
    // Text of at most `maxBytes`.
    std::string Text(size_t maxBytes = kMaxString);
    std::string Name(size_t maxBytes = kMaxName) { return Text(maxBytes); }
    NetValue Value();
    NetArray Array();
    PropertyTable Table();
    // The same without a copy: views into the message, valid while it lives and is not changed (an empty
    // text or value, or no elements, on a mismatch).
    std::string_view TextView(size_t maxBytes = kMaxString);
    const NetValue& ValueView();
    const NetArray& ArrayView();
    // Ints of an array.
    std::vector<int> IntArray();
    // Names of an array.
    std::vector<std::string> NameArray(size_t maxBytes = kMaxName);

    bool ok() const { return error_.empty(); }
    // No item left to read.
    bool AtEnd() const { return at_ >= items_.size(); }
    // Every item read, none left over.
    bool Done();
    const std::string& error() const { return error_; }

  private:
    const Item* Next(std::string_view want);
    const NetValue* NextOf(std::string_view want, bool (*fits)(const NetValue&));
    void Fail(std::string message);

    const std::vector<Item>& items_;
    size_t at_ = 0;
    std::string error_;
};

// The room and player descriptions of JoinedRoom and PlayerEntered, as items.
void AddPlayer(Message& m, int actor, const std::string& userId, const std::string& nickName, bool inactive,
               const PropertyTable& properties);
// Room options but the room's properties (which travel as a table of their own) as a property table.
PropertyTable OptionsTable(const RoomOptions& options);
// Unknown keys are ignored; a known key of the wrong kind is an error.
engine::Result<RoomOptions> OptionsFromTable(const PropertyTable& table);

}  // namespace kits::wire
