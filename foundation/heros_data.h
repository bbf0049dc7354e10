#pragma once
// The hero table and the battle squad. Only the data object and the hook the app manager calls for now:
// the table, stats and squad come with the rest of the player state.
#include "foundation/singletons.h"

class HerosData : public SingletonScriptableObject<HerosData> {
  public:
    // An empty hook the app manager calls when it is created.
    void SetDB() {}
};
