/*
 * Opens an SDL window, feeds its events to the input state and shows finished frames in it. Open
 * chooses one of two ways to draw, which Present then follows for the life of the window: copying
 * into the window's framebuffer, or uploading to a texture drawn by an SDL renderer. Both ways,
 * and the pointer mapping, fit the fixed-size screen into the window through the same FitViewport,
 * so clicks land where the picture is. Sdl() is used only after LoadSdl has succeeded in Open.
 */
#include "engine/desktop/desktop_window.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/desktop/sdl_library.h"
#include "engine/desktop/software_renderer.h"

namespace engine {

// An empty result means a display is named. A variable that is set but empty counts as unset.
std::string MissingDisplayReason() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    if ((x && *x) || (wl && *wl)) return {};
    return "neither DISPLAY nor WAYLAND_DISPLAY is set";
}

// Compares whole names, ignoring ASCII case. An empty name, which Open passes when SDL reports no
// driver, counts as not visible.
bool IsVisibleVideoDriver(std::string_view driver) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::string_view invisible : {"offscreen", "dummy", "evdev"})
        if (std::equal(driver.begin(), driver.end(), invisible.begin(), invisible.end(),
                       [&](char a, char b) { return lower(a) == b; }))
            return false;
    return !driver.empty();
}

// Gives the largest centred rectangle with the screen's shape. A 500x1000 screen in a 1000x1000
// window is limited by height, so it gets 500x1000 at x 250, y 0. A size that is not positive
// gives the default viewport.
Viewport FitViewport(int outW, int outH, int screenW, int screenH) {
    if (outW <= 0 || outH <= 0 || screenW <= 0 || screenH <= 0) return {};
    Viewport v;
    // Compare in integers so a window of exactly the screen's shape maps one to one.
    if (static_cast<long long>(outW) * screenH <= static_cast<long long>(outH) * screenW) {
        v.w = outW;
        v.h = static_cast<int>(static_cast<long long>(outW) * screenH / screenW);
    } else {
        v.h = outH;
        v.w = static_cast<int>(static_cast<long long>(outH) * screenW / screenH);
    }
    v.x = (outW - v.w) / 2;
    v.y = (outH - v.h) / 2;
    return v;
}

// Window y grows downwards and screen y upwards, hence the flip. With a 500x1000 view at x 250 and
// a screen of that size, window point (250, 0) becomes (0, 1000). Points in the bars are not
// clamped: (0, 0) becomes (-250, 1000).
Vector2 WindowToScreen(float wx, float wy, const Viewport& view, int screenW, int screenH) {
    if (view.w <= 0 || view.h <= 0) return {};
    float sx = (wx - static_cast<float>(view.x)) * static_cast<float>(screenW) / static_cast<float>(view.w);
    float sy = (wy - static_cast<float>(view.y)) * static_cast<float>(screenH) / static_cast<float>(view.h);
    return {sx, static_cast<float>(screenH) - sy};
}

bool GraphicsDeviceAvailable() {
    // Any value except an empty one or "0" is taken as a request for software drawing.
    if (const char* soft = std::getenv("LIBGL_ALWAYS_SOFTWARE");
        soft && *soft && std::string_view(soft) != "0")
        return false;
    std::error_code ec;
    // With the error code overload, a directory that cannot be opened yields no entries instead of
    // throwing. A render node counts only if this process may both read and write it.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("renderD", 0) == 0 && access(entry.path().c_str(), R_OK | W_OK) == 0) return true;
    }
    return false;
}

KeyCode KeyFromSdl(int k) {
    // Relies on KeyCode keeping its letters, and below its digits, consecutive and in order:
    // SDLK_c is two past SDLK_a, so it becomes KeyCode::A + 2.
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return KeyCode::Escape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::Return;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_DELETE:
            return KeyCode::Delete;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_HOME:
            return KeyCode::Home;
        case SDLK_END:
            return KeyCode::End;
        case SDLK_F12:
            return KeyCode::F12;
        // PollEvents drops keys that map to None.
        default:
            return KeyCode::None;
    }
}

// Returns null on failure, with the reason in `error` if one was given. The size and display
// checks come first, so a hopeless call never loads SDL.
std::unique_ptr<DesktopWindow> DesktopWindow::Open(const std::string& title, int screenW, int screenH,
                                                   std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<DesktopWindow> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (screenW <= 0 || screenH <= 0) return fail("the screen size is not positive");
    if (std::string why = MissingDisplayReason(); !why.empty()) return fail(why);
    if (std::string why; !LoadSdl(&why)) return fail("cannot load SDL: " + why);
    // Lets the click that focuses the window also arrive as a button event.
    Sdl().SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Without a working display SDL would fall back to a driver that draws nowhere, and the game would run
    // in a window no one sees. Only drivers that show something are tried; SDL_VIDEODRIVER still overrides
    // the list, so its choice is checked below.
    Sdl().SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland,KMSDRM");
    if (Sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("SDL video: ") + Sdl().GetError());
    if (const char* driver = Sdl().GetCurrentVideoDriver(); !IsVisibleVideoDriver(driver ? driver : "")) {
        std::string why = std::string("SDL's video driver '") + (driver ? driver : "") + "' shows no window";
        // No window object exists yet to do this in its destructor, so the subsystem is closed by
        // hand.
        Sdl().QuitSubSystem(SDL_INIT_VIDEO);
        return fail(why);
    }
    // From here on the destructor closes whatever has been made, so later failures can simply
    // return.
    std::unique_ptr<DesktopWindow> w(new DesktopWindow());
    w->screenW_ = screenW;
    w->screenH_ = screenH;

    // Portrait, as large as 90 % of the usable desktop allows, never larger than the screen itself.
    double scale = 1.0;
    SDL_Rect usable;
    // A 1080x1920 screen on a usable 1920x1000 desktop gets min(1, 1.6, 0.46875), a window of
    // 506x900. If the bounds can't be read, the scale stays 1.
    if (Sdl().GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
        scale = std::min({1.0, 0.9 * usable.w / screenW, 0.9 * usable.h / screenH});
    int ww = std::max(1, static_cast<int>(std::lround(screenW * scale)));
    int wh = std::max(1, static_cast<int>(std::lround(screenH * scale)));
    // Without a graphics device, OpenGL would be Mesa's software rasterizer (a thread a core and a code
    // generator) scaling a picture our own rasterizer has drawn: the window's framebuffer takes it as it is.
    const bool framebuffer = !GraphicsDeviceAvailable();
    if (framebuffer) Sdl().SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    w->window_ = Sdl().CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w->window_) return fail(std::string("cannot open a window: ") + Sdl().GetError());
    // If no surface can be had, control falls through to the renderer path below.
    if (framebuffer && Sdl().GetWindowSurface(w->window_)) {
        w->framebuffer_ = true;
        Sdl().StartTextInput();
        return w;
    }
    // Acceleration is tried first, and SDL's software renderer is the fallback.
    w->renderer_ = Sdl().CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED);
    if (!w->renderer_) w->renderer_ = Sdl().CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!w->renderer_) return fail(std::string("cannot draw in the window: ") + Sdl().GetError());
    // The texture has the screen's size, not the window's, so resizing the window does not require
    // a new one.
    w->texture_ = Sdl().CreateTexture(w->renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      screenW, screenH);
    if (!w->texture_) return fail(std::string("cannot make the window's picture: ") + Sdl().GetError());
    // The frame is scaled to the window smoothly.
    Sdl().SetTextureScaleMode(w->texture_, SDL_ScaleModeLinear);
    Sdl().StartTextInput();
    return w;
}

// Members may be null after a failed Open or on the framebuffer path. The texture goes before the
// renderer, because destroying a renderer also frees its textures.
DesktopWindow::~DesktopWindow() {
    if (texture_) Sdl().DestroyTexture(texture_);
    if (renderer_) Sdl().DestroyRenderer(renderer_);
    if (window_) Sdl().DestroyWindow(window_);
    Sdl().QuitSubSystem(SDL_INIT_VIDEO);
}

// Uses window coordinates, the units of mouse events. On high-DPI displays these can differ from
// the output pixels that Present uses.
Viewport DesktopWindow::windowViewport() const {
    int w = 0, h = 0;
    Sdl().GetWindowSize(window_, &w, &h);
    return FitViewport(w, h, screenW_, screenH_);
}

DesktopWindow::Polled DesktopWindow::PollEvents(InputState& input) {
    Polled out;
    // One viewport serves every pointer event handled in this call.
    const Viewport view = windowViewport();
    auto toScreen = [&](int x, int y) {
        return WindowToScreen(static_cast<float>(x), static_cast<float>(y), view, screenW_, screenH_);
    };
    SDL_Event e;
    while (Sdl().PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                out.quit = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT)
                    input.QueuePointerDown(toScreen(e.button.x, e.button.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT)
                    input.QueuePointerUp(toScreen(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                input.QueuePointerMove(toScreen(e.motion.x, e.motion.y));
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // Repeats are dropped, so a held key queues a single press; typed text comes
                // separately through SDL_TEXTINPUT.
                if (e.key.repeat) break;
                KeyCode k = KeyFromSdl(e.key.keysym.sym);
                if (k == KeyCode::None) break;
                if (e.type == SDL_KEYDOWN) {
                    input.QueueKeyDown(k);
                    // F12 is still queued as a key as well.
                    if (k == KeyCode::F12) out.screenshot = true;
                } else {
                    input.QueueKeyUp(k);
                }
                break;
            }
            case SDL_TEXTINPUT:
                input.QueueText(e.text.text);
                break;
            case SDL_WINDOWEVENT:
                // When several focus changes arrive in one call, the last one wins.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) out.focused = true;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) out.focused = false;
                break;
            default:
                break;
        }
    }
    return out;
}

// The frame scaled into the window's framebuffer, smoothly where both hold 32-bit RGB pixels alike.
void DesktopWindow::PresentToFramebuffer(SDL_Surface* s) {
    // Fetched again for each frame, because resizing the window invalidates the old surface.
    SDL_Surface* out = Sdl().GetWindowSurface(window_);
    if (!out) return;
    // The frame covers only the viewport, so the bars around it must be cleared. A missing or
    // wrongly sized frame leaves the whole window black.
    Sdl().FillRect(out, nullptr, Sdl().MapRGB(out->format, 0, 0, 0));
    if (s && s->w == screenW_ && s->h == screenH_) {
        const Viewport v = FitViewport(out->w, out->h, screenW_, screenH_);
        SDL_Rect dst{v.x, v.y, v.w, v.h};
        // Wraps the frame's pixels without copying them; freeing the wrapper leaves the pixels
        // alone.
        SDL_Surface* from = Sdl().CreateRGBSurfaceWithFormatFrom(s->pixels, s->w, s->h, 32, s->pitch,
                                                                 SDL_PIXELFORMAT_ARGB8888);
        const bool locked = !SDL_MUSTLOCK(out) || Sdl().LockSurface(out) == 0;
        const Uint32 f = out->format->format;
        // SoftStretchLinear needs the same format on both sides. RGB888 differs from ARGB8888 only
        // in its unused top byte, so the window's pixels can be wrapped as ARGB8888. This writes
        // to the raw pixels, hence the lock.
        SDL_Surface* into = locked && (f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888)
                                ? Sdl().CreateRGBSurfaceWithFormatFrom(out->pixels, out->w, out->h, 32,
                                                                       out->pitch, SDL_PIXELFORMAT_ARGB8888)
                                : nullptr;
        // Copies pixels as they are, without blending by their alpha.
        if (from) Sdl().SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
        if (from && into && (v.w != s->w || v.h != s->h))
            Sdl().SoftStretchLinear(from, nullptr, into, &dst);
        else if (from && into)
            Sdl().BlitSurface(from, nullptr, into, &dst);
        // Must come before BlitScaled, since SDL does not allow blits to a locked surface.
        if (locked && SDL_MUSTLOCK(out)) Sdl().UnlockSurface(out);
        // Handles other pixel formats: SDL converts while scaling, without the linear smoothing.
        if (from && !into) Sdl().BlitScaled(from, nullptr, out, &dst);
        if (into) Sdl().FreeSurface(into);
        if (from) Sdl().FreeSurface(from);
    }
    Sdl().UpdateWindowSurface(window_);
}

void DesktopWindow::Present(const SoftwareRenderer& frame) {
    if (framebuffer_) {
        PresentToFramebuffer(frame.surface());
        return;
    }
    Sdl().SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    Sdl().RenderClear(renderer_);
    // UpdateTexture reads a full texture's worth of rows from the frame, so a frame of another
    // size must not reach it.
    if (SDL_Surface* s = frame.surface(); s && s->w == screenW_ && s->h == screenH_) {
        Sdl().UpdateTexture(texture_, nullptr, s->pixels, s->pitch);
        int ow = 0, oh = 0;
        // Output pixels, not window units, are what RenderCopy draws in.
        Sdl().GetRendererOutputSize(renderer_, &ow, &oh);
        Viewport v = FitViewport(ow, oh, screenW_, screenH_);
        SDL_Rect dst{v.x, v.y, v.w, v.h};
        Sdl().RenderCopy(renderer_, texture_, nullptr, &dst);
    }
    Sdl().RenderPresent(renderer_);
}

}  // namespace engine
