// The game's frame loop (app::RunLoop) on a test scene: headless, where no display is needed, and in a
// real window under Xvfb, which must show the very same picture.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/game_app.h"
#include "engine/animation/sprite_renderer.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/desktop/desktop_window.h"
#include "engine/desktop/software_renderer.h"
#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/render/png.h"
#include "engine/ui/ui.h"
#include "tests/support/ui_builder.h"

namespace fs = std::filesystem;
using engine::Color;
using engine::Rect;

namespace {

const Color kBackground(0.2f, 0.4f, 0.8f, 1);
const Color kBar(1, 0.8f, 0, 1);

// The test picture, made of the real world and UI models: a camera whose background fills the screen (one
// world unit per pixel), a red sprite, and on a canvas a green image, a bar filled to one half and a text.
void BuildTestPicture() {
    using engine::GameObject;
    auto* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->orthographicSize = 640;
    camera->backgroundColor = kBackground;
    cam->transform()->SetPosition({360, 640, -10});

    auto* red = GameObject::Create("Red");
    red->transform()->SetPosition({100, 100, 0});
    auto* sprite = red->AddComponent<engine::SpriteRenderer>();
    sprite->color = Color::red();
    sprite->size = {120, 120};

    GameObject* canvas = engine::CreateCanvas("Canvas");
    testsupport::AddImage(testsupport::UIBox("Green", canvas, Rect(560, 1120, 120, 120)))->color =
        Color::green();
    engine::Image* bar = testsupport::AddImage(testsupport::UIBox("Bar", canvas, Rect(60, 600, 600, 80)));
    bar->color = kBar;
    bar->type = engine::Image::Type::Filled;
    bar->fillMethod = engine::FillMethod::Horizontal;
    bar->SetFillAmount(0.5f);
    engine::Text* title =
        testsupport::AddText(testsupport::UIBox("Title", canvas, Rect(0, 900, 720, 120)), "Window test");
    title->fontSize = 48;
    title->alignment = engine::TextAlign::MiddleCenter;
    title->color = Color::white();
}

// Counts the frames that were drawn; adds nothing to the picture.
class DrawCounter : public engine::Component, public engine::DrawSource {
  public:
    void OnEnable() override { engine::Engine::Get().System<engine::Graphics>().AddSource(this); }
    void OnDisable() override {
        if (auto* g = engine::Engine::Get().FindSystem<engine::Graphics>()) g->RemoveSource(this);
    }
    int drawOrder() const override { return 0; }
    void CollectDraw(engine::DrawList&) override { ++collects; }
    int collects = 0;
};

struct Pointer {
    uint64_t frame;
    engine::Vector2 at;
};

// What input reached the scene, and a quit when asked.
class InputLog : public engine::Component {
  public:
    void Update() override {
        uint64_t f = engine::Time::frameCount();
        if (engine::Input::GetMouseButtonDown(0)) downs.push_back({f, engine::Input::mousePosition().xy()});
        if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) backs.push_back(f);
        if (quitAt && f == quitAt) engine::Application::Quit();
    }
    std::vector<Pointer> downs;
    std::vector<uint64_t> backs;
    uint64_t quitAt = 0;
};

// Plays the user at the window: SDL events pushed in one frame reach the game in the next.
class WindowUser : public engine::Component {
  public:
    void Update() override {
        if (engine::Time::frameCount() != 2) return;
        // The loop's window: the first and only one SDL has made since its video started.
        int ww = 0, wh = 0;
        if (SDL_Window* w = SDL_GetWindowFromID(1)) SDL_GetWindowSize(w, &ww, &wh);
        engine::Viewport v = engine::FitViewport(ww, wh, 720, 1280);
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = v.x + v.w / 2;  // the middle of the screen
        e.button.y = v.y + v.h / 2;
        SDL_PushEvent(&e);
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = SDLK_F12;
        SDL_PushEvent(&key);
    }
};

class Loop : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/window_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the loop on a fresh engine with the test scene; the engine stays for the checks.
    int Run(app::Options options, uint64_t quitAt = 0, std::function<void(engine::GameObject&)> more = {}) {
        engine::EngineConfig config;
        config.contentDir = GAME_CONTENT_DIR;
        config.dataDir = dir / "data";
        engine = std::make_unique<engine::Engine>(config);
        engine->RegisterScene("WindowTest", [quitAt, more](engine::Scene) {
            BuildTestPicture();
            auto* go = engine::GameObject::Create("Picture");
            go->AddComponent<DrawCounter>();
            go->AddComponent<InputLog>()->quitAt = quitAt;
            if (more) more(*go);
        });
        return app::RunLoop(*engine, options, "WindowTest");
    }

    static std::unique_ptr<engine::Texture2D> ReadPng(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return engine::DecodePng(bytes);
    }

    // The pixels the test scene must show (screen pixels, origin at the bottom left).
    static void ExpectTestPicture(const engine::Texture2D& shot) {
        ASSERT_EQ(shot.width(), 720);
        ASSERT_EQ(shot.height(), 1280);
        auto at = [&](int x, int y) { return shot.GetPixel(x, 1279 - y); };
        auto near = [](Color a, Color b) {
            return std::fabs(a.r - b.r) < 0.02f && std::fabs(a.g - b.g) < 0.02f &&
                   std::fabs(a.b - b.b) < 0.02f;
        };
        EXPECT_TRUE(near(at(360, 300), kBackground));
        EXPECT_TRUE(near(at(100, 100), Color::red()));
        EXPECT_TRUE(near(at(620, 1180), Color::green()));
        EXPECT_TRUE(near(at(200, 640), kBar));         // the filled half of the bar
        EXPECT_TRUE(near(at(500, 640), kBackground));  // the empty half
        int white = 0;
        for (int y = 900; y < 1020; ++y)
            for (int x = 0; x < 720; ++x)
                if (near(at(x, y), Color::white())) ++white;
        EXPECT_GT(white, 200) << "the text is written";
    }

    fs::path dir;
    std::unique_ptr<engine::Engine> engine;
};

class Headless : public Loop {};
class Xvfb : public Loop {};

}  // namespace

TEST_F(Headless, ScreenshotShowsTheLastFrame) {
    app::Options o;
    o.headless = true;
    o.frames = 5;
    o.screenshotFile = (dir / "shot.png").string();
    ASSERT_EQ(Run(o), 0);
    auto shot = ReadPng(dir / "shot.png");
    ASSERT_TRUE(shot);
    ExpectTestPicture(*shot);
    // Headless, only the last frame is drawn.
    EXPECT_EQ(engine->time().frameCount, 5u);
    EXPECT_EQ(engine->FindObjectOfType<DrawCounter>()->collects, 1);
}

TEST_F(Headless, AScreenshotAtQuitOrWithoutFrames) {
    app::Options o;
    o.headless = true;
    o.screenshotFile = (dir / "quit.png").string();
    ASSERT_EQ(Run(o, 3), 0);  // Application::Quit in frame 3, no --frames
    EXPECT_EQ(engine->time().frameCount, 3u);
    auto shot = ReadPng(dir / "quit.png");
    ASSERT_TRUE(shot);
    ExpectTestPicture(*shot);

    o.frames = 0;
    o.screenshotFile = (dir / "none.png").string();
    ASSERT_EQ(Run(o), 0);
    ASSERT_TRUE(ReadPng(dir / "none.png"));

    // A target that cannot be written stops the run before the first scene...
    o.screenshotFile = (dir / "missing-folder" / "x.png").string();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(o), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("missing-folder"), std::string::npos);
    EXPECT_FALSE(engine->FindObjectOfType<InputLog>());

    // ...and one that goes away during the run is a failure at the end, not silence.
    fs::create_directories(dir / "going");
    o.screenshotFile = (dir / "going" / "x.png").string();
    EXPECT_EQ(Run(o, 0, [this](engine::GameObject&) { fs::remove_all(dir / "going"); }), 1);
}

TEST_F(Headless, InputFileEventsReachTheirFrames) {
    std::ofstream(dir / "input.txt")
        << "# tap, then back\n3 down 100 200\n4 up 100 200\n6 key Escape down\n7 key Escape up\n";
    app::Options o;
    o.headless = true;
    o.frames = 8;
    o.inputFile = (dir / "input.txt").string();
    ASSERT_EQ(Run(o), 0);
    auto* log = engine->FindObjectOfType<InputLog>();
    ASSERT_TRUE(log);
    ASSERT_EQ(log->downs.size(), 1u);
    EXPECT_EQ(log->downs[0].frame, 3u);
    EXPECT_EQ(log->downs[0].at, engine::Vector2(100, 200));
    EXPECT_EQ(log->backs, std::vector<uint64_t>{6});
}

TEST_F(Headless, ABadInputFileStopsBeforeTheGameStarts) {
    std::ofstream(dir / "bad.txt") << "1 down 1 2\n2 tap 3 4\n";
    app::Options o;
    o.headless = true;
    o.frames = 3;
    o.inputFile = (dir / "bad.txt").string();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(o), 2);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("bad.txt line 2: 'tap' is not an event"), std::string::npos) << err;
    EXPECT_FALSE(engine->FindObjectOfType<InputLog>());  // the first scene was never built
}

TEST_F(Headless, SoundsPlayThroughTheRecordingBackendAndTheMixerNeverLoads) {
    app::Options o;
    o.headless = true;
    o.frames = 3;
    auto beep = [](engine::GameObject& go) {
        engine::AudioClip clip;
        clip.name = "beep";
        clip.length = 5.0f;
        auto* source = go.AddComponent<engine::AudioSource>();
        source->clip = engine::Engine::Get().System<engine::Audio>().AddClip(clip);
        source->Play();
    };
    ASSERT_EQ(Run(o, 0, beep), 0);
    engine::RecordingAudioBackend* recording = engine->System<engine::Audio>().recording();
    ASSERT_TRUE(recording);
    EXPECT_EQ(recording->PlayingClips(), std::vector<std::string>{"beep"});
    void* mixer = dlopen("libSDL2_mixer-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_EQ(mixer, nullptr) << "a headless run loaded the sound mixer";
    if (mixer) dlclose(mixer);
}

TEST_F(Headless, NoDisplayAndNoHeadlessIsAClearError) {
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    std::string wayland = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    app::Options o;
    o.frames = 3;
    testing::internal::CaptureStderr();
    int rc = Run(o);
    std::string err = testing::internal::GetCapturedStderr();
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    if (!wayland.empty()) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
    EXPECT_EQ(rc, 2);
    EXPECT_NE(err.find("no display: run with --headless, or under xvfb-run"), std::string::npos) << err;
    EXPECT_FALSE(engine->FindObjectOfType<InputLog>());
}

TEST_F(Xvfb, TheWindowShowsTheSamePictureAsHeadless) {
    ASSERT_TRUE(engine::MissingDisplayReason().empty()) << "run under xvfb-run";
    app::Options o;
    o.frames = 10;
    o.screenshotFile = (dir / "window.png").string();
    ASSERT_EQ(Run(o), 0);
    EXPECT_EQ(engine->time().frameCount, 10u);
    EXPECT_EQ(engine->FindObjectOfType<DrawCounter>()->collects, 10);  // a window draws every frame
    o.headless = true;
    o.screenshotFile = (dir / "headless.png").string();
    ASSERT_EQ(Run(o), 0);

    auto window = ReadPng(dir / "window.png");
    auto headless = ReadPng(dir / "headless.png");
    ASSERT_TRUE(window && headless);
    ExpectTestPicture(*window);
    EXPECT_TRUE(window->pixels() == headless->pixels()) << "the window and headless pictures differ";
}

TEST_F(Xvfb, WindowEventsBecomeThePointerAndKeys) {
    std::string error;
    auto window = engine::DesktopWindow::Open("events", 720, 1280, &error);
    ASSERT_TRUE(window) << error;
    engine::Viewport v = window->windowViewport();
    ASSERT_GT(v.w, 0);
    const Uint32 id = SDL_GetWindowID(window->sdlWindow());
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // the window's own start-up events

    auto mouse = [&](Uint32 type, Uint8 button, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = id;
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    };
    auto key = [&](Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = id;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat;
        SDL_PushEvent(&e);
    };
    // A quarter into the viewport from its top-left corner: a quarter from the left, a quarter from the top.
    mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, v.x + v.w / 4, v.y + v.h / 4);
    mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1);  // only the left button is the pointer
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    key(SDL_KEYDOWN, SDLK_ESCAPE, 1);  // key repeats are not presses
    key(SDL_KEYDOWN, SDLK_F12);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = id;
    std::strcpy(text.text.text, "q");
    SDL_PushEvent(&text);

    engine::InputState input;
    engine::DesktopWindow::Polled polled = window->PollEvents(input);
    input.ApplyQueued();
    EXPECT_FALSE(polled.quit);
    EXPECT_TRUE(polled.screenshot);
    EXPECT_TRUE(input.pointerDown());
    EXPECT_NEAR(input.pointerPosition().x, 180, 2);
    EXPECT_NEAR(input.pointerPosition().y, 960, 2);
    EXPECT_TRUE(input.keyDown(engine::KeyCode::Escape));
    EXPECT_TRUE(input.keyDown(engine::KeyCode::F12));
    EXPECT_EQ(input.textThisFrame(), "q");

    mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, v.x + v.w / 4, v.y + v.h / 4);
    key(SDL_KEYUP, SDLK_ESCAPE);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    polled = window->PollEvents(input);
    input.ApplyQueued();
    EXPECT_TRUE(polled.quit);
    EXPECT_TRUE(input.pointerUp());
    EXPECT_TRUE(input.keyUp(engine::KeyCode::Escape));

    // Presenting a frame works with the window's own renderer.
    engine::SoftwareRenderer renderer({});
    engine::DrawList list;
    renderer.Render(list);
    window->Present(renderer);
}

TEST_F(Xvfb, TheMouseIsThePointerAndF12SavesAScreenshot) {
    app::Options o;
    o.frames = 6;
    ASSERT_EQ(Run(o, 0, [](engine::GameObject& go) { go.AddComponent<WindowUser>(); }), 0);
    auto* log = engine->FindObjectOfType<InputLog>();
    ASSERT_EQ(log->downs.size(), 1u);
    EXPECT_EQ(log->downs[0].frame, 3u);
    EXPECT_NEAR(log->downs[0].at.x, 360, 2);
    EXPECT_NEAR(log->downs[0].at.y, 640, 2);

    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(dir / "data" / "pictures"))
        shots.push_back(entry.path());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].filename().string().rfind("screenshot-", 0), 0u);
    auto shot = ReadPng(shots[0]);
    ASSERT_TRUE(shot);
    ExpectTestPicture(*shot);
}

TEST_F(Xvfb, WithoutAGraphicsDeviceTheWindowsFramebufferShowsTheFrame) {
    // The virtual server has no graphics device: the frame goes into the window's own pixels, scaled to
    // fit, with no renderer (and no software OpenGL) in between.
    ASSERT_FALSE(engine::GraphicsDeviceAvailable());
    std::string error;
    auto window = engine::DesktopWindow::Open("framebuffer", 720, 1280, &error);
    ASSERT_TRUE(window) << error;
    EXPECT_EQ(SDL_GetRenderer(window->sdlWindow()), nullptr);
    engine::SoftwareRenderer renderer({});
    engine::DrawList list;
    list.clearColor = Color(1, 0.5f, 0, 1);
    renderer.Render(list);
    window->Present(renderer);
    SDL_Surface* shown = SDL_GetWindowSurface(window->sdlWindow());
    ASSERT_NE(shown, nullptr);
    const engine::Viewport v = window->windowViewport();
    Uint8 r = 0, g = 0, b = 0;
    auto at = [&](int x, int y) {
        const auto* row = static_cast<const Uint8*>(shown->pixels) + y * shown->pitch;
        Uint32 p = 0;
        std::memcpy(&p, row + x * shown->format->BytesPerPixel, shown->format->BytesPerPixel);
        SDL_GetRGB(p, shown->format, &r, &g, &b);
    };
    at(v.x + v.w / 2, v.y + v.h / 2);
    EXPECT_EQ(r, 255);
    EXPECT_NEAR(g, 128, 1);
    EXPECT_EQ(b, 0);
}
