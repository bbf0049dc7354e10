#include "engine/desktop/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

#include "engine/desktop/sdl_library.h"

namespace engine {

namespace {

constexpr int kFrequency = 44100;
constexpr int kSamples = 1024;  // per buffer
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

// The mixer's functions, from its library loaded at the first sound rather than linked: linking it loads its
// whole codec tree (MIDI synthesiser, trackers, MP3, FLAC, Opus and what they need) at every start, headless
// runs and sound-less windows included. It stays loaded for the rest of the process: its codecs start
// threads and exit handlers of their own, which unloading would leave pointing nowhere.
struct MixerLibrary {
    decltype(&Mix_Init) Init;
    decltype(&Mix_Quit) Quit;
    decltype(&Mix_OpenAudio) OpenAudio;
    decltype(&Mix_CloseAudio) CloseAudio;
    decltype(&Mix_QuerySpec) QuerySpec;
    decltype(&Mix_AllocateChannels) AllocateChannels;
    decltype(&Mix_LoadWAV_RW) LoadWAV_RW;
    decltype(&Mix_FreeChunk) FreeChunk;
    decltype(&Mix_PlayChannel) PlayChannel;
    decltype(&Mix_HaltChannel) HaltChannel;
    decltype(&Mix_Pause) Pause;
    decltype(&Mix_Resume) Resume;
    decltype(&Mix_Volume) Volume;
    decltype(&Mix_Playing) Playing;
};

namespace {

// The mixer, loaded once per process; null (with the reason in `why`) when its library or a function of it
// is missing.
const MixerLibrary* LoadMixer(std::string& why) {
    using Loaded = std::pair<std::optional<MixerLibrary>, std::string>;
    static const Loaded loaded = []() -> Loaded {
        std::string why;
        void* lib = OpenLibrary("libSDL2_mixer-2.0.so.0", why);
        if (!lib) return {std::nullopt, why};
        std::string missing;
        auto find = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(FindSymbol(lib, name, missing));
        };
        MixerLibrary m{};
        find(m.Init, "Mix_Init");
        find(m.Quit, "Mix_Quit");
        find(m.OpenAudio, "Mix_OpenAudio");
        find(m.CloseAudio, "Mix_CloseAudio");
        find(m.QuerySpec, "Mix_QuerySpec");
        find(m.AllocateChannels, "Mix_AllocateChannels");
        find(m.LoadWAV_RW, "Mix_LoadWAV_RW");
        find(m.FreeChunk, "Mix_FreeChunk");
        find(m.PlayChannel, "Mix_PlayChannel");
        find(m.HaltChannel, "Mix_HaltChannel");
        find(m.Pause, "Mix_Pause");
        find(m.Resume, "Mix_Resume");
        find(m.Volume, "Mix_Volume");
        find(m.Playing, "Mix_Playing");
        if (!missing.empty()) return {std::nullopt, "the mixer library has no " + missing};
        return {m, ""};
    }();
    why = loaded.second;
    return loaded.first ? &*loaded.first : nullptr;
}

}  // namespace

SdlAudioBackend::SdlAudioBackend() : alsa_(SilenceAlsa()) {
    if (Sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("sound: no audio device (") + Sdl().GetError() + "); playing silently");
        return;
    }
    subsystemStarted_ = true;
    // The device is tried now, so a run without one says so as it starts; the mixer opens it for good at
    // the first sound.
    SDL_AudioSpec want{};
    want.freq = kFrequency;
    want.format = MIX_DEFAULT_FORMAT;
    want.channels = 2;
    want.samples = kSamples;
    const SDL_AudioDeviceID device =
        Sdl().OpenAudioDevice(nullptr, 0, &want, nullptr, SDL_AUDIO_ALLOW_ANY_CHANGE);
    if (device == 0) {
        Log::Warning(std::string("sound: cannot open the audio device (") + Sdl().GetError() +
                     "); playing silently");
        return;
    }
    Sdl().CloseAudioDevice(device);
    deviceFound_ = true;
}

bool SdlAudioBackend::Ready() {
    if (mixerTried_ || !deviceFound_) return open_;
    mixerTried_ = true;
    std::string why;
    mix_ = LoadMixer(why);
    if (!mix_) {
        Log::Warning("sound: cannot load the mixer (" + why + "); playing silently");
        return false;
    }
    mix_->Init(MIX_INIT_OGG);
    if (mix_->OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kSamples) != 0) {
        Log::Warning(std::string("sound: cannot open the mixer (") + Sdl().GetError() +
                     "); playing silently");
        return false;
    }
    open_ = true;
    Uint16 format = 0;
    mix_->QuerySpec(&frequency_, &format, &channels_);
    bytesPerSample_ = SDL_AUDIO_BITSIZE(format) / 8;
    owner_.assign(static_cast<size_t>(mix_->AllocateChannels(kInitialChannels)), 0);
    return true;
}

SdlAudioBackend::~SdlAudioBackend() {
    if (open_) {
        mix_->HaltChannel(-1);  // a chunk may only be freed once no channel plays it
        for (auto& [path, chunk] : chunks_)
            if (chunk) mix_->FreeChunk(chunk);
        mix_->CloseAudio();
    }
    if (mix_) mix_->Quit();
    if (subsystemStarted_) Sdl().QuitSubSystem(SDL_INIT_AUDIO);
    RestoreAlsa(alsa_);
}

Mix_Chunk* SdlAudioBackend::Load(const AudioClip& clip) {
    const std::string key = clip.path.string();
    auto it = chunks_.find(key);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* chunk = nullptr;
    std::error_code ec;
    // Missing files are expected (not every clip has a sound yet) and stay silent without a message.
    if (Ready() && std::filesystem::is_regular_file(clip.path, ec)) {
        // The file is opened and closed here: the mixer leaks its own handle on a file it cannot decode.
        if (SDL_RWops* rw = Sdl().RWFromFile(key.c_str(), "rb")) {
            chunk = mix_->LoadWAV_RW(rw, 0);
            if (!chunk) Log::Warning("sound: cannot read " + key + " (" + Sdl().GetError() + ")");
            Sdl().RWclose(rw);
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
    int c = mix_->PlayChannel(-1, chunk, loop ? -1 : 0);
    if (c < 0 && static_cast<int>(owner_.size()) < kMaxChannels) {
        int n = std::min(static_cast<int>(owner_.size()) * 2, kMaxChannels);
        owner_.resize(static_cast<size_t>(mix_->AllocateChannels(n)), 0);
        c = mix_->PlayChannel(-1, chunk, loop ? -1 : 0);
    }
    if (c < 0 || c >= static_cast<int>(owner_.size())) return 0;  // every channel busy: this one is unheard
    Voice v = ++next_;
    if (v == 0) v = ++next_;
    if (Voice old = owner_[static_cast<size_t>(c)]) channelOf_.erase(old);
    owner_[static_cast<size_t>(c)] = v;
    channelOf_[v] = c;
    mix_->Volume(c, MixerVolume(volume));
    return v;
}

void SdlAudioBackend::Stop(Voice voice) {
    int c = ChannelOf(voice);
    if (c >= 0) {
        mix_->HaltChannel(c);
        owner_[static_cast<size_t>(c)] = 0;
    }
    channelOf_.erase(voice);
}

void SdlAudioBackend::SetPaused(Voice voice, bool paused) {
    int c = ChannelOf(voice);
    if (c < 0) return;
    if (paused)
        mix_->Pause(c);
    else
        mix_->Resume(c);
}

void SdlAudioBackend::SetVolume(Voice voice, float volume) {
    int c = ChannelOf(voice);
    if (c >= 0) mix_->Volume(c, MixerVolume(volume));
}

bool SdlAudioBackend::IsAudible(Voice voice) const {
    int c = ChannelOf(voice);
    return c >= 0 && mix_->Playing(c) != 0;
}

}  // namespace engine
