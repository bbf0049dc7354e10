#pragma once
// Sound: named clips from data/audio.json, audio sources, and the backend that makes the noise.
//
// Clip table (files under data/audio/; a missing file plays silently):
//   {"clips": {"sfx_coin": {"file": "sfx/coin.wav", "length": 0.6}, "bgm_main": "bgm/main.ogg"}}
// A source keeps its own clock: it advances on unscaled time (sound ignores the time scale) at the start
// of each frame, and a non-looping sound stops once its length has passed, the same headless and in the
// window. The length is the table's, else what the backend reads from the file, else 1 s.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"

namespace engine {

struct AudioClip {
    std::string name;
    std::string file;            // relative to data/audio/
    std::filesystem::path path;  // the file on disk
    float length = -1.0f;        // seconds from the table; < 0 when the table gives none

    // The clip of that name in the current engine's table; null (logged once) when there is none.
    static const AudioClip* Find(std::string_view name);
};

class AudioBackend {
  public:
    using Voice = uint32_t;  // one sound being played; 0 is none
    virtual ~AudioBackend() = default;
    // Starts a sound; 0 when it cannot be heard (the source's clock runs all the same).
    virtual Voice Play(const AudioClip& clip, float volume, bool loop) = 0;
    virtual void Stop(Voice voice) = 0;
    virtual void SetPaused(Voice voice, bool paused) = 0;
    virtual void SetVolume(Voice voice, float volume) = 0;
    // The length of the clip's sound when the backend can tell, else < 0.
    virtual float ClipLength(const AudioClip& /*clip*/) { return -1.0f; }
};

// The default backend: plays nothing and keeps a log of what it was asked, for tests and headless runs.
class RecordingAudioBackend final : public AudioBackend {
  public:
    enum class Action : uint8_t { Play, Stop, Pause, Resume, Volume };
    struct Record {
        Action action;
        std::string clip;
        float volume;
        bool loop;
        Voice voice;
    };

    Voice Play(const AudioClip& clip, float volume, bool loop) override;
    void Stop(Voice voice) override;
    void SetPaused(Voice voice, bool paused) override;
    void SetVolume(Voice voice, float volume) override;

    const std::vector<Record>& log() const { return log_; }
    void ClearLog() { log_.clear(); }
    // Clip names of the voices started and not yet stopped, in start order.
    std::vector<std::string> PlayingClips() const;
    float VolumeOf(Voice voice) const;

  private:
    struct Active {
        Voice voice;
        std::string clip;
        float volume;
        bool loop;
    };
    std::vector<Record> log_;
    std::vector<Active> active_;
    Voice next_ = 0;
};

class AudioSource : public Component {
  public:
    const AudioClip* clip = nullptr;
    float volume = 1.0f;  // 0 to 1
    bool loop = false;
    bool mute = false;  // keeps playing, unheard

    // Starts `clip` from its beginning (again, when it plays); nothing without a clip.
    void Play();
    // Stops the clip and every one-shot.
    void Stop();
    void Pause();
    void UnPause();
    // Plays `oneShot` once on top of whatever plays, at volume × volumeScale.
    void PlayOneShot(const AudioClip* oneShot, float volumeScale = 1.0f);

    // The clip is playing (not paused, not ended).
    bool isPlaying() const;
    bool isPaused() const { return paused_; }
    // Seconds into the clip.
    float time() const;
    int oneShotCount() const { return static_cast<int>(oneShots_.size()); }

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class Audio;
    struct Sound {
        AudioBackend::Voice voice = 0;
        const AudioClip* clip = nullptr;
        double time = 0.0;
        double length = 1.0;
        bool loop = false;
        float volumeScale = 1.0f;
        float sentVolume = 0.0f;
    };
    float EffectiveVolume(const Sound& s) const;
    void Advance(double dt);
    void SyncVolumes();
    void DropVoices();

    bool playing_ = false;
    bool paused_ = false;
    Sound main_;
    std::vector<Sound> oneShots_;
};

class Audio final : public EngineSystem {
  public:
    explicit Audio(Engine& e);
    ~Audio() override;
    void BeginFrame() override;
    void EndFrame() override;

    // Set before anything plays; sounds playing on the old backend are stopped and stay silent.
    void SetBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }
    // The default backend, or null once another was set.
    RecordingAudioBackend* recording() { return dynamic_cast<RecordingAudioBackend*>(backend_.get()); }

    // data/audio.json is read on first use.
    const AudioClip* FindClip(std::string_view name);
    // Adds or replaces a clip in code (tests, generated sounds).
    const AudioClip* AddClip(AudioClip clip);
    float ClipLength(const AudioClip& clip);

  private:
    friend class AudioSource;
    void LoadTable();

    Engine& engine_;
    std::unique_ptr<AudioBackend> backend_;
    std::vector<AudioSource*> sources_;
    std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> clips_;
    std::map<std::string, bool, std::less<>> reportedMissing_;
    bool tableLoaded_ = false;
};

}  // namespace engine
