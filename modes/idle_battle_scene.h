#pragma once

// The scene "IdleBattleScene".
void BuildIdleBattleScene();
