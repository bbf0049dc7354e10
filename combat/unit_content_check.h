#pragma once
// What the hero table must hold for its units to exist: every row's Category, Attribute, Prefab and
// Targettype names something the game knows, and its Type is its Prefab's layer.
#include "engine/core/engine.h"

class HerosData;

// Throws the content error of heroes.json naming the first row and column that does not fit.
void CheckUnitContent(const HerosData& heroes);
