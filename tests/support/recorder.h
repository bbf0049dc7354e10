#pragma once
// A component that writes each lifecycle call it gets into a shared log, for order tests.
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace testsupport {

class Recorder : public engine::Component {
  public:
    Recorder() = default;
    // The log is given at construction so that an Awake run at once by AddComponent is recorded too.
    explicit Recorder(std::vector<std::string>* log_, std::string label_ = {})
        : log(log_), label(std::move(label_)) {}
    std::vector<std::string>* log = nullptr;
    std::string label;

    void Awake() override { Write("Awake"); }
    void OnEnable() override { Write("OnEnable"); }
    void Start() override { Write("Start"); }
    void Update() override { Write("Update"); }
    void LateUpdate() override { Write("LateUpdate"); }
    void OnDisable() override { Write("OnDisable"); }
    void OnDestroy() override { Write("OnDestroy"); }

  private:
    void Write(const char* what) {
        if (log) log->push_back(label.empty() ? std::string(what) : label + "." + what);
    }
};

}  // namespace testsupport
