#pragma once
// The owned heroes a draw may pick: inventory entries of a tier whose hero has a chapter. Holy stones and
// other unit kinds of the tier are never drawn.
#include <vector>

struct Inventory;

// All of them, in inventory order.
std::vector<Inventory*> OwnedHeroes(int tier);
// One of `owned`, each with the same chance; null when there is none.
Inventory* RandomOwnedHero(const std::vector<Inventory*>& owned);
// One of the tier's owned heroes, each with the same chance; null when there is none.
Inventory* RandomOwnedHero(int tier);
