// The idle run's windows of the time away and of the return, its home panel, and the idle entry on the main
// menu, drawn through the software renderer, each kept as a picture in the build folder (idle_*.png) to be
// looked at.
#include <gtest/gtest.h>

#include "modes/idle_menu_ui.h"
#include "modes/idle_return_ui.h"
#include "tests/modes/idle_fixture.h"
#include "tests/modes/pictures/picture.h"

namespace {

using IdlePicture = picturetest::Pictured<idletest::IdleGame>;

void Swiping(IdlePicture& g, int frames) {
    const engine::Vector2 swipes[] = {{-1, 0}, {0, -1}, {1, 0}, {0, -1}};
    for (int f = 0; f < frames; ++f) {
        if (f % 20 == 0) g.board().gesture = swipes[(f / 20) % 4];
        g.Step();
    }
}

TEST(IdlePictures, TheTimeAwayTheReturnAndTheEntry) {
    IdlePicture g;
    g.Enter();
    Swiping(g, 60 * 20);
    g.manager().DoClose();
    ASSERT_TRUE(g.StepUntil([] { return engine::SceneManager::GetActiveScene().name() == "MainMenuScene"; }));
    g.Step(120);
    g.Save("idle_entry");

    g.engine().clock().Jump(8 * 3600);
    g.Enter();
    g.Step(120);
    ASSERT_TRUE(g.manager().autoResultUI->gameObject()->activeSelf());
    g.Save("idle_away");
    g.manager().autoResultUI->Close();

    g.player().SetCristal(10);
    engine::GameObject::Find("IdleBattleReturnUI")->SendMessage("Open");
    g.Save("idle_return");
    g.manager().returnUI->DoDouble();
    g.Save("idle_return_ok");

    // The home panel in its scroll view: the quest, the return and the board's restart.
    g.manager().returnUI->feedUI->SetActive(false);
    g.manager().returnUI->Close();
    IdleMenuUI::Instance()->OpenQuestMenu();
    g.Step(10);
    g.Save("idle_home");
}

}  // namespace
