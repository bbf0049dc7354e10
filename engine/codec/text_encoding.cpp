/*
 * Checks UTF-8 and converts it to and from little-endian UTF-16 without a byte order mark being
 * added or removed. Both directions work one code point at a time: NextCodePoint does all the
 * UTF-8 checking for IsValidUtf8 and Utf8ToUtf16Le, and AppendUtf8 writes what Utf16LeToUtf8 has
 * put together from its units. The first malformed place ends a conversion with an error, and no
 * partial text is returned.
 */
#include "engine/codec/text_encoding.h"

#include <cstdint>

namespace engine {

namespace {

// Decodes one code point at `i`, advancing it; -1 for a malformed sequence.
int32_t NextCodePoint(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    size_t len;
    int32_t cp;
    // The smallest code point that needs this length. Longer spellings of smaller ones are refused
    // below: C0 80 would decode to 0, under the minimum of 0x80.
    int32_t min;
    if ((b0 & 0xe0) == 0xc0) {
        len = 2, cp = b0 & 0x1f, min = 0x80;
    } else if ((b0 & 0xf0) == 0xe0) {
        len = 3, cp = b0 & 0x0f, min = 0x800;
    } else if ((b0 & 0xf8) == 0xf0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return -1;
    }
    if (i + len > s.size()) return -1;
    for (size_t k = 1; k < len; ++k) {
        const uint8_t b = byte(i + k);
        if ((b & 0xc0) != 0x80) return -1;
        cp = (cp << 6) | (b & 0x3f);
    }
    // Surrogates are refused too, as they are UTF-16 halves and not characters.
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return -1;
    i += len;
    return cp;
}

// Does no checks itself: the caller passes no surrogates and nothing above 0x10ffff.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();)
        if (NextCodePoint(text, i) < 0) return false;
    return true;
}

Result<Bytes> Utf8ToUtf16Le(std::string_view text) {
    Bytes out;
    // Enough for any input, as no UTF-8 byte turns into more than two bytes of UTF-16.
    out.reserve(text.size() * 2);
    auto unit = [&](uint32_t u) {
        out.push_back(static_cast<uint8_t>(u & 0xff));
        out.push_back(static_cast<uint8_t>(u >> 8));
    };
    for (size_t i = 0; i < text.size();) {
        const size_t at = i;
        const int32_t cp = NextCodePoint(text, i);
        if (cp < 0) return Error{"not valid UTF-8 at byte " + std::to_string(at)};
        if (cp >= 0x10000) {
            // Splits the 20 bits above 0x10000 into two halves: U+1F600 leaves 0xf600, giving the
            // units d83d and de00.
            const uint32_t v = static_cast<uint32_t>(cp) - 0x10000;
            unit(0xd800 | (v >> 10));
            unit(0xdc00 | (v & 0x3ff));
        } else {
            unit(static_cast<uint32_t>(cp));
        }
    }
    return out;
}

Result<std::string> Utf16LeToUtf8(ByteView bytes) {
    if (bytes.size() % 2 != 0) return Error{"UTF-16 text has an odd number of bytes"};
    std::string out;
    out.reserve(bytes.size());
    const size_t units = bytes.size() / 2;
    auto unitAt = [&](size_t k) { return static_cast<uint32_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8)); };
    for (size_t k = 0; k < units; ++k) {
        const uint32_t u = unitAt(k);
        if (u >= 0xd800 && u <= 0xdbff) {
            // At the end of the text 0 stands for the absent unit; it is no low surrogate, so the
            // same error follows.
            const uint32_t low = k + 1 < units ? unitAt(k + 1) : 0;
            if (low < 0xdc00 || low > 0xdfff)
                return Error{"unpaired high surrogate at code unit " + std::to_string(k)};
            AppendUtf8(out, 0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00));
            // The low half is used up, and the loop would otherwise report it as unpaired.
            ++k;
        } else if (u >= 0xdc00 && u <= 0xdfff) {
            return Error{"unpaired low surrogate at code unit " + std::to_string(k)};
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

}  // namespace engine
