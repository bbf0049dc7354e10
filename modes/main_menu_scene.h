#pragma once
// The scene "MainMenuScene": the main menu (screens/main_menu.h) with its five pages (the research board, the
// hero list, the battle modes, the shop and the social tab), its tab bar, and the windows over them.
void BuildMainMenuScene();
