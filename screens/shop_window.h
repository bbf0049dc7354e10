#pragma once
// The shop window: one builder for every scene that sells (the menu's shop tab, the idle menu's shop page and
// the scenes whose skill buttons open the spell section).
#include "engine/core/game_object.h"

class ShopManager;

// The shop window under `parent` (a canvas of its own when none), hidden until opened (the menu shows it as
// its shop tab), with its box popup and spell info popup beside it. `blockManager` is the scene's board,
// refreshed after a purchase; none outside a board.
ShopManager* BuildShopWindow(engine::GameObject* parent, engine::GameObject* blockManager = nullptr);
