#pragma once
// Ciphers, digests and Base64 over OpenSSL's EVP interface. Every call is independent: no state is shared
// between calls, so they can run on any thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/bytes.h"
#include "engine/core/result.h"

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
