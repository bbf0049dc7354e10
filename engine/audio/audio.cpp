/*
 * Plays named clips through a replaceable backend while keeping playback time on the engine's
 * side. An enabled source is listed with the audio system, which advances the clocks of listed
 * sources in BeginFrame and sends changed volumes to the backend in EndFrame. Sources hold backend
 * voice numbers, where 0 means no voice, and their own clocks decide when a sound ends, so
 * playback state works even without an audible voice. The system's table owns its clips and is
 * filled from JSON at the first lookup; sources keep plain pointers to clips.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/storage/content_json.h"

namespace engine {

namespace {

constexpr double kDefaultLength = 1.0;

// Null when no engine is current. With `create` false it is also null when the audio system does
// not exist, which lets stopping and disabling run without bringing the system into being.
Audio* AudioOf(bool create) {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    return create ? &e->System<Audio>() : e->FindSystem<Audio>();
}

}  // namespace

const AudioClip* AudioClip::Find(std::string_view name) {
    Audio* a = AudioOf(true);
    return a ? a->FindClip(name) : nullptr;
}

// ---------------------------------------------------------------- recording backend

AudioBackend::Voice RecordingAudioBackend::Play(const AudioClip& clip, float volume, bool loop) {
    // Voice numbers count up from 1; when the 32-bit counter wraps to 0 it steps once more, since
    // 0 means no voice.
    Voice v = ++next_;
    if (v == 0) v = ++next_;
    active_.push_back({v, clip.name, volume, loop});
    log_.push_back({Action::Play, clip.name, volume, loop, v});
    return v;
}

void RecordingAudioBackend::Stop(Voice voice) {
    auto it = std::find_if(active_.begin(), active_.end(), [&](const Active& a) { return a.voice == voice; });
    if (it == active_.end()) return;
    log_.push_back({Action::Stop, it->clip, it->volume, it->loop, voice});
    active_.erase(it);
}

void RecordingAudioBackend::SetPaused(Voice voice, bool paused) {
    for (const Active& a : active_)
        if (a.voice == voice)
            log_.push_back({paused ? Action::Pause : Action::Resume, a.clip, a.volume, a.loop, voice});
}

void RecordingAudioBackend::SetVolume(Voice voice, float volume) {
    for (Active& a : active_)
        if (a.voice == voice) {
            a.volume = volume;
            log_.push_back({Action::Volume, a.clip, volume, a.loop, voice});
        }
}

std::vector<std::string> RecordingAudioBackend::PlayingClips() const {
    std::vector<std::string> out;
    for (const Active& a : active_)
        out.push_back(a.clip);
    return out;
}

float RecordingAudioBackend::VolumeOf(Voice voice) const {
    for (const Active& a : active_)
        if (a.voice == voice) return a.volume;
    return 0.0f;
}

// ---------------------------------------------------------------- source

float AudioSource::EffectiveVolume(const Sound& s) const {
    if (mute) return 0.0f;
    // The scale may exceed 1 but the product is capped: volume 0.5 with scale 3 gives 1.5, sent as
    // 1. A negative scale counts as 0.
    return Mathf::Clamp01(Mathf::Clamp01(volume) * std::max(s.volumeScale, 0.0f));
}

void AudioSource::Play() {
    Audio* a = AudioOf(true);
    // The old voice is stopped before the checks below, so Play with no clip or on a disabled
    // source still ends the current sound. One-shots go on.
    if (main_.voice) a->backend().Stop(main_.voice);
    main_ = {};
    playing_ = false;
    paused_ = false;
    if (!clip || !isActiveAndEnabled()) return;
    main_.clip = clip;
    main_.loop = loop;
    main_.length = a->ClipLength(*clip);
    // Remembered so that SyncVolumes sends nothing until the volume differs from what the backend
    // was given here.
    main_.sentVolume = EffectiveVolume(main_);
    main_.voice = a->backend().Play(*clip, main_.sentVolume, loop);
    playing_ = true;
}

void AudioSource::Stop() {
    Audio* a = AudioOf(false);
    if (a) {
        if (main_.voice) a->backend().Stop(main_.voice);
        for (const Sound& s : oneShots_)
            if (s.voice) a->backend().Stop(s.voice);
    }
    main_ = {};
    oneShots_.clear();
    playing_ = false;
    paused_ = false;
}

void AudioSource::Pause() {
    if (paused_ || (!playing_ && oneShots_.empty())) return;
    paused_ = true;
    Audio* a = AudioOf(true);
    if (main_.voice) a->backend().SetPaused(main_.voice, true);
    for (const Sound& s : oneShots_)
        if (s.voice) a->backend().SetPaused(s.voice, true);
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    Audio* a = AudioOf(true);
    if (main_.voice) a->backend().SetPaused(main_.voice, false);
    for (const Sound& s : oneShots_)
        if (s.voice) a->backend().SetPaused(s.voice, false);
}

void AudioSource::PlayOneShot(const AudioClip* oneShot, float volumeScale) {
    if (!oneShot || !isActiveAndEnabled()) return;
    Audio* a = AudioOf(true);
    Sound s;
    s.clip = oneShot;
    s.volumeScale = volumeScale;
    s.length = a->ClipLength(*oneShot);
    s.sentVolume = EffectiveVolume(s);
    s.voice = a->backend().Play(*oneShot, s.sentVolume, false);
    oneShots_.push_back(s);
}

bool AudioSource::isPlaying() const {
    return playing_ && !paused_;
}

float AudioSource::time() const {
    return static_cast<float>(main_.time);
}

void AudioSource::Advance(double dt) {
    if (paused_) return;
    Audio* a = AudioOf(false);
    if (playing_) {
        main_.time += dt;
        if (main_.loop && main_.length > 0.0) {
            // Keeps the overshoot, so a loop does not drift: with length 0.6, a clock reaching
            // 0.64 goes on from 0.04.
            main_.time = std::fmod(main_.time, main_.length);
        } else if (!main_.loop && main_.time + 1e-6 >= main_.length) {
            // The 1e-6 in the test absorbs rounding in summed frame times: ten steps of 0.1 add up
            // to just under 1.0 and still end a 1 s clip.
            if (main_.voice && a) a->backend().Stop(main_.voice);
            main_.voice = 0;
            main_.time = 0.0;
            playing_ = false;
        }
    }
    for (auto it = oneShots_.begin(); it != oneShots_.end();) {
        it->time += dt;
        if (it->time + 1e-6 >= it->length) {
            if (it->voice && a) a->backend().Stop(it->voice);
            it = oneShots_.erase(it);
        } else {
            ++it;
        }
    }
}

void AudioSource::SyncVolumes() {
    Audio* a = AudioOf(false);
    if (!a) return;
    auto sync = [&](Sound& s) {
        float v = EffectiveVolume(s);
        if (v == s.sentVolume) return;
        s.sentVolume = v;
        if (s.voice) a->backend().SetVolume(s.voice, v);
    };
    // playing_ stays true through a pause, so volume changes reach a paused clip too.
    if (playing_) sync(main_);
    for (Sound& s : oneShots_)
        sync(s);
}

// Forgets the voice numbers but keeps the clocks and playing_, so the sounds carry on in silence.
void AudioSource::DropVoices() {
    main_.voice = 0;
    for (Sound& s : oneShots_)
        s.voice = 0;
}

void AudioSource::OnEnable() {
    auto& list = AudioOf(true)->sources_;
    // Guards against a second entry, which would advance this source's clocks twice a frame.
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void AudioSource::OnDisable() {
    // Stop runs first, so enabling again does not resume the old sound. Leaving the list matters
    // because it holds plain pointers.
    Stop();
    if (Audio* a = AudioOf(false))
        a->sources_.erase(std::remove(a->sources_.begin(), a->sources_.end(), this), a->sources_.end());
}

// ---------------------------------------------------------------- system

Audio::Audio(Engine& e) : engine_(e), backend_(std::make_unique<RecordingAudioBackend>()) {}

Audio::~Audio() = default;

void Audio::BeginFrame() {
    const double dt = engine_.time().unscaledDelta;
    for (AudioSource* s : sources_)
        s->Advance(dt);
}

void Audio::EndFrame() {
    for (AudioSource* s : sources_)
        s->SyncVolumes();
}

void Audio::SetBackend(std::unique_ptr<AudioBackend> backend) {
    if (!backend) return;
    // Voice numbers mean something only to the backend that gave them, so they are stopped there
    // and forgotten before it is replaced.
    for (AudioSource* s : sources_) {
        if (s->main_.voice) backend_->Stop(s->main_.voice);
        for (const auto& o : s->oneShots_)
            if (o.voice) backend_->Stop(o.voice);
        s->DropVoices();
    }
    backend_ = std::move(backend);
}

float Audio::ClipLength(const AudioClip& clip) {
    // A length of 0 counts as not given, here and from the backend, so the result is above 0 and
    // the fmod in Advance has a usable divisor.
    if (clip.length > 0.0f) return clip.length;
    float fromFile = backend_->ClipLength(clip);
    return fromFile > 0.0f ? fromFile : static_cast<float>(kDefaultLength);
}

const AudioClip* Audio::AddClip(AudioClip clip) {
    // Copied first because `clip` is moved from below. A replaced clip is destroyed, so pointers
    // returned for it earlier must no longer be used.
    std::string name = clip.name;
    auto& slot = clips_[name];
    slot = std::make_unique<AudioClip>(std::move(clip));
    return slot.get();
}

const AudioClip* Audio::FindClip(std::string_view name) {
    LoadTable();
    auto it = clips_.find(name);
    if (it != clips_.end()) return it->second.get();
    if (reportedMissing_.emplace(std::string(name), true).second)
        Log::Warning("audio: no clip named '" + std::string(name) + "' in audio.json");
    return nullptr;
}

void Audio::LoadTable() {
    if (tableLoaded_) return;
    // Set before reading, so a missing or broken file is reported once and not read again at each
    // lookup.
    tableLoaded_ = true;
    const auto dir = engine_.config().contentDir;
    std::string error;
    auto j = ReadJsonFile(dir / "audio.json", &error);
    if (!j) {
        Log::Error("audio: " + error);
        return;
    }
    auto clips = j->find("clips");
    if (!j->is_object() || clips == j->end() || !clips->is_object()) {
        Log::Error("audio: audio.json needs an object \"clips\" of name to file");
        return;
    }
    for (auto it = clips->begin(); it != clips->end(); ++it) {
        AudioClip c;
        c.name = it.key();
        const auto& v = it.value();
        if (v.is_string()) {
            c.file = v.get<std::string>();
        } else if (v.is_object() && v.contains("file") && v["file"].is_string()) {
            c.file = v["file"].get<std::string>();
            if (v.contains("length")) {
                if (!v["length"].is_number()) {
                    Log::Error("audio: clip '" + c.name + "': length must be a number of seconds");
                    continue;
                }
                c.length = v["length"].get<float>();
            }
        } else {
            Log::Error("audio: clip '" + c.name + "' needs a file");
            continue;
        }
        // The file name comes from data; it must stay inside data/audio/.
        if (!IsSafeContentPath(c.file)) {
            Log::Error("audio: clip '" + c.name + "': '" + c.file + "' is not a plain path under audio/");
            continue;
        }
        c.path = dir / "audio" / c.file;
        std::string name = c.name;
        // A clip already added in code under this name wins over the file.
        if (clips_.find(name) == clips_.end()) clips_[name] = std::make_unique<AudioClip>(std::move(c));
    }
}

}  // namespace engine
