// The text cipher of the app manager (see GameManager::Encrypt).
#include <array>

#include "engine/codec/crypto.h"
#include "engine/codec/text_encoding.h"
#include "engine/storage/settings.h"
#include "foundation/game_manager.h"

namespace {

constexpr const char* kPasswordSetting = "textCipherPassword";

// The first 16 bytes of the password, zero-filled when shorter; key and IV alike.
std::array<uint8_t, 16> KeyMaterial(std::string_view password) {
    // Bytes past the sixteenth have no effect: of a 20-byte password the last four are ignored.
    // Encrypt and Decrypt must both derive their key here, or texts could not be read back.
    std::array<uint8_t, 16> key{};
    const engine::ByteView bytes = engine::AsBytes(password);
    std::copy_n(bytes.begin(), std::min(bytes.size(), key.size()), key.begin());
    return key;
}

// A missing or empty setting is an error that names the setting and the settings path, so the
// one-argument calls stop before any cipher work.
engine::Result<std::string> DefaultPassword() {
    std::string password = engine::Settings::Get().GetString(kPasswordSetting, "");
    if (password.empty())
        return engine::Error{std::string("no \"") + kPasswordSetting + "\" in " +
                             engine::Settings::Get().path().string()};
    return password;
}

}  // namespace

engine::Result<std::string> GameManager::Encrypt(std::string_view textToEncrypt) {
    auto password = DefaultPassword();
    if (!password) return password.error();
    return Encrypt(textToEncrypt, *password);
}

engine::Result<std::string> GameManager::Encrypt(std::string_view textToEncrypt, std::string_view key) {
    const auto material = KeyMaterial(key);
    // The encrypted bytes are turned into Base64 so that the result can be handled as text;
    // Decrypt undoes the two steps in reverse order.
    auto cipher = engine::Aes128CbcEncrypt(material, material, engine::AsBytes(textToEncrypt));
    if (!cipher) return cipher.error();
    return engine::Base64Encode(*cipher);
}

engine::Result<std::string> GameManager::Decrypt(std::string_view textToDecrypt) {
    auto password = DefaultPassword();
    if (!password) return password.error();
    return Decrypt(textToDecrypt, *password);
}

engine::Result<std::string> GameManager::Decrypt(std::string_view textToDecrypt, std::string_view key) {
    auto cipher = engine::Base64Decode(textToDecrypt);
    // The prefix tells malformed input apart from a failure of the cipher itself.
    if (!cipher) return engine::Error{"not Base64: " + cipher.error().message};
    const auto material = KeyMaterial(key);
    auto plain = engine::Aes128CbcDecrypt(material, material, *cipher);
    if (!plain) return plain.error();
    std::string text = engine::AsText(*plain);
    // Decryption with the wrong password can still yield bytes, and this check rejects those that
    // are not valid UTF-8. Encrypt does not check its input, so non-UTF-8 text encrypts but is
    // refused here.
    if (!engine::IsValidUtf8(text)) return engine::Error{"the decrypted text is not UTF-8"};
    return text;
}
