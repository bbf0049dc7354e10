/*
 * Checks the command line parser from argument list to filled options or error text. Parsing is
 * called directly on vectors of arguments, so no process or engine is started. A result counts as
 * good when its error is empty, and the options are compared in that case alone. The usage text is
 * checked against the option names as well.
 */
#include <gtest/gtest.h>

#include "app/options.h"

TEST(Options, SetTakesKeyEqualsValueInOrderAndTheValueMayHoldEqualsSigns) {
    app::ParseResult r =
        app::ParseOptions({"--set", "realtime.relay=127.0.0.1:9000", "--set", "appTitle=a=b", "--set", "x="});
    ASSERT_TRUE(r.error.empty()) << r.error;
    using Pair = std::pair<std::string, std::string>;
    // The split is at the first equals sign: "appTitle=a=b" gives key "appTitle" and value "a=b".
    // An empty value, as in "x=", is kept, and the pairs stay in command line order.
    EXPECT_EQ(r.options.settingOverrides,
              (std::vector<Pair>{{"realtime.relay", "127.0.0.1:9000"}, {"appTitle", "a=b"}, {"x", ""}}));
    // The three refusals are a missing argument, an argument without an equals sign, and an empty
    // key.
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--set"}, {"--set", "noequals"}, {"--set", "=1"}})
        EXPECT_FALSE(app::ParseOptions(bad).error.empty()) << bad.back();
}

TEST(Options, CommandLines) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        bool headless;
        long long frames;  // -1: not given
        std::string dataDir;
        // The defaults let a row leave these out when it expects no file.
        std::string input = {}, screenshot = {};
        // A long long cannot hold the largest seed, so -2 stands for UINT64_MAX,
        // 18446744073709551615. The row with 18446744073709551616 is one past it and must fail
        // instead of wrapping to 0.
        long long seed = -1;  // -1: not given
    } cases[] = {
        {{"--seed", "0"}, true, false, -1, "", "", "", 0},
        {{"--headless", "--seed", "18446744073709551615"}, true, true, -1, "", "", "", -2},
        {{"--seed"}, false, false, -1, ""},
        {{"--seed", ""}, false, false, -1, ""},
        {{"--seed", "-1"}, false, false, -1, ""},
        {{"--seed", "+1"}, false, false, -1, ""},
        {{"--seed", "0x10"}, false, false, -1, ""},
        {{"--seed", "18446744073709551616"}, false, false, -1, ""},
        {{}, true, false, -1, ""},
        {{"--headless", "--frames", "60"}, true, true, 60, ""},
        {{"--data-dir", "/tmp/x", "--frames", "0"}, true, false, 0, "/tmp/x"},
        {{"--input", "taps.txt", "--screenshot", "out.png"}, true, false, -1, "", "taps.txt", "out.png"},
        {{"--headless", "--screenshot", "a b.png"}, true, true, -1, "", "", "a b.png"},
        {{"--frames"}, false, false, -1, ""},
        {{"--frames", "ten"}, false, false, -1, ""},
        {{"--frames", "-3"}, false, false, -1, ""},
        {{"--frames", "12x"}, false, false, -1, ""},
        {{"--data-dir"}, false, false, -1, ""},
        {{"--data-dir", ""}, false, false, -1, ""},
        {{"--input"}, false, false, -1, ""},
        {{"--input", ""}, false, false, -1, ""},
        {{"--screenshot"}, false, false, -1, ""},
        {{"--screenshot", ""}, false, false, -1, ""},
        {{"--bogus"}, false, false, -1, ""},
        {{"--push"}, false, false, -1, ""},
        {{"--push", ""}, false, false, -1, ""},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args)
            joined += a + " ";
        app::ParseResult r = app::ParseOptions(c.args);
        EXPECT_EQ(r.error.empty(), c.ok) << joined << r.error;
        // A failed parse promises nothing about its options, so they are not compared.
        if (!c.ok) continue;
        EXPECT_EQ(r.options.headless, c.headless) << joined;
        // An absent frame count reads as -1, which keeps it apart from an explicit "--frames 0".
        EXPECT_EQ(r.options.frames.value_or(-1), c.frames) << joined;
        EXPECT_EQ(r.options.dataDir, c.dataDir) << joined;
        EXPECT_EQ(r.options.inputFile, c.input) << joined;
        EXPECT_EQ(r.options.screenshotFile, c.screenshot) << joined;
        // Seed 0 is a real seed: the first row expects the option to be present and hold 0, while
        // -1 expects it to be empty.
        if (c.seed == -1)
            EXPECT_FALSE(r.options.seed) << joined;
        else
            EXPECT_EQ(r.options.seed, c.seed == -2 ? UINT64_MAX : static_cast<uint64_t>(c.seed)) << joined;
    }
    EXPECT_EQ(app::ParseOptions({"--push", "gifts.json"}).options.pushFile, "gifts.json");
    EXPECT_TRUE(app::ParseOptions({"--help"}).options.help);
    EXPECT_TRUE(app::ParseOptions({"--realtime"}).options.realtime);
    EXPECT_FALSE(app::ParseOptions({}).options.realtime);
    // An option added to the parser should be added to this list too, or its absence from the
    // usage text goes unnoticed.
    for (const char* option : {"--headless", "--frames", "--input", "--screenshot", "--push", "--seed",
                               "--data-dir", "--set", "--realtime"})
        EXPECT_NE(app::Usage("game").find(option), std::string::npos) << option;
}
