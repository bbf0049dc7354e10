#pragma once
// The platform-services client's two settings records, kept on the device as encrypted text files in the
// persistent data folder: the connector's ("HVXConfigData") and the overlay's ("ConfigData"). Each file is
// the record's compact JSON under the string cipher below, as Base64 text; it is loaded once per run and
// written atomically. A file that cannot be decrypted or read as the record gives a fresh record and a log
// line, and is replaced at the next save.
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/codec/json_record.h"
#include "engine/core/result.h"
#include "foundation/global_define.h"

// The string cipher of both files: AES-128-CBC with PKCS#7 over the UTF-16LE text, key and vector derived
// from the password with SHA-1 (100 rounds, the password's length in decimal as the salt), Base64 out. The
// password is the "platformCipherPassword" setting; files written with one password are readable only with
// it.
class HVXSecureIO {
  public:
    static std::string EncryptString(std::string_view InputText);
    static std::string EncryptString(std::string_view InputText, std::string_view Password);
    // The plain text, or when decryption fails for any reason the failure's message in its place.
    static std::string DecryptString(std::string_view InputText);
    static std::string DecryptString(std::string_view InputText, std::string_view Password);
    static engine::Result<std::string> TryDecrypt(std::string_view InputText, std::string_view Password);
    // The setting of the current engine.
    static std::string Password();
};

// The overlay's copy: one algorithm, one password.
namespace HalvexSDK {
using SecureIO = HVXSecureIO;
}

struct HVXDefine {
    enum class Device { PC = 0, Android = 1, iOS = 2 };
};

struct HVXConfigData {
    std::string _uniqId;
    bool _isPushNotificationOn = false;
    std::string _userCountryISO2;
    std::string _userCountryName;
    std::string _userLanguage;
    bool operator==(const HVXConfigData&) const = default;
    static constexpr auto Fields() {
        using R = HVXConfigData;
        return std::tuple{engine::Field("_uniqId", &R::_uniqId),
                          engine::Field("_isPushNotificationOn", &R::_isPushNotificationOn),
                          engine::Field("_userCountryISO2", &R::_userCountryISO2),
                          engine::Field("_userCountryName", &R::_userCountryName),
                          engine::Field("_userLanguage", &R::_userLanguage)};
    }
};

struct SDKConfigData {
    std::string _uniqId;
    bool operator==(const SDKConfigData&) const = default;
    static constexpr auto Fields() { return std::tuple{engine::Field("_uniqId", &SDKConfigData::_uniqId)}; }
};

// A settings file's text as its record (HVXConfigData or SDKConfigData), or why it is not one; and the text
// a record is saved as, under the "platformCipherPassword" setting.
template <class Record>
engine::Result<Record> ReadSettingsText(std::string_view text);
template <class Record>
std::string SettingsText(const Record& record);

// The connector's record.
class HVXSetting {
  public:
    static constexpr const char* _configDataFileName = "HVXConfigData";
    static HVXDefine::Device _device() { return HVXDefine::Device::PC; }

    // Loads the file on the first call of the run; later calls keep the record in memory.
    static void loadConfigData();
    static void saveConfigData();
    // The current record (loaded on first use).
    static HVXConfigData& configData();
    static std::filesystem::path path();

    static std::string UserCountry();
    static void SetUserCountry(std::string_view country);
};

namespace HalvexSDK {

// The overlay's record, and the overlay's user id and update-dismissed flag for the run (never stored).
class GlobalSetting {
  public:
    static constexpr const char* _configSaveFile = "ConfigData";

    // PC on a desktop device, Android on every other kind.
    static void SetDevice();
    static GlobalDefine::Device device();
    static void LoadConfigData();
    static void SaveConfigData();
    static SDKConfigData& configData();
    static std::filesystem::path path();

    static const std::string& UniqID();
    static void SetUniqID(std::string_view id);
    static bool sysUpdateCanceled();
    static void SetSysUpdateCanceled(bool canceled);
};

}  // namespace HalvexSDK
