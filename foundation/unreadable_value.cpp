/*
 * Copies a text that could not be loaded to a side key, so "list" goes to "list.unreadable", and
 * logs whether that worked. The side key is fixed per key, so a later call writes there again.
 */
#include "foundation/unreadable_value.h"

#include "engine/storage/preferences.h"

std::string UnreadableKey(std::string_view key) {
    return std::string(key) + ".unreadable";
}

void KeepUnreadable(std::string_view key, std::string_view text) {
    const std::string aside = UnreadableKey(key);
    if (!engine::Prefs::Encrypted().SetString(aside, text)) {
        engine::Log::Error("the stored \"" + std::string(key) +
                           "\" cannot be read in full, and could not be kept under \"" + aside + "\"");
        return;
    }
    engine::Log::Warning("the stored \"" + std::string(key) +
                         "\" cannot be read in full; it is kept under \"" + aside + "\"");
}
