#pragma once
// SDL2 and SDL2_ttf, loaded at their first use rather than linked. Debian's SDL links its whole tree
// (X11, Wayland, PulseAudio, D-Bus, the sound-file codecs; FreeType, HarfBuzz and GLib behind the fonts):
// linked, the loader maps and binds some fifty libraries at every start, half the start of a headless run
// that never draws. Loaded, they stay for the rest of the process, as the mixer does: SDL keeps threads and
// exit handlers of its own.
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <string>

#include "engine/core/shared_library.h"

// Each function of the two libraries the desktop build calls: the member's name, then the library's
// symbol (SDL's blits are macros over the symbols named here).
#define ENGINE_SDL_FUNCTIONS(X)                                           \
    X(BlitScaled, SDL_UpperBlitScaled)                                    \
    X(BlitSurface, SDL_UpperBlit)                                         \
    X(CloseAudioDevice, SDL_CloseAudioDevice)                             \
    X(ConvertPixels, SDL_ConvertPixels)                                   \
    X(ConvertSurfaceFormat, SDL_ConvertSurfaceFormat)                     \
    X(CreateRGBSurfaceWithFormat, SDL_CreateRGBSurfaceWithFormat)         \
    X(CreateRGBSurfaceWithFormatFrom, SDL_CreateRGBSurfaceWithFormatFrom) \
    X(CreateRenderer, SDL_CreateRenderer)                                 \
    X(CreateSoftwareRenderer, SDL_CreateSoftwareRenderer)                 \
    X(CreateTexture, SDL_CreateTexture)                                   \
    X(CreateWindow, SDL_CreateWindow)                                     \
    X(DestroyRenderer, SDL_DestroyRenderer)                               \
    X(DestroyTexture, SDL_DestroyTexture)                                 \
    X(DestroyWindow, SDL_DestroyWindow)                                   \
    X(FillRect, SDL_FillRect)                                             \
    X(FreeSurface, SDL_FreeSurface)                                       \
    X(GetCurrentVideoDriver, SDL_GetCurrentVideoDriver)                   \
    X(GetDisplayUsableBounds, SDL_GetDisplayUsableBounds)                 \
    X(GetError, SDL_GetError)                                             \
    X(GetRendererOutputSize, SDL_GetRendererOutputSize)                   \
    X(GetWindowSize, SDL_GetWindowSize)                                   \
    X(GetWindowSurface, SDL_GetWindowSurface)                             \
    X(InitSubSystem, SDL_InitSubSystem)                                   \
    X(LockSurface, SDL_LockSurface)                                       \
    X(LockTexture, SDL_LockTexture)                                       \
    X(MapRGB, SDL_MapRGB)                                                 \
    X(OpenAudioDevice, SDL_OpenAudioDevice)                               \
    X(PollEvent, SDL_PollEvent)                                           \
    X(QueryTexture, SDL_QueryTexture)                                     \
    X(QuitSubSystem, SDL_QuitSubSystem)                                   \
    X(RWFromFile, SDL_RWFromFile)                                         \
    X(RWclose, SDL_RWclose)                                               \
    X(RenderClear, SDL_RenderClear)                                       \
    X(RenderCopy, SDL_RenderCopy)                                         \
    X(RenderCopyExF, SDL_RenderCopyExF)                                   \
    X(RenderCopyF, SDL_RenderCopyF)                                       \
    X(RenderFlush, SDL_RenderFlush)                                       \
    X(RenderGeometry, SDL_RenderGeometry)                                 \
    X(RenderPresent, SDL_RenderPresent)                                   \
    X(RenderSetClipRect, SDL_RenderSetClipRect)                           \
    X(SetHint, SDL_SetHint)                                               \
    X(SetRenderDrawBlendMode, SDL_SetRenderDrawBlendMode)                 \
    X(SetRenderDrawColor, SDL_SetRenderDrawColor)                         \
    X(SetSurfaceBlendMode, SDL_SetSurfaceBlendMode)                       \
    X(SetTextureAlphaMod, SDL_SetTextureAlphaMod)                         \
    X(SetTextureBlendMode, SDL_SetTextureBlendMode)                       \
    X(SetTextureColorMod, SDL_SetTextureColorMod)                         \
    X(SetTextureScaleMode, SDL_SetTextureScaleMode)                       \
    X(SoftStretchLinear, SDL_SoftStretchLinear)                           \
    X(StartTextInput, SDL_StartTextInput)                                 \
    X(UnlockSurface, SDL_UnlockSurface)                                   \
    X(UnlockTexture, SDL_UnlockTexture)                                   \
    X(UpdateTexture, SDL_UpdateTexture)                                   \
    X(UpdateWindowSurface, SDL_UpdateWindowSurface)

#define ENGINE_TTF_FUNCTIONS(X)                                   \
    X(CloseFont, TTF_CloseFont)                                   \
    X(FontLineSkip, TTF_FontLineSkip)                             \
    X(Init, TTF_Init)                                             \
    X(OpenFont, TTF_OpenFont)                                     \
    X(Quit, TTF_Quit)                                             \
    X(RenderUTF8_Blended, TTF_RenderUTF8_Blended)                 \
    X(RenderUTF8_Blended_Wrapped, TTF_RenderUTF8_Blended_Wrapped) \
    X(SetFontSize, TTF_SetFontSize)                               \
    X(SizeUTF8, TTF_SizeUTF8)

namespace engine {

#define ENGINE_LOADED_FUNCTION(member, symbol) decltype(&::symbol) member = nullptr;

struct SdlLibrary {
    ENGINE_SDL_FUNCTIONS(ENGINE_LOADED_FUNCTION)
};

struct TtfLibrary {
    ENGINE_TTF_FUNCTIONS(ENGINE_LOADED_FUNCTION)
};

#undef ENGINE_LOADED_FUNCTION

// SDL's functions, the library loaded at the first call; null (with the reason in `why`) when the library or
// a function of it is missing. Loaded once per process.
const SdlLibrary* LoadSdl(std::string* why);
const TtfLibrary* LoadTtf(std::string* why);

// The same where SDL cannot be missing (the game was installed with it): a missing library throws
// std::runtime_error with the reason.
const SdlLibrary& Sdl();
const TtfLibrary& Ttf();

}  // namespace engine
