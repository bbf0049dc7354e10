/*
 * Checks the text cipher in both directions against recorded Base64 answers, so that matching
 * mistakes in Encrypt and Decrypt cannot cancel out. Both return either a text or an error. Called
 * without a password they take the one from the engine's settings, which is why a Driver is
 * started first.
 */
#include <gtest/gtest.h>

#include <fstream>
#include "foundation/game_manager.h"

#include "tests/support/driver.h"
#include "tests/support/temp_dir.h"

// Known answers computed with the openssl command line, for example
//   printf 'abc' | openssl enc -aes-128-cbc -K 61626300000000000000000000000000 \
//                              -iv 61626300000000000000000000000000 | base64
TEST(TextCipher, MatchesKnownAnswersAndRoundTrips) {
    struct Case {
        const char* what;
        std::string plain;
        const char* password;
        const char* cipher;
    };
    // Padding is always added: 3 bytes fill one block (24 Base64 characters), while 16 bytes need
    // a second one (44 characters). The text with Korean letters has 14 bytes in UTF-8 and still
    // fits one block.
    const Case cases[] = {
        {"the empty text is one block of padding", "", "abc", "jB5P6+kBq68hwCc0oG76XA=="},
        {"a short password is zero-filled", "abc", "abc", "8725SoFRTfJ68xE00oDjbK=="},
        {"16 bytes take a whole block of padding", "0123456789abcdef", "abc",
         "y9BUS8G5es7fb/f9SVq6nbIxBi9bLfC2ro7FWQCv7ig="},
        {"text outside ASCII as UTF-8", "Hello, 영웅!", "0123456789abcdef", "EN3f7jLM3MkFPAqRJCp6WI=="},
        {"a long password keys as its first 16 bytes", "Hello, 영웅!", "0123456789abcdefXYZ",
         "EN3f7jLM3MkFPAqRJCp6WI=="},
    };
    testsupport::Driver d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto cipher = GameManager::Encrypt(c.plain, c.password);
        ASSERT_TRUE(cipher) << cipher.error().message;
        EXPECT_EQ(*cipher, c.cipher);
        auto plain = GameManager::Decrypt(c.cipher, c.password);
        ASSERT_TRUE(plain) << plain.error().message;
        EXPECT_EQ(*plain, c.plain);
    }
}

TEST(TextCipher, TheDefaultPasswordIsTheSetting) {
    testsupport::Driver d;
    // The first 16 bytes of data/settings.json's textCipherPassword.
    auto cipher = GameManager::Encrypt(R"({"int":"{}"})");
    ASSERT_TRUE(cipher) << cipher.error().message;
    EXPECT_EQ(*cipher, "Z74DhT8fODWp656OjVjVnQ==");
    EXPECT_EQ(*GameManager::Decrypt(*cipher), R"({"int":"{}"})");
}

TEST(TextCipher, WhatCannotBeDecryptedIsAnError) {
    struct Case {
        const char* what;
        const char* cipher;
        const char* password;
    };
    // Each case fails at a later step than the one before it. "YWJj", for example, is good Base64
    // but decodes to 3 bytes, and a cipher text has a multiple of 16.
    const Case cases[] = {
        {"empty", "", "abc"},
        {"not Base64", "not base64!", "abc"},
        {"not whole blocks", "YWJj", "abc"},
        {"another password (bad padding)", "EN3f7jLM3MkFPAqRJCp6WI==", "abc"},
        {"plain bytes that are not UTF-8", "wEDPMqwVL0+tEVKBWVGYkg==", "abc"},
    };
    testsupport::Driver d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(GameManager::Decrypt(c.cipher, c.password));
    }
}

TEST(TextCipher, WithoutThePasswordSettingNothingIsEncrypted) {
    // Declared before the Driver, so the folder is removed only after the engine that reads from
    // it has ended.
    testsupport::TempDir content;
    std::ofstream(content / "settings.json") << R"({"firstScene": "X"})";
    auto config = testsupport::DefaultTestConfig();
    config.contentDir = content.path();
    testsupport::Driver d(config);
    auto cipher = GameManager::Encrypt("text");
    ASSERT_FALSE(cipher);
    EXPECT_NE(cipher.error().message.find("textCipherPassword"), std::string::npos);
    // This is a well-formed cipher text from the first test, so the failure comes from the setting
    // and not from the input.
    EXPECT_FALSE(GameManager::Decrypt("jB5P6+kBq68hwCc0oG76XA=="));
}
