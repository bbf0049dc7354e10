/*
 * Plays small generated files through the SDL audio backend and checks what it reports, what it
 * logs and when it loads the mixer library. The fixture writes the sound files into a folder of
 * its own, selects SDL's dummy driver and collects the engine's log messages, so a test can demand
 * silence or exactly one warning. Most tests call the backend directly; one puts it behind the
 * Audio system and steps frames to check when sources end. The first test depends on running
 * before another one loads the mixer into the process.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include "engine/audio/audio.h"
#include "engine/desktop/sdl_audio.h"
#include "tests/support/driver.h"

using engine::AudioClip;
using engine::SdlAudioBackend;

namespace {

// A mono 16-bit PCM WAV of `seconds` of a square wave.
void WriteWav(const std::filesystem::path& file, double seconds, int rate = 22050) {
    // The fraction is cut off: 0.25 s at 22050 Hz is 5512.5, so 5512 samples are written.
    const uint32_t samples = static_cast<uint32_t>(seconds * rate);
    std::vector<int16_t> pcm(samples);
    for (uint32_t i = 0; i < samples; ++i)
        pcm[i] = (i / 50) % 2 ? 4000 : -4000;
    // Copies a number's bytes as they lie in memory. WAV fields are little-endian, so the files
    // come out right on a little-endian machine.
    auto u32 = [](std::ofstream& o, uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& o, uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream o(file, std::ios::binary);
    o.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8 is 36, plus two
    // bytes for each sample.
    u32(o, 36 + samples * 2);
    o.write("WAVEfmt ", 8);
    u32(o, 16);
    u16(o, 1);  // PCM
    u16(o, 1);  // mono
    u32(o, static_cast<uint32_t>(rate));
    // Bytes per second, then bytes per sample frame and bits per sample; for 16-bit mono they must
    // agree with the rate as rate * 2, 2 and 16.
    u32(o, static_cast<uint32_t>(rate) * 2);
    u16(o, 2);
    u16(o, 16);
    o.write("data", 4);
    u32(o, samples * 2);
    o.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(samples * 2));
}

class SdlAudio : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before a test builds its backend, because SDL reads the variable when it opens
        // audio.
        setenv("SDL_AUDIODRIVER", "dummy", 1);  // no sound card needed
        // The process id keeps test processes running side by side out of each other's folder,
        // which TearDown deletes.
        dir_ = std::filesystem::temp_directory_path() / ("sdl_audio_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        WriteWav(dir_ / "tone.wav", 0.25);
        std::ofstream(dir_ / "broken.wav") << "not a sound";
        d_.engine().SetLogSink([this](engine::LogLevel, std::string_view m) { messages_.emplace_back(m); });
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Does not look whether the file exists, so tests also use it to name missing sounds.
    AudioClip Clip(const std::string& file) {
        AudioClip c;
        c.name = file;
        c.file = file;
        c.path = dir_ / file;
        return c;
    }
    std::filesystem::path dir_;
    testsupport::Driver d_;
    std::vector<std::string> messages_;
};

bool MixerLoaded() {
    // RTLD_NOLOAD returns a handle just when the library is already in the process, so asking does
    // not load it. Such a handle adds a reference, which dlclose gives back.
    void* lib = dlopen("libSDL2_mixer-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (lib) dlclose(lib);
    return lib != nullptr;
}

}  // namespace

// First in this file, so that no other test of the process has loaded the mixer yet.
TEST_F(SdlAudio, TheMixerLibraryLoadsAtTheFirstSoundOnly) {
    ASSERT_FALSE(MixerLoaded()) << "the mixer came with the program";
    SdlAudioBackend b;
    EXPECT_FALSE(MixerLoaded()) << "a backend that played nothing loaded the mixer";
    // Asking for a length is enough to load the mixer, even for a missing file. A negative length
    // means there is none.
    EXPECT_LT(b.ClipLength(Clip("missing.ogg")), 0.0f);
    EXPECT_TRUE(MixerLoaded());
    EXPECT_TRUE(b.ok());
    EXPECT_NE(b.Play(Clip("tone.wav"), 1.0f, false), 0u);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(SdlAudio, PlaysFilesThatExistAndStaysQuietForMissingOnes) {
    SdlAudioBackend b;
    ASSERT_TRUE(b.ok());
    AudioClip tone = Clip("tone.wav");
    EXPECT_NEAR(b.ClipLength(tone), 0.25f, 0.01f);

    auto v = b.Play(tone, 0.5f, true);
    // Play returns 0 when nothing plays, so a real voice is never 0.
    ASSERT_NE(v, 0u);
    EXPECT_TRUE(b.IsAudible(v));
    b.SetVolume(v, 0.1f);
    b.SetPaused(v, true);
    b.SetPaused(v, false);
    auto w = b.Play(tone, 1.0f, false);  // a second sound on its own channel
    EXPECT_NE(w, v);
    EXPECT_TRUE(b.IsAudible(w));
    b.Stop(v);
    EXPECT_FALSE(b.IsAudible(v));
    EXPECT_TRUE(b.IsAudible(w));

    AudioClip missing = Clip("missing.ogg");
    EXPECT_EQ(b.Play(missing, 1.0f, false), 0u);
    EXPECT_LT(b.ClipLength(missing), 0.0f);
    b.Stop(0);  // harmless
    EXPECT_TRUE(messages_.empty());

    // A file that exists but is no sound: one warning, then silence.
    AudioClip broken = Clip("broken.wav");
    EXPECT_EQ(b.Play(broken, 1.0f, false), 0u);
    EXPECT_EQ(b.Play(broken, 1.0f, false), 0u);
    // Both plays of the broken file together leave one message; the list was empty just before.
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(SdlAudio, SourcesKeepTheSameClockAsHeadless) {
    auto& audio = d_.engine().System<engine::Audio>();
    audio.SetBackend(std::make_unique<SdlAudioBackend>());
    const AudioClip* tone = audio.AddClip(Clip("tone.wav"));  // no length in a table: read from the file
    const AudioClip* missing = audio.AddClip(Clip("missing.ogg"));
    engine::AudioSource *a = nullptr, *b = nullptr;
    // The scene function runs at Start, so a and b are null until then.
    d_.RegisterScene("S", [&](engine::Scene) {
        auto* go = engine::GameObject::Create("Sound");
        a = go->AddComponent<engine::AudioSource>();
        b = go->AddComponent<engine::AudioSource>();
    });
    d_.Start("S");
    a->clip = tone;
    b->clip = missing;  // silent, but its clock runs for the default 1 s
    a->Play();
    b->Play();
    // Fifteen frames make 0.25 s, so a frame is 1/60 s. After 14 frames 0.233 s have passed and
    // the tone still plays; the next frame reaches its end.
    d_.StepFrames(14);
    EXPECT_TRUE(a->isPlaying());
    d_.StepFrames(1);  // 0.25 s
    EXPECT_FALSE(a->isPlaying());
    EXPECT_TRUE(b->isPlaying());
    // 15 + 45 = 60 frames, the full default second of the missing clip.
    d_.StepFrames(45);
    EXPECT_FALSE(b->isPlaying());
    EXPECT_TRUE(messages_.empty());
}

TEST_F(SdlAudio, WithoutASoundDeviceOneWarningSaysSoAndTheSoundLibraryWritesNothing) {
    // A device name the sound library does not know: its open fails wherever the tests run.
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "nowhere", 1);
    // ALSA prints its own errors to stderr, past the engine's log, so the stream itself is
    // watched.
    testing::internal::CaptureStderr();
    bool opened = true;
    {
        // The inner block destroys the backend while stderr is still captured, so output from
        // closing it would count too.
        SdlAudioBackend b;
        opened = b.ok();
        EXPECT_EQ(b.Play(Clip("tone.wav"), 1.0f, false), 0u);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // The environment belongs to the whole process. It is put back before the checks, since a
    // failed ASSERT leaves the test at once.
    unsetenv("AUDIODEV");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_FALSE(opened);
    EXPECT_EQ(err, "");
    // Opening the backend and calling Play give one warning between them. ASSERT also guards the
    // reads of the first message below.
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("sound: "), std::string::npos) << messages_[0];
    EXPECT_NE(messages_[0].find("playing silently"), std::string::npos) << messages_[0];
}
