#pragma once
// Ciphers, digests and Base64 over OpenSSL's EVP interface. Every function call is independent: no state is
// shared between calls, so they can run on any thread; the keyed classes keep a key's set-up between calls.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/bytes.h"
#include "engine/core/result.h"

// OpenSSL's context types, as its headers declare them.
struct evp_mac_ctx_st;
struct evp_cipher_ctx_st;

namespace engine {

// AES-128-CBC with PKCS#7 padding; `key` and `iv` are 16 bytes each. Encrypting n bytes gives
// 16 * (n / 16 + 1) bytes, so the empty text gives one block.
Result<Bytes> Aes128CbcEncrypt(ByteView key, ByteView iv, ByteView plain);
// Fails on no bytes at all, a length that is not a whole number of blocks, and a wrong padding (a wrong
// key or damaged data).
Result<Bytes> Aes128CbcDecrypt(ByteView key, ByteView iv, ByteView cipher);

using Sha1Digest = std::array<uint8_t, 20>;
using Sha256Digest = std::array<uint8_t, 32>;
Sha1Digest Sha1(ByteView data);
Sha256Digest Sha256(ByteView data);
Sha256Digest HmacSha256(ByteView key, ByteView data);
// HKDF (RFC 5869) with SHA-256: `length` bytes of key material for the purpose named by `info`.
Result<Bytes> HkdfSha256(ByteView secret, ByteView salt, std::string_view info, size_t length);

// AES-256-GCM with a fresh random 12-byte nonce per call; the output is nonce + cipher + 16-byte tag.
// `associated` is authenticated but not stored: opening needs the same bytes.
Result<Bytes> Aes256GcmSeal(ByteView key, ByteView associated, ByteView plain);
// Fails when anything was changed, or the key or the associated bytes differ.
Result<Bytes> Aes256GcmOpen(ByteView key, ByteView associated, ByteView sealed);

// HmacSha256 under one key for many calls: the key is taken in once, and each call gives what HmacSha256
// with that key gives. One object is used by one thread at a time.
class HmacSha256Key {
  public:
    explicit HmacSha256Key(ByteView key);
    ~HmacSha256Key();
    HmacSha256Key(const HmacSha256Key&) = delete;
    HmacSha256Key& operator=(const HmacSha256Key&) = delete;
    // False when OpenSSL could not set the key up; then every digest is the one-shot function's.
    bool ok() const { return ctx_ != nullptr; }
    Sha256Digest Digest(ByteView data) const;

  private:
    ::evp_mac_ctx_st* ctx_ = nullptr;
    Bytes key_;  // for the one-shot fallback; wiped with the object
};

// Aes256GcmSeal and Aes256GcmOpen under one key for many calls, in the same format: the key schedule is made
// once, and the random nonces are drawn from the system's secure generator 64 at a time, each used once; a
// process forked from the owner's draws a batch of its own. One object is used by one thread at a time.
class Aes256GcmKey {
  public:
    explicit Aes256GcmKey(ByteView key);
    ~Aes256GcmKey();
    Aes256GcmKey(const Aes256GcmKey&) = delete;
    Aes256GcmKey& operator=(const Aes256GcmKey&) = delete;
    Result<Bytes> Seal(ByteView associated, ByteView plain);
    Result<Bytes> Open(ByteView associated, ByteView sealed) const;

  private:
    ::evp_cipher_ctx_st* seal_ = nullptr;
    ::evp_cipher_ctx_st* open_ = nullptr;
    Bytes key_;
    Bytes nonces_;
    size_t nextNonce_ = 0;
    uint64_t batchForks_ = 0;  // the process's fork count when the batch was drawn
};

// Bytes from the operating system's secure generator.
Result<Bytes> RandomBytes(size_t count);
// Compares without an early exit, for check values and tags.
bool ConstantTimeEqual(ByteView a, ByteView b);

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string Base64Encode(ByteView bytes);
// Strict: refuses characters outside the alphabet (whitespace and line breaks too), a length that is not a
// multiple of 4, misplaced or missing padding, and non-zero bits after the last character.
Result<Bytes> Base64Decode(std::string_view text);

}  // namespace engine
