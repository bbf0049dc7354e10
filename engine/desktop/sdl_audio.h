#pragma once
// The window build's sound: SDL2_mixer plays the clips whose OGG or WAV files exist, one mixer channel per
// sound; clips whose files are missing stay silent without complaint. The mixer library (and the codecs it
// brings) is loaded when the first sound is asked for: a run that plays nothing never loads it.
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio.h"

struct Mix_Chunk;

namespace engine {

struct MixerLibrary;

class SdlAudioBackend final : public AudioBackend {
  public:
    // Tries the default audio device; without one (or later without the mixer library) every sound is
    // silent, and one warning says so. The mixer opens the device at the first sound.
    SdlAudioBackend();
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    // Opens the mixer as the first sound would; false when sounds are silent.
    bool ok() { return Ready(); }

    Voice Play(const AudioClip& clip, float volume, bool loop) override;
    void Stop(Voice voice) override;
    void SetPaused(Voice voice, bool paused) override;
    void SetVolume(Voice voice, float volume) override;
    // From the decoded file; < 0 when it is missing or cannot be read.
    float ClipLength(const AudioClip& clip) override;

    // The voice is on a mixer channel that is playing it.
    bool IsAudible(Voice voice) const;

  private:
    // Loads the mixer and opens the device the first time; whether sounds can be heard.
    bool Ready();
    Mix_Chunk* Load(const AudioClip& clip);
    int ChannelOf(Voice voice) const;

    const MixerLibrary* mix_ = nullptr;  // the mixer library's functions, once loaded
    void* alsa_ = nullptr;      // the sound library whose messages are silenced while the backend lives
    bool deviceFound_ = false;  // the device opened when tried at construction
    bool mixerTried_ = false;
    bool open_ = false;
    bool subsystemStarted_ = false;
    int frequency_ = 0, channels_ = 0, bytesPerSample_ = 2;
    std::map<std::string, Mix_Chunk*> chunks_;  // by path; null for files that are missing or unreadable
    std::unordered_map<Voice, int> channelOf_;
    std::vector<Voice> owner_;  // the voice each channel plays
    Voice next_ = 0;
};

}  // namespace engine
