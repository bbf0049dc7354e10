#include <gtest/gtest.h>

#include <fstream>

#include "app/preference_setup.h"
#include "engine/storage/app_folders.h"
#include "engine/storage/preferences.h"
#include "tests/support/driver.h"
#include "tests/support/temp_dir.h"

namespace {

engine::EngineConfig InFolder(const std::filesystem::path& dir) {
    engine::EngineConfig c = testsupport::DefaultTestConfig();
    c.dataDir = dir;
    return c;
}

}  // namespace

TEST(PreferenceSetup, OpensBothStoresOnDiskAndTheyKeepTheirValues) {
    testsupport::TempDir dir;
    {
        engine::Engine e(InFolder(dir.path()));
        ASSERT_TRUE(app::InstallPreferenceStores(e));
        engine::Prefs::Encrypted().SetInt("PlayerGold", 12);
        engine::Prefs::Plain().SetString("PlayerName", "Rin");
    }
    engine::Engine e(InFolder(dir.path()));
    ASSERT_TRUE(app::InstallPreferenceStores(e));
    EXPECT_EQ(engine::Prefs::Encrypted().GetInt("PlayerGold"), 12);
    EXPECT_EQ(engine::Prefs::Plain().GetString("PlayerName"), "Rin");
    EXPECT_FALSE(engine::Prefs::Plain().HasKey("PlayerGold"));
    // The encrypted file does not hold the key's name in the clear.
    auto bytes = engine::ReadTextFile(dir / "prefs.db");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->find("PlayerGold"), std::string::npos);
}

TEST(PreferenceSetup, AStoreThatCannotBeOpenedIsAnErrorAndNothingIsReplaced) {
    for (const char* file : {"prefs.db", "prefs_plain.db"}) {
        SCOPED_TRACE(file);
        testsupport::TempDir dir;
        std::ofstream(dir / file) << "not a database at all";
        engine::Engine e(InFolder(dir.path()));
        engine::Prefs::Encrypted().SetInt("InMemory", 1);
        engine::Status status = app::InstallPreferenceStores(e);
        ASSERT_FALSE(status);
        EXPECT_NE(status.message().find((dir / file).string()), std::string::npos) << status.message();
        EXPECT_EQ(*engine::ReadTextFile(dir / file), "not a database at all");
        EXPECT_TRUE(engine::Prefs::Encrypted().HasKey("InMemory"));  // the memory stores stay installed
    }
}
