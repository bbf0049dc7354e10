#pragma once
// The device's identity: a unique id kept in the data folder, and the language of the environment.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/result.h"

namespace engine {

// Member names are the languages' English names, so a saved name maps back with SystemLanguageFromName.
enum class SystemLanguage {
    Unknown = 0,
    English,
    Korean,
    Spanish,
    Portuguese,
    French,
    Italian,
    German,
    Chinese,
    Japanese,
    Russian,
    Arabic,
    Dutch,
    Polish,
    Turkish,
    Thai,
    Vietnamese,
    Indonesian,
};

std::string_view SystemLanguageName(SystemLanguage language);
// The member of exactly that name; Unknown for any other text.
SystemLanguage SystemLanguageFromName(std::string_view name);
// From a locale or language tag: "ko_KR.UTF-8", "pt-BR", "fr"; Unknown for "C", "POSIX" and the unlisted.
SystemLanguage LanguageFromLocale(std::string_view locale);

// The language messages are shown in, as gettext picks it: the first entry of LANGUAGE (unless the locale
// is C or POSIX), else LC_ALL, LC_MESSAGES, LANG, the first one set and not empty.
SystemLanguage DeviceLanguage();
SystemLanguage DeviceLanguage(const std::function<const char*(const char*)>& getEnvironment);

// The id in `folder`/device_id: 32 lowercase hex digits of 128 random bits, made once and kept (written
// atomically). A missing, empty or damaged file gets a fresh id; an error only when it cannot be stored.
Result<std::string> LoadOrCreateDeviceId(const std::filesystem::path& folder);

}  // namespace engine
