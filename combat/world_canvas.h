#pragma once
// A canvas hung below a world object and drawn over it: each late update its rect is centred on the
// screen point of the parent's position + `offset` through `worldCamera`, and scaled with the camera's
// zoom (the canvas is laid out at `unitPixels` canvas pixels per world unit). Without a camera it stays put.
#include "engine/render/camera.h"

class WorldCanvas : public engine::Component {
  public:
    engine::Ref<engine::Camera> worldCamera;
    engine::Vector3 offset;
    float unitPixels = 100.0f;

    void LateUpdate() override;
};
