/*
 * Tests music and effects on a running game with simulated time. SoundGame brings the game to a
 * quiet start, the tests then call SoundManager, step the driver and read the music source or the
 * list of played clips. That list is emptied by TakePlayed, so each reading covers what was played
 * since the last one. Changes of music run as routines over several frames, which is why some
 * tests also count the routines still active.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/foundation/game_fixture.h"

namespace {

struct SoundGame : testgame::Game {
    SoundManager* sound = nullptr;
    // Waits until the opening fade is over and then discards the sounds played so far, so that a
    // test sees its own sounds alone.
    SoundGame() {
        StartWithAppManager();
        driver.StepUntil([] { return !GameManager::instance()->IsFading(); });
        sound = SoundManager::instance();
        TakePlayed();
    }
    const engine::AudioClip* Music(int i) { return sound->bgmClips[static_cast<size_t>(i)]; }
    // Names the clip set on the source, whether or not it is running. Use isPlaying to learn if it
    // can be heard.
    std::string Playing() { return sound->bgmSource->clip ? sound->bgmSource->clip->name : ""; }
    float Volume() { return sound->bgmSource->volume; }
};

}  // namespace

TEST(Music, StartsAtOnceWhenNothingPlays) {
    SoundGame game;
    game.sound->PlayNextBGM(game.Music(0), true);
    EXPECT_EQ(game.Playing(), "bgm_title");
    EXPECT_TRUE(game.sound->bgmSource->isPlaying());
    EXPECT_TRUE(game.sound->bgmSource->loop);
    EXPECT_EQ(game.Volume(), 1.0f);
    game.sound->StopBGM();
    // With the previous clip cleared, the next request finds nothing to fade out and starts at
    // once, as the lines below show.
    EXPECT_EQ(game.sound->prevClip, nullptr);
    EXPECT_FALSE(game.sound->bgmSource->isPlaying());
    game.sound->PlayNextBGM(game.Music(2), false);
    EXPECT_EQ(game.Playing(), "bgm_battle");
    EXPECT_TRUE(game.sound->bgmSource->isPlaying());
}

TEST(Music, AChangeFadesTheOldTrackOutOverTwoSecondsAndTheNewInOverFour) {
    SoundGame game;
    game.sound->PlayBGM(0, true);
    game.sound->PlayNextBGM(game.Music(2), true);
    struct Step {
        double seconds;  // since the change
        const char* track;
        float volume;
    };
    // The old track falls from 1 to 0 in two seconds, so at 1.95 s it has 1 - 1.95 / 2 = 0.025
    // left. The new one starts at 2 s and rises over four: at 4.0 s it has reached (4.0 - 2) / 4 =
    // 0.5.
    const Step steps[] = {{1.0, "bgm_title", 0.5f},  {1.95, "bgm_title", 0.025f}, {2.05, "bgm_battle", 0.0f},
                          {4.0, "bgm_battle", 0.5f}, {5.95, "bgm_battle", 0.99f}, {6.1, "bgm_battle", 1.0f}};
    double at = 0.0;
    for (const Step& s : steps) {
        // The table counts from the change, so each step advances by the difference to the one
        // before.
        game.driver.StepSeconds(s.seconds - at);
        at = s.seconds;
        SCOPED_TRACE(s.seconds);
        EXPECT_EQ(game.Playing(), s.track);
        // The tolerance absorbs the frame or so by which stepping can miss the exact time.
        EXPECT_NEAR(game.Volume(), s.volume, 0.02f);
    }
    EXPECT_EQ(game.sound->bgmVolume, 1.0f);
    EXPECT_EQ(game.sound->prevClip, game.Music(2));
    // The same track asked for again is faded out and started again.
    game.sound->PlayNextBGM(game.Music(2), true);
    // Empties the list first, so that the clip found after 2.1 s can only come from the restart
    // that follows the two-second fade-out.
    game.TakePlayed();
    game.driver.StepSeconds(2.1);
    EXPECT_EQ(game.TakePlayed(), std::vector<std::string>{"bgm_battle"});
}

TEST(Music, MutedChangesSwitchAfterOneFrameStaySilentAndLeaveNothingRunning) {
    SoundGame game;
    game.sound->PlayBGM(0, true);
    game.sound->SetBgmMute(true);
    EXPECT_EQ(game.Volume(), 0.0f);
    for (int track : {2, 3, 4}) {
        game.sound->PlayNextBGM(game.Music(track), true);
        // Muted, there is nothing to hear fading, so the switch takes one frame instead of two
        // seconds.
        game.driver.StepFrames(1);
        EXPECT_EQ(game.sound->bgmSource->clip, game.Music(track));
        EXPECT_EQ(game.Volume(), 0.0f);
    }
    game.driver.StepSeconds(10);
    EXPECT_EQ(game.Volume(), 0.0f);
    // A fade-in left over would go on changing the volume after the unmute and spoil the full
    // volume expected next.
    EXPECT_EQ(game.engine().routines().activeCount(), 0u);  // no fade-in waits for the unmute
    game.sound->SetBgmMute(false);
    EXPECT_EQ(game.Volume(), 1.0f);
    game.sound->PlayBGM(1, true);  // plays at full volume after the muted changes
    EXPECT_EQ(game.Volume(), 1.0f);
}

TEST(Music, MutedWhileAChangeFadesIn) {
    SoundGame game;
    game.sound->PlayBGM(0, true);
    game.sound->PlayNextBGM(game.Music(2), true);
    // At 3.0 s the new track is one second into its four-second rise, at a volume of about 0.25.
    game.driver.StepSeconds(3.0);
    game.sound->SetBgmMute(true);
    game.driver.StepFrames(2);
    EXPECT_EQ(game.Volume(), 0.0f);
    EXPECT_EQ(game.engine().routines().activeCount(), 0u);
    game.sound->SetBgmMute(false);
    // Unmuting goes straight to full volume and doesn't resume the rise at 0.25, because muting
    // ended the routine.
    EXPECT_EQ(game.Volume(), 1.0f);
    EXPECT_EQ(game.Playing(), "bgm_battle");
}

TEST(Effects, PlayByNumberUnlessMuted) {
    SoundGame game;
    struct Case {
        std::function<void(SoundManager&)> play;
        std::vector<std::string> played;
    };
    // Merge sounds repeat after eight numbers: 9 gives 1, 16 gives 0, and 7 stays 7. An explosion
    // other than 0 plays nothing here.
    const Case cases[] = {
        {[](SoundManager& s) { s.PlayCoins(); }, {"sfx_coin"}},
        {[](SoundManager& s) { s.PlayClose(); }, {"sfx_close"}},
        {[](SoundManager& s) { s.PlayLevelUp(); }, {"sfx_tada"}},
        {[](SoundManager& s) { s.PlaySlide(); }, {"sfx_flip"}},
        {[](SoundManager& s) { s.PlayMerge(9); }, {"sfx_merge_1"}},
        {[](SoundManager& s) { s.PlayMerge(16); }, {"sfx_merge_0"}},
        {[](SoundManager& s) { s.PlayMerge(7); }, {"sfx_merge_7"}},
        {[](SoundManager& s) { s.PlayExplosion(0); }, {"sfx_explosion"}},
        {[](SoundManager& s) { s.PlayExplosion(1); }, {}},
        {[](SoundManager& s) { s.PlaySfx(49); }, {"sfx_49"}},
        {[](SoundManager& s) { s.PlaySfx(50); }, {}},  // no such slot: logged, nothing plays
        {[](SoundManager& s) {
             s.SetSfxMute(true);
             s.PlayButton();
             // The cases share one game, so the mute has to be lifted again or the next case would
             // be silent.
             s.SetSfxMute(false);
         },
         {}},
        {[](SoundManager& s) {
             s.PlayButton();
             s.PlayButton();
         },
         {"sfx_button", "sfx_button"}},  // on top of each other
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        cases[i].play(*game.sound);
        EXPECT_EQ(game.TakePlayed(), cases[i].played);
    }
    // Fixes the bounds used above: 49 is the last slot and 50 lies just past it.
    EXPECT_EQ(game.sound->sfxClips.size(), 50u);
}

TEST(SoundService, TheSavedMutesHoldFromTheStart) {
    struct Case {
        bool music, effects;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.music ? "music muted" : "effects muted");
        testgame::Game game;
        // Stores the mutes while the scene is being built, so that they are there when the sound
        // service takes them up.
        game.StartWithAppManager([&] {
            engine::Prefs::Encrypted().SetBool("Setting_Bgm", c.music);
            engine::Prefs::Encrypted().SetBool("Setting_Sfx", c.effects);
        });
        SoundManager* sound = SoundManager::instance();
        sound->PlayNextBGM(sound->bgmClips[0], true);
        sound->PlayButton();
        EXPECT_EQ(sound->bgmSource->volume, c.music ? 0.0f : 1.0f);
        auto played = game.TakePlayed();
        // Counts one name instead of comparing the list, since music and sounds from the start can
        // be in it too.
        EXPECT_EQ(std::count(played.begin(), played.end(), "sfx_button"), c.effects ? 0 : 1);
    }
}
