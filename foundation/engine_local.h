#pragma once
// Class-level state of the game's classes (static fields, singleton instances), kept per engine: every
// test builds a fresh engine, so nothing leaks from one to the next; the app has one engine, in which
// this is simply the classes' shared state.
#include "engine/core/engine.h"

template <class T>
class EngineLocal final : public engine::EngineSystem {
  public:
    explicit EngineLocal(engine::Engine&) {}
    T value{};
};

// The current engine's copy of T, made on first use.
template <class T>
T& PerEngine() {
    return engine::Engine::Get().System<EngineLocal<T>>().value;
}
