/*
 * Checks that the encrypted and plain preference stores open on disk, keep their values, and fail
 * without side effects. Each test points an engine at its own temporary folder, installs the
 * stores on it, and then looks at the preferences, the files or the engine's quit state. Before
 * the install, preferences are held in memory, which the failure test uses to see that nothing was
 * swapped.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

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
    // The first engine is destroyed at the end of the block above, so these values come from disk
    // and not from memory.
    engine::Engine e(InFolder(dir.path()));
    ASSERT_TRUE(app::InstallPreferenceStores(e));
    EXPECT_EQ(engine::Prefs::Encrypted().GetInt("PlayerGold"), 12);
    EXPECT_EQ(engine::Prefs::Plain().GetString("PlayerName"), "Rin");
    // The two stores do not share keys: gold was written to the encrypted one alone.
    EXPECT_FALSE(engine::Prefs::Plain().HasKey("PlayerGold"));
    // The encrypted file does not hold the key's name in the clear.
    auto bytes = engine::ReadTextFile(dir / "prefs.db");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->find("PlayerGold"), std::string::npos);
}

TEST(PreferenceSetup, AStoreThatCannotBeOpenedIsAnErrorAndNothingIsReplaced) {
    // Either file alone must block the install. In the "prefs_plain.db" round the encrypted file
    // is fine, yet its store must not be put in place either.
    for (const char* file : {"prefs.db", "prefs_plain.db"}) {
        SCOPED_TRACE(file);
        testsupport::TempDir dir;
        std::ofstream(dir / file) << "not a database at all";
        engine::Engine e(InFolder(dir.path()));
        engine::Prefs::Encrypted().SetInt("InMemory", 1);
        engine::Status status = app::InstallPreferenceStores(e);
        ASSERT_FALSE(status);
        EXPECT_NE(status.message().find((dir / file).string()), std::string::npos) << status.message();
        // The damaged file is left byte for byte as it was, not recreated.
        EXPECT_EQ(*engine::ReadTextFile(dir / file), "not a database at all");
        EXPECT_TRUE(engine::Prefs::Encrypted().HasKey("InMemory"));  // the memory stores stay installed
    }
}

namespace {

// Marks a file immutable (the kernel then refuses every write to it, root's too); false where the file
// system or the sandbox does not allow it.
bool SetImmutable(const std::filesystem::path& file, bool on) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    // The current flags are read first so that the write below changes one bit and keeps the
    // others.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    // When the read failed, the short circuit skips this write, which would otherwise replace the
    // file's flags with ones built from 0.
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

TEST(PreferenceSetup, AStoreThatStopsTakingChangesEndsTheRunWithExitCodeOne) {
    testsupport::TempDir dir;
    engine::Engine e(InFolder(dir.path()));
    ASSERT_TRUE(app::InstallPreferenceStores(e));
    // This first write also brings the journal file into being, which must exist before it can be
    // marked.
    ASSERT_TRUE(engine::Prefs::Encrypted().SetInt("PlayerGold", 1));
    EXPECT_FALSE(e.quitRequested());
    const auto journal = dir / "prefs.db-wal";
    if (!SetImmutable(journal, true)) GTEST_SKIP() << "files cannot be made immutable here";
    const bool kept = engine::Prefs::Encrypted().SetInt("PlayerGold", 2);
    // The mark comes off before the checks, because an immutable file cannot be deleted and the
    // temporary folder could not be cleaned up.
    SetImmutable(journal, false);
    EXPECT_FALSE(kept);
    EXPECT_TRUE(e.quitRequested());
    EXPECT_EQ(e.exitCode(), 1);
}

TEST(PreferenceSetup, AStoreInPlaceOfALinkIsRefusedAndNothingIsMadeThroughIt) {
    for (const char* file : {"prefs.db", "prefs_plain.db", "prefs.db-wal"}) {
        SCOPED_TRACE(file);
        testsupport::TempDir dir;
        std::filesystem::create_directories(dir / "outside");
        std::filesystem::create_directories(dir / "data");
        // The link's target does not exist, so opening through the link would create "made.db"
        // outside the data folder. The journal's name is tried as well as the two stores.
        std::filesystem::create_symlink(dir / "outside" / "made.db", dir / "data" / file);
        engine::Engine e(InFolder(dir / "data"));
        engine::Status status = app::InstallPreferenceStores(e);
        ASSERT_FALSE(status);
        EXPECT_NE(status.message().find("is a link"), std::string::npos) << status.message();
        EXPECT_FALSE(std::filesystem::exists(dir / "outside" / "made.db"));
        // is_symlink looks at the link itself: it must not be deleted or replaced by a real file.
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "data" / file));
    }
}
