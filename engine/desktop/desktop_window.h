#pragma once
// The SDL2 window of the desktop build: portrait, scaled to fit the desktop, showing the software
// renderer's frame; its mouse and keys become the engine's pointer and keys.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/input.h"
#include "engine/core/math.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace engine {

class SoftwareRenderer;

// Why no window can be opened here (no DISPLAY nor WAYLAND_DISPLAY), or empty when one may be.
std::string MissingDisplayReason();

// False for SDL's video drivers that draw nowhere (offscreen, dummy), which must not stand in for a display.
bool IsVisibleVideoDriver(std::string_view driver);

// Where a screen of screenW x screenH goes in an output of outW x outH: as large as fits, aspect kept,
// centred (top-left origin, like the output).
struct Viewport {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Viewport&) const = default;
};
Viewport FitViewport(int outW, int outH, int screenW, int screenH);
// A window point (top-left origin) as screen pixels (bottom-left origin) through that viewport.
Vector2 WindowToScreen(float wx, float wy, const Viewport& view, int screenW, int screenH);
// Whether a graphics device (a DRI render node) can draw for the window; not when Mesa is told to draw in
// software.
bool GraphicsDeviceAvailable();
// The key code of an SDL key, None for keys the game does not read.
KeyCode KeyFromSdl(int sdlKeycode);

class DesktopWindow {
  public:
    // Starts SDL video and opens the window; null with `error` set when there is no display or SDL fails.
    static std::unique_ptr<DesktopWindow> Open(const std::string& title, int screenW, int screenH,
                                               std::string* error);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    struct Polled {
        bool quit = false;            // the window was closed
        bool screenshot = false;      // F12
        std::optional<bool> focused;  // the window gained (true) or lost (false) the input focus
    };
    // Hands the pending window events to `input` (applied at the next frame's input step).
    Polled PollEvents(InputState& input);
    // Shows the renderer's last frame.
    void Present(const SoftwareRenderer& frame);

    SDL_Window* sdlWindow() const { return window_; }
    // The viewport of the screen in window coordinates, what the mouse maps through.
    Viewport windowViewport() const;

  private:
    DesktopWindow() = default;
    void PresentToFramebuffer(SDL_Surface* frame);
    SDL_Window* window_ = nullptr;
    bool framebuffer_ = false;  // presents through the window's own pixels, without a renderer
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int screenW_ = 0, screenH_ = 0;
};

}  // namespace engine
