#pragma once
// The generic singleton bases: scene components reached by type, and data objects reached by type.
#include "engine/core/data_registry.h"
#include "engine/core/engine.h"
#include "foundation/engine_local.h"
#include "foundation/type_name.h"

// A scene component of which one is wanted: Instance() searches the loaded scenes on every access and,
// when none is there, creates an object named after T that carries a new T.
template <class T>
class MonoSingleton : public engine::Component {
  public:
    static T* Instance() {
        auto& instance = PerEngine<State>().instance;
        instance = engine::FindObjectOfType<T>();
        if (!instance) {
            engine::GameObject* go = engine::GameObject::Create(TypeName<T>());
            instance = go->template AddComponent<T>();
        }
        return instance.get();
    }

  private:
    struct State {
        engine::Ref<T> instance;
    };
};

// The cached variant: searches only while it holds nothing live, and never creates anything.
template <class T>
class MonoSingletonDontDestory : public engine::Component {
  public:
    static T* Instance() {
        auto& instance = PerEngine<State>().instance;
        if (!instance) instance = engine::FindObjectOfType<T>();
        return instance.get();
    }

  private:
    struct State {
        engine::Ref<T> instance;
    };
};

// A data object of which one is loaded: Instance() is the first loaded object of type T (null when none),
// kept once found.
template <class T>
class SingletonScriptableObject : public engine::DataObject {
  public:
    static T* Instance() {
        auto& instance = PerEngine<State>().instance;
        if (!instance) instance = engine::FindData<T>();
        return instance.get();
    }

  private:
    struct State {
        engine::Ref<T> instance;
    };
};
