#pragma once
// The device's region and language as two-letter codes, from the environment's locale.
#include <functional>
#include <string>
#include <string_view>

struct DeviceLocale {
    std::string country;   // ISO 3166 region, upper case: "KR"
    std::string language;  // ISO 639-1 language, lower case: "ko"
};

// "ko_KR.UTF-8" gives KR and ko, "pt-BR" gives BR and pt, "fr" gives no region and fr; "C", "POSIX" and
// texts without a two-letter language give nothing.
DeviceLocale LocaleOf(std::string_view locale);
// The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty.
DeviceLocale DeviceLocaleFromEnvironment(const std::function<const char*(const char*)>& getEnvironment);
DeviceLocale CurrentDeviceLocale();
