/*
 * Finds the system's language from the locale environment variables and keeps a random id for the
 * device in a file. DeviceLanguage picks the variable that counts and LanguageFromLocale looks its
 * language code up in a table, which also serves the conversions between names and values.
 * LoadOrCreateDeviceId returns the stored id when it is well formed, else makes a new one and
 * returns it only once it is written.
 */
#include "engine/net/device_info.h"

#include <array>
#include <cstdlib>
#include <utility>

#include "engine/codec/crypto.h"
#include "engine/core/log.h"
#include "engine/storage/app_folders.h"

namespace engine {

namespace {

struct LanguageRow {
    SystemLanguage language;
    std::string_view name;
    std::string_view code;  // ISO 639-1
};

constexpr std::array<LanguageRow, 18> kLanguages = {{
    {SystemLanguage::Unknown, "Unknown", ""},
    {SystemLanguage::English, "English", "en"},
    {SystemLanguage::Korean, "Korean", "ko"},
    {SystemLanguage::Spanish, "Spanish", "es"},
    {SystemLanguage::Portuguese, "Portuguese", "pt"},
    {SystemLanguage::French, "French", "fr"},
    {SystemLanguage::Italian, "Italian", "it"},
    {SystemLanguage::German, "German", "de"},
    {SystemLanguage::Chinese, "Chinese", "zh"},
    {SystemLanguage::Japanese, "Japanese", "ja"},
    {SystemLanguage::Russian, "Russian", "ru"},
    {SystemLanguage::Arabic, "Arabic", "ar"},
    {SystemLanguage::Dutch, "Dutch", "nl"},
    {SystemLanguage::Polish, "Polish", "pl"},
    {SystemLanguage::Turkish, "Turkish", "tr"},
    {SystemLanguage::Thai, "Thai", "th"},
    {SystemLanguage::Vietnamese, "Vietnamese", "vi"},
    {SystemLanguage::Indonesian, "Indonesian", "id"},
}};

constexpr std::string_view kIdFile = "device_id";
// An id is 32 characters; anything much longer is no id.
constexpr uint64_t kMaxIdFileBytes = 4096;

bool IsPlainLocale(std::string_view v) {
    return v == "C" || v == "POSIX" || v.starts_with("C.");
}

// Accepts just the form LoadOrCreateDeviceId writes, 32 lowercase hex digits, so an id with
// capitals counts as damaged.
bool IsDeviceId(std::string_view text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

std::string_view SystemLanguageName(SystemLanguage language) {
    for (const auto& row : kLanguages)
        if (row.language == language) return row.name;
    return "Unknown";
}

SystemLanguage SystemLanguageFromName(std::string_view name) {
    for (const auto& row : kLanguages)
        if (row.name == name) return row.language;
    return SystemLanguage::Unknown;
}

// Cuts at the first separator and lowers ASCII letters: "ko_KR.UTF-8" and "KO" both become "ko",
// Korean. A code that is not in the table, such as "sv", gives Unknown.
SystemLanguage LanguageFromLocale(std::string_view locale) {
    if (IsPlainLocale(locale)) return SystemLanguage::Unknown;
    std::string code(locale.substr(0, locale.find_first_of("_-.@")));
    for (char& c : code)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (code.empty()) return SystemLanguage::Unknown;
    for (const auto& row : kLanguages)
        if (row.code == code) return row.language;
    return SystemLanguage::Unknown;
}

SystemLanguage DeviceLanguage(const std::function<const char*(const char*)>& getEnvironment) {
    auto get = [&](const char* name) -> std::string_view {
        const char* v = getEnvironment(name);
        return v ? std::string_view(v) : std::string_view();
    };
    std::string_view locale;
    // The first one that is set and not empty wins; with none, locale stays empty and the result
    // is Unknown.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (!(locale = get(name)).empty()) break;
    std::string_view list = get("LANGUAGE");
    // LANGUAGE counts only beside a real locale, and only its first entry is used:
    // LANG=en_US.UTF-8 with LANGUAGE=ko:en gives Korean, while LANG=C with the same list gives
    // Unknown.
    if (!list.empty() && !locale.empty() && !IsPlainLocale(locale))
        return LanguageFromLocale(list.substr(0, list.find(':')));
    return LanguageFromLocale(locale);
}

SystemLanguage DeviceLanguage() {
    return DeviceLanguage([](const char* name) { return std::getenv(name); });
}

Result<std::string> LoadOrCreateDeviceId(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / kIdFile;
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (std::filesystem::exists(status)) {
        // Something else in its place (a FIFO, a device, a folder) is the user's, never replaced.
        if (!std::filesystem::is_regular_file(status))
            return Error{"the device id file " + file.string() + " is not a file; move it away and start again"};
        if (auto text = ReadTextFile(file, kMaxIdFileBytes)) {
            std::string_view id = *text;
            // A line end after the id, as an editor may add, does not make it damaged.
            while (!id.empty() && (id.back() == '\n' || id.back() == '\r'))
                id.remove_suffix(1);
            if (IsDeviceId(id)) return std::string(id);
        }
        // A failed read ends here as well, and the new id then replaces the file.
        Log::Warning("the device id file " + file.string() + " is damaged; making a new id");
    }
    auto random = RandomBytes(16);
    if (!random) return random.error();
    std::string id;
    // Two digits a byte, high half first, so 16 bytes give the 32 characters IsDeviceId asks for:
    // 0xA7 becomes "a7".
    for (uint8_t b : *random) {
        id += "0123456789abcdef"[b >> 4];
        id += "0123456789abcdef"[b & 15];
    }
    // Without a stored id the next start would make a different one, so a failed write returns the
    // error and not the id.
    if (Status written = WriteFileAtomic(file, id); !written) return Error{written.message()};
    return id;
}

}  // namespace engine
