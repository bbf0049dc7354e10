#pragma once
// What the field battles' scenes share: the battlefield camera with its views over the upper part of the
// screen, the merge board's camera below it, bars and stars, and the win and defeat panels.
#include "combat/camera_manager.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_graphics.h"

class BlockManager;
class StageBattleManager;
class WinUI;

namespace field_scene {

// The screen, from the bottom: the board, the SP gauge, the battlefield, the battle screen's top band.
inline constexpr float kScreenHeight = 1280;
inline constexpr float kBoardTop = 600;
inline constexpr float kFieldBottom = 690;
inline constexpr float kFieldTop = 1150;
// The board stands far below the field, where no field view reaches.
inline constexpr engine::Vector3 kBoardAt{0, -60, 0};
inline constexpr int kResultOrder = 60;

// The main camera over the field, the camera switcher and its five views; `follow` is the unit view.
engine::Camera* BuildFieldCameras(CameraManager*& manager, engine::VirtualCamera*& follow);
engine::Camera* BuildBoardCamera();
// The merge board at `kBoardAt`, drawn by `boardCamera`.
BlockManager* BuildFieldBoard(engine::Camera* boardCamera);
// A bar: its back and a fill image whose fill amount shows the value.
engine::Image* Bar(engine::GameObject* parent, const char* name, engine::Vector2 at, engine::Vector2 size,
                   const char* fill);
// The band between the board and the field, named `name`, on `canvas`; its centre is `BandCentre()`.
inline constexpr engine::Vector2 BandCentre() {
    return {0, (kBoardTop + kFieldBottom) * 0.5f - kScreenHeight * 0.5f};
}
engine::GameObject* BuildBand(engine::GameObject* canvas, const char* name);
engine::Image* Star(engine::GameObject* parent, const char* name, engine::Vector2 at, float size);
// The win panel, whose buttons send "Restart", "Close" and "Next" to `buttons`; `timer` decides the time
// star (none: missed).
WinUI* BuildWinPanel(engine::GameObject* buttons, StageBattleManager* timer);
// The defeat panel, whose buttons send "Restart" and "Close" to `buttons`.
engine::GameObject* BuildDefeatPanel(engine::GameObject* buttons);

}  // namespace field_scene
