/*
 * Checks which addresses count as openable, then passes one to a small script acting as the opener
 * and reads back what it received. The script runs on its own, so the test waits for a result file
 * in a temporary folder. A second file, which would exist if a shell had expanded the address,
 * must be absent.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "engine/net/open_url.h"
#include "engine/storage/app_folders.h"
#include "tests/support/temp_dir.h"

TEST(OpenUrl, OnlyHttpAndHttpsAddressesAreOpenable) {
    for (const char* good : {"http://example.com", "https://example.com/a/b?x=1&y=2#top",
                             "HTTPS://Example.COM", "https://127.0.0.1:8080/", "https://host/?q=$(reboot)"})
        EXPECT_TRUE(engine::IsOpenableUrl(good)) << good;
    for (const char* bad :
         {"", "example.com", "file:///etc/passwd", "javascript:alert(1)", "ftp://example.com", "mailto:a@b.c",
          "http://", "https://", "http:///path", "http://:80/", "https://user@/", "https://a b.com",
          "https://a.com/\nx", "-https://a.com", " https://a.com", "intent://x#Intent;end", "httpx://a.com"})
        EXPECT_FALSE(engine::IsOpenableUrl(bad)) << bad;
    EXPECT_FALSE(engine::OpenUrlWith("/bin/true", "file:///etc/passwd"));
}

// The opener gets the address as one argument, untouched by any shell.
TEST(OpenUrl, HandsTheAddressToTheOpenerAsOneArgument) {
    testsupport::TempDir dir;
    const auto opener = dir / "opener";
    // Writes the argument count and first argument to a side file and renames it when complete, so
    // the wait loop cannot read half a line.
    ASSERT_TRUE(engine::WriteFileAtomic(
        opener,
        std::string_view("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$(dirname \"$0\")/opened.tmp\"\n"
                         "mv \"$(dirname \"$0\")/opened.tmp\" \"$(dirname \"$0\")/opened\"\n")));
    chmod(opener.c_str(), 0755);
    const std::string url = "https://example.com/?q=$(touch${IFS}" + (dir / "pwned").string() + ")&x=`id`;y";
    ASSERT_TRUE(engine::OpenUrlWith(opener.string(), url));
    std::string got;
    // Waits at most about 5 seconds, 500 tries of 10 ms, and ends at the first non-empty read.
    for (int i = 0; i < 500 && got.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (auto t = engine::ReadTextFile(dir / "opened")) got = *t;
    }
    EXPECT_EQ(got, "1|" + url);
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
    EXPECT_FALSE(engine::OpenUrlWith((dir / "no-such-opener").string(), "https://example.com"));
}
