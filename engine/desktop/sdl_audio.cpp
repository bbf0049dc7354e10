#include "engine/desktop/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <system_error>

namespace engine {

namespace {

constexpr int kInitialChannels = 16;
constexpr int kMaxChannels = 64;

int MixerVolume(float v) {
    return static_cast<int>(std::lround(Mathf::Clamp01(v) * MIX_MAX_VOLUME));
}

// ALSA's library writes its own complaints straight to stderr: without a sound card a dozen lines (no card
// 0, unknown PCM "default"), then SDL's error says it all again. Its error handler is swapped for one that
// drops them while this backend lives; the warning below is the one line left. The library is the one SDL
// uses (the same file, loaded once per process); a system without it has nothing to silence.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt,
                                  ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);

void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

AlsaSetErrorHandler AlsaSetter(void* alsa) {
    return alsa ? reinterpret_cast<AlsaSetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler")) : nullptr;
}

void* SilenceAlsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (AlsaSetErrorHandler set = AlsaSetter(alsa)) set(&DropAlsaMessage);
    return alsa;
}

void RestoreAlsa(void* alsa) {
    if (!alsa) return;
    if (AlsaSetErrorHandler set = AlsaSetter(alsa)) set(nullptr);  // ALSA's own handler again
    dlclose(alsa);
}

}  // namespace

SdlAudioBackend::SdlAudioBackend() : alsa_(SilenceAlsa()) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("sound: no audio device (") + SDL_GetError() + "); playing silently");
        return;
    }
    subsystemStarted_ = true;
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Log::Warning(std::string("sound: cannot open the mixer (") + Mix_GetError() + "); playing silently");
        return;
    }
    open_ = true;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency_, &format, &channels_);
    bytesPerSample_ = SDL_AUDIO_BITSIZE(format) / 8;
    owner_.assign(static_cast<size_t>(Mix_AllocateChannels(kInitialChannels)), 0);
}

SdlAudioBackend::~SdlAudioBackend() {
    if (open_) {
        Mix_HaltChannel(-1);  // a chunk may only be freed once no channel plays it
        for (auto& [path, chunk] : chunks_)
            if (chunk) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
    }
    if (subsystemStarted_) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    RestoreAlsa(alsa_);
}

Mix_Chunk* SdlAudioBackend::Load(const AudioClip& clip) {
    const std::string key = clip.path.string();
    auto it = chunks_.find(key);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* chunk = nullptr;
    std::error_code ec;
    // Missing files are expected (not every clip has a sound yet) and stay silent without a message.
    if (open_ && std::filesystem::is_regular_file(clip.path, ec)) {
        // The file is opened and closed here: the mixer leaks its own handle on a file it cannot decode.
        if (SDL_RWops* rw = SDL_RWFromFile(key.c_str(), "rb")) {
            chunk = Mix_LoadWAV_RW(rw, 0);
            if (!chunk) Log::Warning("sound: cannot read " + key + " (" + Mix_GetError() + ")");
            SDL_RWclose(rw);
        }
    }
    chunks_.emplace(key, chunk);
    return chunk;
}

float SdlAudioBackend::ClipLength(const AudioClip& clip) {
    Mix_Chunk* chunk = Load(clip);
    if (!chunk || frequency_ <= 0 || channels_ <= 0 || bytesPerSample_ <= 0) return -1.0f;
    double frames = static_cast<double>(chunk->alen) / (channels_ * bytesPerSample_);
    return static_cast<float>(frames / frequency_);
}

int SdlAudioBackend::ChannelOf(Voice voice) const {
    auto it = channelOf_.find(voice);
    if (it == channelOf_.end()) return -1;
    int c = it->second;
    // A channel that ended its sound may since play another voice's.
    if (c < 0 || c >= static_cast<int>(owner_.size()) || owner_[static_cast<size_t>(c)] != voice) return -1;
    return c;
}

AudioBackend::Voice SdlAudioBackend::Play(const AudioClip& clip, float volume, bool loop) {
    Mix_Chunk* chunk = Load(clip);
    if (!chunk) return 0;
    int c = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (c < 0 && static_cast<int>(owner_.size()) < kMaxChannels) {
        int n = std::min(static_cast<int>(owner_.size()) * 2, kMaxChannels);
        owner_.resize(static_cast<size_t>(Mix_AllocateChannels(n)), 0);
        c = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    }
    if (c < 0 || c >= static_cast<int>(owner_.size())) return 0;  // every channel busy: this one is unheard
    Voice v = ++next_;
    if (v == 0) v = ++next_;
    if (Voice old = owner_[static_cast<size_t>(c)]) channelOf_.erase(old);
    owner_[static_cast<size_t>(c)] = v;
    channelOf_[v] = c;
    Mix_Volume(c, MixerVolume(volume));
    return v;
}

void SdlAudioBackend::Stop(Voice voice) {
    int c = ChannelOf(voice);
    if (c >= 0) {
        Mix_HaltChannel(c);
        owner_[static_cast<size_t>(c)] = 0;
    }
    channelOf_.erase(voice);
}

void SdlAudioBackend::SetPaused(Voice voice, bool paused) {
    int c = ChannelOf(voice);
    if (c < 0) return;
    if (paused)
        Mix_Pause(c);
    else
        Mix_Resume(c);
}

void SdlAudioBackend::SetVolume(Voice voice, float volume) {
    int c = ChannelOf(voice);
    if (c >= 0) Mix_Volume(c, MixerVolume(volume));
}

bool SdlAudioBackend::IsAudible(Voice voice) const {
    int c = ChannelOf(voice);
    return c >= 0 && Mix_Playing(c) != 0;
}

}  // namespace engine
