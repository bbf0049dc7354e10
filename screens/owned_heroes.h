#pragma once
// The owned heroes a draw may pick: inventory entries of a tier whose hero has a chapter. Holy stones and
// other unit kinds of the tier are never drawn.
struct Inventory;

// One of them, each with the same chance; null when there is none.
Inventory* RandomOwnedHero(int tier);
