/*
 * Wraps OpenSSL for hashing, message authentication, key derivation, encryption and random bytes,
 * and adds Base64. Failures come back as an Error result, except from the digests, which return
 * plain arrays. Sealed values share one layout, a 12-byte nonce, the cipher text, then a 16-byte
 * tag, so the one-shot functions and the key objects can open each other's output. The key objects
 * keep prepared contexts, which saves repeating the key set-up for each message, and fall back to
 * the one-shot functions when a context could not be made.
 */
#include "engine/codec/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <mutex>

namespace engine {

namespace {

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

constexpr size_t kAesBlock = 16;
constexpr size_t kGcmNonce = 12;
constexpr size_t kGcmTag = 16;

Error Fail(std::string message) {
    return Error{std::move(message)};
}

// OpenSSL takes int lengths. The two blocks kept back leave room for what padding adds, so the
// output counts stay in range as well.
bool FitsInt(size_t n) {
    return n <= static_cast<size_t>(INT_MAX) - 2 * kAesBlock;
}

Result<Bytes> Aes128Cbc(bool encrypt, ByteView key, ByteView iv, ByteView in) {
    if (key.size() != 16) return Fail("AES-128 needs a 16-byte key");
    if (iv.size() != kAesBlock) return Fail("AES-CBC needs a 16-byte initialisation vector");
    if (!FitsInt(in.size())) return Fail("text too long to encrypt");
    if (!encrypt) {
        if (in.empty()) return Fail("no cipher bytes to decrypt");
        if (in.size() % kAesBlock != 0) return Fail("cipher length is not a whole number of 16-byte blocks");
    }
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return Fail("out of memory");
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
        return Fail("cipher set-up failed");
    // Padding adds 1 to 16 bytes, so one extra block is enough: 5 bytes become 16, and 16 become
    // 32.
    Bytes out(in.size() + kAesBlock);
    int n1 = 0, n2 = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &n1, in.data(), static_cast<int>(in.size())) != 1)
        return Fail("cipher failed");
    // Final writes what Update held back. For 20 plain bytes Update gives 16 and Final 16 more;
    // decrypting those 32, Update gives 16 and Final the last 4.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + n1, &n2) != 1)
        return Fail(encrypt ? "cipher failed" : "wrong padding after decryption (wrong key or damaged data)");
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}

}  // namespace

Result<Bytes> Aes128CbcEncrypt(ByteView key, ByteView iv, ByteView plain) {
    return Aes128Cbc(true, key, iv, plain);
}

Result<Bytes> Aes128CbcDecrypt(ByteView key, ByteView iv, ByteView cipher) {
    return Aes128Cbc(false, key, iv, cipher);
}

Sha1Digest Sha1(ByteView data) {
    Sha1Digest d{};
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), d.data(), &n, EVP_sha1(), nullptr);
    return d;
}

Sha256Digest Sha256(ByteView data) {
    Sha256Digest d{};
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), d.data(), &n, EVP_sha256(), nullptr);
    return d;
}

Sha256Digest HmacSha256(ByteView key, ByteView data) {
    Sha256Digest d{};
    unsigned int n = 0;
    static const uint8_t kNoKey = 0;  // HMAC takes a null key as "no key given"; an empty one is a key
    HMAC(EVP_sha256(), key.empty() ? &kNoKey : key.data(), static_cast<int>(key.size()), data.data(),
         data.size(), d.data(), &n);
    return d;
}

// The set-up calls are joined by || and so run in order, with digest, salt, secret and info in
// place before the derive call. HKDF over SHA-256 can give at most 255 × 32 = 8160 bytes; a longer
// request fails.
Result<Bytes> HkdfSha256(ByteView secret, ByteView salt, std::string_view info, size_t length) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr), &EVP_PKEY_CTX_free);
    Bytes out(length);
    size_t outLen = length;
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) <= 0 ||
        EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), salt.data(), static_cast<int>(salt.size())) <= 0 ||
        EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), secret.data(), static_cast<int>(secret.size())) <= 0 ||
        EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), reinterpret_cast<const unsigned char*>(info.data()),
                                    static_cast<int>(info.size())) <= 0 ||
        EVP_PKEY_derive(ctx.get(), out.data(), &outLen) <= 0 || outLen != length)
        return Fail("key derivation failed");
    return out;
}

namespace {

// One AES-256-GCM seal into `out` (nonce already in its first bytes) on `ctx`; `key` null reuses the key
// schedule the context already holds.
bool GcmSeal(EVP_CIPHER_CTX* ctx, const uint8_t* key, ByteView associated, ByteView plain, Bytes& out) {
    int n = 0, tail = 0;
    // The nonce is read from the front of `out`. Associated data goes in first, with a null
    // output, so the tag covers it but it is not stored. Five plain bytes fill offsets 12 to 16
    // and the tag starts at 17, 33 bytes in all.
    return EVP_EncryptInit_ex(ctx, key ? EVP_aes_256_gcm() : nullptr, nullptr, key, out.data()) == 1 &&
           EVP_EncryptUpdate(ctx, nullptr, &n, associated.data(), static_cast<int>(associated.size())) == 1 &&
           EVP_EncryptUpdate(ctx, out.data() + kGcmNonce, &n, plain.data(), static_cast<int>(plain.size())) ==
               1 &&
           EVP_EncryptFinal_ex(ctx, out.data() + kGcmNonce + n, &tail) == 1 &&
           EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kGcmTag),
                               out.data() + kGcmNonce + plain.size()) == 1;
}

// The opening counterpart of GcmSeal, on `ctx` (null: a context of its own).
Result<Bytes> GcmOpen(EVP_CIPHER_CTX* ctx, const uint8_t* key, ByteView associated, ByteView sealed) {
    // 28 bytes is the sealed form of an empty text; the check also keeps the subtraction for
    // bodyLen from wrapping round.
    if (sealed.size() < kGcmNonce + kGcmTag) return Fail("sealed value too short");
    if (!FitsInt(sealed.size()) || !FitsInt(associated.size())) return Fail("sealed value too long");
    CipherCtx own;
    if (!ctx) {
        own.reset(EVP_CIPHER_CTX_new());
        if (!own) return Fail("opening failed");
        ctx = own.get();
    }
    const size_t bodyLen = sealed.size() - kGcmNonce - kGcmTag;
    Bytes out(bodyLen);
    uint8_t tag[kGcmTag];
    std::copy(sealed.end() - kGcmTag, sealed.end(), tag);
    int n = 0, tail = 0;
    if (EVP_DecryptInit_ex(ctx, key ? EVP_aes_256_gcm() : nullptr, nullptr, key, sealed.data()) != 1 ||
        EVP_DecryptUpdate(ctx, nullptr, &n, associated.data(), static_cast<int>(associated.size())) != 1 ||
        EVP_DecryptUpdate(ctx, out.data(), &n, sealed.data() + kGcmNonce, static_cast<int>(bodyLen)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kGcmTag), tag) != 1)
        return Fail("opening failed");
    // Final compares the tag. Until it succeeds the bytes in `out` are unproven, so a mismatch
    // returns the error and drops them.
    if (EVP_DecryptFinal_ex(ctx, out.data() + n, &tail) != 1)
        return Fail("sealed value failed its check (wrong key, moved or damaged)");
    return out;
}

// Counts the forks this process came through. A child holds a copy of its parent's nonce batch, which the
// parent goes on using: a batch drawn before the count changed is dropped, and the child draws its own.
std::atomic<uint64_t> gForks{0};

// Fork handlers cannot be taken back, so they are registered once however many keys are made. Only
// the child-side handler is set, which leaves the parent's count, and so its batch, valid.
void CountForks() {
    static std::once_flag once;
    std::call_once(once, [] {
        pthread_atfork(nullptr, nullptr, [] { gForks.fetch_add(1, std::memory_order_relaxed); });
    });
}

}  // namespace

Result<Bytes> Aes256GcmSeal(ByteView key, ByteView associated, ByteView plain) {
    if (key.size() != 32) return Fail("AES-256 needs a 32-byte key");
    if (!FitsInt(plain.size()) || !FitsInt(associated.size())) return Fail("text too long to seal");
    Bytes out(kGcmNonce + plain.size() + kGcmTag);
    // GCM needs a nonce not used before under the same key, so each call draws its own 12 random
    // bytes.
    if (RAND_bytes(out.data(), static_cast<int>(kGcmNonce)) != 1)
        return Fail("no random bytes for the nonce");
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || !GcmSeal(ctx.get(), key.data(), associated, plain, out)) return Fail("sealing failed");
    return out;
}

Result<Bytes> Aes256GcmOpen(ByteView key, ByteView associated, ByteView sealed) {
    if (key.size() != 32) return Fail("AES-256 needs a 32-byte key");
    return GcmOpen(nullptr, key.data(), associated, sealed);
}

// Prepares one MAC context for many messages. If a step fails ctx_ ends up null, and Digest then
// works from the key copy.
HmacSha256Key::HmacSha256Key(ByteView key) : key_(key.begin(), key.end()) {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (!mac) return;
    ctx_ = EVP_MAC_CTX_new(mac);
    EVP_MAC_free(mac);
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", digest, 0),
                                 OSSL_PARAM_construct_end()};
    static const uint8_t kNoKey = 0;  // as HmacSha256: an empty key is a key of no bytes
    if (ctx_ && EVP_MAC_init(ctx_, key.empty() ? &kNoKey : key.data(), key.size(), params) != 1) {
        EVP_MAC_CTX_free(ctx_);
        ctx_ = nullptr;
    }
}

HmacSha256Key::~HmacSha256Key() {
    EVP_MAC_CTX_free(ctx_);
    OPENSSL_cleanse(key_.data(), key_.size());
}

// Const, yet each call restarts and feeds the shared ctx_ without a lock, so calls on one object
// must not overlap. If the context is absent or a step fails, the one-shot HMAC gives the same
// digest.
Sha256Digest HmacSha256Key::Digest(ByteView data) const {
    Sha256Digest d{};
    size_t n = 0;
    // A null key starts a new message under the key already taken in.
    if (ctx_ && EVP_MAC_init(ctx_, nullptr, 0, nullptr) == 1 &&
        EVP_MAC_update(ctx_, data.data(), data.size()) == 1 &&
        EVP_MAC_final(ctx_, d.data(), &n, d.size()) == 1 && n == d.size())
        return d;
    return HmacSha256(key_, data);
}

// A constructor cannot return an error, so a key of the wrong length leaves both contexts null;
// Seal and Open then go to the one-shot functions, which report it.
Aes256GcmKey::Aes256GcmKey(ByteView key) : key_(key.begin(), key.end()) {
    CountForks();
    if (key.size() != 32) return;
    seal_ = EVP_CIPHER_CTX_new();
    open_ = EVP_CIPHER_CTX_new();
    if (seal_ && EVP_EncryptInit_ex(seal_, EVP_aes_256_gcm(), nullptr, key.data(), nullptr) != 1) {
        EVP_CIPHER_CTX_free(seal_);
        seal_ = nullptr;
    }
    if (open_ && EVP_DecryptInit_ex(open_, EVP_aes_256_gcm(), nullptr, key.data(), nullptr) != 1) {
        EVP_CIPHER_CTX_free(open_);
        open_ = nullptr;
    }
}

Aes256GcmKey::~Aes256GcmKey() {
    EVP_CIPHER_CTX_free(seal_);
    EVP_CIPHER_CTX_free(open_);
    OPENSSL_cleanse(key_.data(), key_.size());
    OPENSSL_cleanse(nonces_.data(), nonces_.size());
}

// Draws nonces 64 at a time, 768 bytes, which saves a random call per message. It changes the
// batch and seal_ without a lock, so calls on one object must not overlap.
Result<Bytes> Aes256GcmKey::Seal(ByteView associated, ByteView plain) {
    if (!seal_) return Aes256GcmSeal(key_, associated, plain);
    if (!FitsInt(plain.size()) || !FitsInt(associated.size())) return Fail("text too long to seal");
    constexpr size_t kBatch = 64;
    const uint64_t forks = gForks.load(std::memory_order_relaxed);
    // An empty batch refills at once, since 0 + 12 > 0. In a full one the last nonce starts at 756
    // and ends at 768; the next call would need 780 and draws anew.
    if (nextNonce_ + kGcmNonce > nonces_.size() || batchForks_ != forks) {
        nonces_.assign(kBatch * kGcmNonce, 0);
        nextNonce_ = 0;
        batchForks_ = forks;
        if (RAND_bytes(nonces_.data(), static_cast<int>(nonces_.size())) != 1) {
            // Emptied so that the next call draws again and no zero-filled nonce is taken.
            nonces_.clear();
            return Fail("no random bytes for the nonce");
        }
    }
    Bytes out(kGcmNonce + plain.size() + kGcmTag);
    std::copy_n(nonces_.begin() + static_cast<std::ptrdiff_t>(nextNonce_), kGcmNonce, out.begin());
    // A nonce is never used twice: it is wiped from the batch as it is taken.
    OPENSSL_cleanse(nonces_.data() + nextNonce_, kGcmNonce);
    // Moved on before sealing, so a failed seal still uses up its nonce.
    nextNonce_ += kGcmNonce;
    if (!GcmSeal(seal_, nullptr, associated, plain, out)) return Fail("sealing failed");
    return out;
}

Result<Bytes> Aes256GcmKey::Open(ByteView associated, ByteView sealed) const {
    if (!open_) return Aes256GcmOpen(key_, associated, sealed);
    return GcmOpen(open_, nullptr, associated, sealed);
}

Result<Bytes> RandomBytes(size_t count) {
    Bytes out(count);
    if (count > static_cast<size_t>(INT_MAX)) return Fail("too many random bytes asked for");
    if (count && RAND_bytes(out.data(), static_cast<int>(count)) != 1)
        return Fail("no random bytes available");
    return out;
}

// The length test may return early, so only the contents are compared in constant time. The empty
// test avoids handing null pointers to the compare.
bool ConstantTimeEqual(ByteView a, ByteView b) {
    return a.size() == b.size() && (a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0);
}

std::string Base64Encode(ByteView bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    if (bytes.empty()) return out;
    // EVP_EncodeBlock takes an int length; encode in pieces that are a multiple of 3 bytes.
    constexpr size_t kChunk = 3 * (1 << 20);
    size_t written = 0;
    for (size_t at = 0; at < bytes.size(); at += kChunk) {
        size_t n = std::min(kChunk, bytes.size() - at);
        // A piece of whole 3-byte groups ends without '=', so the pieces join into one text.
        // EVP_EncodeBlock also writes a closing NUL, which the next piece overwrites or which
        // falls on the string's own terminator.
        written += static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                                                       bytes.data() + at, static_cast<int>(n)));
    }
    out.resize(written);
    return out;
}

Result<Bytes> Base64Decode(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    if (text.size() % 4 != 0) return Fail("Base64 length is not a multiple of 4");
    size_t pad = 0;
    if (!text.empty() && text.back() == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const size_t digits = last ? 4 - pad : 4;
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k) {
            // Digit places accept only the alphabet, and the places after them only '='. So '=' in
            // an earlier group or before a digit fails.
            int v = k < digits ? value(text[i + k]) : (text[i + k] == '=' ? 0 : -1);
            if (v < 0)
                return Fail("not Base64: bad character or misplaced padding at " + std::to_string(i + k));
            group = (group << 6) | static_cast<uint32_t>(v);
        }
        out.push_back(static_cast<uint8_t>(group >> 16));
        if (digits > 2) out.push_back(static_cast<uint8_t>(group >> 8));
        if (digits > 3) out.push_back(static_cast<uint8_t>(group));
        // Bits that fall outside the output must be zero: "TWE=" gives group 0x4d6100 and the
        // bytes 4d 61, while "TWF=" gives 0x4d6140 and is rejected.
        if ((digits == 2 && (group & 0xffff)) || (digits == 3 && (group & 0xff)))
            return Fail("not Base64: stray bits before the padding");
    }
    return out;
}

}  // namespace engine
