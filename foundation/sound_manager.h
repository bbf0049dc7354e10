#pragma once
// The one sound service: music with fading changes on one source, numbered effects played once on top of
// each other on another, both under the mutes of the settings window. It sits below the app manager.
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/codec/json_record.h"

class SoundManager : public engine::Component {
  public:
    static SoundManager* instance();

    engine::Ref<engine::AudioSource> bgmSource;
    engine::Ref<engine::AudioSource> sfxSource;
    std::vector<const engine::AudioClip*> bgmClips;  // music by number (data/sound.json)
    std::vector<const engine::AudioClip*> sfxClips;  // effects by number
    float bgmVolume = 1.0f;
    bool isBgmMute = false;
    float sfxVolume = 1.0f;  // not applied to effects
    bool isSfxMute = false;
    const engine::AudioClip* prevClip = nullptr;  // the music playing; null after a stop
    const engine::AudioClip* nextClip = nullptr;  // the music a running change leads to
    bool isBgmLoop = false;

    // Becomes the sound service (a later copy removes itself) and applies the saved mutes
    // ("Setting_Bgm", "Setting_Sfx").
    void Awake() override;

    void Play(const engine::AudioClip* clip, float volume, bool isLoop);
    // Starts at once at bgmVolume.
    void PlayBGM(const engine::AudioClip* clip, bool isLoop);
    void PlayBGM(int index, bool isLoop);
    void StopBGM();
    // The fading change: the playing music fades out over 2 s, the new one in over 4 s; with no music
    // playing it starts at once. The same track is faded out and started again.
    void PlayNextBGM(const engine::AudioClip* clip, bool isLoop);
    // The music source's volume becomes 0, or 1 when unmuted.
    void SetBgmMute(bool isMute);
    void SetSfxMute(bool isMute);
    void PlaySfx(const engine::AudioClip* clip);
    void PlaySfx(int index);

    void PlayCoins() { PlaySfx(0); }
    void PlayGameOver() { PlaySfx(4); }
    void PlayMergeBox() { PlaySfx(10); }
    void PlayTada() { PlaySfx(11); }
    void PlayLevelUp() { PlaySfx(11); }
    void PlayButton() { PlaySfx(14); }
    void PlayStart() { PlaySfx(14); }
    void PlayBuy() { PlaySfx(15); }
    void PlayCard() { PlaySfx(16); }
    void PlayClose() { PlaySfx(17); }
    void PlayFlip() { PlaySfx(18); }
    void PlaySlide() { PlaySfx(18); }
    void PlayOpen() { PlaySfx(19); }
    void PlayOpenBox() { PlaySfx(21); }
    void PlayMagic() { PlaySfx(30); }
    // Effect 31 for an index of 0 or less; nothing for a positive one.
    void PlayExplosion(int index) {
        if (index <= 0) PlaySfx(31);
    }
    // Effects 40 to 47 by index mod 8.
    void PlayMerge(int index) { PlaySfx(40 + index % 8); }

  private:
    void SetSourceVolume(float volume);
    engine::Routine ChangeBGM();
};

// The clip names of data/sound.json, checked against the clip table of data/audio.json.
class SoundTable : public engine::DataObject {
  public:
    struct Names {
        std::vector<std::string> bgmClips;
        std::vector<std::string> sfxClips;  // an empty name is a slot without a sound
        static constexpr auto Fields() {
            return std::tuple{engine::Field("bgmClips", &Names::bgmClips),
                              engine::Field("sfxClips", &Names::sfxClips)};
        }
    };
    explicit SoundTable(Names n) : names(std::move(n)) {}
    Names names;
    // The clips of a list of names, in order (null for an empty name).
    static std::vector<const engine::AudioClip*> Clips(const std::vector<std::string>& names);
};

void LoadSoundTable(engine::Engine& e);
