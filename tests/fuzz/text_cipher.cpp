// The text cipher: the first byte of an input says how many of the next bytes are the password (up to 32,
// so both the cut and the zero fill are reached), the rest is the text. A cipher text the decrypter takes
// is UTF-8 and encrypts back to the very same text (key and IV are fixed by the password and Base64 is
// read strictly); junk is an error. Plain text encrypts and decrypts back, or, when it is not UTF-8, its
// cipher text is refused.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/codec/text_encoding.h"
#include "foundation/game_manager.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t keyLength = std::min<size_t>(data[0] % 33, size - 1);
    const std::string_view key(reinterpret_cast<const char*>(data + 1), keyLength);
    const std::string_view text(reinterpret_cast<const char*>(data + 1 + keyLength), size - 1 - keyLength);

    if (auto plain = GameManager::Decrypt(text, key); plain.ok()) {
        FUZZ_CHECK(engine::IsValidUtf8(*plain));
        auto cipher = GameManager::Encrypt(*plain, key);
        FUZZ_CHECK(cipher.ok());
        FUZZ_CHECK(*cipher == text);
    }

    auto cipher = GameManager::Encrypt(text, key);
    FUZZ_CHECK(cipher.ok());
    auto back = GameManager::Decrypt(*cipher, key);
    if (engine::IsValidUtf8(text)) {
        FUZZ_CHECK(back.ok());
        FUZZ_CHECK(*back == text);
    } else {
        FUZZ_CHECK(!back.ok());
    }
    return 0;
}
