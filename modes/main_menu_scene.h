#pragma once
// The scene "MainMenuScene": the main menu (screens/main_menu.h) with its pages, among them the research
// board, the mode chooser with the stage map and the idle run's entry.
void BuildMainMenuScene();
