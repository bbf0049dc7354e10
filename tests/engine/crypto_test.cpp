/*
 * Exercises the engine's encryption, digests, key derivation and text encodings with published
 * vectors, round trips and deliberately broken input. Hex and ToHex turn literals into bytes and
 * results back into comparable text, and the CBC tests share one constant key and vector. The GCM
 * tests check tamper detection, then set a reusable key object beside the one-shot functions, each
 * opening what the other sealed. One test forks the process to compare nonces drawn on both sides.
 * The last two tests cover Base64 and the conversion between UTF-8 and UTF-16.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "engine/codec/crypto.h"
#include "engine/codec/text_encoding.h"

using engine::AsBytes;
using engine::Bytes;

namespace {

// Reads two digits at a time, so an odd digit at the end is dropped: "410" gives the single byte
// 0x41. An empty string gives no bytes.
Bytes Hex(std::string_view hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// Takes any container of byte-like elements, including a string_view of char: the loop variable is
// uint8_t, so a negative char still yields indexes from 0 to 15. 0xc3 becomes 'c' (12) and '3'.
template <class Container>
std::string ToHex(const Container& bytes) {
    std::string out;
    for (uint8_t b : bytes) {
        out += "0123456789abcdef"[b >> 4];
        out += "0123456789abcdef"[b & 15];
    }
    return out;
}

// Both are 16 bytes, the AES block size and the AES-128 key size; other sizes are expected to be
// refused in the failure test.
const Bytes kKey = Hex("2b7e151628aed2a6abf7158809cf4f3c");
const Bytes kIv = Hex("000102030405060708090a0b0c0d0e0f");

}  // namespace

// NIST SP 800-38A, F.2.1/F.2.2 (CBC-AES128). Our padding adds one block after the four of the vector.
TEST(Crypto, AesCbcMatchesNistVectors) {
    const Bytes plain =
        Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
            "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const std::string cipher =
        "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
        "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7";
    auto enc = engine::Aes128CbcEncrypt(kKey, kIv, plain);
    // ASSERT ends the test here, because the lines below dereference the result.
    ASSERT_TRUE(enc) << enc.error().message;
    ASSERT_EQ(enc->size(), 80u);
    // Only the first 64 bytes can be compared with the vector. CBC chains forward, so the padding
    // block at the end cannot alter the four blocks before it.
    EXPECT_EQ(ToHex(Bytes(enc->begin(), enc->begin() + 64)), cipher);
    auto dec = engine::Aes128CbcDecrypt(kKey, kIv, *enc);
    ASSERT_TRUE(dec) << dec.error().message;
    EXPECT_EQ(*dec, plain);
}

TEST(Crypto, AesCbcPaddingSizesAndNonAsciiRoundTrip) {
    // Padding is present even for no input, so the result is one whole block and decrypting it
    // must give back nothing rather than fail. In Base64, 16 bytes are five groups of three and
    // one byte left over: 6 * 4 = 24 characters ending in "==".
    auto empty = engine::Aes128CbcEncrypt(kKey, kIv, {});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 16u);
    EXPECT_EQ(engine::Base64Encode(*empty).size(), 24u);
    EXPECT_TRUE(engine::Base64Encode(*empty).ends_with("=="));
    auto back = engine::Aes128CbcDecrypt(kKey, kIv, *empty);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->empty());

    // The two sides of a block boundary: 16 characters fill a block and need a second one for
    // padding, while 15 leave room for one padding byte in the first.
    EXPECT_EQ(engine::Aes128CbcEncrypt(kKey, kIv, AsBytes("0123456789abcdef"))->size(), 32u);
    EXPECT_EQ(engine::Aes128CbcEncrypt(kKey, kIv, AsBytes("0123456789abcde"))->size(), 16u);

    const std::string text = "골드 1,000 · Über straße — ünïcödé 🎮";
    auto enc = engine::Aes128CbcEncrypt(kKey, kIv, AsBytes(text));
    ASSERT_TRUE(enc);
    auto dec = engine::Aes128CbcDecrypt(kKey, kIv, *enc);
    ASSERT_TRUE(dec);
    EXPECT_EQ(engine::AsText(*dec), text);
}

TEST(Crypto, AesCbcDecryptFailuresAreReported) {
    // Fourteen characters, padded to one block of 16; dropping a byte below therefore leaves 15.
    auto enc = engine::Aes128CbcEncrypt(kKey, kIv, AsBytes("some save text"));
    ASSERT_TRUE(enc);
    EXPECT_FALSE(engine::Aes128CbcDecrypt(kKey, kIv, {}));  // no bytes
    EXPECT_FALSE(
        engine::Aes128CbcDecrypt(kKey, kIv, Bytes(enc->begin(), enc->end() - 1)));  // not whole blocks
    EXPECT_FALSE(engine::Aes128CbcDecrypt(kKey, kIv, Bytes(17, 0)));
    // A wrong key leaves garbage whose last byte is almost never a valid padding; this key's is not.
    Bytes wrongKey = kKey;
    // One flipped key bit is enough. Key, vector and text are all constants, so the outcome is the
    // same on every run.
    wrongKey[0] ^= 1;
    auto wrong = engine::Aes128CbcDecrypt(wrongKey, kIv, *enc);
    EXPECT_FALSE(wrong);
    EXPECT_NE(wrong.error().message.find("padding"), std::string::npos);
    // A block whose padding bytes disagree: encrypt 16 bytes ending in 0x02 0x03 without our padding.
    Bytes bad = *engine::Aes128CbcEncrypt(kKey, kIv, Hex("000102030405060708090a0b0c0d0203"));
    // Drops the padding block, leaving the 16 chosen bytes as the whole message. The last byte,
    // 0x03, claims three padding bytes, but the three at the end are 0x0d 0x02 0x03, so decryption
    // must look at all of them and not just the last.
    bad.resize(16);
    EXPECT_FALSE(engine::Aes128CbcDecrypt(kKey, kIv, bad));
    EXPECT_FALSE(engine::Aes128CbcEncrypt(Bytes(15), kIv, {}));  // key and vector sizes are checked
    EXPECT_FALSE(engine::Aes128CbcEncrypt(kKey, Bytes(8), {}));
}

TEST(Crypto, DigestsMatchPublishedVectors) {
    EXPECT_EQ(ToHex(engine::Sha1(AsBytes("abc"))), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(ToHex(engine::Sha1(AsBytes(""))), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // These 56 bytes do not fit one 64-byte SHA-1 block once the end marker and the 8-byte length
    // are added, so this case runs the hash over two blocks.
    EXPECT_EQ(ToHex(engine::Sha1(AsBytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    // RFC 4231 test case 2, RFC 5869 test case 1.
    EXPECT_EQ(ToHex(engine::HmacSha256(AsBytes("Jefe"), AsBytes("what do ya want for nothing?"))),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // Kept in a named variable because the string_view below points into it. The view is given its
    // length explicitly, as these bytes are not text.
    const Bytes info = Hex("f0f1f2f3f4f5f6f7f8f9");
    auto okm =
        engine::HkdfSha256(Bytes(22, 0x0b), Hex("000102030405060708090a0b0c"),
                           std::string_view(reinterpret_cast<const char*>(info.data()), info.size()), 42);
    // 42 bytes are more than one 32-byte HMAC-SHA256 output, so the expansion has to chain a
    // second round and cut it to 10 bytes.
    ASSERT_TRUE(okm);
    EXPECT_EQ(ToHex(*okm),
              "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
}

TEST(Crypto, GcmSealDetectsChangesKeysAndContext) {
    const Bytes key(32, 7), other(32, 8);
    auto sealed = engine::Aes256GcmSeal(key, AsBytes("name"), AsBytes("value"));
    ASSERT_TRUE(sealed);
    // A 12-byte nonce, as many bytes of ciphertext as there were of plaintext, and a 16-byte tag:
    // 33 in all.
    EXPECT_EQ(sealed->size(), 12u + 5u + 16u);
    EXPECT_NE(*sealed, *engine::Aes256GcmSeal(key, AsBytes("name"), AsBytes("value")));  // fresh nonce
    auto opened = engine::Aes256GcmOpen(key, AsBytes("name"), *sealed);
    ASSERT_TRUE(opened);
    EXPECT_EQ(engine::AsText(*opened), "value");
    EXPECT_FALSE(engine::Aes256GcmOpen(other, AsBytes("name"), *sealed));
    // The name is authenticated but not stored in the sealed bytes, so whoever opens them must
    // supply the same one.
    EXPECT_FALSE(engine::Aes256GcmOpen(key, AsBytes("other"), *sealed));
    // Byte 0 lies in the nonce, which comes first; 13 and 32 lie in what follows it. A change in
    // any of these places must make opening fail.
    for (size_t i : {size_t(0), size_t(13), sealed->size() - 1}) {
        Bytes changed = *sealed;
        changed[i] ^= 0x40;
        EXPECT_FALSE(engine::Aes256GcmOpen(key, AsBytes("name"), changed)) << "byte " << i;
    }
    // Shorter than a nonce and a tag together (12 + 16 = 28), so the length has to be checked
    // before the parts are taken out.
    EXPECT_FALSE(engine::Aes256GcmOpen(key, AsBytes("name"), Bytes(20)));
}

TEST(Crypto, KeyedFormsGiveWhatTheOneShotFunctionsGiveWithFreshNoncesAcrossBatches) {
    // RFC 4231 test case 2 again, and the empty key, through a key taken in once.
    const engine::HmacSha256Key jefe(AsBytes("Jefe"));
    ASSERT_TRUE(jefe.ok());
    // Repeating the digest shows that a call leaves nothing behind in the key object that would
    // change the next one.
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(ToHex(jefe.Digest(AsBytes("what do ya want for nothing?"))),
                  "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(jefe.Digest(AsBytes("")), engine::HmacSha256(AsBytes("Jefe"), AsBytes("")));
    // HMAC allows an empty key, so this must work like any other key rather than be treated as an
    // error.
    const engine::HmacSha256Key none(Bytes{});
    EXPECT_EQ(none.Digest(AsBytes("x")), engine::HmacSha256(Bytes{}, AsBytes("x")));

    const Bytes key(32, 7), other(32, 8);
    engine::Aes256GcmKey keyed(key);
    std::set<Bytes> nonces;
    // Past two batches of nonces: every seal has a nonce of its own and opens either way.
    for (int i = 0; i < 200; ++i) {
        auto sealed = keyed.Seal(AsBytes("name"), AsBytes("value"));
        ASSERT_TRUE(sealed);
        ASSERT_EQ(sealed->size(), 12u + 5u + 16u);
        // insert reports false in second when the value is already in the set, which is how a
        // repeated nonce shows up.
        EXPECT_TRUE(nonces.insert(Bytes(sealed->begin(), sealed->begin() + 12)).second) << "nonce used twice";
        // Sealed with the key object and opened with the one-shot function; the reverse follows
        // after the loop. Together they hold both to one byte layout.
        EXPECT_EQ(engine::AsText(*engine::Aes256GcmOpen(key, AsBytes("name"), *sealed)), "value");
    }
    auto oneShot = engine::Aes256GcmSeal(key, AsBytes("name"), AsBytes("value"));
    EXPECT_EQ(engine::AsText(*keyed.Open(AsBytes("name"), *oneShot)), "value");
    EXPECT_FALSE(keyed.Open(AsBytes("other"), *oneShot));
    EXPECT_FALSE(engine::Aes256GcmKey(other).Open(AsBytes("name"), *oneShot));
    Bytes changed = *oneShot;
    changed[13] ^= 0x40;
    EXPECT_FALSE(keyed.Open(AsBytes("name"), changed));
    EXPECT_FALSE(keyed.Open(AsBytes("name"), Bytes(20)));
    // A key of the wrong size fails as the one-shot function does.
    EXPECT_FALSE(engine::Aes256GcmKey(Bytes(16, 1)).Seal(AsBytes("name"), AsBytes("value")));
}

// GCM loses its guarantees when two messages are sealed under one key with the same nonce. A fork
// copies the key object with its unused nonces, so parent and child would go on to use the same
// ones unless the child draws anew. The child sends its nonce through a pipe, and the parent
// compares it with those of its own later seals.
TEST(Crypto, AForkedProcessNeverTakesANonceItsParentTakes) {
    const Bytes key(32, 7);
    engine::Aes256GcmKey keyed(key);
    ASSERT_TRUE(keyed.Seal(AsBytes("name"), AsBytes("value")));  // the batch is drawn before the fork
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        auto sealed = keyed.Seal(AsBytes("name"), AsBytes("child"));
        // Only the nonce, the first 12 bytes, is sent; a failed seal or a short write turns into
        // exit code 1.
        const bool sent = sealed && write(fds[1], sealed->data(), 12) == 12;
        // _exit leaves at once, so the child neither goes on running the remaining tests nor
        // flushes output buffers copied from the parent.
        _exit(sent ? 0 : 1);
    }
    // Must come before the read: while the parent itself held a write end, a child that died
    // without writing would leave the read waiting forever instead of seeing the end of the pipe.
    close(fds[1]);
    Bytes childNonce(12);
    const bool got = read(fds[0], childNonce.data(), 12) == 12;
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The result of the read is checked here, after waitpid, so that a failure does not leave the
    // child unreaped.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 && got);
    // The parent goes on with its batch; the child's nonce is none of it.
    for (int i = 0; i < 70; ++i) {
        auto sealed = keyed.Seal(AsBytes("name"), AsBytes("parent"));
        ASSERT_TRUE(sealed);
        EXPECT_NE(Bytes(sealed->begin(), sealed->begin() + 12), childNonce) << "seal " << i;
    }
}

TEST(Base64, MatchesRfc4648AndDecodesStrictly) {
    // Lengths 0 to 6 go through each remainder of a division by three twice or more, and so
    // through "==", "=" and no padding.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (auto [plain, encoded] : vectors) {
        EXPECT_EQ(engine::Base64Encode(AsBytes(plain)), encoded);
        auto back = engine::Base64Decode(encoded);
        ASSERT_TRUE(back) << encoded;
        EXPECT_EQ(engine::AsText(*back), plain);
    }
    const Bytes all = [] {
        Bytes b;
        for (int i = 0; i < 256; ++i)
            b.push_back(static_cast<uint8_t>(i));
        return b;
    }();
    // All 256 byte values, so the encoded text is not limited to what readable input produces.
    EXPECT_EQ(*engine::Base64Decode(engine::Base64Encode(all)), all);
    // Besides misplaced padding, whitespace and the URL alphabet, leftover bits must be zero. One
    // byte uses 8 of the 12 bits in two characters, so "Zg==" is accepted, but 'h' is 33 and sets
    // a leftover bit. "Zm9=" fails likewise: '9' is 61, where '8' is 60.
    for (const char* bad : {"Zg=", "Zg", "Z===", "====", "Zm9v\n", " Zm9v", "Zm 9v", "Zm9-", "Zm9_",
                            "Zg==Zg==", "Z=g=", "Zh==", "Zm9=", "Zm8=Zm9v"})
        EXPECT_FALSE(engine::Base64Decode(bad)) << '"' << bad << '"';
}

TEST(TextEncoding, Utf16LeRoundTripsAndRejectsBrokenInput) {
    // One character each of 1, 2, 3 and 4 UTF-8 bytes.
    const std::string text = "Aé한🎮";
    auto utf16 = engine::Utf8ToUtf16Le(text);
    ASSERT_TRUE(utf16);
    // 0x1F3AE - 0x10000 = 0xF3AE; its top ten bits, 0x3C, give the unit D83C and its low ten,
    // 0x3AE, give DFAE. Each unit is written low byte first.
    EXPECT_EQ(ToHex(*utf16), "4100e9005cd53cd8aedf");  // surrogate pair for U+1F3AE, little-endian units
    auto back = engine::Utf16LeToUtf8(*utf16);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, text);
    EXPECT_TRUE(engine::Utf8ToUtf16Le("")->empty());

    EXPECT_FALSE(engine::Utf16LeToUtf8(Hex("410")));       // odd count
    EXPECT_FALSE(engine::Utf16LeToUtf8(Hex("41")));        // odd count
    EXPECT_FALSE(engine::Utf16LeToUtf8(Hex("3cd84100")));  // high surrogate without a low one
    EXPECT_FALSE(engine::Utf16LeToUtf8(Hex("3cd8")));      // cut after the high surrogate
    EXPECT_FALSE(engine::Utf16LeToUtf8(Hex("aedf")));      // lone low surrogate

    EXPECT_TRUE(engine::IsValidUtf8(text));
    // In order: a sequence cut short, two overlong forms of '/', an encoded surrogate, a value
    // just past U+10FFFF, a byte UTF-8 never uses, and a continuation byte with no lead.
    for (const char* bad :
         {"\xc3", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xff", "a\x80"}) {
        EXPECT_FALSE(engine::IsValidUtf8(bad)) << ToHex(std::string_view(bad));
        EXPECT_FALSE(engine::Utf8ToUtf16Le(bad));
    }
}
