/*
 * Plays music through one audio source and effects through another, with a single manager
 * registered per engine in Awake. Music changes fade by way of bgmVolume, which the ChangeBGM
 * routine moves frame by frame, while prevClip records whether any music was started. Mutes are
 * flags that each playing path consults. The clip lists are resolved from the names in sound.json,
 * which are checked once at loading.
 */
#include "foundation/sound_manager.h"

#include <algorithm>

#include "engine/storage/preferences.h"
#include "foundation/content.h"
#include "foundation/engine_local.h"

namespace {
struct SoundState {
    engine::Ref<SoundManager> instance;
};

const engine::AudioClip* ClipAt(const std::vector<const engine::AudioClip*>& clips, int index,
                                const char* what) {
    // The negative test comes before the cast, since -1 as size_t would be a huge number. With 3
    // clips the valid indexes are 0 to 2. A null entry inside the range is returned without a
    // message.
    if (index < 0 || static_cast<size_t>(index) >= clips.size()) {
        engine::Log::Error(std::string("no ") + what + " clip number " + std::to_string(index));
        return nullptr;
    }
    return clips[static_cast<size_t>(index)];
}
}  // namespace

SoundManager* SoundManager::instance() {
    return PerEngine<SoundState>().instance.get();
}

void SoundManager::Awake() {
    SoundManager* live = instance();
    // A second manager removes its own object and leaves the registered one alone, unless that one
    // is already being destroyed, in which case the newcomer takes over.
    if (live && live != this && !live->IsDestroying()) {
        engine::Destroy(gameObject());
        return;
    }
    PerEngine<SoundState>().instance = this;
    // The settings window's saved mutes hold from the first scene on, not only once that window opens.
    engine::PreferenceStore& store = engine::Prefs::Encrypted();
    SetBgmMute(store.GetBool("Setting_Bgm", false));
    SetSfxMute(store.GetBool("Setting_Sfx", false));
}

void SoundManager::SetSourceVolume(float volume) {
    if (engine::AudioSource* source = bgmSource.get()) source->volume = volume;
}

void SoundManager::Play(const engine::AudioClip* clip, float volume, bool isLoop) {
    engine::AudioSource* source = bgmSource.get();
    if (!source) return;
    source->clip = clip;
    // Muted music still starts, at volume 0, so that unmuting only has to raise the volume.
    source->volume = isBgmMute ? 0.0f : volume;
    source->loop = isLoop;
    source->Play();
}

void SoundManager::PlayBGM(const engine::AudioClip* clip, bool isLoop) {
    if (engine::AudioSource* source = bgmSource.get()) source->Stop();
    Play(clip, bgmVolume, isLoop);
    isBgmLoop = isLoop;
    prevClip = clip;
}

void SoundManager::PlayBGM(int index, bool isLoop) {
    if (const engine::AudioClip* clip = ClipAt(bgmClips, index, "music")) PlayBGM(clip, isLoop);
}

void SoundManager::StopBGM() {
    // With prevClip cleared, the next PlayNextBGM starts its track at once instead of fading out
    // silence.
    prevClip = nullptr;
    if (engine::AudioSource* source = bgmSource.get()) source->Stop();
}

void SoundManager::PlayNextBGM(const engine::AudioClip* clip, bool isLoop) {
    if (!prevClip) {
        PlayBGM(clip, isLoop);
        return;
    }
    isBgmLoop = isLoop;
    nextClip = clip;
    StartCoroutine(ChangeBGM());
}

engine::Routine SoundManager::ChangeBGM() {
    // The fade-out takes two seconds from full volume: t grows by 0.5 per second, so after one
    // second the volume is 0.5. When muted, bgmVolume drops to 0 in the first frame and the loop
    // ends.
    float t = 0.0f;
    while (bgmVolume > 0.0f) {
        co_await engine::NextFrame();
        t += engine::Time::deltaTime() * 0.5f;
        bgmVolume = std::max(1.0f - t, 0.0f);
        if (isBgmMute) bgmVolume = 0.0f;
        SetSourceVolume(bgmVolume);
    }
    // bgmVolume is 0 at this point, so the new track starts unheard and the loop below raises it
    // over four seconds, at 0.25 per second.
    PlayBGM(nextClip, isBgmLoop);
    t = 0.0f;
    while (bgmVolume < 1.0f) {
        // Muted, the fade-in would hold at 0 for as long as the mute lasts, and every further change
        // would add one more such routine: the change ends here instead, with the new track playing at
        // the muted volume and full volume waiting for the unmute.
        if (isBgmMute) {
            bgmVolume = 1.0f;
            SetSourceVolume(0.0f);
            co_return;
        }
        co_await engine::NextFrame();
        t += engine::Time::deltaTime() * 0.25f;
        bgmVolume = std::min(t, 1.0f);
        // A mute that arrives during the fade-in sets 0 here, and the check at the top of the loop
        // then ends the routine.
        if (isBgmMute) bgmVolume = 0.0f;
        SetSourceVolume(bgmVolume);
    }
}

void SoundManager::SetBgmMute(bool isMute) {
    isBgmMute = isMute;
    SetSourceVolume(isMute ? 0.0f : 1.0f);
}

void SoundManager::SetSfxMute(bool isMute) {
    isSfxMute = isMute;
}

void SoundManager::PlaySfx(const engine::AudioClip* clip) {
    // A null clip is ignored, which lets the index overload pass on ClipAt's result unchecked.
    if (isSfxMute || !clip) return;
    if (engine::AudioSource* source = sfxSource.get()) source->PlayOneShot(clip);
}

void SoundManager::PlaySfx(int index) {
    PlaySfx(ClipAt(sfxClips, index, "effect"));
}

// An empty name keeps its place as a null entry; leaving it out would shift the index of each clip
// after it.
std::vector<const engine::AudioClip*> SoundTable::Clips(const std::vector<std::string>& names) {
    std::vector<const engine::AudioClip*> clips;
    clips.reserve(names.size());
    for (const std::string& name : names)
        clips.push_back(name.empty() ? nullptr : engine::AudioClip::Find(name));
    return clips;
}

void LoadSoundTable(engine::Engine& e) {
    constexpr std::string_view kFile = "sound.json";
    auto names = ReadContentRecord<SoundTable::Names>(kFile);
    engine::Audio& audio = e.System<engine::Audio>();
    // Both lists are checked before the table is stored, so a wrong name shows up at loading and
    // not at the first attempt to play it. Empty names are allowed as silent slots.
    for (const auto* list : {&names.bgmClips, &names.sfxClips})
        for (const std::string& name : *list)
            if (!name.empty() && !audio.FindClip(name))
                ThrowContentError(kFile,
                                  "names the clip '" + name + "', which data/audio.json does not have");
    e.data().Emplace<SoundTable>(std::move(names));
}
