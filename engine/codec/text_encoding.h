#pragma once
// UTF-8 checks and UTF-8 <-> UTF-16LE (two bytes per code unit, no byte-order mark).
#include <string>
#include <string_view>

#include "engine/core/bytes.h"
#include "engine/core/result.h"

namespace engine {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut sequences.
bool IsValidUtf8(std::string_view text);
// Fails on text that is not valid UTF-8.
Result<Bytes> Utf8ToUtf16Le(std::string_view text);
// Fails on an odd byte count and on unpaired surrogates.
Result<std::string> Utf16LeToUtf8(ByteView bytes);

}  // namespace engine
