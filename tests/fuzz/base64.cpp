// Base64: any bytes encode and decode back; the decoder is strict, so whatever it takes is the encoder's own
// spelling of what it gives, and junk is an error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/codec/crypto.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const engine::ByteView bytes(data, size);
    const std::string encoded = engine::Base64Encode(bytes);
    FUZZ_CHECK(encoded.size() == (size + 2) / 3 * 4);
    auto back = engine::Base64Decode(encoded);
    FUZZ_CHECK(back.ok());
    FUZZ_CHECK(engine::Bytes(bytes.begin(), bytes.end()) == *back);

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto decoded = engine::Base64Decode(text);
    if (decoded.ok()) FUZZ_CHECK(engine::Base64Encode(*decoded) == text);
    return 0;
}
