// The wave battle drawn as the player sees it, through the software renderer, each picture kept in the
// build folder (wave_*.png) to be looked at: a battle with heroes sent from the board against the units of
// the schedule, and its win and defeat panels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "modes/win_ui.h"
#include "tests/modes/pictures/picture.h"
#include "tests/modes/wave_fixture.h"

namespace {

class WavePicture : public picturetest::Pictured<wavetest::WaveBattle> {
  public:
    // A hero of `value` sent from cell `index` every `every` seconds until `until`, paid for.
    void SendFor(double until, int index, int value, double every) {
        double next = SincePlay();
        while (SincePlay() < until) {
            if (SincePlay() >= next) {
                next += every;
                player().maxSP = std::max(player().maxSP, static_cast<float>(value));
                player().SetSP(static_cast<float>(value));
                if (HeroControll* hero = Figure(index, value)) manager().TouchSpawnHero(hero);
            }
            Step();
        }
    }
};

TEST(WavePictures, ABattleOfTheSchedulesUnitsAgainstHeroesFromTheBoard) {
    WavePicture g;
    g.Enter();
    g.SendFor(23, 0, 5, 4);
    g.Save("wave_battle");
    EXPECT_FALSE(g.Units(Whos::Player).empty());
}

TEST(WavePictures, TheWinPanelAndTheDefeatPanel) {
    for (const bool win : {true, false}) {
        WavePicture g;
        g.Enter();
        g.Step(60);
        g.Castle(win ? Whos::Enemy : Whos::Player)->health = 0;
        ASSERT_TRUE(g.StepUntil(
            [&g, win] {
                return win ? g.manager().winUI->gameObject()->activeSelf()
                           : g.manager().defeatUI->activeSelf();
            },
            400));
        g.Step(90);
        g.Save(win ? "wave_win" : "wave_defeat");
    }
}

}  // namespace
