/*
 * Cuts a locale text such as "ko_KR.UTF-8" down to its two-letter codes. The environment is read
 * through a function the caller passes in, so the choice between the variables does not depend on
 * the real process environment.
 */
#include "platform_services/device_locale.h"

#include <cctype>
#include <cstdlib>

namespace {

bool Letters(std::string_view s, size_t n) {
    if (s.size() != n) return false;
    // isalpha is undefined for negative values, which a plain char can hold for bytes above 127;
    // hence the cast.
    for (char c : s)
        if (!std::isalpha(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string Cased(std::string_view s, bool upper) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                    : std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

DeviceLocale LocaleOf(std::string_view locale) {
    // Drop the encoding and the modifier: "ko_KR.UTF-8@euro".
    locale = locale.substr(0, locale.find_first_of(".@"));
    const size_t sep = locale.find_first_of("_-");
    const std::string_view language = locale.substr(0, sep);
    // "C" has one letter and "POSIX" five, so both end here with empty codes.
    if (!Letters(language, 2)) return {};
    DeviceLocale out;
    out.language = Cased(language, false);
    if (sep != std::string_view::npos) {
        std::string_view region = locale.substr(sep + 1);
        // For "zh_Hant_TW" this leaves "Hant": four letters, so the country stays empty.
        region = region.substr(0, region.find_first_of("_-"));
        if (Letters(region, 2)) out.country = Cased(region, true);
    }
    return out;
}

DeviceLocale DeviceLocaleFromEnvironment(const std::function<const char*(const char*)>& getEnvironment) {
    // The first filled variable decides even when it yields nothing: LC_ALL=C hides LANG=ko_KR.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = getEnvironment(name); v && *v) return LocaleOf(v);
    return {};
}

DeviceLocale CurrentDeviceLocale() {
    return DeviceLocaleFromEnvironment([](const char* name) { return std::getenv(name); });
}
