/*
 * Plays clips through AudioSource components on a backend that records actions, and checks that
 * record instead of real sound. A clip is looked up in the table read from the content folder, a
 * source plays it, and the backend logs each play, stop, pause and resume with its voice. Time
 * moves only when a test steps frames, at 60 to the second, so clip lengths turn into exact frame
 * counts. Each test builds its Rig before looking up clips.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/audio/audio.h"
#include "tests/support/driver.h"

using engine::AudioClip;
using engine::AudioSource;
using engine::GameObject;
using engine::RecordingAudioBackend;
using testsupport::Driver;
using Action = RecordingAudioBackend::Action;

namespace {

// A running engine with one object that carries two sources, so music and effects can be checked
// apart. The callbacks capture this, so a Rig must stay at the address where it was built.
struct Rig {
    Driver d;
    AudioSource* music = nullptr;
    AudioSource* sfx = nullptr;
    std::vector<std::string> warnings;
    explicit Rig(engine::EngineConfig config = testsupport::DefaultTestConfig()) : d(std::move(config)) {
        // Installed before Start, so that messages logged while the engine loads its data and
        // scene are collected too. Errors land in the same list as warnings.
        d.engine().SetLogSink([this](engine::LogLevel l, std::string_view m) {
            if (l != engine::LogLevel::Info) warnings.emplace_back(m);
        });
        d.RegisterScene("S", [this](engine::Scene) {
            auto* go = GameObject::Create("SoundManager");
            music = go->AddComponent<AudioSource>();
            sfx = go->AddComponent<AudioSource>();
        });
        d.Start("S");
    }
    RecordingAudioBackend& rec() { return *d.engine().System<engine::Audio>().recording(); }
    // Reduces the log to the bare order of actions, so a test can compare a whole sequence at
    // once.
    std::vector<Action> actions() {
        std::vector<Action> out;
        for (const auto& r : rec().log())
            out.push_back(r.action);
        return out;
    }
};

}  // namespace

TEST(Audio, ClipTableFromData) {
    Rig r;
    const AudioClip* coin = AudioClip::Find("sfx_coin");
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->length, 0.6f);
    EXPECT_EQ(coin->path, std::filesystem::path(GAME_CONTENT_DIR) / "audio" / "sfx" / "coin.wav");
    const AudioClip* title = AudioClip::Find("bgm_title");
    ASSERT_NE(title, nullptr);
    // A negative length marks a clip whose table entry gives none. ClipLength then settles the
    // value, here the 1 s fallback.
    EXPECT_LT(title->length, 0.0f);  // none in the table: taken from the file, else 1 s
    EXPECT_EQ(r.d.engine().System<engine::Audio>().ClipLength(*title), 1.0f);
    EXPECT_EQ(AudioClip::Find("nope"), nullptr);
    EXPECT_EQ(AudioClip::Find("nope"), nullptr);
    EXPECT_EQ(r.warnings.size(), 1u);  // reported once
}

TEST(Audio, BadTableEntriesAreSkippedAndPathsStayInsideTheAudioFolder) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("audio_table_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "audio.json") << R"({"clips": {
        "ok": "a/b.ogg",
        "up": "../settings.json",
        "absolute": "/etc/passwd",
        "hidden": "a/.b.wav",
        "noFile": {"length": 2},
        "badLength": {"file": "c.wav", "length": "long"},
        "number": 5
    }})";
    auto config = testsupport::DefaultTestConfig();
    config.contentDir = dir;
    Rig r(config);
    // The folder holds nothing but audio.json, so finding "ok" shows that a lookup does not need
    // the sound file to exist.
    EXPECT_NE(AudioClip::Find("ok"), nullptr);
    for (const char* name : {"up", "absolute", "hidden", "noFile", "badLength", "number"})
        EXPECT_EQ(AudioClip::Find(name), nullptr) << name;
    // Six bad entries give six load errors, and the six lookups of those names give six warnings.
    // The lookup of "ok" adds none.
    EXPECT_EQ(r.warnings.size(), 12u);  // one error per bad entry, one warning per failed lookup
    std::filesystem::remove_all(dir);

    // No table at all: an error, and every lookup finds nothing.
    auto empty = testsupport::DefaultTestConfig();
    empty.contentDir = std::filesystem::temp_directory_path() / "no_such_content_dir";
    Rig none(empty);
    EXPECT_EQ(AudioClip::Find("sfx_coin"), nullptr);
    ASSERT_FALSE(none.warnings.empty());
    // The load error comes first because the table is read before the lookup above can fail.
    EXPECT_NE(none.warnings[0].find("cannot read"), std::string::npos);
}

TEST(Audio, SourcePlaysForTheClipLengthOnUnscaledTime) {
    Rig r;
    r.music->clip = AudioClip::Find("sample_tone");  // 0.5 s
    r.music->volume = 0.8f;
    r.music->Play();
    EXPECT_TRUE(r.music->isPlaying());
    ASSERT_EQ(r.rec().log().size(), 1u);
    EXPECT_EQ(r.rec().log()[0].clip, "sample_tone");
    EXPECT_EQ(r.rec().log()[0].volume, 0.8f);
    EXPECT_FALSE(r.rec().log()[0].loop);

    engine::Time::SetTimeScale(0.0f);  // sound ignores the time scale
    // At 60 frames a second the 0.5 s clip lasts 30 frames: after 29 it still plays at 29/60 s,
    // and the next one ends it. The scale stays 0 for the rest of the test, so looping and pausing
    // are checked under it as well.
    r.d.StepFrames(29);
    EXPECT_TRUE(r.music->isPlaying());
    EXPECT_NEAR(r.music->time(), 29.0f / 60.0f, 1e-5f);
    r.d.StepFrames(1);
    EXPECT_FALSE(r.music->isPlaying());
    // A clip that runs out logs a Stop, just as an explicit Stop call does.
    EXPECT_EQ(r.actions(), (std::vector<Action>{Action::Play, Action::Stop}));
    EXPECT_TRUE(r.rec().PlayingClips().empty());

    // Looping keeps going and wraps its time; Play again restarts it.
    r.rec().ClearLog();
    r.music->loop = true;
    r.music->Play();
    // 45 frames are 0.75 s, which wraps once around the 0.5 s clip and leaves 0.25 s.
    r.d.StepFrames(45);
    EXPECT_TRUE(r.music->isPlaying());
    EXPECT_NEAR(r.music->time(), 0.25f, 1e-5f);
    r.music->Play();
    // Restarting a playing source stops the old voice first, hence the Stop between the two Plays.
    EXPECT_EQ(r.actions(), (std::vector<Action>{Action::Play, Action::Stop, Action::Play}));
    EXPECT_EQ(r.music->time(), 0.0f);

    // Pause holds the clock; Stop ends it.
    r.music->Pause();
    EXPECT_FALSE(r.music->isPlaying());
    // If the clock ran during the pause, 100 frames would leave the time at about 0.17 s after
    // wrapping, not at 0.
    r.d.StepFrames(100);
    r.music->UnPause();
    EXPECT_TRUE(r.music->isPlaying());
    EXPECT_EQ(r.music->time(), 0.0f);
    r.music->Stop();
    EXPECT_FALSE(r.music->isPlaying());
    EXPECT_EQ(r.actions(), (std::vector<Action>{Action::Play, Action::Stop, Action::Play, Action::Pause,
                                                Action::Resume, Action::Stop}));
}

TEST(Audio, VolumeMuteOneShotsAndDisabling) {
    Rig r;
    const AudioClip* bgm = AudioClip::Find("bgm_battle");
    const AudioClip* coin = AudioClip::Find("sfx_coin");
    const AudioClip* button = AudioClip::Find("sfx_button");
    r.music->clip = bgm;
    r.music->loop = true;
    r.music->Play();
    // Taken right after Play, while the newest log entry is still the music's. The later volume
    // checks need this handle to address that voice.
    auto voice = r.rec().log().back().voice;

    // Volume changes (a fade) reach the backend at the end of the frame; mute keeps it playing unheard.
    r.music->volume = 0.25f;
    r.d.StepFrames(1);
    EXPECT_EQ(r.rec().VolumeOf(voice), 0.25f);
    r.music->mute = true;
    r.d.StepFrames(1);
    EXPECT_EQ(r.rec().VolumeOf(voice), 0.0f);
    EXPECT_TRUE(r.music->isPlaying());
    r.music->mute = false;
    r.music->volume = 3.0f;  // kept within 0 .. 1
    r.d.StepFrames(1);
    EXPECT_EQ(r.rec().VolumeOf(voice), 1.0f);

    // One-shots play on top of each other at volume x scale, each for its own length.
    r.sfx->volume = 0.5f;
    r.sfx->PlayOneShot(coin, 0.5f);  // 0.6 s
    r.sfx->PlayOneShot(button);      // 0.2 s
    r.sfx->PlayOneShot(nullptr);     // nothing
    EXPECT_EQ(r.sfx->oneShotCount(), 2);
    EXPECT_FALSE(r.sfx->isPlaying());  // the source's own clip does not play
    // The newest entry is the button at 0.5 x the default scale of 1. The null clip after it
    // logged nothing, and the coin before it played at 0.5 x 0.5 = 0.25.
    EXPECT_EQ(r.rec().log().back().volume, 0.5f);
    EXPECT_EQ(r.rec().PlayingClips(), (std::vector<std::string>{"bgm_battle", "sfx_coin", "sfx_button"}));
    // 12 frames are 0.2 s, the button's full length. The 24 after that bring the total to 36
    // frames or 0.6 s, where the coin ends as well. The looping music plays on throughout.
    r.d.StepFrames(12);
    EXPECT_EQ(r.rec().PlayingClips(), (std::vector<std::string>{"bgm_battle", "sfx_coin"}));
    r.d.StepFrames(24);
    EXPECT_EQ(r.sfx->oneShotCount(), 0);

    // A disabled source stops and cannot play until enabled again.
    r.music->SetEnabled(false);
    EXPECT_TRUE(r.rec().PlayingClips().empty());
    // Play on a disabled source is ignored and not kept for later, so the test calls it again
    // after enabling.
    r.music->Play();
    EXPECT_FALSE(r.music->isPlaying());
    r.music->SetEnabled(true);
    r.music->Play();
    EXPECT_TRUE(r.music->isPlaying());
    r.music->clip = nullptr;
    r.music->Play();  // without a clip: stops, plays nothing
    EXPECT_FALSE(r.music->isPlaying());
}
