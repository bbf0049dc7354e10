// The relay wire: every value kind survives a round trip byte for byte, and every malformed form of a
// message is refused with its kind of error.
#include "kits/wire.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using kits::NetArray;
using kits::NetValue;
using kits::PropertyTable;
namespace wire = kits::wire;

// Wraps the number 1 in the given count of arrays: Nested(0) is 1 and Nested(2) is [[1]]. Only the
// arrays count towards the depth limit, so Nested(4) encodes and Nested(5) is refused.
NetValue Nested(int arrays) {
    NetValue v = 1;
    for (int i = 0; i < arrays; ++i)
        v = NetArray{v};
    return v;
}

TEST(Wire, EveryKindRoundTrips) {
    // Several cases sit exactly on a limit: text of kMaxString bytes, kMaxEntries array items, 4
    // nested arrays, 32 table entries and 64-byte keys. The refusal tests below go one past the
    // same limits, so a changed limit has to be changed in both places.
    const std::vector<std::pair<const char*, wire::Item>> cases = {
        {"null", NetValue()},
        {"false", NetValue(false)},
        {"true", NetValue(true)},
        {"int", NetValue(int32_t{-123456789})},
        {"int min", NetValue(std::numeric_limits<int32_t>::min())},
        {"float", NetValue(1.5f)},
        {"float -0", NetValue(-0.0f)},
        {"double", NetValue(3.141592653589793)},
        {"double max", NetValue(std::numeric_limits<double>::max())},
        {"text", NetValue("héllo 한글")},
        {"empty text", NetValue("")},
        {"text of 4 KiB", NetValue(std::string(wire::kMaxString, 'x'))},
        {"vector2", NetValue(engine::Vector2{1.f, -2.f})},
        {"vector3", NetValue(engine::Vector3{1.f, 2.f, 3.f})},
        {"quaternion", NetValue(engine::Quaternion{0.f, 0.f, 0.7f, 0.7f})},
        {"bytes", NetValue(engine::Bytes{0, 255, 128, 7})},
        {"empty bytes", NetValue(engine::Bytes{})},
        {"array", NetValue(NetArray{1, "two", 3.0f, NetValue(), NetArray{true}})},
        {"array of 64", NetValue(NetArray(wire::kMaxEntries, NetValue(7)))},
        {"arrays 4 deep", Nested(4)},
        {"table with a deleting null", PropertyTable{{"Rank", 1}, {"gone", NetValue()}}},
        {"empty table", PropertyTable{}},
        {"table of 32 with 64-byte keys",
         [] {
             PropertyTable t;
             // 62 letters and a two-digit number make 64 bytes. Counting from 10 to 41 keeps every
             // number at two digits and every key different.
             for (int i = 0; i < 32; ++i)
                 t[std::string(62, 'k') + std::to_string(10 + i)] = NetValue(i);
             return t;
         }()},
    };
    for (const auto& [name, item] : cases) {
        SCOPED_TRACE(name);
        wire::Message m(wire::Type::RaiseEvent);
        // The 5 after the item guards its end: a decoder that took one byte too many or too few
        // would misread this second value.
        m.items = {item, NetValue(5)};
        auto bytes = wire::Encode(m);
        ASSERT_TRUE(bytes.ok()) << bytes.error().message;
        auto back = wire::Decode(*bytes);
        ASSERT_TRUE(back.ok()) << back.error().message;
        // Equality alone could miss a lost sign, since -0.0f == 0.0f. Encoding the decoded copy
        // again and comparing bytes catches it.
        EXPECT_EQ(*back, m);
        // Again from the decoded copy: the same bytes.
        EXPECT_EQ(wire::Encode(*back).value(), bytes.value());
    }
}

TEST(Wire, NumbersAndLengthsHaveTheirFixedForm) {
    wire::Message m(wire::Type::Ping);
    m.Add(int32_t{0x01020304}).Add(std::string(200, 'a'));
    const engine::Bytes b = wire::Encode(m).value();
    // One type byte, a tag and four bytes for the int, then a tag, two length bytes and 200
    // letters for the text: 209 in all.
    ASSERT_EQ(b.size(), 1 + 5 + 1 + 2 + 200u);
    EXPECT_EQ(b[0], 0x02);  // Ping
    EXPECT_EQ((engine::Bytes{b[1], b[2], b[3], b[4], b[5]}),
              (engine::Bytes{2, 4, 3, 2, 1}));                                     // little-endian
    // 200 is 0xc8. Its low seven bits, 0x48, go first with the continuation bit 0x80 set, giving
    // 0xc8; the remaining 1 follows as 0x01.
    EXPECT_EQ((engine::Bytes{b[6], b[7], b[8]}), (engine::Bytes{5, 0xc8, 0x01}));  // LEB128 200
}

// Builds a raw message without the encoder, so it can hold what Encode would refuse. The default
// type is a valid one, which makes the body the cause of the refusal.
engine::Bytes Msg(std::initializer_list<uint8_t> body, uint8_t type = 0x02) {
    engine::Bytes b{type};
    b.insert(b.end(), body);
    return b;
}

// Takes b by value, so calls can be nested and the caller's bytes stay as they were.
engine::Bytes Append(engine::Bytes b, const engine::Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return b;
}

// Writes a length seven bits at a time, lowest first, with 0x80 on every byte but the last. 65
// takes one byte, 0x41; 16381 takes two, 0xfd 0x7f. The do-while makes 0 come out as one byte
// instead of none.
engine::Bytes Leb(uint64_t n) {
    engine::Bytes b;
    do {
        uint8_t x = n & 0x7f;
        n >>= 7;
        b.push_back(n ? (x | 0x80) : x);
    } while (n);
    return b;
}

engine::Bytes TextItem(size_t n) {
    return Append(Append({5}, Leb(n)), engine::Bytes(n, 'x'));
}

TEST(Wire, MalformedFormsAreRefused) {
    using K = wire::WireErrorKind;
    // Five array headers of one element each, closed by a null, so the nesting depth is the only
    // thing wrong.
    engine::Bytes deep = Msg({});
    for (int i = 0; i < 5; ++i)
        deep = Append(deep, {10, 1});
    deep = Append(deep, {0});
    // All 65 nulls are really there; were they left out, the message would be cut short as well as
    // too wide.
    engine::Bytes wide = Append(Msg({10}), Leb(65));
    for (int i = 0; i < 65; ++i)
        wide.push_back(0);
    // Each entry is a key length of 2, the key and a null. The second letter runs from 'A' to 'a',
    // so the 33 keys differ and only their number breaks a rule.
    engine::Bytes manyKeys = Append(Msg({11}), Leb(33));
    for (int i = 0; i < 33; ++i)
        manyKeys = Append(manyKeys, {2, 'k', static_cast<uint8_t>('A' + i), 0});

    // Bytes that end early are Truncated, bytes that break the format are Malformed, and anything
    // past a limit is TooLarge. The order of checks matters: the text claiming 2^40 bytes carries
    // none of them, yet must be TooLarge, so the limit is tested before the bytes that are left.
    const std::vector<std::tuple<const char*, engine::Bytes, K>> cases = {
        {"empty", {}, K::Truncated},
        {"unknown type", Msg({}, 0x7f), K::UnknownType},
        {"type zero", Msg({}, 0x00), K::UnknownType},
        {"int cut short", Msg({2, 1, 2}), K::Truncated},
        {"double cut short", Msg({4, 1, 2, 3, 4, 5, 6, 7}), K::Truncated},
        {"quaternion cut short", Msg({8, 0, 0, 0, 0}), K::Truncated},
        {"bool without its byte", Msg({1}), K::Truncated},
        {"bool of 2", Msg({1, 2}), K::Malformed},
        {"unknown tag", Msg({12}), K::Malformed},
        {"text cut short", Msg({5, 5, 'a', 'b'}), K::Truncated},
        {"length cut short", Msg({5, 0x80}), K::Truncated},
        {"over-long length", Msg({5, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}),
         K::Malformed},
        {"bad UTF-8", Msg({5, 2, 0xc3, 0x28}), K::Malformed},
        {"overlong UTF-8", Msg({5, 2, 0xc0, 0xaf}), K::Malformed},
        {"UTF-16 surrogate", Msg({5, 3, 0xed, 0xa0, 0x80}), K::Malformed},
        {"bad UTF-8 key", Msg({11, 1, 1, 0xff, 0}), K::Malformed},
        {"text of 4 KiB and a byte", Append(Msg({}), TextItem(wire::kMaxString + 1)), K::TooLarge},
        {"text claiming 2^40 bytes", Append(Msg({5}), Leb(uint64_t{1} << 40)), K::TooLarge},
        {"bytes cut short", Msg({9, 4, 1, 2}), K::Truncated},
        {"array cut short", Msg({10, 3, 0, 0}), K::Truncated},
        {"array of 65", wide, K::TooLarge},
        {"arrays 5 deep", deep, K::TooLarge},
        {"table of 33", manyKeys, K::TooLarge},
        {"key of 65 bytes", Append(Append(Msg({11, 1}), Leb(65)), engine::Bytes(65, 'k')), K::TooLarge},
        {"key given twice", Msg({11, 2, 1, 'a', 0, 1, 'a', 0}), K::Malformed},
        {"table cut short", Msg({11, 2, 1, 'a', 0}), K::Truncated},
        {"message of 16 KiB and a byte", Append(Msg({9}), Append(Leb(16381), engine::Bytes(16381, 0))),
         K::TooLarge},
        {"message of 65 KiB", Append(Msg({9}), Append(Leb(65 * 1024), engine::Bytes(65 * 1024, 0))),
         K::TooLarge},
    };
    for (const auto& [name, bytes, kind] : cases) {
        SCOPED_TRACE(name);
        auto r = wire::Decode(bytes);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, kind) << r.error().message;
        EXPECT_FALSE(r.error().message.empty());
    }
    // The largest message passes.
    auto largest = Append(Msg({9}), Append(Leb(16380), engine::Bytes(16380, 0)));
    // Type byte, tag, two length bytes and 16380 data bytes make exactly 16384. The refused case
    // above has 16381 data bytes and is one over.
    ASSERT_EQ(largest.size(), wire::kMaxMessage);
    EXPECT_TRUE(wire::Decode(largest).ok());
}

TEST(Wire, EncodingRefusesWhatDecodingWould) {
    PropertyTable many;
    for (int i = 0; i < 33; ++i)
        many["k" + std::to_string(i)] = NetValue(i);
    // The counterpart of the decoding limits: a sender finds out before anything goes out. In the
    // last case the data alone fills kMaxMessage, so the type, tag and length bytes push it over.
    const std::vector<std::pair<const char*, wire::Item>> cases = {
        {"text of 4 KiB and a byte", NetValue(std::string(wire::kMaxString + 1, 'x'))},
        {"text not UTF-8", NetValue(std::string("\xff"))},
        {"arrays 5 deep", Nested(5)},
        {"array of 65", NetValue(NetArray(65, NetValue(1)))},
        {"table of 33", many},
        {"key of 65 bytes", PropertyTable{{std::string(65, 'k'), 1}}},
        {"message over 16 KiB", NetValue(engine::Bytes(wire::kMaxMessage, 0))},
    };
    for (const auto& [name, item] : cases) {
        SCOPED_TRACE(name);
        wire::Message m(wire::Type::RaiseEvent);
        m.items = {item};
        EXPECT_FALSE(wire::Encode(m).ok());
    }
}

// Fields reads a message's items in order, each call naming the kind it expects. The first
// mismatch is kept as the error, and Done is true only when no read failed and no item is left.
TEST(Wire, FieldsCheckEachItemsKind) {
    wire::Message m(wire::Type::Hello);
    m.Add(1).Add("app").Add(PropertyTable{{"a", 1}});
    {
        wire::Fields f(m);
        EXPECT_EQ(f.Int(), 1);
        EXPECT_EQ(f.Name(), "app");
        EXPECT_EQ(f.Table().size(), 1u);
        EXPECT_TRUE(f.Done());
    }
    {
        wire::Fields f(m);
        f.Int();
        f.Int();                          // a text
        // The message does hold a table, but after the failed read an empty one comes back. A
        // handler can therefore read all its fields and check once at the end.
        EXPECT_EQ(f.Table().size(), 0u);  // a failed read sticks
        EXPECT_FALSE(f.Done());
        // Items are counted from 1 in the error text: the second Int met "app", the second item.
        EXPECT_NE(f.error().find("item 2"), std::string::npos) << f.error();
    }
    {
        wire::Fields f(m);
        f.Int();
        // The argument is the longest name accepted: "app" has three characters and the limit is
        // two.
        EXPECT_TRUE(f.Name(2).empty());  // longer than asked
        EXPECT_FALSE(f.ok());
    }
    {
        wire::Fields f(m);
        f.Int();
        EXPECT_FALSE(f.Done());  // items left over
    }
}

TEST(Wire, RoomOptionsTravelAsATable) {
    // isOpen is left at its default on purpose of the check below: it has to come back true
    // although nothing here set it.
    kits::RoomOptions o;
    o.maxPlayers = 2;
    o.isVisible = false;
    o.customRoomPropertiesForLobby = {"Rank", "C0"};
    o.publishUserId = true;
    o.cleanupCacheOnLeave = false;
    o.playerTtl = 30000;
    o.emptyRoomTtl = -1;
    auto back = wire::OptionsFromTable(wire::OptionsTable(o));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->maxPlayers, 2);
    EXPECT_FALSE(back->isVisible);
    EXPECT_TRUE(back->isOpen);
    EXPECT_EQ(back->customRoomPropertiesForLobby, o.customRoomPropertiesForLobby);
    EXPECT_TRUE(back->publishUserId);
    EXPECT_FALSE(back->cleanupCacheOnLeave);
    EXPECT_EQ(back->playerTtl, 30000);
    EXPECT_EQ(back->emptyRoomTtl, -1);
    // A known key with a value of the wrong kind refuses the whole table instead of falling back
    // to a default. The same holds inside a list, where the lobby names must be texts.
    EXPECT_FALSE(wire::OptionsFromTable({{"maxPlayers", "two"}}).ok());
    EXPECT_FALSE(wire::OptionsFromTable({{"lobby", NetArray{1}}}).ok());
}

}  // namespace
