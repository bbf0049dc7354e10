#include <gtest/gtest.h>

#include "app/options.h"

TEST(Options, CommandLines) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        bool headless;
        long long frames;  // -1: not given
        std::string dataDir;
    } cases[] = {
        {{}, true, false, -1, ""},
        {{"--headless", "--frames", "60"}, true, true, 60, ""},
        {{"--data-dir", "/tmp/x", "--frames", "0"}, true, false, 0, "/tmp/x"},
        {{"--frames"}, false, false, -1, ""},
        {{"--frames", "ten"}, false, false, -1, ""},
        {{"--frames", "-3"}, false, false, -1, ""},
        {{"--frames", "12x"}, false, false, -1, ""},
        {{"--data-dir"}, false, false, -1, ""},
        {{"--data-dir", ""}, false, false, -1, ""},
        {{"--bogus"}, false, false, -1, ""},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args)
            joined += a + " ";
        app::ParseResult r = app::ParseOptions(c.args);
        EXPECT_EQ(r.error.empty(), c.ok) << joined << r.error;
        if (!c.ok) continue;
        EXPECT_EQ(r.options.headless, c.headless) << joined;
        EXPECT_EQ(r.options.frames.value_or(-1), c.frames) << joined;
        EXPECT_EQ(r.options.dataDir, c.dataDir) << joined;
    }
    EXPECT_TRUE(app::ParseOptions({"--help"}).options.help);
    EXPECT_NE(app::Usage("game").find("--headless"), std::string::npos);
}
