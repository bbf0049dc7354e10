/*
 * Drives scripted input from its text form to the state a game reads, and checks the desktop
 * translation of keys and window points beside it. Parse or LoadFile fills an InputReplay,
 * QueueUpTo hands the events due by a frame to an InputState, and ApplyQueued turns them into that
 * frame's pointer and key state. Failed input must leave the replay empty with an error that says
 * where the trouble is. The later tests need no replay: they check key names, SDL key codes and
 * the mapping from window to screen.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <sys/stat.h>

#include <filesystem>

#include "engine/desktop/desktop_window.h"
#include "engine/desktop/input_replay.h"
#include "engine/storage/app_folders.h"
#include "tests/support/temp_dir.h"

using engine::InputReplay;
using engine::InputState;
using engine::KeyCode;
using engine::Vector2;

TEST(InputReplay, QueuesEachFramesEventsBeforeThatFrame) {
    InputReplay r;
    std::string error;
    ASSERT_TRUE(
        r.Parse("# a tap on a button, then back\n"
                "3 down 100 200\n"
                "\n"
                "  3 up 100.5 200   # press and release in one frame\n"
                "5 key Escape down\r\n"
                "6 key Escape up\n"
                "4 move 7 8\n",  // out of order: kept by frame
                &error))
        << error;
    // Comment lines and blank lines are no events, so seven lines leave five.
    EXPECT_EQ(r.size(), 5u);
    InputState in;
    // The order matters: events must be queued before ApplyQueued, or they would show up a frame
    // late.
    auto frame = [&](uint64_t f) {
        r.QueueUpTo(f, in);
        in.ApplyQueued();
    };
    frame(1);
    frame(2);
    EXPECT_FALSE(in.pointerDown());
    frame(3);
    EXPECT_TRUE(in.pointerDown());
    // Down and up are both reported in frame 3, so a tap shorter than a frame is not lost. The
    // position is that of the later event, 100.5 rather than 100.
    EXPECT_TRUE(in.pointerUp());
    EXPECT_EQ(in.pointerPosition(), Vector2(100.5f, 200));
    frame(4);
    // The move stands last in the text but belongs to frame 4, so it must arrive before the keys
    // of frames 5 and 6.
    EXPECT_EQ(in.pointerPosition(), Vector2(7, 8));
    frame(5);
    // This line of the script ends in a carriage return and a newline; the carriage return must
    // not become part of the word "down".
    EXPECT_TRUE(in.keyDown(KeyCode::Escape));
    frame(6);
    EXPECT_TRUE(in.keyUp(KeyCode::Escape));
    EXPECT_TRUE(r.finished());

    // A run that starts late still gets the earlier events at once.
    InputReplay late;
    ASSERT_TRUE(late.Parse("1 key A down\n2 key B down\n", &error));
    InputState in2;
    late.QueueUpTo(10, in2);
    in2.ApplyQueued();
    EXPECT_TRUE(in2.keyDown(KeyCode::A));
    EXPECT_TRUE(in2.keyDown(KeyCode::B));
}

TEST(InputReplay, ABadLineIsNamedAndNothingIsKept) {
    struct Case {
        const char* text;
        const char* expect;
    } cases[] = {
        {"1 down 1 2\nx down 1 2\n", "line 2: 'x' is not a frame number"},
        {"0 down 1 2\n", "line 1: '0' is not a frame number"},
        {"-1 down 1 2\n", "line 1:"},
        {"1\n", "line 1: an event is missing"},
        {"1 press 1 2\n", "line 1: 'press' is not an event"},
        {"1 down 1\n", "line 1: down takes a position"},
        {"1 move 1 2 3\n", "line 1: move takes a position"},
        {"1 up one 2\n", "line 1: 'one 2' is not a position"},
        {"1 up nan 2\n", "line 1: 'nan 2' is not a position"},
        {"# c\n\n1 key Esc down\n", "line 3: 'Esc' is not a key name"},
        {"1 key Escape pressed\n", "line 1: key state 'pressed'"},
        {"1 key Escape\n", "line 1: key takes a name and a state"},
        // A long or unprintable word is quoted short and printable.
        {"1 key AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA down\n",
         "line 1: 'AAAAAAAAAAAAAAAAAAAAAAAA...' is not a key name"},
        {"1 \x1b]0;title\x07 1 2\n", "line 1: '?]0;title?' is not an event"},
        {"1 key \xc3\xa9 down\n", "line 1: '\?\?' is not a key name"},
    };
    for (const auto& c : cases) {
        InputReplay r;
        // Loads one good event first, so that the size of 0 below proves a failed Parse also drops
        // what was held before. A null error pointer is accepted.
        ASSERT_TRUE(r.Parse("1 down 1 1\n", nullptr));
        std::string error;
        EXPECT_FALSE(r.Parse(c.text, &error)) << c.text;
        EXPECT_EQ(error.rfind(c.expect, 0), 0u) << c.text << " gave: " << error;
        EXPECT_EQ(r.size(), 0u) << c.text;
    }
    InputReplay r;
    std::string error;
    EXPECT_FALSE(r.LoadFile("/nonexistent/input.txt", &error));
    EXPECT_NE(error.find("/nonexistent/input.txt"), std::string::npos);
}

TEST(InputReplay, OnlyTextFilesAreRead) {
    testsupport::TempDir dir;
    const std::string good = "1 down 1 2\n2 up 1 2\n";
    ASSERT_TRUE(engine::WriteFileAtomic(dir / "good.txt", std::string_view(good)));
    // The length is given because a view made from the literal alone would end at the zero byte,
    // leaving 11 harmless bytes instead of 13.
    ASSERT_TRUE(engine::WriteFileAtomic(dir / "nul.txt", std::string_view("1 down 1 2\n\0\n", 13)));
    // The byte e9 opens a three-byte UTF-8 sequence that the newline breaks off. The file is
    // refused although the bad byte sits in a comment.
    ASSERT_TRUE(engine::WriteFileAtomic(dir / "latin1.txt", std::string_view("# caf\xe9\n1 down 1 2\n")));
    ASSERT_TRUE(
        engine::WriteFileAtomic(dir / "picture.png", engine::Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10}));
    std::filesystem::create_directories(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);  // would block a reader for ever
    // A link is judged by what it points to, so this one reads like good.txt.
    std::filesystem::create_symlink(dir / "good.txt", dir / "link.txt");

    struct Case {
        std::string file;
        const char* says;  // null: read
    } cases[] = {
        {"good.txt", nullptr},
        {"link.txt", nullptr},
        {"nul.txt", "is not a text file"},
        {"latin1.txt", "is not a text file"},
        {"picture.png", "is not a text file"},
        {"folder", "is not a file"},
        {"fifo", "is not a file"},
    };
    for (const Case& c : cases) {
        InputReplay r;
        ASSERT_TRUE(r.Parse("1 down 1 1\n", nullptr));
        std::string error;
        const bool read = r.LoadFile(dir / c.file, &error);
        EXPECT_EQ(read, c.says == nullptr) << c.file << ": " << error;
        if (c.says) {
            EXPECT_NE(error.find(c.says), std::string::npos) << c.file << ": " << error;
            EXPECT_EQ(r.size(), 0u) << c.file;
        } else {
            // Two events, not three: a successful load replaces the event parsed above instead of
            // adding to it.
            EXPECT_EQ(r.size(), 2u) << c.file;
        }
    }
}

TEST(InputReplay, KeyNamesMatchTheKeyCodes) {
    // Goes through the names and back. Two keys sharing a name would fail here, since a name can
    // give back just one of them.
    for (int i = 1; i < static_cast<int>(KeyCode::Count); ++i) {
        auto k = static_cast<KeyCode>(i);
        EXPECT_EQ(engine::KeyFromName(engine::KeyName(k)), k) << i;
    }
    EXPECT_EQ(engine::KeyName(KeyCode::Alpha7), "Alpha7");
    EXPECT_FALSE(engine::KeyFromName("None"));
    // Names are matched with their case: "Escape" is a key, "escape" is not.
    EXPECT_FALSE(engine::KeyFromName("escape"));
}

TEST(DesktopInput, SdlKeysBecomeKeyCodes) {
    // Several SDL keys may share one KeyCode: the keypad's Enter counts as Return and the Back key
    // as Escape. Keys without a translation, such as F1 here, give None.
    struct Case {
        int sdl;
        KeyCode key;
    } cases[] = {
        {SDLK_ESCAPE, KeyCode::Escape},
        {SDLK_AC_BACK, KeyCode::Escape},
        {SDLK_RETURN, KeyCode::Return},
        {SDLK_KP_ENTER, KeyCode::Return},
        {SDLK_BACKSPACE, KeyCode::Backspace},
        {SDLK_a, KeyCode::A},
        {SDLK_z, KeyCode::Z},
        {SDLK_0, KeyCode::Alpha0},
        {SDLK_9, KeyCode::Alpha9},
        {SDLK_LEFT, KeyCode::LeftArrow},
        {SDLK_UP, KeyCode::UpArrow},
        {SDLK_F12, KeyCode::F12},
        {SDLK_F1, KeyCode::None},
        {SDLK_LSHIFT, KeyCode::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::KeyFromSdl(c.sdl), c.key) << c.sdl;
}

TEST(DesktopInput, WindowPointsMapThroughTheLetterbox) {
    using engine::FitViewport;
    using engine::Viewport;
    EXPECT_EQ(FitViewport(720, 1280, 720, 1280), (Viewport{0, 0, 720, 1280}));
    EXPECT_EQ(FitViewport(360, 640, 720, 1280), (Viewport{0, 0, 360, 640}));
    // The smaller scale wins: 640 / 1280 = 0.5 against 1000 / 720 = 1.39. The picture is then 360
    // wide, and (1000 - 360) / 2 = 320 is left on each side.
    EXPECT_EQ(FitViewport(1000, 640, 720, 1280), (Viewport{320, 0, 360, 640}));  // bars left and right
    EXPECT_EQ(FitViewport(360, 1000, 720, 1280), (Viewport{0, 180, 360, 640}));  // bars above and below
    // A window without width gives a default Viewport.
    EXPECT_EQ(FitViewport(0, 640, 720, 1280), Viewport{});

    // Window points have y down from the top, screen points y up from the bottom. For (500, 320)
    // in the 1000 x 640 window, x is (500 - 320) / 0.5 = 360 and y is 1280 - 320 / 0.5 = 640.
    // Points in the bars are not clamped: (100 - 320) / 0.5 = -440.
    struct Case {
        int winW, winH;
        float wx, wy;
        Vector2 screen;
    } cases[] = {
        {720, 1280, 0, 0, {0, 1280}},  // top-left of the window is the top of the screen
        {720, 1280, 0, 1280, {0, 0}},
        {360, 640, 180, 320, {360, 640}},  // half size: doubled
        {360, 640, 90, 480, {180, 320}},
        {1000, 640, 320, 640, {0, 0}},  // bottom-left corner of the letterboxed screen
        {1000, 640, 500, 320, {360, 640}},
        {1000, 640, 100, 320, {-440, 640}},  // in the bar: outside the screen
    };
    for (const auto& c : cases) {
        Viewport v = FitViewport(c.winW, c.winH, 720, 1280);
        Vector2 s = engine::WindowToScreen(c.wx, c.wy, v, 720, 1280);
        EXPECT_FLOAT_EQ(s.x, c.screen.x) << c.winW << "x" << c.winH << " at " << c.wx << "," << c.wy;
        EXPECT_FLOAT_EQ(s.y, c.screen.y) << c.winW << "x" << c.winH << " at " << c.wx << "," << c.wy;
    }
}
