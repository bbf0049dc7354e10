/*
 * Keeps two settings records, the connector's and the overlay's, each loaded from its own
 * encrypted file on first use and then shared through a reference. A save turns the whole record
 * into JSON, then UTF-16, AES-128-CBC and Base64 text; a load runs the same steps backwards. The
 * key comes from a password in the engine settings, so a file can be read only under the password
 * it was written with. Changes to a record stay in memory until its save method runs. The device,
 * the unique id and the canceled-update flag are held per engine and are not written to a file.
 */
#include "platform_services/hvx_setting.h"

#include <optional>

#include "engine/codec/crypto.h"
#include "engine/codec/text_encoding.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/storage/app_folders.h"
#include "engine/storage/settings.h"
#include "foundation/engine_local.h"

namespace {

// Both parts are 16 bytes, as AES-128 in CBC mode needs.
struct KeyAndVector {
    engine::Bytes key, iv;
};

// SHA-1 of the password and its length text, rehashed to the 99th round; the first output block is one
// more hash of that, the second the hash of "1" and it. The vector opens with bytes 4 to 7 of the first
// block: files written by earlier clients are read only with exactly this layout.
KeyAndVector Derive(std::string_view password) {
    engine::Bytes seed(password.begin(), password.end());
    // The length counts UTF-16 code units, as the files' first writers counted characters.
    auto units = engine::Utf8ToUtf16Le(password);
    // For "abc" the seed becomes "abc3". A character outside the basic plane counts as two, and a
    // password that is not valid UTF-8 falls back to its byte count.
    const std::string salt = std::to_string(units ? units->size() / 2 : password.size());
    seed.insert(seed.end(), salt.begin(), salt.end());
    engine::Sha1Digest b = engine::Sha1(seed);
    // One hash above and 98 here make 99. Both blocks below start from this b, so it must not be
    // hashed further in place.
    for (int i = 0; i < 98; ++i)
        b = engine::Sha1(b);
    const engine::Sha1Digest block0 = engine::Sha1(b);
    // This is the character '1', byte 0x31, not the value 1.
    engine::Bytes one{'1'};
    one.insert(one.end(), b.begin(), b.end());
    const engine::Sha1Digest block1 = engine::Sha1(one);
    KeyAndVector kv;
    kv.key.assign(block0.begin(), block0.begin() + 16);
    kv.iv.assign(block0.begin() + 4, block0.begin() + 8);
    // Four bytes from the first block and twelve from the second fill the 16-byte vector.
    kv.iv.insert(kv.iv.end(), block1.begin(), block1.begin() + 12);
    return kv;
}

// The flag tells a record not yet read from one that was read and holds only defaults.
template <class Record>
struct Holder {
    bool loaded = false;
    Record record;
};

// State for the running engine only; the device counts as Android until SetDevice has run.
struct OverlayRun {
    GlobalDefine::Device device = GlobalDefine::Device::Android;
    std::string uniqID;
    bool sysUpdateCanceled = false;
};

std::filesystem::path DataFile(const char* name) {
    return engine::AppFolders::ForConfig(engine::Engine::Get().config()).persistentDataPath() / name;
}

// A missing file gives a fresh record quietly; a damaged one a fresh record and a log line.
template <class Record>
Record LoadRecord(const std::filesystem::path& file) {
    // The error-code overload keeps a failed query from throwing; an answer of false counts as a
    // missing file.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return Record{};
    auto text = engine::ReadTextFile(file);
    if (!text) {
        engine::Log::Warning("platform services: cannot read " + file.string() + ": " + text.error().message +
                             "; starting afresh");
        // The unreadable file stays on disk until the next save replaces it with the fresh record.
        return Record{};
    }
    auto record = ReadSettingsText<Record>(*text);
    if (!record) {
        engine::Log::Warning("platform services: " + file.string() + " " + record.error().message +
                             "; starting afresh");
        return Record{};
    }
    return std::move(*record);
}

// A failed write is only logged: callers get no result, and the record in memory keeps its
// changes.
template <class Record>
void SaveRecord(const std::filesystem::path& file, const Record& record) {
    const std::string cipher = SettingsText(record);
    if (auto written = engine::WriteFileAtomic(file, cipher); !written)
        engine::Log::Warning("platform services: cannot write " + file.string() + ": " + written.message());
}

}  // namespace

// Uses TryDecrypt because DecryptString would hand back an error message as if it were the plain
// text, and that would then be parsed as JSON.
template <class Record>
engine::Result<Record> ReadSettingsText(std::string_view text) {
    auto plain = HVXSecureIO::TryDecrypt(text, HVXSecureIO::Password());
    if (!plain) return engine::Error{"cannot be decrypted (" + plain.error().message + ")"};
    Record record;
    if (auto read = engine::FromJson(*plain, record); !read)
        return engine::Error{"is not a settings record (" + read.message() + ")"};
    return record;
}

template <class Record>
std::string SettingsText(const Record& record) {
    return HVXSecureIO::EncryptString(engine::ToJson(record));
}

// The templates are defined in this source file, so other files can link only against the types
// listed here. A new record type needs its own pair of lines.
template engine::Result<HVXConfigData> ReadSettingsText(std::string_view);
template engine::Result<SDKConfigData> ReadSettingsText(std::string_view);
template std::string SettingsText(const HVXConfigData&);
template std::string SettingsText(const SDKConfigData&);

// ---------------------------------------------------------------- cipher

std::string HVXSecureIO::Password() {
    return engine::Settings::Get().GetString("platformCipherPassword");
}

std::string HVXSecureIO::EncryptString(std::string_view InputText) {
    return EncryptString(InputText, Password());
}

// The text is encrypted as UTF-16LE, which TryDecrypt expects when it turns the bytes back. Input
// that is not valid UTF-8, or a cipher failure, gives an empty string.
std::string HVXSecureIO::EncryptString(std::string_view InputText, std::string_view password) {
    auto plain = engine::Utf8ToUtf16Le(InputText);
    if (!plain) return {};
    const KeyAndVector kv = Derive(password);
    auto cipher = engine::Aes128CbcEncrypt(kv.key, kv.iv, *plain);
    return cipher ? engine::Base64Encode(*cipher) : std::string();
}

// Undoes the steps of EncryptString in reverse order and stops at the first that fails, returning
// that step's error.
engine::Result<std::string> HVXSecureIO::TryDecrypt(std::string_view InputText, std::string_view password) {
    auto cipher = engine::Base64Decode(InputText);
    if (!cipher) return engine::Error{"not Base64 text: " + cipher.error().message};
    const KeyAndVector kv = Derive(password);
    auto plain = engine::Aes128CbcDecrypt(kv.key, kv.iv, *cipher);
    if (!plain) return plain.error();
    auto text = engine::Utf16LeToUtf8(*plain);
    if (!text) return text.error();
    return *text;
}

std::string HVXSecureIO::DecryptString(std::string_view InputText) {
    return DecryptString(InputText, Password());
}

// On failure the result is the error's message, so a caller that must tell the two apart needs
// TryDecrypt.
std::string HVXSecureIO::DecryptString(std::string_view InputText, std::string_view password) {
    auto plain = TryDecrypt(InputText, password);
    return plain ? *plain : plain.error().message;
}

// ---------------------------------------------------------------- the connector's record

std::filesystem::path HVXSetting::path() {
    return DataFile(_configDataFileName);
}

// Only triggers the first load; once the record is held, a further call does not read the file
// again.
void HVXSetting::loadConfigData() {
    configData();
}

HVXConfigData& HVXSetting::configData() {
    auto& h = PerEngine<Holder<HVXConfigData>>();
    if (!h.loaded) {
        h.record = LoadRecord<HVXConfigData>(path());
        // Set after a failed load too, so a damaged file is tried and logged once and later calls
        // keep the same record.
        h.loaded = true;
    }
    return h.record;
}

// Going through configData loads the file first if nothing has yet, so an early save writes back
// the stored values and not a blank record.
void HVXSetting::saveConfigData() {
    SaveRecord(path(), configData());
}

std::string HVXSetting::UserCountry() {
    return configData()._userCountryISO2;
}

// Writes the whole record at once, including other fields changed but not yet saved.
void HVXSetting::SetUserCountry(std::string_view country) {
    configData()._userCountryISO2 = std::string(country);
    saveConfigData();
}

// ---------------------------------------------------------------- the overlay's record

namespace HalvexSDK {

void GlobalSetting::SetDevice() {
    using P = engine::RuntimePlatform;
    const P p = engine::Engine::Get().config().platform;
    // Editors count as desktop, so LinuxEditor gives PC; every platform not listed gives Android.
    const bool desktop = p == P::LinuxPlayer || p == P::WindowsPlayer || p == P::WindowsEditor ||
                         p == P::OSXEditor || p == P::LinuxEditor;
    PerEngine<OverlayRun>().device = desktop ? GlobalDefine::Device::PC : GlobalDefine::Device::Android;
}

GlobalDefine::Device GlobalSetting::device() {
    return PerEngine<OverlayRun>().device;
}

std::filesystem::path GlobalSetting::path() {
    return DataFile(_configSaveFile);
}

void GlobalSetting::LoadConfigData() {
    configData();
}

// Works like the connector's record, but the different Holder type gives it separate storage and
// its own loaded flag.
SDKConfigData& GlobalSetting::configData() {
    auto& h = PerEngine<Holder<SDKConfigData>>();
    if (!h.loaded) {
        h.record = LoadRecord<SDKConfigData>(path());
        h.loaded = true;
    }
    return h.record;
}

void GlobalSetting::SaveConfigData() {
    SaveRecord(path(), configData());
}

// Empty until SetUniqID has run. The reference is to the stored string, so a later SetUniqID
// changes what its holder sees.
const std::string& GlobalSetting::UniqID() {
    return PerEngine<OverlayRun>().uniqID;
}

void GlobalSetting::SetUniqID(std::string_view id) {
    PerEngine<OverlayRun>().uniqID = std::string(id);
}

// Starts as false for a new engine, so a cancellation is not remembered in the settings file.
bool GlobalSetting::sysUpdateCanceled() {
    return PerEngine<OverlayRun>().sysUpdateCanceled;
}

void GlobalSetting::SetSysUpdateCanceled(bool canceled) {
    PerEngine<OverlayRun>().sysUpdateCanceled = canceled;
}

}  // namespace HalvexSDK
