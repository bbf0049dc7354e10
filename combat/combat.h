#pragma once
// Registration of the battle units: their layers, unit and effect templates, and the check of the hero
// table against them when the content is loaded.
#include "engine/core/engine.h"

void RegisterCombat(engine::Engine& e);
