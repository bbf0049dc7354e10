/*
 * Turns a Message into bytes and back, and reads the items of a decoded message one by one. A
 * message is one type byte followed by items up to its end, with no item count; each item opens
 * with a tag that says how to read it. Encode drives Writer and Decode drives Reader, which must
 * agree on tags, limits and byte order. Both stop at the first failure and return an error rather
 * than a partial result. Decode checks the form alone; whether the items suit the type is settled
 * through Fields, which keeps its first error.
 */
#include "kits/wire.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/codec/text_encoding.h"

namespace kits::wire {

namespace {

// Follows the value tags 0 to 10, which are the indices of NetValue's alternatives. An alternative
// appended there would get index 11 and be read as a table.
constexpr uint8_t kTableTag = 11;

// ---------------------------------------------------------------- writing

class Writer {
  public:
    // Room for a typical message at once, not byte by byte.
    explicit Writer(size_t max) : max_(max) { out_.reserve(256); }

    void Byte(uint8_t b) { out_.push_back(b); }
    // Seven bits a byte, lowest first, with the high bit set on all but the last. 300 goes out as
    // 0xAC 0x02: its low seven bits are 0x2C, marked with 0x80, and 2 is left. Zero still takes
    // one byte, hence the do loop.
    void Length(uint64_t n) {
        do {
            uint8_t b = n & 0x7f;
            n >>= 7;
            Byte(n ? (b | 0x80) : b);
        } while (n);
    }
    template <class T>
    void Fixed(T v) {
        // Little-endian on the wire whatever the host, so a big-endian machine reverses the bytes
        // after copying them.
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &v, sizeof(T));
        if constexpr (std::endian::native == std::endian::big) std::reverse(raw, raw + sizeof(T));
        out_.insert(out_.end(), raw, raw + sizeof(T));
    }
    void Raw(const uint8_t* data, size_t n) { out_.insert(out_.end(), data, data + n); }

    // False (with a reason) on a value past a limit.
    bool Text(const std::string& s, size_t max, std::string_view what) {
        // Both checks come before the length is written, and max counts bytes, not characters.
        if (s.size() > max) return Fail(std::string(what) + " of " + std::to_string(s.size()) + " bytes");
        if (!engine::IsValidUtf8(s)) return Fail(std::string(what) + " is not UTF-8");
        Length(s.size());
        Raw(reinterpret_cast<const uint8_t*>(s.data()), s.size());
        return true;
    }

    bool Value(const NetValue& v, int depth) {
        const auto& st = v.storage();
        // The tag is the alternative's index in NetValue, so reordering those alternatives changes
        // the format and breaks the cases of Reader::Value. The int 5 becomes 02 05 00 00 00 and
        // the text "hi" 05 02 68 69.
        Byte(static_cast<uint8_t>(st.index()));
        return std::visit(
            [&](const auto& x) -> bool {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, std::monostate>) {
                    return true;
                } else if constexpr (std::is_same_v<T, bool>) {
                    Byte(x ? 1 : 0);
                    return true;
                } else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, float> ||
                                     std::is_same_v<T, double>) {
                    Fixed(x);
                    return true;
                } else if constexpr (std::is_same_v<T, std::string>) {
                    return Text(x, kMaxString, "a text");
                } else if constexpr (std::is_same_v<T, engine::Vector2>) {
                    Fixed(x.x), Fixed(x.y);
                    return true;
                } else if constexpr (std::is_same_v<T, engine::Vector3>) {
                    Fixed(x.x), Fixed(x.y), Fixed(x.z);
                    return true;
                } else if constexpr (std::is_same_v<T, engine::Quaternion>) {
                    Fixed(x.x), Fixed(x.y), Fixed(x.z), Fixed(x.w);
                    return true;
                } else if constexpr (std::is_same_v<T, engine::Bytes>) {
                    // Compared with the whole message's limit before copying, so a huge block is
                    // turned down early. Encode still checks the total, as several smaller ones
                    // can add up past it.
                    if (x.size() > max_) return Fail("bytes of " + std::to_string(x.size()));
                    Length(x.size());
                    Raw(x.data(), x.size());
                    return true;
                } else {
                    // Depth counts the arrays around this one, 0 at the top, so kMaxDepth of them
                    // may be nested. Only arrays are tested: plain values inside the innermost one
                    // still pass.
                    if (depth >= kMaxDepth) return Fail("arrays nested more than 4 deep");
                    if (x.size() > kMaxEntries) return Fail("an array of " + std::to_string(x.size()));
                    Length(x.size());
                    for (const NetValue& e : x)
                        if (!Value(e, depth + 1)) return false;
                    return true;
                }
            },
            st);
    }

    bool Table(const PropertyTable& t) {
        Byte(kTableTag);
        if (t.size() > kMaxProperties) return Fail("a table of " + std::to_string(t.size()) + " properties");
        Length(t.size());
        // The key goes without a tag, as it can only be a text; the value has one, and its depth
        // starts again at 0.
        for (const auto& [key, value] : t)
            if (!Text(key, kMaxName, "a property key") || !Value(value, 0)) return false;
        return true;
    }

    // Returns false so that callers can fail in one return statement. Bytes already written stay
    // in out_, which Encode then drops.
    bool Fail(std::string message) {
        error_ = std::move(message);
        return false;
    }

    engine::Bytes out_;
    std::string error_;
    size_t max_;
};

// ---------------------------------------------------------------- reading

class Reader {
  public:
    explicit Reader(engine::ByteView in) : in_(in) {}

    bool Byte(uint8_t& b) {
        if (at_ >= in_.size()) return Cut("a byte");
        b = in_[at_++];
        return true;
    }
    bool Length(uint64_t& n, uint64_t max, std::string_view what) {
        n = 0;
        for (int shift = 0;; shift += 7) {
            uint8_t b;
            if (!Byte(b)) return false;
            // Nine bytes carry 63 bits, the last shifted by 56; a tenth is refused, which keeps
            // the shift within the 64-bit result.
            if (shift > 56) return Bad("an over-long length");
            n |= static_cast<uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) break;
        }
        // Checked before the caller uses n to reserve or copy, so a claimed size past max costs no
        // memory.
        if (n > max) return Over(std::string(what) + " of " + std::to_string(n));
        return true;
    }
    template <class T>
    bool Fixed(T& v) {
        if (in_.size() - at_ < sizeof(T)) return Cut("a number");
        uint8_t raw[sizeof(T)];
        // Copied through raw rather than read in place, since a number may start at an unaligned
        // offset.
        std::memcpy(raw, in_.data() + at_, sizeof(T));
        if constexpr (std::endian::native == std::endian::big) std::reverse(raw, raw + sizeof(T));
        std::memcpy(&v, raw, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    bool Text(std::string& s, size_t max, std::string_view what) {
        uint64_t n;
        if (!Length(n, max, what)) return false;
        // A length within max can still run past the input: a text claiming 10 bytes with 4 left
        // is Truncated, not TooLarge.
        if (in_.size() - at_ < n) return Cut(what);
        s.assign(reinterpret_cast<const char*>(in_.data() + at_), n);
        at_ += n;
        if (!engine::IsValidUtf8(s)) return Bad(std::string(what) + " that is not UTF-8");
        return true;
    }

    // The caller has already read the tag, since Decode must look at it first to tell a table from
    // a value. v is assigned only once the whole value has been read.
    bool Value(uint8_t tag, NetValue& v, int depth) {
        switch (tag) {
            case 0:
                v = NetValue();
                return true;
            case 1: {
                uint8_t b;
                if (!Byte(b)) return false;
                // The writer sends just 0 or 1; anything else is Malformed rather than taken as
                // true.
                if (b > 1) return Bad("a bool of " + std::to_string(b));
                v = NetValue(b == 1);
                return true;
            }
            case 2: {
                int32_t x;
                if (!Fixed(x)) return false;
                v = NetValue(x);
                return true;
            }
            case 3: {
                float x;
                if (!Fixed(x)) return false;
                v = NetValue(x);
                return true;
            }
            case 4: {
                double x;
                if (!Fixed(x)) return false;
                v = NetValue(x);
                return true;
            }
            case 5: {
                std::string s;
                if (!Text(s, kMaxString, "a text")) return false;
                v = NetValue(std::move(s));
                return true;
            }
            case 6: {
                engine::Vector2 x;
                if (!Fixed(x.x) || !Fixed(x.y)) return false;
                v = NetValue(x);
                return true;
            }
            case 7: {
                engine::Vector3 x;
                if (!Fixed(x.x) || !Fixed(x.y) || !Fixed(x.z)) return false;
                v = NetValue(x);
                return true;
            }
            case 8: {
                engine::Quaternion x;
                if (!Fixed(x.x) || !Fixed(x.y) || !Fixed(x.z) || !Fixed(x.w)) return false;
                v = NetValue(x);
                return true;
            }
            case 9: {
                uint64_t n;
                // The limit is the size of the whole input, so an impossible claim is TooLarge and
                // one that merely passes the end is Truncated. With 20 bytes of input and 15 left,
                // a length of 30 gives the first and 18 the second.
                if (!Length(n, in_.size(), "bytes")) return false;
                if (in_.size() - at_ < n) return Cut("bytes");
                v = NetValue(engine::Bytes(in_.begin() + at_, in_.begin() + at_ + n));
                at_ += n;
                return true;
            }
            case 10: {
                // Mirrors the writer's limit and bounds the recursion, however deep the input
                // nests its arrays.
                if (depth >= kMaxDepth) return Over("arrays nested more than 4 deep");
                uint64_t n;
                if (!Length(n, kMaxEntries, "an array")) return false;
                NetArray a;
                // n is at most kMaxEntries here, so the reservation is bounded too.
                a.reserve(n);
                for (uint64_t i = 0; i < n; ++i) {
                    uint8_t t;
                    NetValue e;
                    if (!Byte(t)) return false;
                    if (!Value(t, e, depth + 1)) return false;
                    a.push_back(std::move(e));
                }
                v = NetValue(std::move(a));
                return true;
            }
            default:
                return Bad("a value tag " + std::to_string(tag));
        }
    }

    bool Table(PropertyTable& t) {
        uint64_t n;
        if (!Length(n, kMaxProperties, "a table")) return false;
        for (uint64_t i = 0; i < n; ++i) {
            std::string key;
            uint8_t tag;
            NetValue v;
            if (!Text(key, kMaxName, "a property key") || !Byte(tag) || !Value(tag, v, 0)) return false;
            // emplace leaves an existing key alone and reports it, so a repeated key fails the
            // message instead of one value silently winning.
            if (!t.emplace(std::move(key), std::move(v)).second) return Bad("a property key given twice");
        }
        return true;
    }

    bool Cut(std::string_view what) {
        return Fail(WireErrorKind::Truncated, "cut short in " + std::string(what));
    }
    bool Bad(std::string what) { return Fail(WireErrorKind::Malformed, std::move(what)); }
    bool Over(std::string what) { return Fail(WireErrorKind::TooLarge, std::move(what)); }
    bool Fail(WireErrorKind kind, std::string message) {
        // The position counts from the byte after the message type, because Decode passes that
        // part alone. It is where reading stopped: a lone tag 99 fails "at byte 1", as the tag has
        // been consumed.
        error_ = {kind, message + " at byte " + std::to_string(at_)};
        return false;
    }

    bool AtEnd() const { return at_ == in_.size(); }

    engine::ByteView in_;
    // Never goes past in_.size(), as each read checks what is left before moving it. That keeps
    // in_.size() - at_ from wrapping below zero.
    size_t at_ = 0;
    WireError error_;
};

}  // namespace

// Tests four ranges by their first and last members, so numbers in between count as known without
// a look at each. Decode refuses a type outside them: a type added past the end of a range needs
// that bound moved.
bool IsKnownType(uint8_t type) {
    auto in = [&](Type first, Type last) {
        return type >= static_cast<uint8_t>(first) && type <= static_cast<uint8_t>(last);
    };
    return in(Type::Hello, Type::Streams) || in(Type::ChatHello, Type::ChatPublish) ||
           in(Type::Welcome, Type::Redirect) || in(Type::ChatWelcome, Type::ChatUnsubscribed);
}

// Without a default case, compilers that check switches over enums can point out a missing type.
// The "?" covers a number cast to Type that has no name here.
std::string_view TypeName(Type type) {
    switch (type) {
        case Type::Hello:
            return "Hello";
        case Type::Ping:
            return "Ping";
        case Type::SetNickName:
            return "SetNickName";
        case Type::JoinLobby:
            return "JoinLobby";
        case Type::CreateRoom:
            return "CreateRoom";
        case Type::JoinRoom:
            return "JoinRoom";
        case Type::JoinRandom:
            return "JoinRandom";
        case Type::RejoinRoom:
            return "RejoinRoom";
        case Type::LeaveRoom:
            return "LeaveRoom";
        case Type::SetRoomProperties:
            return "SetRoomProperties";
        case Type::SetPlayerProperties:
            return "SetPlayerProperties";
        case Type::SetRoomFlags:
            return "SetRoomFlags";
        case Type::Rpc:
            return "Rpc";
        case Type::RaiseEvent:
            return "RaiseEvent";
        case Type::RemoveCachedEvents:
            return "RemoveCachedEvents";
        case Type::Stream:
            return "Stream";
        case Type::LoadLevel:
            return "LoadLevel";
        case Type::FindFriends:
            return "FindFriends";
        case Type::GetCounts:
            return "GetCounts";
        case Type::Streams:
            return "Streams";
        case Type::Welcome:
            return "Welcome";
        case Type::Pong:
            return "Pong";
        case Type::JoinedLobby:
            return "JoinedLobby";
        case Type::RoomList:
            return "RoomList";
        case Type::CreatedRoom:
            return "CreatedRoom";
        case Type::JoinedRoom:
            return "JoinedRoom";
        case Type::JoinFailed:
            return "JoinFailed";
        case Type::LeftRoom:
            return "LeftRoom";
        case Type::PlayerEntered:
            return "PlayerEntered";
        case Type::PlayerLeft:
            return "PlayerLeft";
        case Type::MasterSwitched:
            return "MasterSwitched";
        case Type::RoomProperties:
            return "RoomProperties";
        case Type::RoomFlags:
            return "RoomFlags";
        case Type::PlayerProperties:
            return "PlayerProperties";
        case Type::RpcCall:
            return "RpcCall";
        case Type::Event:
            return "Event";
        case Type::StreamData:
            return "StreamData";
        case Type::LevelLoaded:
            return "LevelLoaded";
        case Type::FriendList:
            return "FriendList";
        case Type::Counts:
            return "Counts";
        case Type::Error:
            return "Error";
        case Type::Redirect:
            return "Redirect";
        case Type::ChatHello:
            return "ChatHello";
        case Type::ChatSetStatus:
            return "ChatSetStatus";
        case Type::ChatAddFriends:
            return "ChatAddFriends";
        case Type::ChatRemoveFriends:
            return "ChatRemoveFriends";
        case Type::ChatSendPrivate:
            return "ChatSendPrivate";
        case Type::ChatSubscribe:
            return "ChatSubscribe";
        case Type::ChatUnsubscribe:
            return "ChatUnsubscribe";
        case Type::ChatPublish:
            return "ChatPublish";
        case Type::ChatWelcome:
            return "ChatWelcome";
        case Type::ChatPrivate:
            return "ChatPrivate";
        case Type::ChatStatus:
            return "ChatStatus";
        case Type::ChatChannelMessage:
            return "ChatChannelMessage";
        case Type::ChatSubscribed:
            return "ChatSubscribed";
        case Type::ChatUnsubscribed:
            return "ChatUnsubscribed";
    }
    return "?";
}

// Gives a phrase rather than the enumerator's own name, and "?" for a value without a case.
std::string_view DisconnectReasonName(DisconnectReason reason) {
    switch (reason) {
        case DisconnectReason::None:
            return "none";
        case DisconnectReason::NoHello:
            return "no hello";
        case DisconnectReason::UnknownType:
            return "unknown message type";
        case DisconnectReason::Malformed:
            return "malformed message";
        case DisconnectReason::TooLarge:
            return "message too large";
        case DisconnectReason::ProtocolVersion:
            return "another protocol version";
        case DisconnectReason::UserOnline:
            return "user id already online";
        case DisconnectReason::RateLimit:
            return "over the message rate";
        case DisconnectReason::ServerShutdown:
            return "relay shutting down";
        case DisconnectReason::Timeout:
            return "timed out";
        case DisconnectReason::DirectoryLost:
            return "room directory lost";
    }
    return "?";
}

engine::Result<engine::Bytes> Encode(const Message& message, size_t maxMessage) {
    Writer w(maxMessage);
    w.Byte(static_cast<uint8_t>(message.type));
    // Items go out in the order they were added, and Fields takes them in that same order. The
    // first that fails ends the encoding, and its error is prefixed with the type's name.
    for (const Item& item : message.items) {
        const bool ok = std::holds_alternative<NetValue>(item) ? w.Value(std::get<NetValue>(item), 0)
                                                               : w.Table(std::get<PropertyTable>(item));
        if (!ok) return engine::Error{std::string(TypeName(message.type)) + ": " + w.error_};
    }
    // The total is known only now; the limits on single items do not bound their sum.
    if (w.out_.size() > maxMessage)
        return engine::Error{std::string(TypeName(message.type)) + ": a message of " +
                             std::to_string(w.out_.size()) + " bytes"};
    // out_ is a member of w, so without std::move the return would copy it.
    return std::move(w.out_);
}

engine::Result<Message, WireError> Decode(engine::ByteView bytes, size_t maxMessage) {
    // Size, emptiness and type are checked in this order before an item is read: bytes[0] needs a
    // non-empty input, and the cast to Type below needs a number IsKnownType accepts.
    if (bytes.size() > maxMessage)
        return WireError{WireErrorKind::TooLarge, "a message of " + std::to_string(bytes.size()) + " bytes"};
    if (bytes.empty()) return WireError{WireErrorKind::Truncated, "an empty message"};
    if (!IsKnownType(bytes[0]))
        return WireError{WireErrorKind::UnknownType, "message type " + std::to_string(bytes[0])};
    Message m(static_cast<Type>(bytes[0]));
    m.items.reserve(8);  // as many as most messages hold
    Reader r(bytes.subspan(1));
    while (!r.AtEnd()) {
        uint8_t tag;
        if (!r.Byte(tag)) return r.error_;
        // A table is accepted here and nowhere deeper: Value has no case for kTableTag, so one
        // inside an array or as a property's value is refused as a bad tag.
        if (tag == kTableTag) {
            PropertyTable t;
            if (!r.Table(t)) return r.error_;
            m.items.emplace_back(std::move(t));
        } else {
            NetValue v;
            if (!r.Value(tag, v, 0)) return r.error_;
            m.items.emplace_back(std::move(v));
        }
    }
    return m;
}

// ---------------------------------------------------------------- fields

const Item* Fields::Next(std::string_view want) {
    // After a failure nothing more is handed out, so a caller may read a whole message without
    // checks in between and ask once at the end.
    if (!ok()) return nullptr;
    if (at_ >= items_.size()) {
        Fail("item " + std::to_string(at_ + 1) + " missing, wanted " + std::string(want));
        return nullptr;
    }
    // From here on at_ equals the taken item's number counted from 1, which is why the other
    // methods put it in their messages as it is, while the missing item above is at_ + 1.
    return &items_[at_++];
}

void Fields::Fail(std::string message) {
    // The first message stays, as it names the item where reading went wrong.
    if (ok()) error_ = std::move(message);
}

// Shared by the typed readers: takes the next item and returns it if it is a value that fits
// accepts, else records why and returns null. fits is a plain function pointer, so the lambdas
// passed in cannot capture anything.
const NetValue* Fields::NextOf(std::string_view want, bool (*fits)(const NetValue&)) {
    const Item* item = Next(want);
    if (!item) return nullptr;
    const NetValue* v = std::get_if<NetValue>(item);
    if (!v) {
        Fail("item " + std::to_string(at_) + " is a table, wanted " + std::string(want));
        return nullptr;
    }
    if (!fits(*v)) {
        Fail("item " + std::to_string(at_) + " is " + std::string(v->TypeName()) + ", wanted " +
             std::string(want));
        return nullptr;
    }
    return v;
}

// No conversion: a float or double fails even if whole, and the caller gets 0. The dereference
// relies on NextOf having checked the type.
int32_t Fields::Int() {
    const NetValue* v = NextOf("an int", [](const NetValue& x) { return x.Is<int32_t>(); });
    return v ? *v->Get<int32_t>() : 0;
}

bool Fields::Bool() {
    const NetValue* v = NextOf("a bool", [](const NetValue& x) { return x.Is<bool>(); });
    // False both for a false in the message and for a failure; ok() tells them apart.
    return v && *v->Get<bool>();
}

std::optional<bool> Fields::OptionalBool() {
    const NetValue* v =
        NextOf("a bool or null", [](const NetValue& x) { return x.Is<bool>() || x.IsNull(); });
    // A null in the message and a failed read both give nullopt; here too ok() tells which it was.
    if (!v || v->IsNull()) return std::nullopt;
    return *v->Get<bool>();
}

// Takes whichever values NetValue::Number converts, unlike the exact match of Int.
double Fields::Number() {
    const NetValue* v = NextOf("a number", [](const NetValue& x) { return x.Number().has_value(); });
    return v ? *v->Number() : 0.0;
}

// Copies, for a caller that keeps the text; the result of TextView points into the message's items
// and must not outlive them.
std::string Fields::Text(size_t maxBytes) {
    return std::string(TextView(maxBytes));
}

std::string_view Fields::TextView(size_t maxBytes) {
    const NetValue* v = NextOf("a text", [](const NetValue& x) { return x.Is<std::string>(); });
    if (!v) return {};
    // The limit is in bytes, so letters outside ASCII count more than once; a text of exactly
    // maxBytes passes.
    if (v->Get<std::string>()->size() > maxBytes) {
        Fail("item " + std::to_string(at_) + " is a text of more than " + std::to_string(maxBytes) +
             " bytes");
        return {};
    }
    return *v->Get<std::string>();
}

NetValue Fields::Value() {
    return ValueView();
}

const NetValue& Fields::ValueView() {
    // Static, because a reference is returned and must outlive the call. A failure and a null in
    // the message look the same to the caller until it asks ok().
    static const NetValue kNull;
    const NetValue* v = NextOf("a value", [](const NetValue&) { return true; });
    return v ? *v : kNull;
}

NetArray Fields::Array() {
    return ArrayView();
}

const NetArray& Fields::ArrayView() {
    // An empty array as the fallback lets IntArray and NameArray loop over a failed read without a
    // test of their own.
    static const NetArray kEmpty;
    const NetValue* v = NextOf("an array", [](const NetValue& x) { return x.Is<NetArray>(); });
    return v ? *v->Get<NetArray>() : kEmpty;
}

PropertyTable Fields::Table() {
    const Item* item = Next("a table");
    const PropertyTable* t = item ? std::get_if<PropertyTable>(item) : nullptr;
    // Next has reported a missing item already, so only one of the wrong kind is left to report.
    if (item && !t) Fail("item " + std::to_string(at_) + " is a value, wanted a table");
    return ok() && t ? *t : PropertyTable();
}

std::vector<int> Fields::IntArray() {
    std::vector<int> out;
    for (const NetValue& e : ArrayView()) {
        // One wrong element discards the ints gathered so far. at_ names the array among the
        // message's items, not the element within it.
        if (!e.Is<int32_t>()) {
            Fail("item " + std::to_string(at_) + " holds a " + std::string(e.TypeName()) + ", wanted ints");
            return {};
        }
        out.push_back(*e.Get<int32_t>());
    }
    return out;
}

std::vector<std::string> Fields::NameArray(size_t maxBytes) {
    std::vector<std::string> out;
    for (const NetValue& e : ArrayView()) {
        // Get gives null for another type, so the test below covers both a wrong type and a name
        // longer than maxBytes.
        const std::string* s = e.Get<std::string>();
        if (!s || s->size() > maxBytes) {
            Fail("item " + std::to_string(at_) + " holds something other than names");
            return {};
        }
        out.push_back(*s);
    }
    return out;
}

bool Fields::Done() {
    // Meant as the last call, since items left over are an error: five items with three read fail
    // with "2 items more than the message takes". An earlier failure keeps its own message.
    if (ok() && at_ != items_.size())
        Fail(std::to_string(items_.size() - at_) + " items more than the message takes");
    return ok();
}

// ---------------------------------------------------------------- room descriptions

void AddPlayer(Message& m, int actor, const std::string& userId, const std::string& nickName, bool inactive,
               const PropertyTable& properties) {
    // Five items in a fixed order, to be read back as Int, Text, Text, Bool and Table.
    m.Add(actor).Add(userId).Add(nickName).Add(inactive).Add(properties);
}

// Options travel by name, so the keys here must match those OptionsFromTable looks up; one renamed
// here alone would be skipped there and leave the default.
PropertyTable OptionsTable(const RoomOptions& o) {
    NetArray lobby;
    for (const std::string& key : o.customRoomPropertiesForLobby)
        lobby.emplace_back(key);
    return {{"maxPlayers", o.maxPlayers},
            {"isVisible", o.isVisible},
            {"isOpen", o.isOpen},
            {"lobby", NetValue(std::move(lobby))},
            {"publishUserId", o.publishUserId},
            {"cleanupCacheOnLeave", o.cleanupCacheOnLeave},
            {"playerTtl", o.playerTtl},
            {"emptyRoomTtl", o.emptyRoomTtl}};
}

engine::Result<RoomOptions> OptionsFromTable(const PropertyTable& t) {
    RoomOptions o;
    std::string bad;
    // T is the field's own type, and the stored value must match it exactly. An absent key leaves
    // the default of RoomOptions. The first mismatch is noted in bad and reading goes on, so the
    // error comes out at the end.
    auto get = [&](std::string_view key, auto& into) {
        using T = std::decay_t<decltype(into)>;
        auto it = t.find(key);
        if (it == t.end()) return;
        if (const T* v = it->second.Get<T>())
            into = *v;
        else if (bad.empty())
            bad = std::string(key) + " is " + std::string(it->second.TypeName());
    };
    get("maxPlayers", o.maxPlayers);
    get("isVisible", o.isVisible);
    get("isOpen", o.isOpen);
    get("publishUserId", o.publishUserId);
    get("cleanupCacheOnLeave", o.cleanupCacheOnLeave);
    get("playerTtl", o.playerTtl);
    get("emptyRoomTtl", o.emptyRoomTtl);
    if (auto it = t.find("lobby"); it != t.end()) {
        const NetArray* a = it->second.Get<NetArray>();
        if (!a) bad = "lobby is " + std::string(it->second.TypeName());
        // With a null a the condition fails at once, so a lobby that is no array adds nothing.
        for (size_t i = 0; a && i < a->size(); ++i) {
            const std::string* key = (*a)[i].Get<std::string>();
            // The limit is the one Table puts on its keys, so a longer entry could not match an
            // encoded property.
            if (!key || key->size() > kMaxName) {
                bad = "lobby holds something other than keys";
                break;
            }
            o.customRoomPropertiesForLobby.push_back(*key);
        }
    }
    // One bad entry fails the whole table; o, though partly filled, is not returned.
    if (!bad.empty()) return engine::Error{"room options: " + bad};
    return o;
}

}  // namespace kits::wire
