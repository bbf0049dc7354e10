/*
 * Checks which window the back key closes when several are open. Windows enter themselves with
 * GameManager in every Update; the release of a press that was seen then acts on the topmost entry
 * by calling its method, hiding it or opening the quit popup. Canvas windows lie above those in
 * the world, a higher sorting order lies above a lower one, and the later call wins a tie. A table
 * of cases runs through one loop, each with a game of its own, and a second test asks IsBackKey
 * directly.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/ui/ui_canvas.h"
#include "foundation/popup_manager.h"
#include "tests/foundation/game_fixture.h"

namespace {

// Shared by the windows of all cases, so each case has to clear it before it starts.
std::vector<std::string> g_log;

// An open window: every frame it enters itself into the back-key stack.
class Window : public engine::Component {
  public:
    const char* method = nullptr;
    bool passNull = false;  // the main menu: only wants the quit popup
    bool registers = true;
    // The method is found by its name at run time. A window given any other name, as in the
    // NoSuchMethod case, is left as it is.
    Window() {
        RegisterMessage("DoClose", [this] { g_log.push_back(name() + " closed"); });
    }
    void Update() override {
        if (registers)
            GameManager::UpdateBackKey(passNull ? nullptr : gameObject(), passNull ? nullptr : method);
    }
};

// How the key events fall into frames: down and up apart, both in one frame, down while no window
// enters itself, or the last window destroyed between down and up.
enum class Press { SeparateFrames, OneFrame, UnseenPress, LastDestroyedBeforeRelease };

struct WindowSpec {
    std::string name;
    const char* method = nullptr;
    bool passNull = false;
    // Being optional keeps a canvas of order 0 apart from no canvas at all; the Popup case depends
    // on that difference.
    std::optional<int> canvas = {};  // drawn in a canvas of this sorting order; else in the world
};

struct Case {
    const char* what;
    std::vector<WindowSpec> windows = {};  // in creation order, so in the order of their calls
    Press press = Press::SeparateFrames;
    engine::RuntimePlatform platform = engine::RuntimePlatform::Android;
    std::vector<std::string> log = {};     // what was closed by method
    std::vector<std::string> hidden = {};  // windows hidden
    bool quitOpened = false;
    // The sound belongs to the release being taken, not to a window closing. It is expected even
    // when the method does not exist or the window is already destroyed, and missing only when the
    // key is not acted on.
    bool closeSound = true;
};

}  // namespace

TEST(BackKey, StackCasesWithOneWindowOrMore) {
    using P = engine::RuntimePlatform;
    const Case cases[] = {
        {.what = "the window that called last closes, the other stays",
         .windows = {{"Lower", "DoClose"}, {"Upper", "DoClose"}},
         .log = {"Upper closed"}},
        {.what = "a window drawn above another closes first, though it was made first",
         .windows = {{"Upper", "DoClose", false, 30}, {"Lower", "DoClose", false, 10}},
         .log = {"Upper closed"}},
        {.what = "of two windows on canvases of one order, the one made later is drawn on top",
         .windows = {{"Lower", "DoClose", false, 10}, {"Upper", "DoClose", false, 10}},
         .log = {"Upper closed"}},
        {.what = "a window on a canvas lies above the scene's controller in the world",
         .windows = {{"Popup", "DoClose", false, 0}, {"Controller", "DoClose"}},
         .log = {"Popup closed"}},
        {.what = "a window without a method is hidden",
         .windows = {{"Lower", "DoClose"}, {"Upper", nullptr}},
         .hidden = {"Upper"}},
        {.what = "a method no component has does nothing", .windows = {{"Lonely", "NoSuchMethod"}}},
        {.what = "only the main menu: the quit popup opens",
         .windows = {{"Menu", nullptr, true}},
         .quitOpened = true},
        {.what = "press and release in one frame close the one window",
         .windows = {{"Only", "DoClose"}},
         .press = Press::OneFrame,
         .log = {"Only closed"}},
        {.what = "a press no window saw, then a release: nothing",
         .windows = {{"Late", "DoClose"}},
         .press = Press::UnseenPress,
         .closeSound = false},
        {.what = "the window entered last was destroyed before the release: nothing else closes",
         .windows = {{"Lower", "DoClose"}, {"Upper", "DoClose"}},
         .press = Press::LastDestroyedBeforeRelease},
        {.what = "the editor takes the back key too",
         .windows = {{"Only", "DoClose"}},
         .platform = P::WindowsEditor,
         .log = {"Only closed"}},
        {.what = "other platforms never react",
         .windows = {{"Only", "DoClose"}, {"Menu", nullptr, true}},
         .platform = P::LinuxPlayer,
         .closeSound = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_log.clear();
        testsupport::TempDir dir;
        auto config = testgame::GameConfig(dir.path());
        config.platform = c.platform;
        testgame::Game game(config);
        std::vector<engine::Ref<Window>> windows;
        game.StartWithAppManager([&] {
            for (const WindowSpec& ws : c.windows) {
                // Without a canvas the parent is null and the window becomes a root object in the
                // world.
                engine::GameObject* canvas =
                    ws.canvas ? engine::CreateCanvas(ws.name + "Canvas", *ws.canvas) : nullptr;
                auto* w = engine::GameObject::Create(ws.name, canvas)->AddComponent<Window>();
                w->method = ws.method;
                w->passNull = ws.passNull;
                windows.emplace_back(w);
            }
        });
        // Gives the windows time to enter themselves before the key arrives. The sounds played
        // until now are then thrown away, so that only those of the key press are counted.
        game.driver.StepFrames(2);
        game.TakePlayed();
        auto& input = game.engine().input();
        switch (c.press) {
            case Press::SeparateFrames:
                game.driver.PressBack();
                break;
            case Press::OneFrame:
                input.QueueKeyDown(engine::KeyCode::Escape);
                input.QueueKeyUp(engine::KeyCode::Escape);
                game.driver.StepFrames(1);
                break;
            case Press::UnseenPress:
                // With no window entering itself, the press goes by unseen. They all enter again
                // before the release, which shows that a release alone closes nothing.
                for (auto& w : windows)
                    w->registers = false;
                input.QueueKeyDown(engine::KeyCode::Escape);
                game.driver.StepFrames(1);
                for (auto& w : windows)
                    w->registers = true;
                input.QueueKeyUp(engine::KeyCode::Escape);
                game.driver.StepFrames(1);
                break;
            case Press::LastDestroyedBeforeRelease:
                input.QueueKeyDown(engine::KeyCode::Escape);
                game.driver.StepFrames(1);
                // The last window made is also the last that called, so it is the one on top.
                // Lower must not be closed in its place.
                engine::Destroy(windows.back()->gameObject());
                game.driver.StepFrames(1);  // gone now
                input.QueueKeyUp(engine::KeyCode::Escape);
                game.driver.StepFrames(1);
                break;
        }
        EXPECT_EQ(g_log, c.log);
        for (auto& w : windows) {
            // The reference turns false once its window is destroyed, so there is nothing left to
            // ask.
            if (!w) continue;
            bool shouldHide = std::find(c.hidden.begin(), c.hidden.end(), w->name()) != c.hidden.end();
            EXPECT_EQ(w->gameObject()->activeSelf(), !shouldHide) << w->name();
        }
        EXPECT_EQ(game.driver.Find("GameManager/QuitPopup/Frame")->activeSelf(), c.quitOpened);
        auto played = game.TakePlayed();
        EXPECT_EQ(std::count(played.begin(), played.end(), "sfx_close"), c.closeSound ? 1 : 0);
        // A handled key must leave no entry and no flag behind, or the next frame could act on
        // them again.
        EXPECT_TRUE(GameManager::backPopups().empty());
        EXPECT_FALSE(GameManager::isBackKey());
    }
}

TEST(BackKey, IsBackKeyAnswersOnceAtTheReleaseOfASeenPress) {
    testgame::Game game;
    game.StartWithAppManager();
    std::vector<bool> answers;
    auto& input = game.engine().input();
    // Takes one answer after each frame. The four calls cover the press, the hold, the release and
    // the frame after it, and only the third may be true.
    auto frame = [&] {
        game.driver.StepFrames(1);
        answers.push_back(GameManager::IsBackKey());
    };
    input.QueueKeyDown(engine::KeyCode::Escape);
    frame();
    frame();  // held
    input.QueueKeyUp(engine::KeyCode::Escape);
    frame();
    frame();
    EXPECT_EQ(answers, (std::vector<bool>{false, false, true, false}));
}
