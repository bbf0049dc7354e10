#pragma once
#include "engine/core/engine.h"

// The outside-service adapters: the in-process kits set up from the settings' "localServices", the inbox,
// and the answers to what the lower libraries ask of the adapters.
void RegisterServices(engine::Engine& e);

// The adapters that live for the run, each on an object of its own that survives scene changes: the
// games service's (when present), the push, social, advertising and notification ones. Built by the
// title scene; a copy built again removes itself.
void BuildServiceAdapters(bool withGamesService);
