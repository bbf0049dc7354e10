/*
 * Runs the engine's storage and device code against the real file system: folder choice, path
 * joining, whole-file writes, write-target checks, lock files, the stored device id, and the
 * choice of language from locale variables. Tests that touch the disk work in a TempDir of their
 * own, and several list or count its entries at the end, so a leftover temporary file fails them.
 * The XDG test changes the process environment through ScopedEnv, which undoes it on scope exit.
 * The lock test forks a child, because only a killed process can show what happens to a lock whose
 * holder never released it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "engine/core/engine.h"
#include "engine/net/device_info.h"
#include "engine/storage/app_folders.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Sets environment variables for one test and puts them back afterwards.
class ScopedEnv {
  public:
    // The old value is copied into a string at once, because the pointer from getenv may become
    // invalid when the environment changes. A null value removes the variable, which is a
    // different state from setting it to empty text.
    void Set(const char* name, const char* value) {
        const char* old = getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Undoing in reverse order matters when one name was set twice. If X was "a" and Set gave it
    // "b" and then "c", the saved values are "a", "b"; going backwards writes "b" and then "a",
    // the true original.
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
    }

  private:
    // One entry per Set call, in call order. An empty optional means the variable did not exist
    // and must be removed again, not set to empty text.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

TEST(AppFolders, DataDirHoldsEveryFolderAndTheyAreMadeOnDemand) {
    testsupport::TempDir dir;
    engine::EngineConfig config;
    config.dataDir = dir / "saves";
    engine::AppFolders folders = engine::AppFolders::ForConfig(config);
    // This check has to come before the path calls below, since those calls are what create the
    // folders. Building AppFolders alone touches nothing on disk.
    EXPECT_FALSE(fs::exists(dir / "saves"));
    EXPECT_EQ(folders.persistentDataPath(), dir / "saves");
    EXPECT_EQ(folders.temporaryCachePath(), dir / "saves" / "cache");
    EXPECT_EQ(folders.picturesPath(), dir / "saves" / "pictures");
    for (const fs::path& p : {dir / "saves", dir / "saves" / "cache", dir / "saves" / "pictures"})
        EXPECT_TRUE(fs::is_directory(p)) << p;
}

TEST(AppFolders, DefaultsFollowXdgAndIgnoreRelativeSettings) {
    testsupport::TempDir dir;
    ScopedEnv env;
    // HOME is redirected as well, because the cache and pictures fallbacks are built from it.
    // Without this the test would create folders in the real home of whoever runs it.
    env.Set("HOME", (dir / "home").c_str());
    env.Set("XDG_DATA_HOME", (dir / "data").c_str());
    env.Set("XDG_CACHE_HOME", "relative/cache");  // not absolute: ignored
    env.Set("XDG_PICTURES_DIR", nullptr);
    // With an empty first argument the environment decides. Data uses XDG_DATA_HOME, while cache
    // has only a relative setting and pictures has none, so these two fall back to .cache and
    // Pictures under HOME. The second argument becomes the last folder of each path.
    engine::AppFolders folders({}, "Game");
    EXPECT_EQ(folders.persistentDataPath(), dir / "data" / "Game");
    EXPECT_EQ(folders.temporaryCachePath(), dir / "home" / ".cache" / "Game");
    EXPECT_EQ(folders.picturesPath(), dir / "home" / "Pictures" / "Game");
}

TEST(AppFolders, JoinKeepsGameNamesInsideTheFolder) {
    const fs::path base = "/data/game";
    EXPECT_EQ(*engine::AppFolders::Join(base, "GH5150.qvd"), base / "GH5150.qvd");
    EXPECT_EQ(*engine::AppFolders::Join(base, "boards/research.backup"), base / "boards" / "research.backup");
    EXPECT_EQ(*engine::AppFolders::Join(base, "..data"),
              base / "..data");  // only whole ".." parts are refused
    // The last entry gives its length explicitly, so the zero byte stays inside the view; a plain
    // literal would end at "a", which is a valid name. "a/../../x" climbs above the base after
    // stepping into a, and "a/.." is refused even though it would only lead back to the base.
    const std::string_view bads[] = {"", "/etc/passwd", "../x", "a/../../x", "a/..", ".", "./a", {"a\0b", 3}};
    for (std::string_view bad : bads)
        EXPECT_FALSE(engine::AppFolders::Join(base, bad)) << bad;
}

TEST(Files, AtomicWriteReplacesWholeFilesAndFailsCleanly) {
    testsupport::TempDir dir;
    const fs::path file = dir / "save.txt";
    ASSERT_TRUE(engine::WriteFileAtomic(file, std::string_view("first version")));
    ASSERT_TRUE(engine::WriteFileAtomic(file, std::string_view("second")));
    EXPECT_EQ(*engine::ReadTextFile(file), "second");
    // Zero bytes in the middle and at the end prove that the size comes from the container and not
    // from a terminator.
    const engine::Bytes binary = {0, 1, 2, 0xff, 0};
    ASSERT_TRUE(engine::WriteFileAtomic(dir / "bin", binary));
    EXPECT_EQ(*engine::ReadFile(dir / "bin"), binary);
    // An empty file is a successful read of no bytes, which callers can tell apart from the failed
    // read of a missing file further down.
    ASSERT_TRUE(engine::WriteFileAtomic(dir / "empty", std::string_view()));
    EXPECT_TRUE(engine::ReadFile(dir / "empty")->empty());

    // A failed rename (a folder stands where the file should go) leaves the folder and no temporary file.
    fs::create_directories(dir / "taken" / "inside");
    engine::Status s = engine::WriteFileAtomic(dir / "taken", std::string_view("x"));
    EXPECT_FALSE(s);
    EXPECT_FALSE(s.message().empty());
    EXPECT_TRUE(fs::is_directory(dir / "taken" / "inside"));
    EXPECT_FALSE(engine::WriteFileAtomic(dir / "no" / "such" / "folder.txt", std::string_view("x")));
    int entries = 0;
    // The name check catches the expected kind of leftover, and the count catches one that is
    // named differently.
    for (const auto& e : fs::directory_iterator(dir.path())) {
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
        ++entries;
    }
    EXPECT_EQ(entries, 4);  // save.txt, bin, empty, taken
    EXPECT_FALSE(engine::ReadFile(dir / "missing"));
    EXPECT_FALSE(engine::ReadFile(dir / "taken"));
}

TEST(Files, ANewFileAppearsWholeAndNeverOverAnother) {
    testsupport::TempDir dir;
    const fs::path file = dir / "new.db";
    // Builds the callback that fills the temporary file. The path and the view are captured by
    // value because this lambda's parameters are gone by the time the callback runs; the view
    // itself points at a string literal, which outlives both.
    auto write = [](const fs::path& at, std::string_view text) {
        return [at, text](const fs::path& tmp) {
            EXPECT_TRUE(fs::exists(tmp));
            EXPECT_FALSE(fs::exists(at)) << "the file showed before it was whole";
            // The stream is a temporary, so it is flushed and closed at the end of this statement,
            // before Ok reports the content as complete.
            std::ofstream(tmp, std::ios::binary) << text;
            return engine::Status::Ok();
        };
    };
    // The result has two layers: an error when the file could not be made, otherwise a bool
    // telling whether this call's file is the one now in place.
    auto made = engine::CreateFileWhole(file, write(file, "whole"));
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_TRUE(*made);
    EXPECT_EQ(*engine::ReadTextFile(file), "whole");

    // Another process puts its file there while this one is made: that one stays.
    const fs::path raced = dir / "raced.db";
    // Writing the target from inside the callback makes the race happen on every run. Losing it
    // counts as success with the value false, and "mine" is dropped.
    made = engine::CreateFileWhole(raced, [&](const fs::path& tmp) {
        std::ofstream(tmp) << "mine";
        std::ofstream(raced) << "theirs";
        return engine::Status::Ok();
    });
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_FALSE(*made);
    EXPECT_EQ(*engine::ReadTextFile(raced), "theirs");

    // A content that cannot be made is an error, and nothing appears.
    made = engine::CreateFileWhole(
        dir / "failed.db", [](const fs::path&) { return engine::Status(engine::Error{"no content"}); });
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message, "no content");
    EXPECT_FALSE(engine::CreateFileWhole(dir / "no" / "folder.db", write(dir / "no" / "folder.db", "x")));

    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"new.db", "raced.db"})) << "a temporary file stayed";
}

TEST(Files, WriteTargetsMustBeRegularFilesInAWritableFolder) {
    testsupport::TempDir dir;
    ASSERT_TRUE(engine::WriteFileAtomic(dir / "outside.txt", std::string_view("keep me")));
    // The link leads to an ordinary writable file, so being a link is the only ground for refusing
    // it.
    fs::create_symlink(dir / "outside.txt", dir / "link.png");
    ASSERT_EQ(mkfifo((dir / "fifo.png").c_str(), 0600), 0);
    fs::create_directories(dir / "folder.png");
    ASSERT_TRUE(engine::WriteFileAtomic(dir / "old.png", std::string_view("old")));

    struct Case {
        fs::path target;
        const char* says;  // null: accepted
    } cases[] = {
        {dir / "new.png", nullptr},
        {dir / "old.png", nullptr},
        {dir / "link.png", "is a link"},
        {"/dev/null", "is a device"},
        {dir / "fifo.png", "is a FIFO"},
        {dir / "folder.png", "is a folder"},
        {dir / "missing" / "x.png", "no folder"},
        {dir / "old.png" / "x.png", "is not a folder"},
        {"/proc/x.png", "no file can be made in /proc"},  // refuses files even to root
    };
    // The reason is checked along with the refusal, so a target turned down on the wrong ground
    // still fails the test.
    for (const Case& c : cases) {
        engine::Status s = engine::CheckWriteTarget(c.target);
        EXPECT_EQ(s.ok(), c.says == nullptr) << c.target;
        if (c.says) EXPECT_NE(s.message().find(c.says), std::string::npos) << s.message();
    }
    // Nothing was changed, and the probe left no file behind.
    EXPECT_EQ(*engine::ReadTextFile(dir / "outside.txt"), "keep me");
    EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
    EXPECT_TRUE(fs::is_fifo(dir / "fifo.png"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
        ++entries;
    // The five are outside.txt, link.png, fifo.png, folder.png and old.png. The accepted new.png
    // is not among them, since checking a target does not create it.
    EXPECT_EQ(entries, 5);
}

TEST(FileLock, OneHolderAtATimeAndADeadHolderHoldsNothing) {
    testsupport::TempDir dir;
    const fs::path file = dir / "game.lock";
    {
        // The lock lives as long as this object, so it must stay in scope during the second
        // attempt. The closing brace releases it.
        auto first = engine::FileLock::Acquire(file);
        ASSERT_TRUE(first) << first.error().message;
        auto second = engine::FileLock::Acquire(file);  // a second open file, as another process has
        ASSERT_FALSE(second);
        EXPECT_TRUE(second.error().heldElsewhere);
    }
    EXPECT_TRUE(engine::FileLock::Acquire(file));  // released with its holder

    // A holder that is killed.
    int ready[2];
    // The child sends one byte through the pipe after it has tried for the lock, so the parent
    // never tests the lock too early.
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto lock = engine::FileLock::Acquire(file);
        char c = lock ? 1 : 0;
        // The child leaves through _exit, so it does not run the destructors of its copied objects
        // or go on with the rest of the test run.
        if (write(ready[1], &c, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    // With the parent's copy of the write end closed, the read below returns 0 if the child dies
    // early instead of blocking for good.
    close(ready[1]);
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    ASSERT_EQ(held, 1);
    auto whileAlive = engine::FileLock::Acquire(file);
    EXPECT_FALSE(whileAlive);
    EXPECT_TRUE(!whileAlive && whileAlive.error().heldElsewhere);
    kill(pid, SIGKILL);
    int status = 0;
    // The wait must come before the next Acquire: kill returns before the child is gone, and its
    // lock lasts until the kernel closes its files. SIGKILL lets no destructor run, so nothing in
    // the child releases it.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(engine::FileLock::Acquire(file));

    // A link in the lock's place is not followed, and a missing folder is an error of its own.
    fs::create_symlink(dir / "elsewhere", dir / "linked.lock");
    auto linked = engine::FileLock::Acquire(dir / "linked.lock");
    ASSERT_FALSE(linked);
    EXPECT_FALSE(linked.error().heldElsewhere);
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));
    auto missing = engine::FileLock::Acquire(dir / "no" / "game.lock");
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().heldElsewhere);
}

TEST(DeviceId, MadeOnceKeptAndRenewedWhenDamaged) {
    testsupport::TempDir dir;
    auto first = engine::LoadOrCreateDeviceId(dir.path());
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(first->size(), 32u);
    EXPECT_EQ(first->find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(*engine::LoadOrCreateDeviceId(dir.path()), *first);

    testsupport::TempDir other;
    // A second folder on the same machine gets another id, so the id does not depend on the
    // machine alone.
    EXPECT_NE(*engine::LoadOrCreateDeviceId(other.path()), *first);

    // The damaged contents include wrong characters, 32 digits in upper case, and valid digits
    // that are too few. Each is replaced by a new id instead of being repaired.
    for (std::string_view damage : {"", "not an id", "0123456789ABCDEF0123456789ABCDEF", "0123"}) {
        ASSERT_TRUE(engine::WriteFileAtomic(dir / "device_id", damage));
        auto fresh = engine::LoadOrCreateDeviceId(dir.path());
        ASSERT_TRUE(fresh);
        EXPECT_EQ(fresh->size(), 32u);
        EXPECT_NE(*fresh, damage);
        EXPECT_EQ(*engine::ReadTextFile(dir / "device_id"), *fresh);  // and it is kept from now on
    }
    EXPECT_FALSE(engine::LoadOrCreateDeviceId(dir / "missing-folder"));
}

TEST(DeviceLanguage, FollowsTheEnvironmentLikeGettext) {
    struct Case {
        std::map<std::string, std::string> env;
        engine::SystemLanguage expected;
    };
    using L = engine::SystemLanguage;
    // The rows fix the precedence: LC_ALL beats LC_MESSAGES, which beats LANG, so the third row
    // gives Portuguese. LANGUAGE is a list whose first entry wins, so "it:en" gives Italian over
    // an English LANG. Country, encoding and "@euro" endings do not affect the result.
    const Case cases[] = {
        {{{"LANG", "ko_KR.UTF-8"}}, L::Korean},
        {{{"LANG", "fr_FR.UTF-8"}, {"LC_MESSAGES", "es_ES.UTF-8"}}, L::Spanish},
        {{{"LANG", "fr_FR"}, {"LC_MESSAGES", "es_ES"}, {"LC_ALL", "pt_BR.UTF-8"}}, L::Portuguese},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "it:en"}}, L::Italian},
        {{{"LANG", "C"}, {"LANGUAGE", "it:en"}}, L::Unknown},  // gettext ignores LANGUAGE under the C locale
        {{{"LANG", "de_DE@euro"}}, L::German},
        {{{"LC_ALL", ""}, {"LANG", "ja_JP.UTF-8"}}, L::Japanese},
        {{{"LANG", "C.UTF-8"}}, L::Unknown},
        {{{"LANG", "xx_YY"}}, L::Unknown},
        {{}, L::Unknown},
    };
    for (const Case& c : cases) {
        // Takes the place of getenv, with null for an unset name, so the process environment stays
        // untouched. The returned pointers belong to the case's map, which outlives the call.
        auto get = [&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(engine::DeviceLanguage(get), c.expected) << engine::SystemLanguageName(c.expected);
    }
    EXPECT_EQ(engine::LanguageFromLocale("pt-BR"), L::Portuguese);
    EXPECT_EQ(engine::LanguageFromLocale("EN"), L::English);
    for (L l : {L::Korean, L::English, L::French, L::Unknown})
        EXPECT_EQ(engine::SystemLanguageFromName(engine::SystemLanguageName(l)), l);
    EXPECT_EQ(engine::SystemLanguageName(L::Korean), "Korean");
    EXPECT_EQ(engine::SystemLanguageFromName("korean"), L::Unknown);  // names match exactly
}
