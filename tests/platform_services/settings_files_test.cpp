// The string cipher and the two encrypted settings files of the platform-services client.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/codec/json_record.h"
#include "engine/storage/app_folders.h"
#include "platform_services/hvx_setting.h"
#include "platform_services/vex_connector.h"
#include "tests/foundation/game_fixture.h"

using HalvexSDK::GlobalSetting;

namespace {

// Known answers worked out apart from this code (SHA-1 rounds and AES-128-CBC over UTF-16LE).
TEST(SecureIO, MatchesKnownAnswersAndRoundTrips) {
    // Table row: DecryptString must turn `cipher` back into exactly `plain`, and EncryptString
    // must do the reverse, so the same input and password give the same cipher text on each run.
    struct Case {
        const char* plain;
        const char* password;
        const char* cipher;
    };
    // The lengths show the encoding at work. The empty text still gives one 16-byte padding block,
    // 24 Base64 characters. "Hello, 세계" has 9 characters, so 18 bytes in UTF-16LE, padded to 32
    // bytes or 44 characters; in UTF-8 it would be 13 bytes and fit one block.
    const Case cases[] = {
        {"", "TestPassword", "ePA84h7XpnEDnkF5fwyTod=="},
        {"Hello, 세계", "TestPassword", "B5T1y2jgDSUAWIGuf/UeS2RCJpuxEhFHnt62p27vnAE="},
        {R"({"_uniqId":""})", "a much longer password of thirty-eight",
         "T0muZwfiN+5SdW+lBocezrd30pLTWsDphrYaL97ncww="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(HVXSecureIO::EncryptString(c.plain, c.password), c.cipher);
        EXPECT_EQ(HVXSecureIO::DecryptString(c.cipher, c.password), c.plain);
    }
    // A failure gives its message in place of the text and never throws.
    for (const char* bad : {"not base64!", "AAAA", "ePA84h7XpnEDnkF5fwyTod=="}) {
        // Each entry fails at a later step: the first has characters outside the Base64 alphabet,
        // "AAAA" decodes to 3 bytes and so is no whole AES block, and the last is sound cipher
        // text made with "TestPassword" but opened with another password.
        SCOPED_TRACE(bad);
        const std::string out = HVXSecureIO::DecryptString(bad, "OtherPassword");
        EXPECT_FALSE(out.empty());
        // DecryptString returns a string in both outcomes, so a caller that must tell a failure
        // from real text needs the ok() of TryDecrypt.
        EXPECT_FALSE(HVXSecureIO::TryDecrypt(bad, "OtherPassword").ok());
    }
}

// Binary mode keeps the bytes as they are on disk. A file that can't be opened reads as an empty
// string, so a missing file shows up as a failed comparison in the caller.
std::string FileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SettingsFiles, StartFreshAndKeepWhatWasSavedAcrossRuns) {
    testsupport::TempDir dir;
    {
        // The inner scope ends the first game before the second starts. `dir` is declared outside
        // it, so the folder and its files outlive both runs.
        testgame::Game game(testgame::GameConfig(dir.path()));
        EXPECT_EQ(
            engine::ToJson(HVXSetting::configData()),
            R"({"_uniqId":"","_isPushNotificationOn":false,"_userCountryISO2":"","_userCountryName":"","_userLanguage":""})");
        EXPECT_EQ(engine::ToJson(GlobalSetting::configData()), R"({"_uniqId":""})");
        // Reading the records above must not create a file; this has to be checked before
        // SetUserCountry, which saves.
        EXPECT_FALSE(std::filesystem::exists(HVXSetting::path()));
        // configData() gives a reference to the live record, so these two assignments change
        // memory only. The save inside SetUserCountry then writes the whole record, these fields
        // included.
        HVXSetting::configData()._uniqId = "41";
        HVXSetting::configData()._userCountryName = "Côte d’Ivoire";
        HVXSetting::SetUserCountry("CI");  // saves
        GlobalSetting::SetUniqID("41");
        GlobalSetting::SaveConfigData();
        // The file is the Base64 cipher text of the record's JSON, nothing else.
        const std::string text = FileText(dir / "HVXConfigData");
        // The alphabet has no line break or space in it, so this also proves that the text is one
        // unbroken line.
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        // With no password argument the default one is used, the same that the settings were saved
        // with.
        EXPECT_EQ(
            HVXSecureIO::DecryptString(text),
            R"({"_uniqId":"41","_isPushNotificationOn":false,"_userCountryISO2":"CI","_userCountryName":"Côte d’Ivoire","_userLanguage":""})");
        EXPECT_TRUE(game.errors.empty());
    }
    // A second game over the same folder stands for the next run: what it reports can only come
    // from the files.
    testgame::Game next(testgame::GameConfig(dir.path()));
    EXPECT_EQ(HVXSetting::configData()._uniqId, "41");
    EXPECT_EQ(HVXSetting::configData()._userCountryName, "Côte d’Ivoire");
    EXPECT_EQ(HVXSetting::UserCountry(), "CI");
    // The overlay's id is for the run only.
    EXPECT_EQ(GlobalSetting::UniqID(), "");
    // The id is empty here although the first run called SaveConfigData after SetUniqID("41").
    EXPECT_EQ(GlobalSetting::configData()._uniqId, "");
}

TEST(SettingsFiles, ADamagedOrEmptyFileGivesAFreshRecordAndALogLine) {
    struct Case {
        const char* name;
        std::string content;
    };
    // Unlike a missing file, which the test above shows to be no error, each of these contents
    // must be reported. The third decrypts only with its own password, not with the default.
    const std::vector<Case> cases = {
        {"garbage", "this is not base64"},
        {"empty", ""},
        {"another password", HVXSecureIO::EncryptString(R"({"_uniqId":"9"})", "another password")},
        {"not the record", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        testgame::Game game(testgame::GameConfig(dir.path()));
        std::string content = c.content;
        // This content decrypts and parses, but `_uniqId` is the number 7 where the record holds a
        // string, so the failure comes from reading the record and not from the cipher.
        if (std::string(c.name) == "not the record") content = HVXSecureIO::EncryptString(R"({"_uniqId":7})");
        // The temporary stream closes at the end of the statement, so the content is on disk
        // before configData() below looks at it.
        std::ofstream(dir / "HVXConfigData") << content;
        std::ofstream(dir / "ConfigData") << content;
        EXPECT_EQ(HVXSetting::configData(), HVXConfigData{});
        EXPECT_EQ(GlobalSetting::configData(), SDKConfigData{});
        // One error for each of the two files.
        EXPECT_EQ(game.errors.size(), 2u);
        // The next save writes a readable file in its place.
        HVXSetting::configData()._uniqId = "5";
        HVXSetting::saveConfigData();
        // The first 15 characters run up to the comma after the id, which is enough to show that
        // the new record replaced the damaged content.
        EXPECT_EQ(HVXSecureIO::DecryptString(FileText(dir / "HVXConfigData")).substr(0, 15),
                  R"({"_uniqId":"5",)");
    }
}

TEST(SettingsFiles, TheDeviceKindFollowsThePlatformAndTheFilesStayInTheDataFolder) {
    for (auto [platform, device] :
         {std::pair{engine::RuntimePlatform::Android, GlobalDefine::Device::Android},
          std::pair{engine::RuntimePlatform::LinuxPlayer, GlobalDefine::Device::PC}}) {
        testsupport::TempDir dir;
        engine::EngineConfig config = testgame::GameConfig(dir.path());
        config.platform = platform;
        testgame::Game game(config);
        // SetDevice reads the platform of the running game, so the game must be built from the
        // changed config first.
        GlobalSetting::SetDevice();
        EXPECT_EQ(GlobalSetting::device(), device);
        EXPECT_EQ(GlobalSetting::path(), dir / "ConfigData");
        EXPECT_EQ(HVXSetting::path(), dir / "HVXConfigData");
    }
}

}  // namespace
