#pragma once
// The window build's sound: SDL2_mixer plays the clips whose OGG or WAV files exist, one mixer channel per
// sound; clips whose files are missing stay silent without complaint.
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio.h"

struct Mix_Chunk;

namespace engine {

class SdlAudioBackend final : public AudioBackend {
  public:
    // Opens the default audio device; without one every sound is silent (see ok()), and one warning says so.
    SdlAudioBackend();
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    bool ok() const { return open_; }

    Voice Play(const AudioClip& clip, float volume, bool loop) override;
    void Stop(Voice voice) override;
    void SetPaused(Voice voice, bool paused) override;
    void SetVolume(Voice voice, float volume) override;
    // From the decoded file; < 0 when it is missing or cannot be read.
    float ClipLength(const AudioClip& clip) override;

    // The voice is on a mixer channel that is playing it.
    bool IsAudible(Voice voice) const;

  private:
    Mix_Chunk* Load(const AudioClip& clip);
    int ChannelOf(Voice voice) const;

    void* alsa_ = nullptr;  // the sound library whose messages are silenced while the backend lives
    bool open_ = false;
    bool subsystemStarted_ = false;
    int frequency_ = 0, channels_ = 0, bytesPerSample_ = 2;
    std::map<std::string, Mix_Chunk*> chunks_;  // by path; null for files that are missing or unreadable
    std::unordered_map<Voice, int> channelOf_;
    std::vector<Voice> owner_;  // the voice each channel plays
    Voice next_ = 0;
};

}  // namespace engine
