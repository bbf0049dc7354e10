#pragma once
// Registration of the game foundation, and of the whole game.
//
// Naming in the game code: classes, methods, fields, enums and keys keep the design's names. A property
// becomes a getter of the property's name and a setter prefixed with "Set" (Gold() / SetGold(v)).
// Class-level (static) fields become static accessors that return a reference to the value
// (GameManager::backPopups(), TalkManager::isPlay()); the values are kept per engine (engine_local.h).
// Data objects are loaded from data/ by the loaders registered here and reached through
// SingletonScriptableObject<T>::Instance(); the preference stores through engine::Prefs.
#include "engine/core/engine.h"

// Data loaders of the foundation: player.json, strings.json, levels.json, pools.json, sound.json and
// app_manager.json (plus the stage and hero data objects), and the first scene, "LoadingScene".
void RegisterFoundation(engine::Engine& e);
