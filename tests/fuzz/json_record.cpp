// JSON records: a text the reader takes, written back, reads as the same record, and writing that again
// gives the same text; a text it refuses leaves the record as it was. The record holds every kind of field
// the mapping knows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/codec/json_record.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

enum class Kind : int8_t { None = 0, Some = 3 };

struct Inner {
    int value = 0;
    std::string name;
    static constexpr auto Fields() {
        return std::tuple{engine::Field("value", &Inner::value), engine::Field("name", &Inner::name)};
    }
};

struct Record {
    bool flag = false;
    int count = 7;
    uint8_t level = 1;
    int64_t stamp = 0;
    uint32_t gold = 0;
    float speed = 0.5f;
    double ratio = 0.25;
    std::string text = "x";
    Kind kind = Kind::None;
    Inner inner;
    std::vector<int> list;
    std::array<float, 2> pair{};
    std::vector<Inner> items;
    static constexpr auto Fields() {
        return std::tuple{engine::Field("flag", &Record::flag),   engine::Field("count", &Record::count),
                          engine::Field("level", &Record::level), engine::Field("stamp", &Record::stamp),
                          engine::Field("gold", &Record::gold),   engine::Field("speed", &Record::speed),
                          engine::Field("ratio", &Record::ratio), engine::Field("text", &Record::text),
                          engine::Field("kind", &Record::kind),   engine::Field("inner", &Record::inner),
                          engine::Field("list", &Record::list),   engine::Field("pair", &Record::pair),
                          engine::Field("items", &Record::items)};
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Any JSON value, written and read again, is the same value.
    if (auto json = engine::ParseJson(text); json.ok()) {
        const std::string once = engine::DumpJson(*json);
        auto again = engine::ParseJson(once);
        FUZZ_CHECK(again.ok());
        FUZZ_CHECK(engine::DumpJson(*again) == once);
    }

    Record record;
    const std::string before = engine::ToJson(record);
    if (!engine::FromJson(text, record).ok()) {
        FUZZ_CHECK(engine::ToJson(record) == before);
        return 0;
    }
    const std::string written = engine::ToJson(record);
    Record back;
    FUZZ_CHECK(engine::FromJson(written, back).ok());
    FUZZ_CHECK(engine::ToJson(back) == written);
    FUZZ_CHECK(engine::ToJson(back, true) == engine::ToJson(record, true));
    return 0;
}
