#pragma once
// Stage progress and the state of the battle in progress. Only the data object for now: its table,
// progress records and battle state come with the rest of the player state.
#include "foundation/singletons.h"

class StageData : public SingletonScriptableObject<StageData> {};
